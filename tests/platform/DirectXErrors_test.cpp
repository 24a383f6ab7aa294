/*
 * Checks the DirectX error lookups. Each known code maps to its exact name and to a non-empty
 * description that no other known code shares. Any other code maps to the name UNKNOWN and a
 * description showing its value.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/DirectXErrors.h"

namespace {

TEST(DirectXErrorsTest, NamesAndDescriptions) {
    struct Case {
        int32_t code;
        const char* name;
    };
    const Case known[] = {
        {platform::D3D_OK, "D3D_OK"},
        {platform::D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {platform::D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {platform::D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {platform::D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {platform::D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {platform::E_FAIL, "E_FAIL"},
        {platform::E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {platform::E_INVALIDARG, "E_INVALIDARG"},
    };
    std::set<std::string> descriptions;
    for (const auto& c : known) {
        EXPECT_EQ(platform::directXErrorName(c.code), c.name);
        const std::string description = platform::directXErrorDescription(c.code);
        EXPECT_FALSE(description.empty()) << c.name;
        EXPECT_EQ(description.find("UNKNOWN"), std::string::npos) << c.name;
        descriptions.insert(description);
    }
    // The set drops duplicates, so a size equal to the table's means every description is
    // distinct.
    EXPECT_EQ(descriptions.size(), std::size(known));

    struct Unknown {
        int32_t code;
        const char* description;
    };
    // An unknown value prints as eight upper-case hex digits of its unsigned form. So 1 is
    // zero-padded and -1 shows as 0xFFFFFFFF.
    const Unknown unknown[] = {
        {static_cast<int32_t>(0x88760827u), "UNKNOWN (0x88760827)"},
        {1, "UNKNOWN (0x00000001)"},
        {-1, "UNKNOWN (0xFFFFFFFF)"},
    };
    for (const auto& c : unknown) {
        EXPECT_EQ(platform::directXErrorName(c.code), "UNKNOWN");
        EXPECT_EQ(platform::directXErrorDescription(c.code), c.description);
    }
}

} // namespace
