#include "platform/qt/filter/filter_grid_binding.h"

#include <QTimer>

#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/app/cp1252_text.h"
#include "platform/qt/filter/filter_box.h"
#include "platform/qt/filter/filter_builder_dialog.h"
#include "platform/qt/filter/filter_custom_dialog.h"
#include "platform/qt/filter/filter_dropdown_popup.h"
#include "platform/qt/grid/grid_widget.h"

namespace platform::qt {

FilterGridBinding::FilterGridBinding(GridWidget* grid)
    : QObject(grid), grid_(grid), state_(grid->view()), box_(new FilterBox(state_, grid))
{
    setObjectName("filterBinding");
    grid_->setFilterBox(box_);
    state_.changed = [this] {
        box_->refresh();
        accessibility::gridFilterChanged(grid_, state_.exists() ? fromCp1252(state_.text()) : QString(), state_.active());
    };
    // The grid makes room for the box, or gives it back.
    connect(box_, &FilterBox::visibilityChanged, grid_, [this] { grid_->setFilterBox(box_); });
    connect(box_, &FilterBox::customizeRequested, this, &FilterGridBinding::openBuilder);
    connect(grid_, &GridWidget::filterButtonClicked, this, [this](int column) { openDropDown(column); });
    connect(grid_, &GridWidget::filterRemoveRequested, this, [this] { state_.clear(); });
    // Sorting a text column's values takes a moment on a large register
    // (numbers and dates take a fraction of it). Done while the program
    // waits for the user, one column at a time, it lets the drop-downs of
    // text columns open at once, and the first sort by one of them.
    QTimer::singleShot(kIdleDelayMs, this, [this] { prepareTextValues(0); });
}

void FilterGridBinding::prepareTextValues(int column)
{
    const grid::FilterColumns& columns = state_.columns();
    while (column < static_cast<int>(columns.size()) && columns[static_cast<std::size_t>(column)].type != FieldType::Text)
        ++column;
    if (column >= static_cast<int>(columns.size())) return;
    state_.distinctValues(column);
    QTimer::singleShot(0, this, [this, column] { prepareTextValues(column + 1); });
}

FilterGridBinding::~FilterGridBinding() { state_.changed = nullptr; }

FilterDropDownPopup* FilterGridBinding::openDropDown(int column)
{
    auto* popup = new FilterDropDownPopup(state_, column, grid_);
    connect(popup, &FilterDropDownPopup::customRequested, this, &FilterGridBinding::openCustomDialog,
            Qt::QueuedConnection);
    const int left = std::max(0, grid_->columnLeft(column));
    popup->popup(grid_->viewport()->mapToGlobal(QPoint(left, 0)), grid_->view().columnWidth(column));
    return popup;
}

void FilterGridBinding::openCustomDialog(int column)
{
    FilterCustomDialog dialog(state_, column, grid_->window());
    dialog.exec();
}

void FilterGridBinding::openBuilder()
{
    FilterBuilderDialog dialog(state_, grid_->window());
    dialog.exec();
}

} // namespace platform::qt
