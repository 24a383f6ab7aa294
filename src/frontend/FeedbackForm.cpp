/*
 * Runs the feedback form as a modal loop entered from runFeedbackForm, over one static Form that
 * openFeedbackForm fills and closeForm empties. Opening records the request, takes the screenshot
 * and pauses the sound categories. The loop then moves from the editing page to one pass of
 * "Sending..." and on to sending, where a FeedbackUpload worker posts the multipart request while
 * the main thread keeps pumping and drawing. finishUpload turns the worker's result into a message
 * box, then either closes the form or goes back to editing with the texts kept. The worker shares
 * only the cancel and finished flags with the form, plus the results it writes before finished.
 */
#include "frontend/FeedbackForm.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/StepHook.h"
#include "engine/TextHelpers.h"
#include "engine/Thread.h"
#include "engine/Timer.h"
#include "frontend/FrontendPalette.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "platform/WebServer.h"
#include "platform/net/Http.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

const char* const kFeedbackFailureText = "The feedback could not be sent: the server could not be reached or did not "
                                         "take it. Please retry, or send email. (support@tallowfen.example)";
const char* const kFeedbackOfflineText = "The feedback was not sent: online services are off (no web server is set in "
                                         "data/webserver.txt or TALLOWFEN_WEB_SERVER). Please send email. "
                                         "(support@tallowfen.example)";
const char* const kFeedbackEmptyText = "Feedback was empty. Please write something, or press cancel.";
const char* const kFeedbackSentText = "Feedback sent.";

namespace feedbackform {
namespace {

using frontendpalette::kBlack;
using frontendpalette::kMenuText;
using frontendpalette::kWhite;

constexpr int kPausedCategories = 4;
constexpr int kIntroFont = 2;
constexpr int kButtonFont = 1;
constexpr uint32_t kVeil = 0xA0000000u;
constexpr const char* kButtonSound = "click2";
constexpr int kJpegQuality = 75;
// The feedback box: lines of the body font it shows, and the longest text it takes.
constexpr int kFeedbackBoxLines = 7;
constexpr int kFeedbackMaxLength = 5000;

// The states the loop switches on. kShowSending lasts one pass, so "Sending..." is drawn and
// presented before kSending starts the upload. kSent is set on success just before the loop
// closes.
enum FormState { kEditing = 0, kSent = 1, kShowSending = 3, kSending = 4 };

// Sends one request and reads its answer on its own thread.
class FeedbackUpload : public openutils::Thread {
public:
    FeedbackUpload() : openutils::Thread("FeedbackUpload") {}
    // Raising cancel first lets the running request, which watches this flag, stop early, so
    // destroying an upload (Esc or a closed window) joins a worker that is already winding down.
    ~FeedbackUpload() override {
        cancel = true;
        join();
    }
    void run() override {
        const platform::HttpAnswer answer =
            platform::httpPostMultipart(address, fields, file.path.empty() ? nullptr : &file, &cancel);
        // Only a complete 2xx answer is parsed. Any other answer leaves failureCause: the status
        // (for example "the server answered with status 500") when the answer came whole, else the
        // transport's error text.
        if (answer.isComplete2xx()) {
            reply = parseFeedbackReply(answer.body);
            answered2xx = true;
        } else {
            failureCause = answer.complete ? "the server answered with status " + std::to_string(answer.status)
                                           : answer.error;
        }
        // Set last. The main thread reads answered2xx, reply and failureCause only after seeing
        // this flag and joining the worker.
        finished = true;
    }

