#include "frontend/Updater.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/StepHook.h"
#include "engine/TextHelpers.h"
#include "engine/Timer.h"
#include "frontend/FeedbackForm.h"
#include "frontend/FrontendPalette.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/TempFiles.h"
#include "platform/UpdateSignature.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "platform/net/Http.h"
#include "sound/SoundEngine.h"

const char* const kUpdateRefusedText =
    "The downloaded update was refused: its signature does not verify, so it may be damaged or not from Tallowfen's "
    "makers. Nothing was installed. Please download the full version.";
const char* const kUpdateStartFailedText = "The download could not be started. Please retry, or download the full version.";
const char* const kUpdateAnnouncementText =
    "This version cannot install updates by itself. Please download the full version.";

namespace updater {
namespace {

using frontendpalette::kBlack;
using frontendpalette::kDialogFill;
using frontendpalette::kDialogOutline;
using frontendpalette::kLinkColour;
using frontendpalette::kLinkHover;
using frontendpalette::kMenuText;
using frontendpalette::kWhite;

namespace fs = std::filesystem;

// The update list is a few lines; anything longer is not one.
constexpr std::size_t kMaxListBytes = 64 * 1024;
constexpr uint64_t kMaxKeyFileBytes = 4096;
// The update list states no size: a package larger than this is refused while it downloads,
// and the temporary folder never holds more of it.
constexpr uint64_t kMaxPackageBytes = uint64_t(1) << 30;
// The package file lies in a folder of its own in the temporary folder, this prefix and six
// letters, that the updater made and stamped (platform::UniqueTempFile): the start-up sweep
// takes only such a folder, never a person's file or folder of a similar name.
const char* const kPackagePrefix = "Tallowfen-package-";
const char* const kPackageFileName = "package.zip";

bool allDigitsIn(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// An unpack folder's name: "Tallowfen<ms>" or "Tallowfen<ms>_<n>". The name alone proves
// nothing: the start-up sweep also asks for the stamp FolderInUse put into the folder.
bool isUnpackFolderName(const std::string& name) {
    const std::string prefix = "Tallowfen";
    if (name.rfind(prefix, 0) != 0) return false;
    const std::size_t underscore = name.find('_', prefix.size());
    if (underscore == std::string::npos) return allDigitsIn(name, prefix.size(), name.size());
    return allDigitsIn(name, prefix.size(), underscore) && allDigitsIn(name, underscore + 1, name.size());
}
std::atomic<uint32_t> completionPauseMs{2000};
std::atomic<uint64_t> packageLimitForTests{0};
std::atomic<uint64_t> packageBytesWritten{0};

// Only the end: the list's lines keep their leading blanks (TextHelpers' trim takes both).
std::string trimTrailing(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

// The public key of the key file, when it holds one.
std::string readUpdateKey(const std::string& path) {
    if (path.empty()) return {};
    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(path, kMaxKeyFileBytes, bytes) != platform::WholeFileRead::Read) return {};
    const std::string key = trim(std::string(bytes.begin(), bytes.end()), " \t\r\n");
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
        packageBytesWritten = 0;
        if (!file.create(temporaryFolder, kPackagePrefix, kPackageFileName)) {
            fail("The update could not be saved: no file can be made in the temporary folder (" + temporaryFolder +
                     "). Your disk may be full or unwriteable.",
                 "cannot make a temporary file in " + temporaryFolder);
            return;
        }
        struct RemovePackage {
            platform::UniqueTempFile& file;
            ~RemovePackage() { file.remove(); }
        } removePackage{file};
        if (!downloadInto(file)) return;
        progress = 1.0f;
        if (publicKey.empty() || signature.empty() ||
            !platform::verifyFileWithPrefix(publicKey, signature, signedPrefix, file.path())) {
            signatureRefused = true;
            packageRefused = true;
            fail(kUpdateRefusedText, "package signature does not verify");
            return;
        }
        const std::string folder = unpack(file.path());
        if (folder.empty()) return;
        for (uint32_t waited = 0; waited < completionPauseMs.load() && !stopRequested; waited += 10)
            platform::sleepMilliseconds(10);
        if (stopRequested) {
            removeQuietly(folder, true);
            unpackedInto.clear();
            unpackMark.reset();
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
    // A check of the package refused it (signature, size, archive, updater program): the
    // same package would be refused again. Written before `error`.
    std::atomic<bool> packageRefused{false};
    // Written by the run before `done`; read by the dialog after the join.
    std::string unpackedInto;
    std::unique_ptr<platform::FolderInUse> unpackMark;  // holds unpackedInto's mark
    // Why the run failed: the text the dialog shows and the cause for the log; written
    // before `error` is set, read by the dialog once it sees `error`.
    std::string failureText;
    std::string failureCause;

    // The package from `url` into the file, at most the cap; false when it was stopped or
    // failed (the failure told).
    bool downloadInto(platform::UniqueTempFile& file) {
        bool writeFailed = false;
        bool tooLarge = false;
        uint64_t total = 0;
        const uint64_t testLimit = packageLimitForTests.load();
        const uint64_t limit = testLimit != 0 ? testLimit : kMaxPackageBytes;
        const platform::HttpAnswer answer = platform::httpGet(
            url,
            [&](const char* data, std::size_t size, int64_t length) {
                // A package announced or arriving larger than the cap is refused before its
                // bytes are written.
                if ((length > 0 && static_cast<uint64_t>(length) > limit) || total + size > limit) {
                    tooLarge = true;
                    return false;
                }
                if (!file.write(data, size)) {
                    writeFailed = true;
                    return false;
                }
                total += size;
                packageBytesWritten = total;
                if (length > 0) {
                    lengthKnown = true;
                    progress = std::min(1.0f, static_cast<float>(static_cast<double>(total) / static_cast<double>(length)));
                }
                return true;
            },
            &stopRequested, false, platform::kHttpPackageDeadlineSeconds);
        if (stopRequested) return false;
        const bool closed = file.close();
        if (tooLarge) {
            packageRefused = true;
            fail("The update from " + url + " is larger than an update can be (" + std::to_string(limit) +
                     " bytes). Nothing was installed.",
                 "the package from " + url + " passes the cap of " + std::to_string(limit) + " bytes");
            return false;
        }
        if (writeFailed || !closed) {
            fail("The update could not be saved: writing " + file.path() + " failed. Your disk may be full or unwriteable.",
                 "writing " + file.path() + " failed");
            return false;
        }
        if (!answer.isComplete2xx()) {
            const std::string cause = !answer.complete ? answer.error
                                                       : "the server answered with status " + std::to_string(answer.status);
            fail("The update could not be downloaded from " + url + ": " + cause +
                     ". Please retry later, or download the full version.",
                 "downloading " + url + " failed: " + cause);
            return false;
        }
        return true;
    }

    // The verified package unpacked into a fresh private folder with its "Updater" made
    // runnable: the folder (with its separator), or empty when it was stopped or failed.
    std::string unpack(const std::string& package) {
        std::string folder;
        // Marked as this run's while it lives (and, once accepted, the updater program's): a
        // later start removes only folders nobody marks, such as those of killed runs.
        for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
            const std::string name = unpackBase + (attempt == 0 ? std::string() : "_" + std::to_string(attempt));
            auto mark = std::make_unique<platform::FolderInUse>();
            if (!mark->create(name)) continue;
            folder = name + "/";
            unpackMark = std::move(mark);
        }
        if (folder.empty()) {
            fail("The update could not be unpacked: no private folder can be made in the temporary folder (" +
                     temporaryFolder + "). Nothing was installed.",
                 "cannot make a private folder " + unpackBase);
            return {};
        }
        unpackedInto = folder;
        std::string unpackError;
        bool diskFull = false;
        const bool extracted =
            !stopRequested && extractZip(&progress, package, folder, &unpackError, &stopRequested, &diskFull);
        const bool runnable = extracted && platform::makeOwnerExecutable(folder + "Updater");
        if (runnable && !stopRequested) return folder;
        removeQuietly(folder, true);
        unpackedInto.clear();
        unpackMark.reset();
        if (stopRequested) return {};
        if (!extracted && diskFull) {
            // The disk, not the package: the same package may unpack once there is room.
            fail("The update could not be unpacked: the disk holding " + temporaryFolder +
                     " is full. Make room there and retry; nothing was installed.",
                 "the package could not be unpacked: " + unpackError);
            return {};
        }
        packageRefused = true;
        if (!extracted)
            fail("The update could not be unpacked: " + unpackError + ". Nothing was installed.",
                 "the package could not be unpacked: " + unpackError);
        else
            fail("The update holds no updater program. Nothing was installed; please download the full version.",
                 "the package holds no runnable \"Updater\"");
        return {};
    }

    void fail(const std::string& text, const std::string& cause) {
        failureText = text;
        failureCause = cause;
        error = true;
    }
};

// ---- the dialog ----

constexpr uint32_t kTitleColour = 0xFFA5A62Eu;
constexpr uint32_t kTextColour = 0x80FFFFFFu;
constexpr int kTitleFont = 2;
constexpr int kButtonFont = 1;
constexpr const char* kButtonSound = "click2";

struct RowButton {
    std::string label;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What the dialog shows and whether the download was started (main thread).
struct DialogState {
    std::string title = "Update Tallowfen?";
    std::string text;
    bool started = false;
    bool errorLogged = false;
};

// One pass's reading of the download.
struct DownloadSeen {
    bool doneNow = false;
    bool failed = false;
    float progress = 0.0f;
};

enum class DialogAnswer { None, Disable, RemindLater, Cancel, Update };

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

// The package's address as a link: one line, cut to the box's width, opened in the
// player's browser when clicked (only http and https addresses reach it).
void addressLink(View& view, float left, float top, float width, const std::string& address) {
    constexpr std::size_t kMostShownBytes = 300;  // a longer address never fits anyway
    const std::string shown = view.fitText(address.substr(0, kMostShownBytes), kBodyFont, width);
    const float w = view.getTextWidth(shown, kBodyFont);
    const float h = view.getFontHeight(kBodyFont);
    view.recordClickRegion(shown, left, top, left + w, top + h);
    const bool hovered = view.isMouseOver(left, top, left + w, top + h);
    if (hovered) view.setCursor(0);
    view.drawText(left, top, shown, kBodyFont, false, false, hovered ? kLinkHover : kLinkColour, 0);
    if (view.rectClicked(left, top, left + w, top + h, false, false, "click2") && !platform::openWebPage(address))
        getGameLog().writeText("Updater: the address cannot be opened in a browser: ").writeText(address).writeText("\n");
}

// One pass's look at the download, read once: the pass that shows the completion is the one
// that ends the dialog, and the text and the bar show the same progress while the worker
// moves it.
DownloadSeen lookAtDownload(const DialogState& state, const PackageDownload& download) {
    DownloadSeen seen;
    seen.doneNow = state.started && download.done;
    seen.failed = state.started && !seen.doneNow && download.error;
    seen.progress = std::clamp(download.progress.load(), 0.0f, 2.0f);
    return seen;
}

// Once the download runs the text is its status alone; a failure is logged once.
void showStatus(DialogState& state, const PackageDownload& download, const DownloadSeen& seen) {
    if (!state.started) return;
    if (seen.failed) {
        state.text = download.failureText.empty() ? std::string(kUpdateStartFailedText) : download.failureText;
        if (!state.errorLogged) {
            getGameLog().writeText("Updater: ").writeText(
                download.failureCause.empty() ? std::string("the download thread could not be started")
                                              : download.failureCause).writeText("\n");
            state.errorLogged = true;
        }
    } else if (seen.doneNow) {
        state.text = "Download complete. Restarting game...";
    } else if (seen.progress > 1.0f) {
        state.text = "Uncompressing...";
    } else {
        state.text = "Downloading...";
    }
}

std::vector<RowButton> dialogButtons(bool started, bool refused, bool installable, const std::string& updateLabel) {
    std::vector<RowButton> buttons;
    // A refused package: nothing runs that "Cancel" could stop, and retrying fetches the same
    // package. The player closes the dialog, or turns the update check off.
    if (started && refused) {
        buttons.push_back({"Disable autoupdater"});
        buttons.push_back({"Close"});
        return buttons;
    }
    if (started) {
        buttons.push_back({"Cancel"});
        return buttons;
    }
    buttons.push_back({"Disable autoupdater"});
    buttons.push_back({"Remind me later"});
    if (installable) buttons.push_back({updateLabel});
    return buttons;
}

// The progress bar: its first half the download, its second the unpacking.
void drawProgressBar(View& view, float left, float right, float y, float barH, float p, bool lengthKnown) {
    view.drawRect(left, y, right, y + barH, 0, 0xFF0A0A0Au);
    if (p > 0.0f) view.drawRect(left, y, left + (right - left) * p / 2, y + barH, 0, 0xFFA0A0A0u);
    view.drawRect(left, y, right, y + barH, 0xFFC8C8C8u, 0);
    if (lengthKnown || p >= 1.0f)
        view.drawText(0.5f, y + barH / 2, std::to_string(static_cast<int>(p * 50)) + "%", kBodyFont, true, true, kWhite,
                      kBlack);
}

// The black screen and the box: 500 pixels of content, 7 pixels beside it and 10 above and
// below, with the title, the text (before the download the intro, the package's address as
// a link and the question), the bar while the download runs; the buttons placed. The
// buttons' top.
float drawDialog(View& view, const DialogState& state, const std::string& packageUrl, std::vector<RowButton>& buttons,
                 const DownloadSeen& seen, bool lengthKnown) {
    const std::string intro = "An update has been found:";
    const float W = static_cast<float>(std::max(1, view.width()));
    const float H = static_cast<float>(std::max(1, view.height()));
    view.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, kBlack);
    const float contentW = 500 / W;
    const float left = 0.5f - contentW / 2, right = 0.5f + contentW / 2;
    const float titleH = view.getFontHeight(kTitleFont);
    const float lineH = view.getFontHeight(kBodyFont);
    const float introH = state.started ? 0.0f : view.getTextHeight(intro, kBodyFont, contentW) + lineH;
    const float textH = introH + view.getTextHeight(state.text, kBodyFont, contentW);
    const bool showBar = state.started && !seen.failed;
    const float barH = showBar ? 20 / H : 0.0f;
    const float gap = 10 / H;
    const float buttonsH = placeButtons(view, buttons, left, right, 0.0f);
    const float contentH = titleH + textH + gap + (showBar ? barH + gap : 0.0f) + buttonsH;
    const float top = std::max(10 / H, 0.5f - contentH / 2);
    view.drawRect(left - 7 / W, top - gap, right + 7 / W, top + contentH + gap, kDialogOutline, kDialogFill);
    view.drawText(left, top, state.title, kTitleFont, false, false, kTitleColour, 0);
    if (!state.started) {
        view.drawTextBox(left, top + titleH, right, top + titleH + introH - lineH, intro, kBodyFont, kTextColour);
        addressLink(view, left, top + titleH + introH - lineH, contentW, packageUrl);
    }
    view.drawTextBox(left, top + titleH + introH, right, top + titleH + textH, state.text, kBodyFont, kTextColour);
    float y = top + titleH + textH + gap;
    if (showBar) {
        drawProgressBar(view, left, right, y, barH, seen.doneNow ? 2.0f : seen.progress, lengthKnown);
        y += barH + gap;
    }
    return y;
}

// The buttons with their clicks; Esc is "Remind me later" (or "Cancel" once the download
// runs, "Close" once its package was refused). A button that closes the dialog ends the row.
DialogAnswer answerButtons(View& view, const std::vector<RowButton>& buttons, float y) {
    DialogAnswer answer = DialogAnswer::None;
    const bool escape = view.isKeyPressed(keys::kEscape);
    for (const RowButton& b : buttons) {
        const bool escapes = escape && (b.label == "Remind me later" || b.label == "Cancel" || b.label == "Close");
        if (!view.menuButton(b.x1, y + b.y1, b.x2, y + b.y2, b.label, kButtonFont, kMenuText, kWhite, kButtonSound, "") &&
            !escapes)
            continue;
        if (b.label == "Disable autoupdater") return DialogAnswer::Disable;
        if (b.label == "Remind me later") return DialogAnswer::RemindLater;
        if (b.label == "Cancel" || b.label == "Close") return DialogAnswer::Cancel;
        answer = DialogAnswer::Update;
    }
    return answer;
}

// "Update to version ...": the download of the package at `url` starts, checked against the
// key and signature for the version.
void startDownload(PackageDownload& download, DialogState& state, const std::string& url, const std::string& key,
                   const std::string& signature, float version) {
    state.title = "Updating Tallowfen";
    state.text = "Downloading...";
    download.url = url;
    download.temporaryFolder = platform::tempFolder();
    download.unpackBase = download.temporaryFolder + "/Tallowfen" + std::to_string(platform::tickCount());
    download.publicKey = key;
    download.signature = signature;
    download.signedPrefix = "Tallowfen update " + versionToString(version) + "\n";
    try {
        download.start();
        state.started = true;
    } catch (const openutils::ThreadException&) {
        download.error = true;
        state.started = true;
    }
}

// What the dialog offers: the update's version, its package and how it is checked.
struct DialogOffer {
    float newestVersion = 0.0f;
    std::string packageUrl;
    std::string key;
    std::string signature;
    bool installable = false;
    std::string updateLabel;
};

// The player's answer acted on: "Update to version ..." starts the download; any other
// answer closes the dialog (the update check turned off, the download stopped). True when
// the answer closes the dialog.
bool actOnAnswer(View& view, DialogAnswer answer, DialogState& state, PackageDownload& download,
                 const DialogOffer& offer) {
    if (answer == DialogAnswer::Update && !state.started)
        startDownload(download, state, offer.packageUrl, offer.key, offer.signature, offer.newestVersion);
    const bool closing = answer != DialogAnswer::None && answer != DialogAnswer::Update;
    if (answer == DialogAnswer::Disable) getOptions().disableUpdater = true;
    if (answer == DialogAnswer::Cancel) download.stopRequested = true;
    if (closing) {
        view.clearKeys();
        view.clearMouseButtons();
    }
    return closing;
}

// The dialog's passes until the player closes it (then `dismissed` is set), the window is
// closed, or the update is downloaded and unpacked (then the window is destroyed). True when
// the update was accepted.
bool runDialogLoop(View& view, PackageDownload& download, const DialogOffer& offer, bool& dismissed) {
    DialogState state;
    state.text = offer.installable ? "Updating requires restarting the game. Do you want to update?"
                                   : std::string(kUpdateAnnouncementText);
    Timer timer;
    timer.start();
    view.endInputFrame();
    // The release of a press made before the dialog is no click in it.
    view.dropReleaseOfHeldPress();
    view.setCursor(0);
    for (;;) {
        const float dt = static_cast<float>(timer.getDelta());
        const bool quit = !view.pumpMessages();
        const DownloadSeen seen = lookAtDownload(state, download);
        showStatus(state, download, seen);
        const bool refused = seen.failed && download.packageRefused;
        std::vector<RowButton> buttons = dialogButtons(state.started, refused, offer.installable, offer.updateLabel);
        const float buttonsTop = drawDialog(view, state, offer.packageUrl, buttons, seen, download.lengthKnown);
        const bool closing = actOnAnswer(view, answerButtons(view, buttons, buttonsTop), state, download, offer);
        if (closing) dismissed = true;

        runFeedbackForm(&view);
        view.presentGuiFrame(0xFF000000u);
        getSoundEngine().update(dt, 0.0f, 0.0f);

        if (seen.doneNow && !closing) {
            view.destroyWindow();
            return true;
        }
        if (quit || closing) return false;
    }
}

} // namespace
} // namespace updater

// ---- the update list ----

// A list saying "1.0064" offers nothing to a running 1.006 (it would offer "1.006").
double versionAsOffered(float version) {
    if (!std::isfinite(version)) return 0.0;
    return std::strtod(versionToString(version).c_str(), nullptr);
}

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
    if (!lines.empty()) result.newestVersion = static_cast<float>(std::strtod(lines[0].c_str(), nullptr));
    if (lines.size() >= 2) result.packageUrl = lines[1];
    if (lines.size() >= 3) result.signature = lines[2];
    // An error page or anything else that answered in its place offers nothing, and says so.
    std::string notAList;
    if (!(versionAsOffered(result.newestVersion) > 0.0)) notAList = "its first line holds no version";
    else if (result.packageUrl.empty()) notAList = "it names no package";
    if (notAList.empty()) {
        result.received = true;
        return result;
    }
    UpdateListResult failed;
    failed.failure = "Update check failed";
    failed.failureCause = "the answer is no update list: " + notAList;
    return failed;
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
    if (cancel) {
        // The updater is going: nothing to report.
    } else if (answer.isComplete2xx() && !tooLong) {
        const UpdateListResult parsed = parseUpdateList(body);
        std::lock_guard<std::mutex> lock(resultLock_);
        result_ = parsed;
        resultReady_ = true;
    } else {
        UpdateListResult failed;
        if (tooLong) {
            failed.failure = "Update check failed";
            failed.failureCause = "the answer is longer than an update list (64 KiB)";
        } else if (answer.status == 0) {
            failed.failure = "Update server could not be reached";
            failed.failureCause = answer.error;
        } else {
            failed.failure = "Update check failed";
            failed.failureCause = answer.complete ? "the server answered with status " + std::to_string(answer.status)
                                                  : answer.error;
        }
        std::lock_guard<std::mutex> lock(resultLock_);
        result_ = failed;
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
    // Package files of earlier runs that were killed while downloading: only in folders the
    // updater made and stamped, so a person's "Tallowfen-package-v1.zip" stays; a running
    // download of another instance holds its folder and keeps it.
    platform::removeLeftoverTempFiles(platform::tempFolder(), updater::kPackagePrefix);
    // Unpack folders of killed runs, and of accepted updates whose updater program has ended:
    // only folders the updater made (FolderInUse's stamp), so a folder of the user's of the
    // same name, or a copy of the game kept there, stays; a folder a running download or
    // updater program marks stays too.
    platform::removeFoldersNotInUse(platform::tempFolder(), updater::isUnpackFolderName);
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
    checkFailure = result.failure;
    if (!result.failure.empty()) {
        // What an earlier check found stays; the log says why this one failed.
        getGameLog().writeText("Updater: the update list could not be read from ").writeText(updateListAddress)
            .writeText(": ").writeText(result.failureCause).writeText("\n");
        return;
    }
    newestVersion = result.newestVersion;
    packageUrl = result.packageUrl;
    packageSignature = result.signature;
}

bool Updater::isUpdateAvailable() {
    collectCheck();
    if (isUpdateRefused()) return false;
    return versionAsOffered(newestVersion) > versionAsOffered(version) && !packageUrl.empty();
}

bool Updater::isUpdateRefused() {
    collectCheck();
    return refused_ && newestVersion == refusedVersion_ && packageUrl == refusedPackageUrl_ &&
           packageSignature == refusedSignature_;
}

bool Updater::isListReceived() {
    collectCheck();
    return versionAsOffered(newestVersion) > 0.0 && !packageUrl.empty();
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
    // The program keeps the folder's mark while it runs, so a game started meanwhile leaves
    // the folder alone.
    return startProgramAfterRun(program, {programFolder + programFileName},
                                unpackMark_ ? unpackMark_->lockDescriptor() : -1);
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
    updater::DialogOffer offer;
    offer.newestVersion = newestVersion;
    offer.packageUrl = packageUrl;
    offer.key = updateKey_;
    offer.signature = packageSignature;
    offer.installable = canInstallUpdate();
    offer.updateLabel = "Update to version " + versionToString(newestVersion);

    updater::PackageDownload download;
    const bool accepted = updater::runDialogLoop(view, download, offer, dismissed);
    // Whatever ended the dialog, the download ends with it; an unaccepted package leaves
    // nothing behind.
    if (!accepted) download.stopRequested = true;
    download.join();
    if (accepted) {
        unpackFolder = download.unpackedInto;
        unpackMark_ = std::move(download.unpackMark);
        updateAccepted_ = true;
    } else {
        updater::removeQuietly(download.unpackedInto, true);
        download.unpackMark.reset();
    }
    if (download.packageRefused) {
        // The launcher stops offering this package; a new offer is made again.
        refused_ = true;
        refusedVersion_ = newestVersion;
        refusedPackageUrl_ = packageUrl;
        refusedSignature_ = packageSignature;
    }
    view.clearKeys();
    view.clearMouseButtons();
    view.dropReleaseOfHeldPress();
    dialogRequested = false;
}

void setUpdateCompletionPauseForTests(uint32_t milliseconds) {
    updater::completionPauseMs = milliseconds;
}

void setUpdatePackageLimitForTests(uint64_t bytes) {
    updater::packageLimitForTests = bytes;
}

uint64_t updatePackageBytesWrittenForTests() {
    return updater::packageBytesWritten.load();
}

const char* updatePackagePrefixForTests() {
    return updater::kPackagePrefix;
}
