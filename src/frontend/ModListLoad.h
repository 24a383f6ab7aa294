#pragma once
// The mod-list worker: fills the launcher's mod and news lists from the cached list
// ("<data home>/Tallowfen/mods.txt") and the web server's, then fetches the mods' missing
// pictures into "<data home>/Tallowfen/images/<id>.jpg". One run per launcher visit.
// Only a complete 2xx answer is kept: a list that parses and holds a record replaces
// "mods.txt" (safe write), a picture that decodes within its bounds its file (a stored file
// that does not decode is removed and fetched again). A picture is checked once, when stored
// or when first found stored unchecked; "images/checked.txt" names the checked files by their
// stamps, so later visits only look at each file's stamp. A picture the decode bounds (work,
// memory) refuse is named in "images/refused.txt" and not asked for again while the list
// names it the same way (address, imgDate, filesize). Anything else changes no file and merges
// nothing, and for the list the log says why and the launcher that it could not be read. Without a web server
// nothing is requested and the cached list still merges.
// Stop: the launcher sets the stop flag while it holds the mod-list mutex; the flag also
// cancels a running transfer, and the run ends before its next record or picture.
// Runs on its own thread; the lists are shared with the main thread under the mod-list
// mutex (each merged record is one locked step). Records are appended and never moved.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ModInfo.h"
#include "engine/Thread.h"
#include "platform/WholeFile.h"

class TiXmlDocument;
class TiXmlNode;

// A list of records that never move (each allocated on its own).
using ModList = std::vector<std::unique_ptr<ModInfo>>;

// The largest mod list and the largest picture taken from the web server.
constexpr std::size_t kMaxModListBytes = std::size_t(16) << 20;
constexpr std::size_t kMaxModPictureBytes = std::size_t(16) << 20;
// The most records (top-level elements) a mod list may hold, and the most markup (tags,
// comments, declarations) per record on average: a list beyond either is refused whole
// before it is parsed, so parsing and merging one stays bounded whatever a server sends.
constexpr std::size_t kMaxModListRecords = 5000;
constexpr std::size_t kMaxModListMarkupPerRecord = 64;
// The most bytes the downloaded pictures ("images/<id>.jpg") take on disk together: before a
// picture is written, the oldest ones go until it fits (one larger than the whole total is
// not kept). Pictures of mods the last merged list no longer names go at each run.
constexpr uint64_t kModPictureDiskBound = uint64_t(256) << 20;
// Tests: a lower total for the pictures on disk (0 restores kModPictureDiskBound).
void setModPictureDiskBoundForTests(uint64_t bytes);
// The most decode work a picture may take to be kept: the coded blocks its scans pass over,
// all scans together (JpegRowReceiver::maxBlockPasses). Every picture a JPEG encoder writes
// that fits the picture cache's decode memory stays below it (the largest progressive ones
// about 3 million); a stream of many scans over a large picture, small on disk, goes past it
// and is refused, after at most this much work.
constexpr uint64_t kMaxModPictureBlockPasses = uint64_t(4) << 20;
// The record of the pictures that were checked (they decode within the bounds): beside
// them as "images/checked.txt", one line per picture, "<id>.jpg" and the stamp of the file
// that was checked (platform::FileStamp). A picture whose file still carries its stamp is
// not read again; one replaced or written since is checked again. At most this many bytes
// are read of it (a larger record counts as none: every picture is checked once more).
constexpr uint64_t kMaxCheckedPicturesRecordBytes = uint64_t(1) << 20;
// The record of the pictures the decode bounds refused (over kMaxModPictureBlockPasses or
// kMaxJpegScans, or too large for the decode memory or the largest side; a whole answer, so it
// is what the server holds at that address):
// "images/refused.txt", its first line this mark, then one line per mod, "<id> <imgDate>
// <filesize> <address>" as the list named the picture when it was refused. While the list
// names the mod's picture with the same address, imgDate and filesize it is not asked for
// again; when one of them changes it is fetched once more. A regular file of one name at its
// name is the worker's own: one that does not start with the mark is damaged, names nothing
// and is rewritten; anything else at the name (a folder, a link, a pipe) stays, and no refusal
// is remembered. A line not of the record's form names nothing. At most this many bytes are
// read of it, and written (lines past it are left out).
constexpr char kRefusedPicturesMark[] = "Tallowfen refused list pictures 1";
constexpr uint64_t kMaxRefusedPicturesRecordBytes = uint64_t(1) << 20;

class ModListLoad : public openutils::Thread {
public:
    // Main thread (it reads the program's version from ModConfig).
    explicit ModListLoad(std::mutex& listMutex);
    ~ModListLoad() override;
    void run() override;

    // The launcher's lists; set before every start.
    void setLists(ModList* mods, ModList* news);
    // Call while holding the mod-list mutex.
    void setStopFlag() { stop = true; }

