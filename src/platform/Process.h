#pragma once
// Starting other programs. Arguments travel as an argument vector, never through a shell.
// Started children are reaped in the background, never awaited.
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments`; true when the child was created. `inherited`, when not
// -1, is an open descriptor the child keeps under the same number (the mark of a
// FolderInUse, so the folder stays marked while the child runs); no other descriptor of the
// game reaches it.
bool startProgram(const std::string& program, const std::vector<std::string>& arguments, int inherited = -1);
// Opens an "http://" or "https://" address with xdg-open; any other address is refused.
// Refused as well: an address holding control characters or nothing after the scheme.
bool openWebPage(const std::string& address);
// Opens a folder in the system's file manager (xdg-open, as one argument): only an existing
// folder given by an absolute path ("/" first) without control characters; anything else
// is refused.
bool openFolder(const std::string& folder);
// The program openWebPage and openFolder start ("xdg-open"; tests put their own here, ""
// restores it).
void setWebPageOpener(const std::string& program);

} // namespace platform
