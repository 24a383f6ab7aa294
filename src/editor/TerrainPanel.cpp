#include "editor/TerrainPanel.h"

void TerrainPanelState::resetTool() {}

float showTerrainPanel(Editor* editor, TerrainPanelState& state, Actor* actor, BodyPart* part, float x, float y,
                       float dt, bool drawBackground) {
    (void)editor, (void)state, (void)actor, (void)part, (void)x, (void)dt, (void)drawBackground;
    return y;
}
