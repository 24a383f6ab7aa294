/*
 * Gives the device layer's result codes a name and a description from one fixed table. Both public
 * functions look the code up with findError, a linear scan, and fall back to "UNKNOWN" when it is
 * absent; only the description then shows the code itself in hex.
 */
#include "platform/DirectXErrors.h"

#include <cstdio>

namespace platform {

namespace {

struct ErrorText {
    int32_t code;
    const char* name;
    const char* description;
};

const ErrorText errorTable[] = {
    {D3D_OK, "D3D_OK", "No error occurred."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST",
     "The device has been lost and cannot be used until it can be reset."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET",
     "The device was lost and can now be reset."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE",
     "The requested format or feature is not available on this device."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL",
     "The call was invalid: a parameter or the device state does not allow it."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY",
     "There is not enough video memory for the request."},
    {E_FAIL, "E_FAIL", "An unspecified error occurred."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "There is not enough memory for the request."},
    {E_INVALIDARG, "E_INVALIDARG", "An argument passed to the call is not valid."},
};

// Returns the first entry whose code equals result, or null. The table's codes are all distinct,
// so the order of its entries does not change the answer.
const ErrorText* findError(int32_t result) {
    for (const auto& entry : errorTable)
        if (entry.code == result) return &entry;
    return nullptr;
}

} // namespace

std::string directXErrorName(int32_t result) {
    const ErrorText* entry = findError(result);
    return entry ? entry->name : "UNKNOWN";
}

std::string directXErrorDescription(int32_t result) {
    if (const ErrorText* entry = findError(result)) return entry->description;
    char text[32];
    // Casting to unsigned prints the code's raw bits: -1 gives "UNKNOWN (0xFFFFFFFF)". That is 20
    // characters plus the terminator, well inside the 32 bytes.
    std::snprintf(text, sizeof text, "UNKNOWN (0x%08X)", static_cast<unsigned>(result));
    return text;
}

} // namespace platform
