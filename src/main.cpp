// Program entry: hands over to the engine's start-up.
#include "engine/ProgramStart.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv);
}
