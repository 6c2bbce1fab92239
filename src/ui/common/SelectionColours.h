#pragma once
// Views whose selection keeps its colour when they lose the focus, so the
// selected row or text still shows while a menu or dialog has the focus.

class QWidget;

namespace qnf {

// Gives `view` the active selection colours also while it is inactive.
void KeepSelectionColours(QWidget *view);

}  // namespace qnf