    // Merges one record of the mod list (a top-level element) into the news or mods list,
    // under the mod-list mutex; `base` is "<data home>/Tallowfen". Returns the record, or
    // null when its id is missing, 0 or negative. Worker thread (or a test's, while no run).
    ModInfo* parseMod(const TiXmlNode* record, const std::string& base);
    // Parses a whole mod list and merges its top-level elements in order (a declaration or
    // comment is no record), checking stop before each; false, merging nothing, when the
    // text is no XML document or holds more than the caps allow (a line for the log says
    // so). Same threads as parseMod.
    bool mergeList(const std::string& text, const std::string& base);
    // The worker's lines for the game's log, which is the main thread's: the launcher takes
    // and writes them. Takes the mod-list mutex; main thread.
    std::string takeLogText();
    // Whether the last run asked the server for the list and got none it could use (no
    // answer, not a whole 2xx answer, or one that is no mod list): the launcher says so; the
    // lists and "mods.txt" keep the last good list. Cleared by a run that reads a list.
    // Takes the mod-list mutex; any thread.
    bool listUnreadable();

    // Set under the mod-list mutex; read by the transfer without it.
    std::atomic<bool> stop{false};

    // A mod's picture as the list names it.
    struct ListedPicture {
        std::string address; // "img"
        int32_t imgDate = 0;
        int32_t filesize = 0;
        bool operator==(const ListedPicture& other) const {
            return address == other.address && imgDate == other.imgDate && filesize == other.filesize;
        }
    };

private:
    // The records of one list by id (the main content never counted), so a merge finds a
    // record in log n steps: kept up to date with the list, whose records only ever get
    // appended. Worker thread; read and extended under the mod-list mutex.
    struct IdIndex {
        const ModList* list = nullptr;
        std::size_t indexed = 0;
        std::map<int32_t, ModInfo*> byId;
        ModInfo* find(const ModList& of, int32_t id);
    };

    bool parseList(const std::string& text, TiXmlDocument& document);
    void mergeRecords(const TiXmlNode* document, const std::string& base);
    // Removes the pictures of mods the last merged list does not name (only after a list was
    // merged in this run) and notes the rest, oldest first, for the disk bound.
    void tidyPictures(const std::string& base);
    void fetchPictures(const std::string& base);
    // Whether the picture at `path` is to be fetched: nothing is there, or a regular file that
    // is no picture the list can show (dropped here, with its place in the disk bound). A
    // picture the record names with its file's stamp is not read; one it does not is checked
    // and, when it decodes, joins the record.
    bool pictureWanted(const std::string& path);
    // The record of checked pictures: read at the start of the picture fetching, written
    // (only when it changed) at its end, naming only the pictures on disk.
    void readCheckedPictures(const std::string& base);
    void writeCheckedPictures(const std::string& base);
    // The record of refused pictures: read at the start of the picture fetching, written (only
    // when it changed or was found damaged, and only over a regular file of ours or nothing) at
    // its end, naming only the mods the last merged list names.
    void readRefusedPictures(const std::string& base);
    void writeRefusedPictures(const std::string& base);
    // The server's list could not be used: why, for the log, and the launcher's line.
    void listNotRead(const std::string& address, const std::string& why);

    // A picture on disk: its id's file name and size, oldest first.
    struct StoredPicture {
        std::string path;
        uint64_t bytes = 0;
    };
    // Worker thread only.
    bool listMerged_ = false;           // a list was merged in this run
    std::set<int32_t> listedMods_;      // the ids the last merged list names as mods
    std::deque<StoredPicture> stored_;  // the pictures on disk, oldest first
    uint64_t storedBytes_ = 0;
    std::map<std::string, platform::FileStamp> checked_; // by file name ("<id>.jpg")
    std::string checkedText_;                            // the record as it was read
    std::map<int32_t, ListedPicture> refused_;           // by mod id
    std::string refusedText_;                            // the record as it was read ("" none)
    bool refusedRecordOurs_ = false;                     // nothing or our record at its name
    bool refusedRecordDamaged_ = false;                  // ours, but not of the record's form

    std::mutex& listMutex_;
    // The program's version, taken from ModConfig (the main thread's) when the worker is made.
    const float programVersion_;
    ModList* mods_ = nullptr;
    ModList* news_ = nullptr;
    IdIndex modIndex_, newsIndex_;
    std::string logText_; // guarded by the mod-list mutex
    bool listUnreadable_ = false; // guarded by the mod-list mutex
};

// Whether the mod folder holds an installation: its "script/installed.txt" is a regular file
// (a folder, a link or anything else of that name is none). The one test of "installed":
// the installer decides by it whether a package may replace a folder, the mod-list worker
// whether a folder is offered for play. Any thread.
bool modFolderIsInstalled(const std::string& folder);

// The first line of a mod folder's small text file ("version.txt", "script/reqversion.txt"),
// as the engine's line reader gives it (at most 2000 characters, leading blanks dropped, cut
// at ';', CR or line feed), whatever the file's size: only its first 2000 bytes are read;
// false when the file is missing, empty or no regular file. Read through
// `platform::readFileStart`, so a pipe or device at the name never blocks the caller. Any
// thread.
bool modFolderFirstLine(const std::string& path, std::string& line);

// The text of the first child element named `name`; "" when there is none.
std::string xmlChildText(const TiXmlNode* node, const char* name);
// The decimal integer at the start of that text (leading blanks, a sign, digits; 0 when there
// are none; held to the int32 range); `fallback` when there is no such element.
int32_t xmlChildInt(const TiXmlNode* node, const char* name, int32_t fallback);
