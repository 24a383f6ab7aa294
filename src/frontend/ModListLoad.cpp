#include "frontend/ModListLoad.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "frontend/ModPictures.h"
#include "graphics/JpegReader.h"
#include "graphics/TextureDecoder.h"
#include "platform/SafeWrite.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"
#include "platform/WholeFile.h"
#include "platform/net/Http.h"

namespace {

// The mod list holds records of a few fields; anything nested deeper than this is no mod
// list (and a parser that recurses per level must not meet it).
constexpr int kDeepestModList = 32;
// The engine's line reader takes at most 2000 characters of a first line.
constexpr int kModFolderLineLimit = 2001;

// The decimal integer at the start of `text`: leading blanks, an optional sign, digits; 0
// when there are none. Held to the int32 range.
int32_t leadingInteger(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// What a mod list holds, counted without recursion before anything is parsed: how deep its
// elements nest, its top-level elements (the records) and its pieces of markup.
struct ListShape {
    int deepest = 0;
    std::size_t records = 0;
    std::size_t markup = 0;
};

// Tags, comments, processing instructions, declarations and CDATA sections are told apart
// the way an XML parser tells them; quoted attribute values are skipped.
ListShape listShape(const std::string& text) {
    ListShape shape;
    int depth = 0;
    std::size_t at = 0;
    auto skipPast = [&](const char* end) {
        const std::size_t found = text.find(end, at);
        at = found == std::string::npos ? text.size() : found + std::char_traits<char>::length(end);
    };
    while ((at = text.find('<', at)) != std::string::npos) {
        ++shape.markup;
        if (text.compare(at, 4, "<!--") == 0) { at += 4; skipPast("-->"); continue; }
        if (text.compare(at, 9, "<![CDATA[") == 0) { at += 9; skipPast("]]>"); continue; }
        if (text.compare(at, 2, "<?") == 0) { at += 2; skipPast("?>"); continue; }
        if (text.compare(at, 2, "<!") == 0) { at += 2; skipPast(">"); continue; }
        const bool closing = text.compare(at, 2, "</") == 0;
        ++at;
        char quote = 0;
        bool selfClosing = false;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                selfClosing = text[at - 1] == '/';
                ++at;
                break;
            }
        }
        if (closing) {
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        if (depth == 0) ++shape.records;
        if (!selfClosing) shape.deepest = std::max(shape.deepest, ++depth);
    }
    return shape;
}

std::atomic<uint64_t> pictureDiskBoundForTests{0};

uint64_t pictureDiskBound() {
    const uint64_t forTests = pictureDiskBoundForTests;
    return forTests != 0 ? forTests : kModPictureDiskBound;
}

// The id a picture file is named by ("<decimal id>.jpg"), or -1 for any other name.
int32_t pictureFileId(const std::string& name) {
    constexpr std::size_t kSuffix = 4; // ".jpg"
    if (name.size() <= kSuffix || name.size() > kSuffix + 10 || name.compare(name.size() - kSuffix, kSuffix, ".jpg") != 0)
        return -1;
    int64_t id = 0;
    for (std::size_t i = 0; i + kSuffix < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        id = id * 10 + (name[i] - '0');
    }
    return id > 0 && id <= std::numeric_limits<int32_t>::max() ? int32_t(id) : -1;
}

// What the check of a picture's bytes found.
enum class PictureCheck {
    Decodes,     // a picture the list can show
    OverBounds,  // a whole stream a decode bound refused: its scans or their block passes, its
                 // size (the decode memory, the largest side)
    NoPicture,   // anything else (not a JPEG, broken off, damaged, cancelled)
};

// Whether the bytes are a picture the list can show: a JPEG that decodes whole, within the
// picture cache's decode memory and the pictures' decode work (kMaxModPictureBlockPasses,
// kMaxJpegScans). Decoded at the smallest scale; `cancel` ends it at its next row of blocks.
PictureCheck checkPicture(const uint8_t* bytes, std::size_t size, const std::atomic<bool>* cancel) {
    if (size >= kMaxModPictureDecodeBytes) return PictureCheck::OverBounds;
    DecodedPicture picture;
    int errorCode = 0;
    if (decodeJpegFitted(bytes, size, 1, 1, kMaxModPictureDecodeBytes - size, picture, cancel,
                         kMaxModPictureBlockPasses, &errorCode) == DecodeStatus::Complete)
        return PictureCheck::Decodes;
    return errorCode == kJpegTooMuchWork || errorCode == kJpegTooManyScans || errorCode == kJpegTooLarge
               ? PictureCheck::OverBounds
               : PictureCheck::NoPicture;
}

bool pictureDecodes(const uint8_t* bytes, std::size_t size, const std::atomic<bool>* cancel) {
    return checkPicture(bytes, size, cancel) == PictureCheck::Decodes;
}

// The record of checked pictures beside them.
std::string checkedPicturesPath(const std::string& base) {
    return base + "/images/checked.txt";
}

// A picture's file name ("<id>.jpg") from its path.
std::string pictureName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// A whole decimal number (digits only, an optional '-' for a signed one).
bool parseNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool parseNumber(const std::string& text, int64_t& value) {
    uint64_t magnitude = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!parseNumber(negative ? text.substr(1) : text, magnitude) ||
        magnitude > uint64_t(std::numeric_limits<int64_t>::max()))
        return false;
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

// One line of the record: "<id>.jpg <device> <entry> <size> <written ns> <changed ns>".
bool parseCheckedLine(const std::string& line, std::string& name, platform::FileStamp& stamp) {
    std::vector<std::string> fields;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() != 6 || pictureFileId(fields[0]) < 0) return false;
    name = fields[0];
    return parseNumber(fields[1], stamp.device) && parseNumber(fields[2], stamp.entry) &&
           parseNumber(fields[3], stamp.size) && parseNumber(fields[4], stamp.writtenNs) &&
           parseNumber(fields[5], stamp.changedNs);
}

