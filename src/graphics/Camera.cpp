#include "graphics/Camera.h"

#include "graphics/View.h"

// The frustum test lives with the camera (ViewCamera.cpp); the rectangle is rewritten by
// View::updateVisibleArea every frame.
CameraRect CameraBounds;
