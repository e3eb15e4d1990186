#include "platform/qt/accessibility/accessibility.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include "platform/grid/grid_view.h"
#include "platform/qt/accessibility/drop_down_accessible.h"
#include "platform/qt/accessibility/edit_accessible.h"
#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/accessibility/grid_accessible.h"
#include "platform/qt/accessibility/panel_accessible.h"
#include "platform/qt/accessibility/report_page_accessible.h"
#include "platform/qt/accessibility/split_button_accessible.h"
#include "platform/qt/controls/calculator.h"
#include "platform/qt/controls/calculator_edit.h"
#include "platform/qt/controls/date_edit.h"
#include "platform/qt/filter/filter_box.h"
#include "platform/qt/grid/grid_header.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/qt/controls/hyperlink_field.h"
#include "platform/qt/controls/panel.h"
#include "platform/qt/controls/split_button.h"

namespace platform::qt::accessibility {

namespace {

// A closed list changed by Up or Down is told anew with its choice: the
// toolkit's bridge tells of a new choice only by a change of name without
// the name, which a screen reader passes over.
void tellChoices(QComboBox* list)
{
    if (list->property("scadTellsChoices").toBool()) return;
    list->setProperty("scadTellsChoices", true);
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] {
        if (list->hasFocus() && !list->view()->isVisible()) retellFocus(list);
    });
}

QAccessibleInterface* ownInterface(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        tellChoices(list);
        return nullptr;  // otherwise the toolkit's own
    }
    if (auto* grid = qobject_cast<GridWidget*>(widget)) return new GridAccessible(grid);
    if (auto* button = qobject_cast<SplitButton*>(widget)) return new SplitButtonAccessible(button);
    if (auto* edit = qobject_cast<DbCalcEdit*>(widget)) return new DropDownEditAccessible(edit, true);
    if (auto* edit = qobject_cast<DbDateEdit*>(widget)) return new DropDownEditAccessible(edit, false);
    if (auto* link = qobject_cast<HyperlinkField*>(widget)) return new HyperlinkAccessible(link);
    if (auto* panel = qobject_cast<Panel*>(widget)) return new PanelAccessible(panel);
    // The calculator's display: a status, whose new name a screen reader
    // speaks (a label's it does not).
    if (widget->objectName() == QLatin1String("display") && qobject_cast<Calculator*>(widget->parentWidget()))
        return new CalculatorDisplayAccessible(widget);
    if (QCalendarWidget* calendar = calendarOfDays(widget)) return new CalendarDaysAccessible(widget, calendar);
    // An edit's drop-down: a window below the edit in the tree.
    if (widget->windowType() == Qt::Popup && qobject_cast<DbLineEdit*>(widget->parentWidget()))
        return new DropDownAccessible(widget, text(qobject_cast<Calculator*>(widget) ? Text::Calculator : Text::Calendar));
    // The filter box: its controls read as one named group.
    if (qobject_cast<FilterBox*>(widget)) return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (ReportPreview* preview = ReportPageAccessible::previewOf(widget)) return new ReportPageAccessible(widget, preview);
    // A window made straight from a plain widget (the main window) is a
    // frame to a screen reader, which announces it by its title.
    // Popups (menus) and dialogs have interfaces of their own.
    if (widget->windowType() == Qt::Window && widget->metaObject()->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (auto* grid = qobject_cast<GridWidget*>(widget->parentWidget())) {
        if (widget == grid->groupByBox()) return new GridStripAccessible(widget, grid, GridStripAccessible::Kind::GroupByBox);
        if (widget == grid->footerRow()) return new GridStripAccessible(widget, grid, GridStripAccessible::Kind::Footer);
    }
    // Every other single-line edit reads as ours do: the toolkit's own gives
    // its text in runs of no length, and a screen reader then drops the last
    // character of what it says.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return new LineEditAccessible(edit, QAccessible::EditableText);
    return nullptr;
}

// The object whose taking of the focus was told last.
QPointer<QObject> focusTold;