    // Set before start.
    std::string address;
    std::vector<platform::HttpField> fields;
    platform::HttpFilePart file;
    // Shared with the form.
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    // Written by the run before `finished`.
    bool answered2xx = false;
    FeedbackReply reply;
    std::string failureCause;  // why no 2xx answer came
};

// The form's state between passes and across openings. open lasts from openFeedbackForm to
// closeForm, openRequested tells runFeedbackForm to enter the loop, and running keeps a box shown
// inside the loop from entering it again.
struct Form {
    bool open = false;
    bool openRequested = false;
    bool running = false;
    std::string feedbackText;
    std::string feedbackShown;  // the text the feedback box was made with (or last committed)
    std::string email;
    std::string emailShown;
    // Owned by the form: taken when it opens, deleted on close or when a new one is taken.
    ScreenCapture* screenshot = nullptr;
    int state = kEditing;
    bool sendScreenshot = false;
    bool sendToModder = false;
    // Whether each category was already paused at opening, so closing leaves those paused.
    std::array<bool, kPausedCategories> categoryWasPaused{};
};

Form& form() {
    static Form f;
    return f;
}

// A category counts as paused when it has sounds and every one of them is paused.
bool categoryPaused(int category) {
    const auto& sounds = getSoundEngine().category(category);
    if (sounds.empty()) return false;
    return std::all_of(sounds.begin(), sounds.end(), [](const auto& s) { return s->paused; });
}

// The edit boxes are known by the text they were made with: a box made again (after a pass
// without it) must start from what was typed.
void keepTypedTexts(Form& f) {
    f.feedbackShown = f.feedbackText;
    f.emailShown = f.email;
}

// Used on every close, headless included. It keeps the typed texts for the next opening and drops
// pending keys, buttons and the held press so they do not act in the caller's frame. It resumes
// only the categories the opening paused, and frees the screenshot.
void closeForm(View& view) {
    Form& f = form();
    keepTypedTexts(f);
    view.clearKeys();
    view.clearMouseButtons();
    view.dropReleaseOfHeldPress();
    for (int category = 0; category < kPausedCategories; ++category)
        if (!f.categoryWasPaused[static_cast<size_t>(category)]) getSoundEngine().resumeCategory(category);
    delete f.screenshot;
    f.screenshot = nullptr;
    f.open = false;
    f.openRequested = false;
}

// The request's fields in their order.
std::vector<platform::HttpField> requestFields(const Form& f, const View& view) {
    std::vector<platform::HttpField> fields;
    fields.push_back({"feedback", f.feedbackText});
    fields.push_back({"email", f.email});
    fields.push_back({"mod", std::to_string(getModConfig().activeMod.id)});
    // Without an engine, the version comes from the mod config's program version.
    fields.push_back({"version", theEngine ? theEngine->getVersionString()
                                           : versionToString(getModConfig().programVersion)});
    fields.push_back({"difficulty", std::to_string(getSinglePlayer().getDifficulty())});
    fields.push_back({"fps", std::to_string(static_cast<int>(view.fps))});
    if (f.sendToModder) fields.push_back({"sendToModder", "true"});
    return fields;
}

// Starts the upload; false (nothing sent, `why` says so) when online services are off or no
// worker starts.
bool startUpload(Form& f, View& view, FeedbackUpload& upload, std::string& why) {
    const std::string address =
        platform::onlineAddress(platform::webServerBase(platform::workingFolder()), "tallowfen_data/feedback/");
    if (address.empty()) {
        why = "online services are off";
        return false;
    }
    upload.address = address;
    upload.fields = requestFields(f, view);
    if (f.sendScreenshot && f.screenshot) {
        // The screenshot taken at opening is written as a JPEG at quality 75 and attached by path;
        // if saving gives no path, the request goes without it.
        const std::string path = save_screen_shot(f.screenshot, "", kJpegQuality);
        if (!path.empty()) {
            upload.file.fieldName = "screenshot.jpg";
            upload.file.path = path;
            // The name after the last '/': "/shots/a.jpg" gives "a.jpg", and a path with no '/'
            // gives itself, since npos + 1 is 0.
            upload.file.fileName = path.substr(path.find_last_of('/') + 1);
            upload.file.contentType = "image/jpeg";
        }
    }
    // A worker that cannot start counts as a failed send. The address is already set by then, so
    // the caller shows the general failure text, not the offline one.
    try {
        upload.start();
    } catch (const openutils::ThreadException&) {
        why = "the upload's thread could not be started";
        return false;
    }
    return true;
}

// The upload's outcome: the box titled "Feedback" and the form closes, or the error box and
// the form stays with its texts (the log says why). True when the form closes.
bool finishUpload(Form& f, View& view, bool answered2xx, const FeedbackReply& reply, const std::string& cause,
                  bool offline = false) {
    // Success needs both a 2xx answer and "VALID". Only then are the typed and shown texts
    // cleared, so the next opening starts empty.
    if (answered2xx && reply.accepted) {
        f.state = kSent;
        f.feedbackText.clear();
        f.feedbackShown.clear();
        f.email.clear();
        f.emailShown.clear();
        view.showMessage("Feedback", reply.hasMessage ? reply.message : std::string(kFeedbackSentText));
        return true;
    }
    f.state = kEditing;
    getGameLog().writeText("Feedback form: not sent: ")
        .writeText(answered2xx ? std::string("the server did not accept it") : cause).writeText("\n");
    const bool ownMessage = answered2xx && reply.hasMessage && !reply.message.empty();
    view_showerror(ownMessage ? reply.message : std::string(offline ? kFeedbackOfflineText : kFeedbackFailureText));
    return false;
}

// The editing page; true when the form is to close.
bool editingPage(Form& f, View& view, bool firstPass) {
    // Sizes of at least 1 keep the pixel-to-fraction divisions finite. Positions are fractions of
    // the view, and pixel gaps such as 10 / H are converted on each pass.
    const float W = static_cast<float>(std::max(1, view.width()));
    const float H = static_cast<float>(std::max(1, view.height()));
    const float s = view.getFontScale();
    const float introH = view.getFontHeight(kIntroFont);
    const float bodyH = view.getFontHeight(kBodyFont);
    const std::string intro = "You can use this form to send feedback and suggestions, directly to the developers. You "
                              "can open it through the main menu, or press " +
                              getKeyName(getOptions().keyBindings[kBindFeedback]) +
                              " anywhere during the game to open the feedback form.";
    view.drawTextBox(0.3f, 0.2f, 0.7f, 0.2f + 6 * introH, intro, kIntroFont, kWhite);
    float y = 0.2f + 6 * introH + 10 / H;
    const float boxH = bodyH + 6 / H;

    view.drawText(0.1f, y, "Feedback:", kBodyFont, false, false, kWhite, 0);
    y += bodyH + 4 / H;
    const float feedbackH = kFeedbackBoxLines * bodyH + 4 / H;
    view.recordClickRegion("Feedback box", 0.1f, y, 0.9f, y + feedbackH);
    // The box starts from feedbackShown. When the call returns true, the shown text follows the
    // typed one, so a box made again later starts from it.
    if (view.textEditMultiline(f.feedbackText, nullptr, 0.1f, y, 0.9f, y + feedbackH, f.feedbackShown, kBlack, true,
                               firstPass, kBodyFont, kFeedbackMaxLength))
        f.feedbackShown = f.feedbackText;
    y += feedbackH + 10 / H;

    view.drawText(0.1f, y, "Your email: (If you want us to get back to you with an answer)", kBodyFont, false, false,
                  kWhite, 0);
    y += bodyH + 4 / H;
    view.recordClickRegion("Email box", 0.1f, y, 0.9f, y + boxH);
    if (view.textEdit(f.email, nullptr, 0.1f, y, 0.9f, y + boxH, f.emailShown, kBlack, true, false, kBodyFont, 0))
        f.emailShown = f.email;
    y += boxH + 10 / H;

    const float box = 20 * s;
    f.sendScreenshot = view.checkbox(0.1f, y, 0.1f + box / W, y + box / H, f.sendScreenshot, "", "Send screenshot",
                                     kIntroFont, kWhite);
    y += (box + 5 * s) / H;
    const ModInfo& mod = getModConfig().activeMod;
    // The modder checkbox appears only when the active mod is neither isMainMod nor isOwnMod and
    // names a modder; only then do the rows below move down.
    if (!mod.isMainMod && !mod.isOwnMod && !mod.modder.empty()) {
        f.sendToModder = view.checkbox(0.1f, y, 0.1f + box / W, y + box / H, f.sendToModder, "",
                                       "Send feedback to mod developer (" + mod.modder + ")", kIntroFont, kWhite);
        y += (box + 5 * s) / H;
    }
    y += 5 / H;

    const float rowH = view.getFontHeight(kButtonFont);
    const float cancelW = view.getTextWidth("Cancel", kButtonFont) + 10 / W;
    const float sendW = view.getTextWidth("Send", kButtonFont) + 10 / W;
    // Cancel or Esc closes the form at once; closeForm keeps the typed texts for the next opening.
    if (view.menuButton(0.45f - cancelW, y, 0.45f, y + rowH, "Cancel", kButtonFont, kMenuText, kWhite,
                        kButtonSound, "") ||
        view.isKeyPressed(keys::kEscape))
        return true;
    if (view.menuButton(0.55f, y, 0.55f + sendW, y + rowH, "Send", kButtonFont, kMenuText, kWhite, kButtonSound,
                        "")) {
        // The boxes go while a box or "Sending..." is shown; they come back with the typed texts.
        keepTypedTexts(f);
        // Fewer than two bytes counts as empty: "a" brings the empty-text error and the page
        // stays. Otherwise pending input is dropped so the click does not carry into the next
        // state.
        if (f.feedbackText.size() < 2) {
            view_showerror(kFeedbackEmptyText);
        } else {
            view.clearKeys();
            view.clearMouseButtons();
            f.state = kShowSending;
        }
    }
    return false;
}

void drawSending(View& view) {
    const float lineH = view.getFontHeight(kBodyFont);
    view.drawTextBox(0.1f, 0.5f - 1.6f * lineH, 0.9f, 0.5f + 1.6f * lineH, "Sending...", kBodyFont, kWhite);
}

// Each pass draws the veil and then the page for the current state. When pumpMessages reports a
// closing window, the pass is still finished and presented before the loop ends.
void runFormLoop(View& view) {
    Form& f = form();
    f.openRequested = false;
    f.running = true;
    view.endInputFrame();
    // The release of the press that opened the form is no click in it.
    view.dropReleaseOfHeldPress();
    Timer timer;
    timer.start();
    view.setCursor(0);
    std::unique_ptr<FeedbackUpload> upload;
    bool firstPass = true;
    for (bool closed = false; !closed;) {
        const float dt = static_cast<float>(timer.getDelta());
        const bool quit = !view.pumpMessages();
        view.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, kVeil);
        // Esc is checked before the switch. Keys are cleared so the editing page, drawn in this
        // same pass, does not take the Esc as Cancel; resetting the upload cancels and joins its
        // worker.
        if ((f.state == kShowSending || f.state == kSending) && view.isKeyPressed(keys::kEscape)) {
            // Esc gives up the sending: the upload is cancelled and the form is back with its texts.
            view.clearKeys();
            view.clearMouseButtons();
            if (upload) {
                upload->cancel = true;
                upload.reset();
            }
            f.state = kEditing;
        }
        switch (f.state) {
        case kShowSending:
            drawSending(view);
            f.state = kSending;
            break;
        case kSending:
            drawSending(view);
            // The upload starts on the first kSending pass, after "Sending..." has been presented
            // once. A failed start returns the form to editing with the error box.
            if (!upload) {
                upload = std::make_unique<FeedbackUpload>();
                std::string why;
                if (!startUpload(f, view, *upload, why)) {
                    // An empty address means startUpload stopped at the online check, before
                    // setting it.
                    const bool offline = upload->address.empty();
                    upload.reset();
                    closed = finishUpload(f, view, false, FeedbackReply(), why, offline);
                }
            } else if (upload->finished) {
                // finished was already seen, so the join only collects the worker; the results are
                // copied out before reset destroys it.
                upload->join();
                const bool answered = upload->answered2xx;
                const FeedbackReply reply = upload->reply;
                const std::string cause = upload->failureCause;
                upload.reset();
                closed = finishUpload(f, view, answered, reply, cause);
            }
            break;
        default:
            // Any other state, kEditing or kSent, shows the editing page.
            f.state = kEditing;
            closed = editingPage(f, view, firstPass);
            break;
        }
        // Only the very first pass tells the feedback box it is new.
        firstPass = false;
        view.presentGuiFrame(kBlack);
        getSoundEngine().update(dt, 0.0f, 0.0f);
        if (quit) closed = true;
    }
    if (upload) {
        // Closing the window cancels the upload; the worker ends with its transfer.
        upload->cancel = true;
        upload.reset();
        if (f.state == kSending) f.state = kEditing;
    }
    f.running = false;
    closeForm(view);
}

} // namespace
} // namespace feedbackform

