#pragma once
// A column's filter drop-down on screen: the entries of the column's
// drop-down (recent choices set off by a line), at most 15 lines in sight,
// the present choice selected. A click or Enter chooses; Esc closes.
#include <QFrame>
#include <memory>

#include "platform/grid/filter_dropdown.h"

class QListView;

namespace platform::qt {

class FilterDropDownModel;

class FilterDropDownPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxVisibleLines = 15;

    FilterDropDownPopup(grid::FilterState& state, int column, QWidget* parent = nullptr);
    ~FilterDropDownPopup() override;

    QListView* list() const { return list_; }
    grid::ColumnDropDown& dropDown() { return *dropDown_; }
    // Shows the list under `anchor` (global), at least `minWidth` wide.
    void popup(const QPoint& anchor, int minWidth);
    void choose(int row);

signals:
    // "(Personalizza...)" was chosen: the caller opens the custom filter dialog.
    void customRequested(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<grid::ColumnDropDown> dropDown_;
    FilterDropDownModel* model_;
    QListView* list_;
};

} // namespace platform::qt