// An edit taking the focus moves its caret before the toolkit tells of the
// focus; a screen reader then takes the edit for the focused object at the
// caret's move, silently, and says nothing at the focus that follows (an
// empty edit is never heard). Caret and selection moves wait for the focus.
bool beforeItsFocus(const QAccessibleEvent& event)
{
    if (event.type() == QAccessible::Focus) {
        focusTold = event.object();
        return false;
    }
    if (event.type() != QAccessible::TextCaretMoved && event.type() != QAccessible::TextSelectionChanged) return false;
    auto* edit = qobject_cast<QLineEdit*>(event.object());
    return edit && edit->hasFocus() && focusTold != edit;
}

void tellIfHeard(QAccessibleEvent* event)
{
    if (!tellsOf(*event) || beforeItsFocus(*event)) return;
    // On to the toolkit's own bridge, which answers while no handler is set.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellIfHeard);
}

} // namespace

void install()
{
    QAccessible::installFactory(ownInterface);
    QAccessible::installUpdateHandler(tellIfHeard);
}

bool tellsOf(const QAccessibleEvent& event)
{
    switch (event.type()) {
    case QAccessible::ObjectCreated:
    case QAccessible::ObjectDestroyed:
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
    case QAccessible::ObjectReorder:
    case QAccessible::ParentChanged:
    case QAccessible::Focus:
        return true;
    default:
        break;
    }
    QObject* object = event.object();
    return !object || !object->isWidgetType() || static_cast<QWidget*>(object)->isVisible();
}

void gridChanged(GridWidget* grid, unsigned viewChanges)
{
    if (!QAccessible::isActive()) return;
    if (viewChanges & (grid::GridView::LinesChanged | grid::GridView::ColumnsChanged)) {
        gridAccessible(grid)->contentChanged();
        QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
        // A group opened or closed on the focused row.
        const std::pair<int, int> focused = gridAccessible(grid)->focusedCell();
        if (focused.first >= 0 && gridAccessible(grid)->cellIndex(focused.first, focused.second) >= 0 &&
            grid->view().line(static_cast<std::size_t>(focused.first)).kind == grid::LineKind::Group) {
            QAccessible::State expansion;
            expansion.expanded = true;
            expansion.collapsed = true;
            QAccessibleStateChangeEvent state(grid, expansion);
            state.setChild(gridAccessible(grid)->cellIndex(focused.first, focused.second));
            QAccessible::updateAccessibility(&state);
        }
    }
    // New lines: the focused one is told anew, as a new object.
    if (viewChanges & (grid::GridView::FocusChanged | grid::GridView::LinesChanged | grid::GridView::ColumnsChanged))
        gridFocusMoved(grid);
}

void gridFocusMoved(GridWidget* grid, bool tookFocus)
{
    if (!QAccessible::isActive()) return;
    // After the toolkit has told of the grid itself taking the focus, so
    // that the cell is what is read last.
    QTimer::singleShot(0, grid, [grid, tookFocus] { gridAccessible(grid)->announceFocus(tookFocus); });
}

void gridScrolled(GridWidget* grid)
{
    if (!QAccessible::isActive()) return;
    gridAccessible(grid)->contentChanged();
    gridFocusMoved(grid);
}

void gridFilterChanged(GridWidget* grid, const QString& filterText, bool active)
{
    QString description;
    if (!filterText.isEmpty()) description = text(active ? Text::Filter : Text::FilterOff) + filterText;
    if (grid->property(kFilterProperty).toString() == description) return;
    grid->setProperty(kFilterProperty, description);
    if (!QAccessible::isActive()) return;
    gridAccessible(grid)->say(description.isEmpty() ? text(Text::NoFilter) : description);
}

void retellFocus(QWidget* widget)
{
    if (!QAccessible::isActive() || !widget || !widget->hasFocus()) return;
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    QAccessibleEvent event(widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void retellFocus(QWidget* widget, const QString& message)
{
    if (!widget) return;
    widget->setAccessibleDescription(message);
    retellFocus(widget);
}

void gridSay(GridWidget* grid, const QString& message)
{
    if (QAccessible::isActive()) gridAccessible(grid)->say(message);
}

} // namespace platform::qt::accessibility