// The record of the pictures the decode bounds refused, beside them.
std::string refusedPicturesPath(const std::string& base) {
    return base + "/images/refused.txt";
}

// A number of the list as the record holds it: decimal, in the int32 range.
bool parseListNumber(const std::string& text, int32_t& value) {
    int64_t wide = 0;
    if (!parseNumber(text, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(wide);
    return true;
}

// One line of that record: "<id> <imgDate> <filesize> <address>" (the address one the
// worker asks, so it holds no blank).
bool parseRefusedLine(const std::string& line, int32_t& id, ModListLoad::ListedPicture& picture) {
    std::vector<std::string> fields;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() != 4 || !parseListNumber(fields[0], id) || id <= 0 || !parseListNumber(fields[1], picture.imgDate) ||
        !parseListNumber(fields[2], picture.filesize) || !platform::isHttpAddress(fields[3]))
        return false;
    picture.address = fields[3];
    return true;
}

// Whether any top-level element of the list is a record: one with an id above 0.
bool holdsAModRecord(const TiXmlDocument& document) {
    for (const TiXmlElement* record = document.FirstChildElement(); record; record = record->NextSiblingElement())
        if (xmlChildInt(record, "id", -1) > 0) return true;
    return false;
}

} // namespace

void setModPictureDiskBoundForTests(uint64_t bytes) {
    pictureDiskBoundForTests = bytes;
}

bool modFolderIsInstalled(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(folder + "/script/installed.txt", ec));
}

bool modFolderFirstLine(const std::string& path, std::string& line) {
    // A file of the player's folder, read without ever waiting (a pipe at the name answers at
    // once) and only when it is a regular file: its first bytes, as many as the line can take.
    std::vector<uint8_t> bytes;
    if (platform::readFileStart(path, kModFolderLineLimit - 1, bytes) != platform::WholeFileRead::Read || bytes.empty())
        return false;
    // As the engine's line reader takes it: at most its limit, up to the first line feed (a
    // zero byte ends the text), leading blanks dropped, cut at ';', CR or line feed.
    std::string text(bytes.begin(), bytes.end());
    text.resize(std::min({text.size(), text.find('\n'), text.find('\0')}));
    const std::size_t lead = text.find_first_not_of(" \t");
    text.erase(0, lead == std::string::npos ? text.size() : lead);
    text.resize(std::min(text.size(), text.find_first_of(";\r")));
    line = text;
    return true;
}

