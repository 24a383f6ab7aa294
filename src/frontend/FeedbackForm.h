#pragma once
// The feedback form: the player sends a text, an optional e-mail address and an optional
// screenshot to the game's web server ("tallowfen_data/feedback/"), from the menu, with the
// feedback key or from inside any modal loop. Opening only records the request, takes the
// screenshot and pauses the sounds; the form itself is a modal loop that every frame and
// modal loop reaches through runFeedbackForm. The upload runs on a worker while the form
// keeps presenting "Sending..." and pumping messages; Esc cancels it and brings the page
// back with its texts, closing the window cancels it and closes the form.
// Main thread (the upload's worker only sends and parses the answer).
#include <string>

class View;

// Opens the feedback form; a non-empty `text` replaces the form's text; `flag` is the
// "Send screenshot" box's first state. While the form is already open only the text is
// taken over.
void openFeedbackForm(const std::string& text, bool flag);
// The form's turn in a frame or modal loop (each pass calls it once): the feedback key
// opens the form, and an opened form runs its loop until it closes. Nothing happens while
// the form's own loop runs (a box it shows calls this too).
void runFeedbackForm(View* view);

// The form's texts.
extern const char* const kFeedbackFailureText;  // with the support address
extern const char* const kFeedbackOfflineText;  // online services are off; with the support address
extern const char* const kFeedbackEmptyText;
extern const char* const kFeedbackSentText;

// What an answer of the feedback address means: accepted when its first line (after blanks,
// CRs and line feeds are trimmed from both ends, each line without a trailing CR) is exactly
// "VALID"; `message` becomes line 2 when there is one. Only a complete 2xx answer is read.
struct FeedbackReply {
    bool accepted = false;
    bool hasMessage = false;
    std::string message;
};
FeedbackReply parseFeedbackReply(const std::string& body);

// Tests: the form's state between passes.
struct FeedbackFormStateForTests {
    bool open = false;       // opened and not yet closed
    bool running = false;    // its loop runs
    std::string text;
    std::string email;
    bool sendScreenshot = false;
    bool sendToModder = false;
};
FeedbackFormStateForTests feedbackFormStateForTests();
// Tests: forget the form (closed, empty texts, no screenshot).
void resetFeedbackFormForTests();
