#pragma once
// The mod-list worker: fills the launcher's mod and news lists from the cached list
// ("<data home>/Tallowfen/mods.txt") and the web server's, then fetches the mods' missing
// pictures into "<data home>/Tallowfen/images/<id>.jpg". One run per launcher visit.
// Only a complete 2xx answer is kept: a list that parses replaces "mods.txt" (safe write),
// a picture its file; anything else changes no file and merges nothing. Without a web server
// nothing is requested and the cached list still merges.
// Stop: the launcher sets the stop flag while it holds the mod-list mutex; the flag also
// cancels a running transfer, and the run ends before its next record or picture.
// Runs on its own thread; the lists are shared with the main thread under the mod-list
// mutex (each merged record is one locked step). Records are appended and never moved.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ModInfo.h"
#include "engine/Thread.h"

class TiXmlNode;

// A list of records that never move (each allocated on its own).
using ModList = std::vector<std::unique_ptr<ModInfo>>;

// The largest mod list and the largest picture taken from the web server.
constexpr std::size_t kMaxModListBytes = std::size_t(16) << 20;
constexpr std::size_t kMaxModPictureBytes = std::size_t(16) << 20;

class ModListLoad : public openutils::Thread {
public:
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
    // text is no XML document. Same threads as parseMod.
    bool mergeList(const std::string& text, const std::string& base);

    // Set under the mod-list mutex; read by the transfer without it.
    std::atomic<bool> stop{false};

private:
    void mergeRecords(const TiXmlNode* document, const std::string& base);
    void fetchPictures();

    std::mutex& listMutex_;
    ModList* mods_ = nullptr;
    ModList* news_ = nullptr;
};

// The text of the first child element named `name`; "" when there is none.
std::string xmlChildText(const TiXmlNode* node, const char* name);
// The decimal integer at the start of that text (leading blanks, a sign, digits; 0 when there
// are none; held to the int32 range); `fallback` when there is no such element.
int32_t xmlChildInt(const TiXmlNode* node, const char* name, int32_t fallback);
