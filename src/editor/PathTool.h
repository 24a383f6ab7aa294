#pragma once
// The path-node tool, run while the editor's path tool is open: the world's path nodes in
// view with their links, a click on a node removes it, a click on the ground adds one.
// Main thread only.

class Editor;

// One frame of the tool on the editor's world and view; y is the top of the tool area.
void showPathTool(Editor& editor, float y);
