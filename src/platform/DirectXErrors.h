#pragma once
// Names and descriptions for the device layer's result codes (the graphics code keeps the
// Direct3D 9 result values so its callers and logs read as they always have).
#include <cstdint>
#include <string>

namespace platform {

constexpr int32_t D3D_OK = 0;
constexpr int32_t D3DERR_DEVICELOST = static_cast<int32_t>(0x88760868u);
constexpr int32_t D3DERR_DEVICENOTRESET = static_cast<int32_t>(0x88760869u);
constexpr int32_t D3DERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086Au);
constexpr int32_t D3DERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu);
constexpr int32_t D3DERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu);
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);

// "D3DERR_DEVICELOST" ...; "UNKNOWN" for a code not in the table.
std::string directXErrorName(int32_t result);
// Its description; for an unknown code "UNKNOWN (0x........)" with the hex code.
std::string directXErrorDescription(int32_t result);

} // namespace platform
