#include "editor/BotPanel.h"

void BotPanel::show(Editor* editor, View* view, Actor* bot, World* world, float top) {
    (void)editor, (void)view, (void)bot, (void)world, (void)top;
}

void BotPanel::resetScriptList() {}

void BotPanel::closeScriptEditor() {}

void BotPanel::rememberOpenScript() {}

void BotPanel::restoreOpenScript() {}
