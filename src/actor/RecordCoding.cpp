/*
 * Applies the writer's rules for values that do not fit their stored form: an over-long text is
 * cut and logged, an over-long list is capped, logged and reported, and a double becomes an i32
 * without undefined behaviour.
 */
#include "actor/RecordCoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/GameLog.h"

namespace actorrecord {

namespace {

std::string ownerText(int32_t ownerId) {
    return ownerId >= 0 ? "actor " + std::to_string(ownerId) : std::string("a record without actor");
}

}  // namespace

void writeLimitedText(ByteStream& out, const std::string& text, int32_t limit, const char* what, int32_t ownerId,
                      bool stopAtZero) {
    // With stopAtZero, a text of "ab", a zero byte and "cd" gives length 2 and only "ab" is
    // written; the limit is then checked against that shorter length.
    size_t length = text.size();
    if (stopAtZero) {
        const void* zero = std::memchr(text.data(), 0, length);
        if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - text.data());
    }
    if (length > static_cast<size_t>(limit)) {
        getGameLog().writeText("Record writer: " + std::string(what) + " of " + ownerText(ownerId) + " has " +
                               std::to_string(length) + " bytes; stored are the first " + std::to_string(limit) +
                               "\n");
        length = static_cast<size_t>(limit);
    }
    out.writeString(std::string_view(text.data(), length));
}

uint32_t storedCount(size_t size, uint32_t limit, const char* what, int32_t ownerId) {
    if (size <= limit) return static_cast<uint32_t>(size);
    const std::string message = "Record writer: " + std::string(what) + " of " + ownerText(ownerId) + " has " +
                                std::to_string(size) + " entries; stored are the first " + std::to_string(limit) +
                                ".";
    getGameLog().writeText(message + "\n");
    // Unlike a cut text, a capped list is also passed to reportError.
    reportError(message, true);
    return limit;
}

int32_t truncateToInt32(double value) {
    // NaN fails both comparisons, so the negated test sends it to INT32_MIN too; 2147483647.9
    // passes and truncates to 2147483647.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace actorrecord
