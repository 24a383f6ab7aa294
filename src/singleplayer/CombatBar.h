#pragma once
// Where the combat bar's "Cancel Combat" button stands (CombatBar.cpp), for the labels that
// keep clear of it while an attack runs. Main thread only.
class View;

namespace combatbar {

// The button's rectangle in screen fractions: 120 px wide in the middle, 60 to 85 px from
// the top, at the view's font scale.
void cancelCombatButton(const View& view, float& left, float& top, float& right, float& bottom);

} // namespace combatbar
