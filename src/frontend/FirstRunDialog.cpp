#include "frontend/FirstRunDialog.h"

#include "engine/Options.h"
#include "engine/StandInCalls.h"

void askFirstRunQuestions() {
    noteStandInCall("askFirstRunQuestions");
    getOptions().askedUpdateAndModListQuestion = true;
}
