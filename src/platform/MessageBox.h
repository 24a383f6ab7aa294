#pragma once
// Blocking message boxes. SDL's box is used only when a display exists and
// TALLOWFEN_NO_DIALOGS is unset; otherwise "<caption>: <text>" goes to stderr and to the
// sink (the log attaches one), and the default answer is returned at once.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Shows `text` with the buttons given (the first is "OK" when none are); returns the index
// of the button pressed, or `defaultButton` when headless or when the box fails. A caller
// that has logged the text itself passes `alreadyLogged`, and the sink is left out.
int showMessageBox(const std::string& caption, const std::string& text,
                   const std::vector<std::string>& buttons = {}, int defaultButton = 0,
                   bool alreadyLogged = false);

// Receives the text of every box not logged by its caller; empty function to detach.
void setMessageBoxSink(std::function<void(const std::string& caption, const std::string& text)> sink);

bool dialogsDisabled();

} // namespace platform