// Example: "  VALID\r\nThanks\r\n" trims to "VALID\r\nThanks" and splits into "VALID" and
// "Thanks", so it is accepted with message "Thanks". An empty body gives one empty line and is not
// accepted. Lines past the second are ignored.
FeedbackReply parseFeedbackReply(const std::string& body) {
    FeedbackReply reply;
    const std::string text = trim(body, " \t\r\n");
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    reply.accepted = !lines.empty() && lines[0] == "VALID";
    if (lines.size() >= 2) {
        reply.hasMessage = true;
        reply.message = lines[1];
    }
    return reply;
}

void openFeedbackForm(const std::string& text, bool flag) {
    reportStepWith([&] { return "openFeedbackForm " + text + "|" + (flag ? "1" : "0"); });
    feedbackform::Form& f = feedbackform::form();
    // A given text replaces both the typed and the shown text, so the feedback box is made again
    // with it; an empty text keeps what was typed before.
    if (!text.empty()) {
        f.feedbackText = text;
        f.feedbackShown = text;
    }
    // An open form keeps its screenshot, its paused sounds and its boxes.
    if (f.open) return;
    f.open = true;
    f.openRequested = true;
    f.state = feedbackform::kEditing;
    delete f.screenshot;
    // The screenshot is taken at opening, before the form draws anything; any earlier one is freed
    // first.
    f.screenshot = take_screen_shot();
    SoundEngine& sound = getSoundEngine();
    // Each category's paused state is recorded before it is paused, so closeForm resumes only the
    // ones this opening paused.
    for (int category = 0; category < feedbackform::kPausedCategories; ++category) {
        f.categoryWasPaused[static_cast<size_t>(category)] = feedbackform::categoryPaused(category);
        sound.pauseCategory(category);
    }
    f.sendScreenshot = flag;
    f.sendToModder = true;
}

