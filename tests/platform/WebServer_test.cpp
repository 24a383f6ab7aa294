/*
 * Tests webServerBase(folder). A non-empty TALLOWFEN_WEB_SERVER variable takes precedence over the
 * first line of data/webserver.txt under the folder. Only an http or https address with a host
 * counts; it is trimmed, given a trailing slash, and anything else gives "". Each case runs in a
 * fresh temporary folder, and the variable is unset again afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/WebServer.h"
#include "support/TempFolder.h"

namespace {

struct WebServerCase {
    const char* variable;  // nullptr: unset
    const char* file;      // nullptr: no "data/webserver.txt"
    std::string expected;
};

TEST(WebServerTest, VariableOverFileAndOnlyHttpCounts) {
    const WebServerCase cases[] = {
        {nullptr, nullptr, ""},
        {nullptr, "http://example.org", "http://example.org/"},
        {nullptr, "https://example.org/game/\r\nsecond line\n", "https://example.org/game/"},
        {nullptr, "  http://127.0.0.1:8080/base  \n", "http://127.0.0.1:8080/base/"},
        {nullptr, "", ""},
        {nullptr, "\nhttp://on.second.line/", ""},
        {nullptr, "ftp://example.org/", ""},
        {nullptr, "file:///etc/", ""},
        {nullptr, "example.org", ""},
        {nullptr, "http://", ""},
        {nullptr, "http:///path", ""},
        {nullptr, "HTTP//example.org", ""},
        {nullptr, "http://exa mple.org/", ""},
        {"https://override.example/", "http://example.org/", "https://override.example/"},
        {"http://127.0.0.1:5000", nullptr, "http://127.0.0.1:5000/"},
        {"gopher://bad", "http://example.org/", ""},  // a set but bad variable turns it off
        {"", "http://example.org/", "http://example.org/"},  // an empty variable counts as unset
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("variable=") + (c.variable ? c.variable : "(unset)") +
                     " file=" + (c.file ? c.file : "(none)"));
        const std::string folder = testsupport::makeTempFolder("program-");
        if (c.file) testsupport::writeFile(folder + "/data/webserver.txt", c.file);
        if (c.variable) setenv("TALLOWFEN_WEB_SERVER", c.variable, 1);
        else unsetenv("TALLOWFEN_WEB_SERVER");
        EXPECT_EQ(platform::webServerBase(folder), c.expected);
        // A folder given with a trailing slash must find the same file.
        EXPECT_EQ(platform::webServerBase(folder + "/"), c.expected);
        // The variable is unset after each case, so neither the next case nor later tests inherit
        // it.
        unsetenv("TALLOWFEN_WEB_SERVER");
        std::filesystem::remove_all(folder);
    }
}

} // namespace
