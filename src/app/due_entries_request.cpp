/*
 * Serves another start's request once the main window exists, and puts the due-entries filter on
 * the grid only once no modal box is open, retrying every kRetryMs until then.
 */
#include "app/due_entries_request.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/import_request.h"
#include "platform/grid/filter_state.h"
#include "ui/main/main_window.h"

namespace {

constexpr int kRetryMs = 300;

// The index of `field` among the filter's columns; -1 when absent, and then ShowDueEntries leaves
// the filter unchanged.
int columnOf(const platform::grid::FilterState& state, const char* field)
{
    const platform::grid::FilterColumns& columns = state.columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].fieldName == field) return static_cast<int>(i);
    return -1;
}

void applyWhenFree(std::optional<platform::Date> until)
{
    if (!FFMAIN) return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kRetryMs, qApp, [until] { applyWhenFree(until); });
        return;
    }
    // A request without a day ends here after the wait, changing nothing.
    if (until) ShowDueEntries(*FFMAIN, *until);
}

} // namespace

void ShowDueEntries(TFFMAIN& window, platform::Date until)
{
    using namespace platform::grid;
    FilterState& state = window.GridFilter();
    const int due = columnOf(state, "d_scadenza");
    const int settled = columnOf(state, "t_inserimento");
    if (due < 0 || settled < 0) return;
    FilterNode root = FilterNode::makeGroup(BoolOperator::And);
    root.children.push_back(FilterNode::makeCondition(due, FilterOperator::LessOrEqual, {dateValue(until)}));
    // Together with the due day, only entries whose t_inserimento is not "S", under an And group
    // that replaces the whole previous filter.
    root.children.push_back(FilterNode::makeCondition(settled, FilterOperator::NotEqual, {textValue("S")}));
    state.setFilter(root);
    state.setActive(true);
}

void ServeRequest(const InstanceRequest& request)
{
    if (!FFMAIN) {
        // Still starting (the recovery question): once the window is up.
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->raise();
            box->activateWindow();
        }
        QTimer::singleShot(kRetryMs, qApp, [request] { ServeRequest(request); });
        return;
    }
    FFMAIN->BringForward();
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    }
    applyWhenFree(request.dueUntil);
    // ShowImport returns at once on an empty path list, so a filter or plain request opens no
    // import.
    ShowImport(request.importPaths);
}
