#pragma once
// The filter box under the grid while a filter exists: a button that removes
// the filter, a check box that switches it off and on, the filter's text, a
// button that drops down the last 10 filters, and "Filtra...", which opens
// the filter builder. Hidden when there is no filter.
#include <QWidget>

#include "platform/grid/filter_state.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace platform::qt {

class FilterBox : public QWidget {
    Q_OBJECT
public:
    explicit FilterBox(grid::FilterState& state, QWidget* parent = nullptr);

    QToolButton* removeButton() const { return remove_; }
    QCheckBox* activeBox() const { return active_; }
    QLabel* textLabel() const { return text_; }
    QToolButton* recentButton() const { return recent_; }
    QPushButton* customizeButton() const { return customize_; }
    QMenu* recentMenu() const { return menu_; }

    // Follows the filter: its text, its switch, shown or hidden.
    void refresh();

signals:
    void customizeRequested();
    void visibilityChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillRecentMenu();
    void elideText();

    grid::FilterState& state_;
    QToolButton* remove_;
    QCheckBox* active_;
    QLabel* text_;
    QToolButton* recent_;
    QMenu* menu_;
    QPushButton* customize_;
    QString fullText_;
};

} // namespace platform::qt
