#pragma once
// A small typed key-value store standing in for the registry under the current user.
// One file per key under <config>/Tallowfen/: key "Software\Tallowfen\keys" is the file
// "Software_Tallowfen_keys.reg". Lines are "n <name>=<32-bit decimal>" or
// "s <name>=<text>", with "%", control bytes (and "=" in names) written as %XX, so no
// value name can change the file's structure. Names compare ignoring ASCII case.
// Every operation reads the file afresh and a change rewrites it through safeWriteFile,
// so several keys on the same file see each other's values. A damaged line is skipped
// (and dropped by the next change). Thread-safe: every operation holds one store-wide
// mutex.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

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
    // True when the value is gone afterwards (a missing value writes nothing).
    bool deleteValue(const std::string& name);
    std::vector<std::string> valueNames() const;

    // The file behind this key.
    const std::string& filePath() const { return filePath_; }

private:
    std::string filePath_;
};

// "Software\\Tallowfen\\keys" -> "Software_Tallowfen_keys.reg".
std::string registryFileName(const std::string& keyPath);

} // namespace platform
