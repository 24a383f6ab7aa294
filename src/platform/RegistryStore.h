#pragma once
// A small typed key-value store standing in for the registry under the current user.
// One file per key under <config>/Tallowfen/: key "Software\Tallowfen\keys" is the file
// "Software_Tallowfen_keys.reg". Lines are "n <name>=<32-bit decimal>" or
// "s <name>=<text>", with "%", control bytes (and "=" in names) written as %XX, so no
// value name can change the file's structure. Names compare ignoring ASCII case.
// The process is the files' only writer: a file is read and parsed on its first use and
// kept in memory (names indexed), shared by every key on it, so several keys on the same
// file see each other's values; a change rewrites the file through safeWriteFile and is
// kept only when that succeeded. A damaged line is skipped (and dropped by the next
// change). A file that exists but cannot be read is tried again by the next operation and
// never rewritten from nothing. Thread-safe: every operation holds one store-wide mutex.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One value of a batch: a number, or a text when `number` is empty.
struct RegistryValue {
    std::string name;
    std::optional<int32_t> number;
    std::string text;
};

class RegistryKey {
public:
    // keyPath as the game names it, e.g. "Software\\Tallowfen". Opening never fails:
    // a missing file is an empty key; the file is written on the first change.
    explicit RegistryKey(const std::string& keyPath);

    // A value of the other type reads as missing.
    std::optional<int32_t> readNumber(const std::string& name) const;
    std::optional<std::string> readText(const std::string& name) const;
    // False when the file could not be written (the value is then not stored).
    // Writing an unchanged value writes nothing and returns true.
    bool writeNumber(const std::string& name, int32_t value);
    bool writeText(const std::string& name, const std::string& value);
    // The values in one write of the file, in their order (a new name goes to the end): all
    // are stored, or none when the file could not be written. Unchanged values write
    // nothing, and with none changed the file is not written.
    bool writeValues(const std::vector<RegistryValue>& values);
    // True when the value is gone afterwards (a missing value writes nothing).
    bool deleteValue(const std::string& name);
    std::vector<std::string> valueNames() const;

    // The file behind this key.
    const std::string& filePath() const { return filePath_; }

private:
    std::string filePath_;
};

// Forgets the parsed files: the next operation on each reads it again (after a file was
// changed outside the store, as tests do).
void reloadRegistryFiles();

// "Software\\Tallowfen\\keys" -> "Software_Tallowfen_keys.reg".
std::string registryFileName(const std::string& keyPath);

} // namespace platform
