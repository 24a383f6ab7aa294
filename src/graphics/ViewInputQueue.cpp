// The window's input on its way to the frame. Every input event waits in the view's queue
// and is handled in its order in the pump it came in, unless one before it waits for the next
// pump: an input that ends the editing of a box holding text not yet handed out (the box's
// call commits in the frame between, so what was typed is the caller's before the input
// acts, whatever it then hides), or input that came in a later pump than input this pump
// already handled, where either changes a key, a button or the wheel (a press and its
// release the hand made in two frames act in two, and so do a release and the move after it,
// or a shortcut's letter and its modifier's release). The rule is asked of each event as it comes to be handled, in
// every pump, however much waited before it. A modal box that opens while input waits sets
// that input aside until it is answered: it was meant for the frame under the box. Main
// thread only.
#include <algorithm>
#include <iterator>

#include "graphics/PendingInput.h"
#include "graphics/View.h"
#include "platform/gl/GlWindow.h"

namespace {

using Kind = platform::WindowEvent::Kind;

bool isInput(const platform::WindowEvent& e) {
    return e.kind == Kind::KeyDown || e.kind == Kind::KeyUp || e.kind == Kind::Text || e.kind == Kind::MouseMove ||
           e.kind == Kind::MouseDown || e.kind == Kind::MouseUp || e.kind == Kind::MouseWheel;
}

// The key-table entry an event changes (a mouse button by its key code); 0 for none.
int changedKey(const platform::WindowEvent& e) {
    if (e.kind == Kind::MouseDown || e.kind == Kind::MouseUp)
        return e.virtualKey == 1 ? 1 : e.virtualKey == 2 ? 2 : 4;
    if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp)
        return e.virtualKey > 0 && e.virtualKey < 256 ? e.virtualKey : 0;
    return 0;
}

bool isRelease(const platform::WindowEvent& e) { return e.kind == Kind::KeyUp || e.kind == Kind::MouseUp; }

} // namespace

void View::takeWindowEvent(const platform::WindowEvent& e) {
    if (!isInput(e)) {
        handleEvent(e);
        return;
    }
    if (joinsSetAsideInput(e)) return;
    pendingInput_.push_back(PendingInput{e, pumpCount_, false});
}

void View::handPendingInput() {
    size_t handled = 0;
    for (; handled < pendingInput_.size(); ++handled) {
        PendingInput& next = pendingInput_[handled];
        const int key = changedKey(next.event);
        // A key's or button's change (a repeat changes nothing) or a wheel turn.
        const bool changes = next.event.kind == Kind::MouseWheel ||
                             (key != 0 && keys[static_cast<size_t>(key)] == isRelease(next.event));
        // What the hand did in a later frame than the input this pump already handled waits
        // where either changes a key, a button or the wheel: a press and its release, a
        // release and the move after it, a shortcut's letter and its modifier's release act
        // in frames of their own, as they came.
        const bool sameFrame = handledInPump_ != pumpCount_ || handledCameIn_ == next.pump;
        if (!sameFrame && (changes || changeHandledInPump_)) break;
        if (!next.waited && endsUncommittedEditing(next.event)) {
            next.waited = true;
            break;
        }
        if (handledInPump_ != pumpCount_) changeHandledInPump_ = false;
        handledInPump_ = pumpCount_;
        handledCameIn_ = next.pump;
        changeHandledInPump_ = changeHandledInPump_ || changes;
        handleEvent(next.event);
    }
    pendingInput_.erase(pendingInput_.begin(), pendingInput_.begin() + static_cast<std::ptrdiff_t>(handled));
}

void View::beginModalInput() {
    SetAsideInput aside;
    aside.input.swap(pendingInput_);
    if (!aside.input.empty()) {
        // The keys and buttons down now, and those the input set aside presses: their
        // releases are that input's.
        for (size_t key = 1; key < 256; ++key) aside.downAtStart[key] = aside.releaseAwaited[key] = keys[key];
        for (const PendingInput& p : aside.input)
            if (const int key = changedKey(p.event)) aside.releaseAwaited[static_cast<size_t>(key)] = !isRelease(p.event);
    }
    setAsideInput_.push_back(std::move(aside));
}

bool View::joinsSetAsideInput(const platform::WindowEvent& e) {
    if (setAsideInput_.empty()) return false;
    SetAsideInput& aside = setAsideInput_.back();
    const int key = changedKey(e);
    if (key == 0 || aside.input.empty() || !aside.releaseAwaited[static_cast<size_t>(key)]) return false;
    // A key held since before the box (its repeats) or let go: the input set aside takes it,
    // in its order. A button's press is the box's.
    if (e.kind == Kind::MouseDown) return false;
    if (isRelease(e)) aside.releaseAwaited[static_cast<size_t>(key)] = false;
    aside.input.push_back(PendingInput{e, pumpCount_, false});
    return true;
}

void View::endModalInput() {
    if (setAsideInput_.empty()) return;
    SetAsideInput aside = std::move(setAsideInput_.back());
    setAsideInput_.pop_back();
    if (aside.input.empty()) return;
    // The box's end let every key go; the input set aside goes on from the keys down when
    // the box opened (their releases are in it, or still to come), down again without a new
    // press. The mouse buttons' releases find their presses as dropReleaseOfHeldPress left them.
    for (size_t key = 8; key < 256; ++key) keys[key] = prevKeys[key] = aside.downAtStart[key];
    // What came while the box was up and is still waiting follows what was set aside.
    aside.input.insert(aside.input.end(), std::make_move_iterator(pendingInput_.begin()),
                       std::make_move_iterator(pendingInput_.end()));
    pendingInput_.swap(aside.input);
}
