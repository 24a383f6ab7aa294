#pragma once
// Starting other programs. Arguments travel as an argument vector, never through a shell.
// Started children are reaped in the background, never awaited.
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `arguments`; true when the child was created.
bool startProgram(const std::string& program, const std::vector<std::string>& arguments);
// Opens an "http://" or "https://" address with xdg-open; any other address is refused.
// Refused as well: an address holding control characters or nothing after the scheme.
bool openWebPage(const std::string& address);
// The program openWebPage starts ("xdg-open"; tests put their own here, "" restores it).
void setWebPageOpener(const std::string& program);

} // namespace platform
