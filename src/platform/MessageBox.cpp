/*
 * Shows a blocking dialog through SDL, or prints "<caption>: <text>" to stderr when dialogs are
 * switched off, no display variable is set, or SDL cannot show the box. Before either path, the
 * text goes to one process-wide sink unless the caller has already logged it. The sink is guarded
 * by a mutex so it can be set from any thread.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

using Sink = std::function<void(const std::string&, const std::string&)>;

// Function-local statics: the log attaches its sink while other globals are still being
// constructed, so the sink must exist before its first use, whatever the start-up order.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Sink& messageSink() {
    static Sink sink;
    return sink;
}

// A variable set to the empty string counts as unset, so DISPLAY="" is treated as headless.
bool variableSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

bool haveDisplay() { return variableSet("DISPLAY") || variableSet("WAYLAND_DISPLAY"); }

} // namespace

bool dialogsDisabled() { return variableSet("TALLOWFEN_NO_DIALOGS"); }

void setMessageBoxSink(std::function<void(const std::string& caption, const std::string& text)> sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    messageSink() = std::move(sink);
}

int showMessageBox(const std::string& caption, const std::string& text,
                   const std::vector<std::string>& buttons, int defaultButton, bool alreadyLogged) {
    // The sink is copied under the lock and called after it is released, so a sink that calls
    // setMessageBoxSink itself cannot deadlock on the non-recursive mutex.
    std::function<void(const std::string&, const std::string&)> sink;
    if (!alreadyLogged) {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = messageSink();
    }
    if (sink) sink(caption, text);

    if (dialogsDisabled() || !haveDisplay()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        // The default index is returned here as given, even when no buttons were passed.
        return defaultButton;
    }

    std::vector<std::string> labels = buttons;
    if (labels.empty()) labels.push_back("OK");
    std::vector<SDL_MessageBoxButtonData> data(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        data[i].flags = 0;
        // Enter picks defaultButton and Escape picks the last button: with {"Yes","No"} and
        // default 0, Enter gives 0 and Escape gives 1. An out-of-range default sets no Enter
        // button.
        if (static_cast<int>(i) == defaultButton) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == labels.size()) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[i].buttonid = static_cast<int>(i);
        // The pointers borrow from `labels` and `caption`/`text`, all of which outlive the SDL
        // call.
        data[i].text = labels[i].c_str();
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) {
        // No box could be shown (or it was closed): the text must still reach someone.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return defaultButton;
    }
    return pressed;
}

} // namespace platform
