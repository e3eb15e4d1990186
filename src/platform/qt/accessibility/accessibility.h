#pragma once
// What a screen reader learns of the program's own hand-painted widgets: the
// interfaces are made on demand through the toolkit's accessibility factory,
// and the widgets tell of their changes through the calls below, which cost
// nothing while no assistive technology listens.
class QAccessibleEvent;
class QString;
class QWidget;

namespace platform::qt {

class GridWidget;

namespace accessibility {

// Makes the program's own widgets known; once, after the application object exists.
void install();

// The grid's view changed (GridView::Change flags): lines, columns, focus.
void gridChanged(GridWidget* grid, unsigned viewChanges);
// The grid's focused cell may have moved; `tookFocus` when the grid has just
// taken the focus, and its cell is to be read again.
void gridFocusMoved(GridWidget* grid, bool tookFocus = false);
// Other lines came into sight.
void gridScrolled(GridWidget* grid);
// The grid's filter changed: its text as the filter box shows it (empty for
// none), and whether it is switched on. The table's description says it.
void gridFilterChanged(GridWidget* grid, const QString& filterText, bool active);
// Has a screen reader say what a key in the grid did.
void gridSay(GridWidget* grid, const QString& message);

// Tells the focused `widget` to a screen reader again, as a new object (one
// that holds the old takes a focus on it for no news): after a dialog it
// opened has closed, or with `message` as its description, to be heard with it.
void retellFocus(QWidget* widget);
void retellFocus(QWidget* widget, const QString& message);

// Whether an event is told to assistive technology: a hidden widget's
// changes are not (the entry dialog's fields follow the grid while hidden),
// its appearing and going are.
bool tellsOf(const QAccessibleEvent& event);

// The grid's property that holds what its description says of the filter.
inline constexpr const char* kFilterProperty = "scadFilterDescription";

} // namespace accessibility
} // namespace platform::qt
