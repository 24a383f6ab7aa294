#include "terrain/ScenerySceneNode.h"

#include <utility>

ScenerySceneNode::ScenerySceneNode(Polygon outline, float textureScale, float textureOffset, int terrainStyle,
    float effect3D, float height, bool subdivision)
    : outline_(std::move(outline)), textureScale_(textureScale), textureOffset_(textureOffset),
      terrainStyle_(terrainStyle), effect3D_(effect3D), height_(height), subdivision_(subdivision) {}

void ScenerySceneNode::setPolygon(Polygon outline) {
    outline_ = std::move(outline);
}
