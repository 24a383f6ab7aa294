#pragma once
// The content every reader fuzz target reads against. The first call sets up a content root
// in a temporary folder (the current folder moves there, so every path the targets get is
// absolute or relative to it), the main content with the pictures the texture lookups
// need, the text compressor and a windowless view; the folder goes at exit. The replay
// tests of the normal build link the same code.
#include <string>

class View;

namespace fuzzsupport {

// The view the inputs load into (set up on first use).
View* fuzzContentView();
// The content root folder (set up on first use).
const std::string& fuzzContentRoot();

}  // namespace fuzzsupport
