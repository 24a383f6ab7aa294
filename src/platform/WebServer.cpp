/*
 * Finds the web server's base address and builds request addresses from it, using an empty string
 * throughout to mean that online services are off. webServerBase passes its source through
 * checkedBase, which either returns a clean http(s) address ending in "/" or returns "".
 * onlineAddress then turns an empty base into an empty address. isHttpsOrLoopback is a separate,
 * case-insensitive check on any address that is about to receive private data.
 */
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
    // rfind(prefix, 0) is a prefix test. The scheme match here is case-sensitive, unlike in
    // isHttpsOrLoopback.
    if (address.rfind("http://", 0) == 0) schemeLength = 7;
    else if (address.rfind("https://", 0) == 0) schemeLength = 8;
    else return {};
    if (address.size() == schemeLength || address[schemeLength] == '/') return {};
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        // A space, control character or DEL anywhere rejects the whole address rather than being
        // stripped.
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
    // Only the first line is used; trimming removes surrounding blanks and the "\r" of a CRLF
    // file.
    std::getline(file, line);
    return checkedBase(line);
}

std::string onlineAddress(const std::string& base, const std::string& path) {
    return base.empty() ? std::string() : base + path;
}

bool isHttpsOrLoopback(const std::string& address) {
    std::string lower;
    for (char c : address) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    std::size_t schemeLength = 0;
    if (lower.rfind("https://", 0) == 0) schemeLength = 8;
    else if (lower.rfind("http://", 0) == 0) schemeLength = 7;
    else return false;
    // The authority runs up to the first "/", "?" or "#", or to the end of the address.
    const std::size_t end = lower.find_first_of("/?#", schemeLength);
    const std::string authority = lower.substr(schemeLength, end == std::string::npos ? std::string::npos : end - schemeLength);
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    for (char c : authority) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    // Any https host qualifies; only plain http is limited to loopback.
    if (schemeLength == 8) return true;
    std::string host = authority;
    // The authority is non-empty, so host[0] is valid. An IPv6 host keeps its brackets to compare
    // with "[::1]", and anything after "]" other than a port rejects the address.
    if (host[0] == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string::npos) return false;
        const std::string rest = host.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
        host = host.substr(0, close + 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

} // namespace platform
