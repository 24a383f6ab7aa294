#include "platform/WebServer.h"

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The address with a closing "/", or "" when it is not a usable http(s) address.
std::string checkedBase(const std::string& raw) {
    std::string address = trimmed(raw);
    std::size_t schemeLength = 0;
    if (address.rfind("http://", 0) == 0) schemeLength = 7;
    else if (address.rfind("https://", 0) == 0) schemeLength = 8;
    else return {};
    if (address.size() == schemeLength || address[schemeLength] == '/') return {};
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return {};
    }
    if (address.back() != '/') address += '/';
    return address;
}

} // namespace

std::string webServerBase(const std::string& programFolder) {
    // A set variable decides on its own, so a bad one turns the services off rather than
    // falling back to the file.
    if (const char* variable = std::getenv("TALLOWFEN_WEB_SERVER"); variable && variable[0] != '\0')
        return checkedBase(variable);

    std::string path = programFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += "data/webserver.txt";
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string line;
    std::getline(file, line);
    return checkedBase(line);
}

std::string onlineAddress(const std::string& base, const std::string& path) {
    return base.empty() ? std::string() : base + path;
}

} // namespace platform
