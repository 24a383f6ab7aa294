#pragma once
// Start-up of the program: working folder, version, crash hook, log, options, engine.
int runProgram(int argc, char** argv);
