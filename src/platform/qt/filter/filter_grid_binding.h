#pragma once
// Brings the grid's filtering to life: the header filter buttons open the
// column drop-downs, "(Personalizza...)" the custom filter dialog, the
// filter box sits under the grid while a filter exists, and its "Filtra..."
// opens the filter builder. The grid's lines, sums and "no data" text follow
// the filter through the grid view.
#include <QObject>

#include "platform/grid/filter_state.h"

namespace platform::qt {

class FilterBox;
class FilterDropDownPopup;
class GridWidget;

class FilterGridBinding : public QObject {
    Q_OBJECT
public:
    explicit FilterGridBinding(GridWidget* grid);
    ~FilterGridBinding() override;

    grid::FilterState& state() { return state_; }
    FilterBox* box() const { return box_; }

    // Drops down the column's list under its header; it deletes itself on closing.
    FilterDropDownPopup* openDropDown(int column);
    void openCustomDialog(int column);
    void openBuilder();

private:
    static constexpr int kIdleDelayMs = 250;  // the window shown and painted first

    // The value list of the next text column from `column` on, then of the one after.
    void prepareTextValues(int column);

    GridWidget* grid_;
    grid::FilterState state_;
    FilterBox* box_;
};

} // namespace platform::qt
