#include "editor/FloorEditorPanel.h"

void FloorEditorPanel::show(float dt, float top) {
    (void)dt, (void)top;
}
