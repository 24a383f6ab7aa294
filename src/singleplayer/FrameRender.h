#pragma once
// The session's drawing of one frame: the scene render every screen but the screen texts
// and the two maps ends with, and the HUD pass of a play frame (HudPass.cpp).
// Main thread only.
#include <cstdint>
#include <functional>

class Actor;
class GameMenu;
class SinglePlayer;
class View;

// Clears, draws the scene, the debug overlay, the pause frame, the screen fade, the
// low-health pulse, the minimap and the give-item picker, then the frame's GUI, and
// presents; last the mouse wheel zooms the camera (also after a failed BeginScene).
void client_render_scene(SinglePlayer* session, float seconds);
// Tests see the frame's queued GUI here, just before the scene render draws it (empty
// function: none).
void setBeforeGuiHookForTests(std::function<void(View& view)> hook);
// Windows that present a frame of their own call the hook (when set) at the same point.
void runBeforeGuiHook(View& view);

// The HUD pass of a normal play frame.
void render_HUD(SinglePlayer* session, float seconds);
