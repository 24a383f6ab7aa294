#include "frontend/Updater.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/StepHook.h"
#include "engine/Timer.h"
#include "frontend/FeedbackForm.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "platform/UpdateSignature.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "platform/net/Http.h"
#include "sound/SoundEngine.h"

const char* const kUpdateDownloadErrorText =
    "Download error. Your disk may be full, or unwriteable, or there might be something wrong with your connection. "
    "No worries, just retry, or download the full version.";
const char* const kUpdateAnnouncementText =
    "This version cannot install updates by itself. Please download the full version.";

namespace updater {
namespace {

namespace fs = std::filesystem;

// The update list is a few lines; anything longer is not one.
constexpr std::size_t kMaxListBytes = 64 * 1024;
constexpr uint64_t kMaxKeyFileBytes = 4096;
std::atomic<uint32_t> completionPauseMs{2000};

std::string trimTrailing(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

std::string trimBoth(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The public key of the key file, when it holds one.
std::string readUpdateKey(const std::string& path) {
    if (path.empty()) return {};
    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(path, kMaxKeyFileBytes, bytes) != platform::WholeFileRead::Read) return {};
    const std::string key = trimBoth(std::string(bytes.begin(), bytes.end()));
    return platform::isSigningPublicKey(key) ? key : std::string();
}

void removeQuietly(const std::string& path, bool folder) {
    if (path.empty()) return;
    std::error_code ec;
    if (folder) fs::remove_all(path, ec);
    else fs::remove(path, ec);
}

// Downloads the package into a private temporary file, checks its signature, unpacks it
// into a fresh private folder and makes its "Updater" runnable. The package file is
// removed however the run ends; the unpack folder whenever the run fails or is stopped.
class PackageDownload : public openutils::Thread {
public:
    PackageDownload() : openutils::Thread("DownloaderThread") {}
    ~PackageDownload() override { join(); }

    void run() override {
        platform::UniqueTempFile file;
        if (!file.create(temporaryFolder, "Tal")) {
            error = true;
            return;
        }
        struct RemovePackage {
            std::string path;
            ~RemovePackage() { removeQuietly(path, false); }
        } removePackage{file.path()};

        bool writeFailed = false;
        uint64_t total = 0;
        const platform::HttpAnswer answer = platform::httpGet(
            url,
            [&](const char* data, std::size_t size, int64_t length) {
                if (!file.write(data, size)) {
                    writeFailed = true;
                    return false;
                }
                total += size;
                if (length > 0) {
                    lengthKnown = true;
                    progress = std::min(1.0f, static_cast<float>(static_cast<double>(total) / static_cast<double>(length)));
                }
                return true;
            },
            &stopRequested);
        if (stopRequested) return;
        const bool closed = file.close();
        if (writeFailed || !closed || !answer.isComplete2xx()) {
            error = true;
            return;
        }
        progress = 1.0f;
        if (publicKey.empty() || signature.empty() ||
            !platform::verifyFileWithPrefix(publicKey, signature, signedPrefix, file.path())) {
            signatureRefused = true;
            error = true;
            return;
        }

        std::string folder;
        for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
            const std::string name = unpackBase + (attempt == 0 ? std::string() : "_" + std::to_string(attempt));
            if (platform::makePrivateFolder(name)) folder = name + "/";
        }
        if (folder.empty()) {
            error = true;
            return;
        }
        unpackedInto = folder;
        const bool unpacked = !stopRequested && extractZip(&progress, file.path(), folder) &&
                              platform::makeOwnerExecutable(folder + "Updater");
        if (!unpacked || stopRequested) {
            removeQuietly(folder, true);
            unpackedInto.clear();
            if (!stopRequested) error = true;
            return;
        }
        for (uint32_t waited = 0; waited < completionPauseMs.load() && !stopRequested; waited += 10)
            platform::sleepMilliseconds(10);
        if (stopRequested) {
            removeQuietly(folder, true);
            unpackedInto.clear();
            return;
        }
        done = true;
    }

    // Set before start.
    std::string url;
    std::string temporaryFolder;
    std::string unpackBase;  // "<tmp>/Tallowfen<ms>", without the separator
    std::string publicKey;
    std::string signature;
    std::string signedPrefix;
    // Shared with the dialog.
    std::atomic<bool> stopRequested{false};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> lengthKnown{false};
    std::atomic<bool> done{false};
    std::atomic<bool> error{false};
    std::atomic<bool> signatureRefused{false};
    // Written by the run before `done`; read by the dialog after the join.
    std::string unpackedInto;
};

// ---- the dialog ----

constexpr uint32_t kBoxFill = 0xFF1A0F04u;
constexpr uint32_t kBoxOutline = 0xFF685745u;
constexpr uint32_t kTitleColour = 0xFFA5A62Eu;
constexpr uint32_t kTextColour = 0x80FFFFFFu;
constexpr uint32_t kButtonColour = 0xFFD6CDBCu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr int kTitleFont = 2;
constexpr int kButtonFont = 1;
constexpr const char* kButtonSound = "click2";

struct RowButton {
    std::string label;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Places the buttons in rows from `left`, each as wide as its label plus 10 pixels and 15
// pixels apart; a button that would pass `right` starts a new row. Answers the rows' height.
float placeButtons(View& view, std::vector<RowButton>& buttons, float left, float right, float top) {
    const float W = static_cast<float>(std::max(1, view.width()));
    const float H = static_cast<float>(std::max(1, view.height()));
    const float rowH = view.getFontHeight(kButtonFont);
    const float gapY = 5 / H;
    float x = left, y = top;
    for (RowButton& b : buttons) {
        const float w = view.getTextWidth(b.label, kButtonFont) + 10 / W;
        if (x > left && x + w > right) {
            x = left;
            y += rowH + gapY;
        }
        b.x1 = x;
        b.x2 = x + w;
        b.y1 = y;
        b.y2 = y + rowH;
        x += w + 15 / W;
    }
    return buttons.empty() ? 0.0f : y + rowH - top;
}

} // namespace
} // namespace updater

// ---- the update list ----

UpdateListResult parseUpdateList(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(updater::trimTrailing(text.substr(at, end == std::string::npos ? std::string::npos : end - at)));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    UpdateListResult result;
    result.received = true;
    if (!lines.empty()) result.newestVersion = static_cast<float>(std::strtod(lines[0].c_str(), nullptr));
    if (lines.size() >= 2) result.packageUrl = lines[1];
    if (lines.size() >= 3) result.signature = lines[2];
    return result;
}

GetUpdateVersionThread::GetUpdateVersionThread() : openutils::Thread("GetUpdateVersionThread") {}

GetUpdateVersionThread::~GetUpdateVersionThread() {
    cancel = true;
    join();
}

void GetUpdateVersionThread::run() {
    if (checkingFlag) *checkingFlag = true;
    std::string body;
    bool tooLong = false;
    const platform::HttpAnswer answer = platform::httpGet(
        address,
        [&](const char* data, std::size_t size, int64_t) {
            if (body.size() + size > updater::kMaxListBytes) {
                tooLong = true;
                return false;
            }
            body.append(data, size);
            return true;
        },
        &cancel, true);
    if (answer.isComplete2xx() && !tooLong) {
        const UpdateListResult parsed = parseUpdateList(body);
        std::lock_guard<std::mutex> lock(resultLock_);
        result_ = parsed;
        resultReady_ = true;
    }
    finished = true;
    if (checkingFlag) *checkingFlag = false;
}

bool GetUpdateVersionThread::takeResult(UpdateListResult& out) {
    std::lock_guard<std::mutex> lock(resultLock_);
    if (!resultReady_) return false;
    out = result_;
    resultReady_ = false;
    return true;
}

// ---- the updater ----

Updater::Updater(const std::string& folder, const std::string& fileName, const std::string& listAddress, float v,
                 const std::string& keyPath)
    : programFolder(folder), programFileName(fileName), updateListAddress(listAddress), version(v),
      updateKey_(updater::readUpdateKey(keyPath)) {
    reportStepWith([&] { return "Updater::Updater " + programFolder; });
}

Updater::~Updater() {
    versionThread_.cancel = true;
    versionThread_.join();
    reportStep("Updater::~Updater");
}

void Updater::startVersionCheck() {
    checkRunning = true;
    ++checksStarted;
    reportStep("Updater::startVersionCheck");
    versionThread_.join();
    collectCheck();
    versionThread_.finished = false;
    versionThread_.cancel = false;
    versionThread_.address = updateListAddress;
    versionThread_.checkingFlag = &checking;
    checking = true;
    versionThread_.start();
}

void Updater::collectCheck() {
    UpdateListResult result;
    if (!versionThread_.takeResult(result)) return;
    newestVersion = result.newestVersion;
    packageUrl = result.packageUrl;
    packageSignature = result.signature;
}

bool Updater::isUpdateAvailable() {
    collectCheck();
    return newestVersion > version && !packageUrl.empty();
}

bool Updater::isListReceived() {
    collectCheck();
    return newestVersion > 0.0f && !packageUrl.empty();
}

bool Updater::canInstallUpdate() {
    collectCheck();
    return !updateKey_.empty() && !packageSignature.empty();
}

bool Updater::launchUpdaterProgram() {
    reportStep("Updater::launchUpdaterProgram");
    GameLog& log = getGameLog();
    if (!updateAccepted_ || unpackFolder.empty()) {
        log.writeText("Updater: no verified update to hand over\n");
        return false;
    }
    const std::string program = unpackFolder + "Updater";
    log.writeText("Updater: starting ").writeText(program).writeText("\n");
    return startProgramAfterRun(program, {programFolder + programFileName});
}

void Updater::runUpdateDialog() {
    reportStep("Updater::runUpdateDialog");
    collectCheck();
    View* viewPointer = theView;
    if (!viewPointer || viewPointer->boxesHeadless()) {
        // Nothing can be shown: the update is put off, as "Remind me later" would.
        dismissed = true;
        dialogRequested = false;
        return;
    }
    View& view = *viewPointer;
    getSoundEngine().stopAll();
    const bool installable = canInstallUpdate();
    std::string title = "Update Tallowfen?";
    std::string text = "An update has been found:\n" + packageUrl +
                       (installable ? "\nUpdating requires restarting the game. Do you want to update?"
                                    : std::string("\n") + kUpdateAnnouncementText);
    const std::string updateLabel = "Update to version " + versionToString(newestVersion);

    updater::PackageDownload download;
    bool started = false;
    bool errorLogged = false;
    bool accepted = false;
    Timer timer;
    timer.start();
    view.endInputFrame();
    // The release of a press made before the dialog is no click in it.
    view.dropReleaseOfHeldPress();
    view.setCursor(0);
    for (bool ended = false; !ended;) {
        const float dt = static_cast<float>(timer.getDelta());
        const bool quit = !view.pumpMessages();
        const float W = static_cast<float>(std::max(1, view.width()));
        const float H = static_cast<float>(std::max(1, view.height()));
        view.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, updater::kBlack);

        // Read once a pass: the pass that shows the completion is the one that ends the dialog.
        // The worker moves the progress while we draw: the text and the bar read it once together.
        const bool doneNow = started && download.done;
        const bool failed = started && !doneNow && download.error;
        const float progress = std::clamp(download.progress.load(), 0.0f, 2.0f);
        if (started) {
            if (failed) {
                text = kUpdateDownloadErrorText;
                if (download.signatureRefused && !errorLogged) {
                    getGameLog().writeText("Updater: package signature does not verify\n");
                    errorLogged = true;
                }
            } else if (doneNow) {
                text = "Download complete. Restarting game...";
            } else if (progress > 1.0f) {
                text = "Uncompressing...";
            } else {
                text = "Downloading...";
            }
        }
        std::vector<updater::RowButton> buttons;
        if (!started) {
            buttons.push_back({"Disable autoupdater"});
            buttons.push_back({"Remind me later"});
            if (installable) buttons.push_back({updateLabel});
        } else {
            buttons.push_back({"Cancel"});
        }

        // The box: 500 pixels of content, 7 pixels beside it and 10 above and below.
        const float contentW = 500 / W;
        const float left = 0.5f - contentW / 2, right = 0.5f + contentW / 2;
        const float titleH = view.getFontHeight(updater::kTitleFont);
        const float textH = view.getTextHeight(text, kBodyFont, contentW);
        const bool showBar = started && !failed;
        const float barH = showBar ? 20 / H : 0.0f;
        const float gap = 10 / H;
        const float buttonsH = updater::placeButtons(view, buttons, left, right, 0.0f);
        const float contentH = titleH + textH + gap + (showBar ? barH + gap : 0.0f) + buttonsH;
        const float top = std::max(10 / H, 0.5f - contentH / 2);
        view.drawRect(left - 7 / W, top - gap, right + 7 / W, top + contentH + gap, updater::kBoxOutline, updater::kBoxFill);
        view.drawText(left, top, title, updater::kTitleFont, false, false, updater::kTitleColour, 0);
        view.drawTextBox(left, top + titleH, right, top + titleH + textH, text, kBodyFont, updater::kTextColour);
        float y = top + titleH + textH + gap;
        if (showBar) {
            const float p = doneNow ? 2.0f : progress;
            view.drawRect(left, y, right, y + barH, 0, 0xFF0A0A0Au);
            if (p > 0.0f) view.drawRect(left, y, left + (right - left) * p / 2, y + barH, 0, 0xFFA0A0A0u);
            view.drawRect(left, y, right, y + barH, 0xFFC8C8C8u, 0);
            if (download.lengthKnown || p >= 1.0f)
                view.drawText(0.5f, y + barH / 2, std::to_string(static_cast<int>(p * 50)) + "%", kBodyFont, true,
                              true, updater::kWhite, updater::kBlack);
            y += barH + gap;
        }
        bool closing = false;
        for (updater::RowButton& b : buttons) {
            if (closing) break;
            if (!view.menuButton(b.x1, y + b.y1, b.x2, y + b.y2, b.label, updater::kButtonFont, updater::kButtonColour, updater::kWhite,
                                 updater::kButtonSound, ""))
                continue;
            if (b.label == "Disable autoupdater") {
                getOptions().disableUpdater = true;
                dismissed = true;
                closing = true;
            } else if (b.label == "Remind me later") {
                dismissed = true;
                closing = true;
            } else if (b.label == "Cancel") {
                dismissed = true;
                download.stopRequested = true;
                closing = true;
            } else if (!started) {
                title = "Updating Tallowfen";
                text = "Downloading...";
                download.url = packageUrl;
                download.temporaryFolder = platform::tempFolder();
                download.unpackBase = download.temporaryFolder + "/Tallowfen" + std::to_string(platform::tickCount());
                download.publicKey = updateKey_;
                download.signature = packageSignature;
                download.signedPrefix = "Tallowfen update " + versionToString(newestVersion) + "\n";
                try {
                    download.start();
                    started = true;
                } catch (const openutils::ThreadException&) {
                    download.error = true;
                    started = true;
                }
            }
        }
        if (closing) {
            view.clearKeys();
            view.clearMouseButtons();
        }

        runFeedbackForm(&view);
        view.presentGuiFrame(0xFF000000u);
        getSoundEngine().update(dt, 0.0f, 0.0f);

        if (doneNow && !closing) {
            accepted = true;
            view.destroyWindow();
            ended = true;
        }
        if (quit || closing) ended = true;
    }
    // Whatever ended the dialog, the download ends with it; an unaccepted package leaves
    // nothing behind.
    if (!accepted) download.stopRequested = true;
    download.join();
    if (accepted) {
        unpackFolder = download.unpackedInto;
        updateAccepted_ = true;
    } else {
        updater::removeQuietly(download.unpackedInto, true);
    }
    view.clearKeys();
    view.clearMouseButtons();
    view.dropReleaseOfHeldPress();
    dialogRequested = false;
}

void setUpdateCompletionPauseForTests(uint32_t milliseconds) {
    updater::completionPauseMs = milliseconds;
}
