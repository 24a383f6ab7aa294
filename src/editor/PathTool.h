#pragma once
// The path-node tool, run while the editor's path tool is open. For now a stand-in with
// its final call that draws and changes nothing. Main thread only.

// One frame of the tool; y is the top of the tool area.
void showPathTool(float y);
