#pragma once
// The base address of the game's web server: $TALLOWFEN_WEB_SERVER, else the first line
// of "<programFolder>/data/webserver.txt". Only an "http://" or "https://" address counts
// (a "/" is added when missing); anything else, or neither source, means online services
// are off and the result is empty.
#include <string>

namespace platform {

std::string webServerBase(const std::string& programFolder);

// The address of `path` (no leading "/") on the web server at `base` (a webServerBase
// answer); "" when base is "" (online services are off: nothing is to be requested).
std::string onlineAddress(const std::string& base, const std::string& path);

// Whether private data (a crash report) may go to the address: "https://", or "http://"
// to the loopback host itself (127.0.0.1, localhost, [::1]; the test server). An address
// with user information ("@") before its host never counts.
bool isHttpsOrLoopback(const std::string& address);

} // namespace platform