void runFeedbackForm(View* view) {
    if (!view) return;
    feedbackform::Form& f = feedbackform::form();
    // A box shown from inside the form's own loop calls here too; running keeps it from starting
    // the loop again.
    if (f.running) return;
    const int key = getOptions().keyBindings[kBindFeedback];
    // The key opens the form only when it is bound in 1..255, the form is closed and no text box
    // is being edited, so typing that letter into a box does not open it. Clearing the key keeps
    // anything else from reading the press.
    if (!f.open && key > 0 && key < 256 && !view->isTextEditActive() && view->isKeyPressed(key)) {
        view->clearKey(key);
        openFeedbackForm("", true);
    }
    if (!f.openRequested) return;
    if (view->boxesHeadless()) {
        // No window to show the form in: it closes at once and sends nothing.
        getGameLog().writeText("Feedback form: no window to show it in\n");
        feedbackform::closeForm(*view);
        return;
    }
    feedbackform::runFormLoop(*view);
}

FeedbackFormStateForTests feedbackFormStateForTests() {
    const feedbackform::Form& f = feedbackform::form();
    return {f.open, f.running, f.feedbackText, f.email, f.sendScreenshot, f.sendToModder};
}

void resetFeedbackFormForTests() {
    feedbackform::Form& f = feedbackform::form();
    // The screenshot is freed before the fresh Form drops the pointer; sounds are not resumed
    // here.
    delete f.screenshot;
    f = feedbackform::Form();
}