std::string xmlChildText(const TiXmlNode* node, const char* name) {
    if (!node) return {};
    const TiXmlElement* child = node->FirstChildElement(name);
    if (!child) return {};
    const char* text = child->GetText();
    return text ? std::string(text) : std::string();
}

int32_t xmlChildInt(const TiXmlNode* node, const char* name, int32_t fallback) {
    if (!node || !node->FirstChildElement(name)) return fallback;
    return leadingInteger(xmlChildText(node, name).c_str());
}

bool ModListLoad::parseList(const std::string& text, TiXmlDocument& document) {
    if (text.find('\0') != std::string::npos) return false;
    const ListShape shape = listShape(text);
    if (shape.deepest > kDeepestModList) return false;
    constexpr std::size_t kMostMarkup = kMaxModListRecords * kMaxModListMarkupPerRecord;
    if (shape.records > kMaxModListRecords || shape.markup > kMostMarkup) {
        std::lock_guard<std::mutex> lock(listMutex_);
        logText_ += "Mod list: " + std::to_string(shape.records) + " records, " + std::to_string(shape.markup) +
                    " pieces of markup; at most " + std::to_string(kMaxModListRecords) + " records and " +
                    std::to_string(kMostMarkup) + " pieces are taken, the list is not used\n";
        return false;
    }
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

void ModListLoad::listNotRead(const std::string& address, const std::string& why) {
    std::lock_guard<std::mutex> lock(listMutex_);
    listUnreadable_ = true;
    logText_ += "Mod list: the list from " + address + " could not be read: " + why + "; the last good list is kept\n";
}

bool ModListLoad::listUnreadable() {
    std::lock_guard<std::mutex> lock(listMutex_);
    return listUnreadable_;
}

std::string ModListLoad::takeLogText() {
    std::lock_guard<std::mutex> lock(listMutex_);
    std::string text;
    text.swap(logText_);
    return text;
}

ModInfo* ModListLoad::IdIndex::find(const ModList& of, int32_t id) {
    if (list != &of || indexed > of.size()) {
        list = &of;
        indexed = 0;
        byId.clear();
    }
    // Records are only appended: the ones added since the last look join the index.
    for (; indexed < of.size(); ++indexed) {
        ModInfo* entry = of[indexed].get();
        if (!entry->isMainMod) byId.emplace(entry->id, entry); // the first of an id stays
    }
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

ModListLoad::ModListLoad(std::mutex& listMutex)
    : openutils::Thread("ModListLoad"), listMutex_(listMutex), programVersion_(getModConfig().programVersion) {}

ModListLoad::~ModListLoad() {
    join();
}

void ModListLoad::setLists(ModList* mods, ModList* news) {
    mods_ = mods;
    news_ = news;
}

ModInfo* ModListLoad::parseMod(const TiXmlNode* record, const std::string& base) {
    if (!record || !mods_ || !news_) return nullptr;
    const bool isNews = xmlChildText(record, "news") == "true";
    const int32_t id = xmlChildInt(record, "id", -1);
    // Id 0 is the main content's; the server's list never changes it.
    if (id <= 0) return nullptr;

    std::lock_guard<std::mutex> lock(listMutex_);
    ModList& list = isNews ? *news_ : *mods_;
    ModInfo* mod = (isNews ? newsIndex_ : modIndex_).find(list, id);
    if (!mod) {
        list.push_back(std::make_unique<ModInfo>());
        mod = list.back().get();
    }
    const std::string idText = std::to_string(id);
    mod->id = id;
    mod->folder = base + "/" + idText;
    mod->picturePath = base + "/images/" + idText + ".jpg";
    mod->name = xmlChildText(record, "name");
    mod->description = xmlChildText(record, "desc");
    mod->modder = xmlChildText(record, "modder");
    mod->file = xmlChildText(record, "file");
    mod->date = xmlChildInt(record, "date", 0);
    mod->featured = xmlChildInt(record, "featured", 0);
    mod->downloads = xmlChildInt(record, "downloads", 0);
    mod->likes = xmlChildInt(record, "likes", 0);
    const int32_t previousImgDate = mod->imgDate;
    mod->imgDate = xmlChildInt(record, "imgDate", 0);
    mod->img = xmlChildText(record, "img");
    mod->url = xmlChildText(record, "url");
    mod->filesize = xmlChildInt(record, "filesize", 0);
    mod->liked = getOptions().isModLiked(id);
    mod->type = xmlChildText(record, "type");
    mod->button = xmlChildText(record, "button");

    // A new picture version: the old picture goes, so this run fetches the new one.
    if (previousImgDate != 0 && previousImgDate != mod->imgDate) {
        std::error_code ignored;
        std::filesystem::remove(mod->picturePath, ignored);
    }

    mod->isInstalled = false;
    if (modFolderIsInstalled(mod->folder)) {
        mod->isInstalled = true;
        std::string line;
        mod->installedDate = modFolderFirstLine(mod->folder + "/version.txt", line) ? leadingInteger(line.c_str()) : 0;
        mod->version = modFolderFirstLine(mod->folder + "/script/reqversion.txt", line) ? float(std::atof(line.c_str()))
                                                                              : programVersion_;
    }
    return mod;
}

bool ModListLoad::mergeList(const std::string& text, const std::string& base) {
    TiXmlDocument document;
    if (!parseList(text, document)) return false;
    mergeRecords(&document, base);
    return true;
}

void ModListLoad::mergeRecords(const TiXmlNode* document, const std::string& base) {
    listMerged_ = true;
    listedMods_.clear();
    // Every top-level element is one record; a declaration or comment is none.
    for (const TiXmlElement* record = document->FirstChildElement(); record; record = record->NextSiblingElement()) {
        if (stop) return;
        const ModInfo* mod = parseMod(record, base);
        if (mod && xmlChildText(record, "news") != "true") listedMods_.insert(mod->id);
    }
}

void ModListLoad::tidyPictures(const std::string& base) {
    namespace fs = std::filesystem;
    struct Found {
        fs::file_time_type written;
        std::string path;
        uint64_t bytes;
    };
    std::vector<Found> found;
    std::error_code ec;
    for (fs::directory_iterator it(base + "/images", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int32_t id = pictureFileId(name);
        std::error_code statusError;
        if (id < 0 || !fs::is_regular_file(it->symlink_status(statusError))) continue;
        const std::string path = base + "/images/" + name;
        std::error_code ignored;
        if (listMerged_ && listedMods_.count(id) == 0) {
            fs::remove(path, ignored); // the list no longer names the mod
            continue;
        }
        const uint64_t bytes = it->file_size(statusError);
        const fs::file_time_type written = it->last_write_time(ignored);
        if (!statusError) found.push_back({written, path, bytes});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    stored_.clear();
    storedBytes_ = 0;
    for (const Found& picture : found) {
        stored_.push_back({picture.path, picture.bytes});
        storedBytes_ += picture.bytes;
    }
}

void ModListLoad::readCheckedPictures(const std::string& base) {
    checked_.clear();
    checkedText_.clear();
    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(checkedPicturesPath(base), kMaxCheckedPicturesRecordBytes, bytes) !=
        platform::WholeFileRead::Read)
        return;
    checkedText_.assign(bytes.begin(), bytes.end());
    // A line that is not whole or not of the record's form names nothing.
    for (std::size_t at = 0; at < checkedText_.size();) {
        const std::size_t end = checkedText_.find('\n', at);
        if (end == std::string::npos) break;
        std::string name;
        platform::FileStamp stamp;
        if (parseCheckedLine(checkedText_.substr(at, end - at), name, stamp)) checked_[name] = stamp;
        at = end + 1;
    }
}

void ModListLoad::writeCheckedPictures(const std::string& base) {
    std::set<std::string> onDisk;
    for (const StoredPicture& picture : stored_) onDisk.insert(pictureName(picture.path));
    std::string text;
    for (const auto& [name, stamp] : checked_) {
        if (onDisk.count(name) == 0) continue;
        text += name + " " + std::to_string(stamp.device) + " " + std::to_string(stamp.entry) + " " +
                std::to_string(stamp.size) + " " + std::to_string(stamp.writtenNs) + " " +
                std::to_string(stamp.changedNs) + "\n";
    }
    if (text == checkedText_) return;
    // Lost, it costs one more check of each picture: no syncs.
    if (platform::safeWriteFile(checkedPicturesPath(base), text, platform::Durability::Rebuildable)) checkedText_ = text;
}

void ModListLoad::readRefusedPictures(const std::string& base) {
    refused_.clear();
    refusedText_.clear();
    refusedRecordOurs_ = false;
    refusedRecordDamaged_ = false;
    const std::string path = refusedPicturesPath(base);
    std::vector<uint8_t> bytes;
    const platform::WholeFileRead read =
        platform::readWholeFile(path, kMaxRefusedPicturesRecordBytes, bytes, platform::WholeFileLinks::Refused);
    if (read == platform::WholeFileRead::NotOpened) {
        // Nothing at the name: the record may be made. A file that could not be opened stays.
        std::error_code ec;
        refusedRecordOurs_ = std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
        return;
    }
    // The record is the worker's own file in its own folder: a regular file of one name at
    // it is ours, whatever it holds. Anything else at the name (a folder, a link, a pipe, a
    // file that also has another name, one that could not be read) stays as it is, and no
    // refusal is remembered.
    if (read != platform::WholeFileRead::Read && read != platform::WholeFileRead::TooLarge) return;
    refusedRecordOurs_ = true;
    // A record that does not start with the mark (empty, cut in its first line, other
    // bytes, larger than the worker ever writes) is damaged: it names nothing and is
    // rewritten at this visit's end.
    const std::string mark = std::string(kRefusedPicturesMark) + "\n";
    if (read != platform::WholeFileRead::Read || bytes.size() < mark.size() ||
        std::memcmp(bytes.data(), mark.data(), mark.size()) != 0) {
        refusedRecordDamaged_ = true;
        return;
    }
    refusedText_.assign(bytes.begin(), bytes.end());
    // A line that is not whole or not of the record's form names nothing (that picture is
    // asked for once more).
    for (std::size_t at = mark.size(); at < refusedText_.size();) {
        const std::size_t end = refusedText_.find('\n', at);
        if (end == std::string::npos) break;
        int32_t id = 0;
        ListedPicture picture;
        if (parseRefusedLine(refusedText_.substr(at, end - at), id, picture)) refused_[id] = picture;
        at = end + 1;
    }
}

void ModListLoad::writeRefusedPictures(const std::string& base) {
    if (!refusedRecordOurs_) return;
    // Only the mods the last merged list names.
    std::string text;
    for (const auto& [id, picture] : refused_) {
        if (listMerged_ && listedMods_.count(id) == 0) continue;
        const std::string line = std::to_string(id) + " " + std::to_string(picture.imgDate) + " " +
                                 std::to_string(picture.filesize) + " " + picture.address + "\n";
        // A line past the cap is left out (that picture is asked for once more), so the
        // record is always read whole.
        if (text.size() + line.size() + std::strlen(kRefusedPicturesMark) + 1 > kMaxRefusedPicturesRecordBytes) continue;
        text += line;
    }
    // No record is made for no refusal; one of ours is kept up to date, a damaged one rewritten.
    if (text.empty() && refusedText_.empty() && !refusedRecordDamaged_) return;
    text = std::string(kRefusedPicturesMark) + "\n" + text;
    if (text == refusedText_) return;
    // Lost, it costs one more fetch of each refused picture: no syncs.
    if (platform::safeWriteFile(refusedPicturesPath(base), text, platform::Durability::Rebuildable)) {
        refusedText_ = text;
        refusedRecordDamaged_ = false;
    }
}

bool ModListLoad::pictureWanted(const std::string& path) {
    const std::string name = pictureName(path);
    platform::FileStamp stamp;
    const auto checked = checked_.find(name);
    // Checked when it was stored (or at an earlier visit), and the very file, unchanged since.
    if (checked != checked_.end() && platform::regularFileStamp(path, stamp) && stamp == checked->second) return false;
    std::vector<uint8_t> bytes;
    const platform::WholeFileRead read = platform::readWholeFileStamped(path, kMaxModPictureBytes, bytes, stamp);
    if (read == platform::WholeFileRead::NotOpened) return true;
    if (read == platform::WholeFileRead::Read && pictureDecodes(bytes.data(), bytes.size(), &stop)) {
        checked_[name] = stamp;
        return false;
    }
    // A pipe, a folder or anything else that is no regular file is nobody's picture of ours:
    // it stays, and nothing is fetched in its place. So does a file that could not be read.
    if (read != platform::WholeFileRead::Read && read != platform::WholeFileRead::TooLarge) return false;
    if (stop) return false;
    // A stored file that is no picture (an older run kept an error page): it goes, and the
    // picture is fetched again.
    checked_.erase(name);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    const auto entry = std::find_if(stored_.begin(), stored_.end(), [&](const StoredPicture& p) { return p.path == path; });
    if (entry != stored_.end()) {
        storedBytes_ -= entry->bytes;
        stored_.erase(entry);
    }
    return true;
}

void ModListLoad::fetchPictures(const std::string& base) {
    readCheckedPictures(base);
    readRefusedPictures(base);
    for (std::size_t index = 0;; ++index) {
        if (stop) break;
        int32_t id = 0;
        ListedPicture listed;
        std::string picturePath;
        {
            std::lock_guard<std::mutex> lock(listMutex_);
            if (index >= mods_->size()) break;
            const ModInfo& mod = *(*mods_)[index];
            if (mod.isMainMod || mod.id <= 0) continue;
            // A mod the last list no longer names keeps its record, but gets no picture.
            if (listMerged_ && listedMods_.count(mod.id) == 0) continue;
            id = mod.id;
            listed = {mod.img, mod.imgDate, mod.filesize};
            picturePath = mod.picturePath;
        }
        const std::string& img = listed.address;
        if (!platform::isHttpAddress(img) || !pictureWanted(picturePath)) {
            refused_.erase(id);
            continue;
        }
        // The very picture the decode bounds refused before, as the list names it: the same
        // bytes would be refused again. Asked for again once its address, date or size changes.
        const auto refusedBefore = refused_.find(id);
        if (refusedBefore != refused_.end()) {
            if (refusedBefore->second == listed) continue;
            refused_.erase(refusedBefore);
        }
        std::string picture;
        const platform::HttpAnswer answer = platform::httpGet(
            img,
            [&](const char* data, std::size_t size, int64_t length) {
                if (length > int64_t(kMaxModPictureBytes) || size > kMaxModPictureBytes - picture.size()) return false;
                picture.append(data, size);
                return true;
            },
            &stop);
        // Only a whole picture that decodes is kept: an error page, random bytes sent with 200
        // or a cut picture never becomes the picture (nor makes room on disk).
        if (!answer.isComplete2xx() || stop) continue;
        const PictureCheck check = checkPicture(reinterpret_cast<const uint8_t*>(picture.data()), picture.size(), &stop);
        // A whole picture over a decode bound (work or memory) is what the server holds at
        // that address, not a passing error page: remembered, it is not fetched and decoded at
        // every visit.
        if (check == PictureCheck::OverBounds && !stop) refused_[id] = listed;
        if (check != PictureCheck::Decodes) continue;
        // The pictures on disk stay within their total: the oldest make room.
        const uint64_t bound = pictureDiskBound();
        if (picture.size() > bound) continue;
        while (!stored_.empty() && storedBytes_ + picture.size() > bound) {
            std::error_code ignored;
            std::filesystem::remove(stored_.front().path, ignored);
            storedBytes_ -= stored_.front().bytes;
            stored_.pop_front();
        }
        if (storedBytes_ + picture.size() > bound) continue;
        // A picture is fetched again when it is lost: no syncs (the rename still keeps half a
        // picture from ever showing).
        if (platform::safeWriteFile(picturePath, picture, platform::Durability::Rebuildable)) {
            stored_.push_back({picturePath, picture.size()});
            storedBytes_ += picture.size();
            // It was checked above: the file at its name joins the record when it holds the
            // bytes checked (a read of what was just written, no second decode).
            std::vector<uint8_t> written;
            platform::FileStamp stamp;
            if (platform::readWholeFileStamped(picturePath, picture.size(), written, stamp) ==
                    platform::WholeFileRead::Read &&
                written.size() == picture.size() && std::memcmp(written.data(), picture.data(), picture.size()) == 0)
                checked_[pictureName(picturePath)] = stamp;
        }
    }
    writeCheckedPictures(base);
    writeRefusedPictures(base);
}

void ModListLoad::run() {
    if (!mods_ || !news_) return;
    listMerged_ = false;
    listedMods_.clear();
    const std::optional<std::string> dataHome = platform::localAppDataFolder();
    if (!dataHome) return;
    const std::string base = *dataHome + "/Tallowfen";
    if (!platform::createFolders(base) || !platform::createFolders(base + "/images")) return;
    const std::string listPath = base + "/mods.txt";
    // What the writes of a killed run left: the temporary files of the list and the pictures.
    platform::removeSafeWriteLeftoversOf(listPath);
    platform::removeSafeWriteLeftovers(base + "/images");

    // The list of the last good run.
    std::vector<uint8_t> cached;
    if (platform::readWholeFile(listPath, kMaxModListBytes, cached) == platform::WholeFileRead::Read)
        mergeList(std::string(cached.begin(), cached.end()), base);
    if (stop) return;

    // Without a web server nothing is requested.
    const std::string server = platform::webServerBase(platform::workingFolder());
    if (server.empty()) {
        tidyPictures(base);
        return;
    }

    // The fresh list, held in memory until it is known to be whole and to be a mod list.
    const std::string address = platform::onlineAddress(server, "tallowfen_data/mods/");
    std::string list;
    bool tooLarge = false;
    const platform::HttpAnswer answer = platform::httpGet(
        address,
        [&](const char* data, std::size_t size, int64_t length) {
            if (length > int64_t(kMaxModListBytes) || size > kMaxModListBytes - list.size()) {
                tooLarge = true;
                return false;
            }
            list.append(data, size);
            return true;
        },
        &stop);
    if (stop) return;
    if (tooLarge) {
        listNotRead(address, "the answer is larger than a mod list may be (" + std::to_string(kMaxModListBytes) +
                                 " bytes)");
    } else if (!answer.isComplete2xx()) {
        listNotRead(address, answer.status == 0 ? "no answer: " + answer.error
                             : answer.complete ? "the server answered with status " + std::to_string(answer.status)
                                               : answer.error);
    } else {
        TiXmlDocument document;
        if (!parseList(list, document)) {
            listNotRead(address, document.Error() ? std::string("it is no XML document: ") + document.ErrorDesc()
                                                  : std::string("it is no mod list that can be read"));
        } else if (!holdsAModRecord(document)) {
            // An error page or anything else that parses: no element of it is a record.
            listNotRead(address, "it holds no mod record (no element with an id)");
        } else {
            platform::safeWriteFile(listPath, list);
            {
                std::lock_guard<std::mutex> lock(listMutex_);
                listUnreadable_ = false;
            }
            mergeRecords(&document, base);
        }
    }
    if (stop) return;
    tidyPictures(base);
    fetchPictures(base);
}
