#pragma once
// One parsed ini document with typed getters (loaders open, read and close it; it is never
// shared or kept), and the small writers that change one value of an ini file in place.
// Section and key names match ignoring letter case. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One section of a parsed document, found once: a loader that reads many keys of a section
// reads them through this view instead of finding the section again for every key. The
// getters follow exactly the rules of IniFile's getters of the same names (IniFile's own
// getters are this view over the named section). A view of a missing section gives every
// default. The view borrows the document: it must not outlive it, nor be used after the
// document is closed or moved from.
class IniSection {
public:
    std::string getString(const char* key, const std::string& defaultValue) const;  // warns
    double getFloat(const char* key, float defaultValue) const;                     // warns
    int32_t getLong(const char* key, int32_t defaultValue) const;
    bool getBool(const char* key, bool defaultValue) const;
    uint32_t getHex(const char* key, uint32_t defaultValue) const;                  // warns
    std::vector<int32_t> getIntList(const char* key, const std::vector<int32_t>& defaultValue) const; // warns
    std::vector<std::string> getStringList(const char* key,
        const std::vector<std::string>& defaultValue) const;                        // warns
    bool exists() const { return keys_ != nullptr; }

private:
    friend class IniFile;
    IniSection(const void* keys, const std::string& fileName, const std::string& name)
        : keys_(keys), fileName_(&fileName), name_(name) {}
    // The key's first value in file order, or nullptr when the key is missing; with `warn`,
    // a repeated key is reported.
    const char* firstValue(const char* key, bool warn) const;

    const void* keys_;              // the ini library's key map of the section, or nullptr
    const std::string* fileName_;   // the document's, for reports
    std::string name_;
};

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

    // The view of one section, found once (see IniSection).
    IniSection section(const std::string& name) const;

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
