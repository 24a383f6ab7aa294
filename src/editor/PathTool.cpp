#include "editor/PathTool.h"

void showPathTool(float y) {
    (void)y;
}
