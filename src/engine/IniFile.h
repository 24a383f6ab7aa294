#pragma once
// One parsed ini document with typed getters (loaders open, read and close it; it is never
// shared or kept), and the small writers that change one value of an ini file in place.
// Section and key names match ignoring letter case. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads and parses the file at `path` (opened as given); a missing or unreadable file
    // gives an empty document.
    static IniFile open(const std::string& path);
    void close();
    const std::string& fileName() const { return fileName_; }

    // The getters marked "warns" report a key given twice in the section to the modder
    // (developer-only) and use its first value.
    std::string getString(const std::string& section, const std::string& key, const std::string& defaultValue); // warns
    double getFloat(const std::string& section, const std::string& key, float defaultValue);                    // warns
    int32_t getLong(const std::string& section, const std::string& key, int32_t defaultValue);
    bool getBool(const std::string& section, const std::string& key, bool defaultValue);
    uint32_t getHex(const std::string& section, const std::string& key, uint32_t defaultValue);                 // warns
    std::vector<int32_t> getIntList(const std::string& section, const std::string& key,
        const std::vector<int32_t>& defaultValue);                                                              // warns
    std::vector<std::string> getStringList(const std::string& section, const std::string& key,
        const std::vector<std::string>& defaultValue);                                                          // warns
    // Names each once, in order of first appearance.
    std::vector<std::string> getSections() const;
    std::vector<std::string> getKeys(const std::string& section) const;
    // Every value of the key in file order.
    std::vector<std::string> getAllValues(const std::string& section, const std::string& key) const;

private:
    struct Document;
    // The first value, or false when the key is missing; with `warn`, a repeated key is
    // reported.
    bool firstValue(const std::string& section, const std::string& key, bool warn, std::string& value) const;

    std::unique_ptr<Document> document_;
    std::string fileName_;
};

// Writers: each sets one key, creating the file, section and key when needed and keeping
// every other line. Sections and keys holding "[", "]", "=", ";", CR or LF, empty ones,
// and values holding CR or LF are refused. A refused or failed write leaves the file as
// it was and gives false.
bool writeIniInt(const std::string& path, const std::string& section, const std::string& key, int32_t value);
bool writeIniFloat(const std::string& path, const std::string& section, const std::string& key, float value);
// Always the key "removeIfOutsideCamera".
bool writeIniBool(const std::string& path, const std::string& section, bool value);
bool writeIniString(const std::string& path, const std::string& section, const std::string& key,
    const std::string& value);
