/*
 * Shows a ColumnDropDown as a popup list, with the popup owning the drop-down. A list model asks
 * the drop-down for each entry's text only when the view needs it, and marks the last recent entry
 * for a delegate that draws a line under it. popup() sizes the window from the entries and keeps
 * it on screen. choose() either asks the caller to open the custom dialog or passes the choice to
 * the drop-down. Closing deletes the popup.
 */
#include "platform/qt/filter/filter_dropdown_popup.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLayout>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/qt/filter/filter_ui_text.h"

namespace platform::qt {

using namespace platform::grid;

// The entries, their texts made only for the lines in sight.
class FilterDropDownModel : public QAbstractListModel {
public:
    // Holds a reference to the drop-down owned by the popup; it keeps no copy of the entries.
    explicit FilterDropDownModel(ColumnDropDown& d, QObject* parent) : QAbstractListModel(parent), d_(d) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: a valid parent has no children.
        return parent.isValid() ? 0 : static_cast<int>(d_.count());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        const std::size_t row = static_cast<std::size_t>(index.row());
        if (role == Qt::DisplayRole) return fromCp1252(d_.text(row));
        // The delegate reads this role to draw the separator.
        if (role == Qt::UserRole) return row == d_.lastRecentIndex();
        return {};
    }

private:
    ColumnDropDown& d_;
};

namespace {

// Draws the line under the last recent choice.
class DropDownDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        // The line is drawn over the standard painting at the row's bottom edge. save/restore keep
        // the pen change from reaching later rows.
        if (index.data(Qt::UserRole).toBool()) {
            p->save();
            p->setPen(option.palette.color(QPalette::Mid));
            p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            p->restore();
        }
    }
};

} // namespace

FilterDropDownPopup::FilterDropDownPopup(FilterState& state, int column, QWidget* parent)
    : QFrame(parent, Qt::Popup), dropDown_(std::make_unique<ColumnDropDown>(state, column))
{
    // Each close(), whether from choose or Esc, destroys the popup.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    model_ = new FilterDropDownModel(*dropDown_, this);
    list_ = new QListView(this);
    list_->setObjectName("filterDropDownList");
    list_->setUniformItemSizes(true);  // a million values lay out at once
    list_->setModel(model_);
    list_->setItemDelegate(new DropDownDelegate(list_));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { choose(i.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { choose(i.row()); });
    // Hovering moves the current row, so Enter chooses the line under the mouse.
    connect(list_, &QListView::entered, this, [this](const QModelIndex& i) { list_->setCurrentIndex(i); });
    const std::size_t current = dropDown_->currentIndex();
    // The present choice is selected only when its index is inside the entry count.
    if (current < dropDown_->count()) list_->setCurrentIndex(model_->index(static_cast<int>(current)));
    setFocusProxy(list_);
}

FilterDropDownPopup::~FilterDropDownPopup() = default;

void FilterDropDownPopup::popup(const QPoint& anchor, int minWidth)
{
    // For example, 40 entries give 15 rows and 3 entries give 3.
    const int rows = std::min<int>(kMaxVisibleLines, static_cast<int>(dropDown_->count()));
    const int lineHeight = list_->sizeHintForRow(0);
    // The widest of the entries near the top is wide enough; measuring a
    // million texts would not open at once.
    int width = minWidth;
    const QFontMetrics fm(list_->font());
    for (int r = 0; r < std::min<int>(200, model_->rowCount()); ++r)
        width = std::max(width, fm.horizontalAdvance(model_->index(r).data().toString()) + 16);
    // The scroll bar's width is added only when entries exceed the visible lines.
    if (static_cast<int>(dropDown_->count()) > kMaxVisibleLines) width += list_->verticalScrollBar()->sizeHint().width();
    // Around the list: this window's frame and the layout's margins, so that
    // up to 15 lines show whole without a scroll bar.
    const QMargins margins = layout()->contentsMargins();
    const int chromeX = 2 * frameWidth() + margins.left() + margins.right() + 2 * list_->frameWidth();
    const int chromeY = 2 * frameWidth() + margins.top() + margins.bottom() + 2 * list_->frameWidth();
    resize(width + chromeX, rows * lineHeight + chromeY);
    QPoint at = anchor;
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Keeps the right edge on screen. If the popup is wider than the screen, the max pins it
        // to the left edge.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - this->width())));
        // Flips above the anchor when it would pass the bottom. For example, with an anchor at y
        // 900, a height of 300 and a bottom at 1000, it opens at y 600.
        if (at.y() + height() > avail.bottom()) at.setY(std::max(avail.top(), at.y() - height()));
    }
    move(at);
    show();
    // Scrolled after show so that the view has its final size when centring the present choice.
    list_->scrollTo(list_->currentIndex(), QAbstractItemView::PositionAtCenter);
    list_->setFocus();
}

void FilterDropDownPopup::choose(int row)
{
    if (row < 0) return;
    const int column = dropDown_->column();
    // The kind and the column are read first because close() then deletes the popup.
    const bool custom = dropDown_->kind(static_cast<std::size_t>(row)) == ColumnDropDown::Kind::Custom;
    // Hidden before the signal or the choice runs, so the popup is gone while a dialog opens or
    // the filter applies.
    hide();
    if (custom) emit customRequested(column);
    else dropDown_->choose(static_cast<std::size_t>(row));
    close();
}

void FilterDropDownPopup::keyPressEvent(QKeyEvent* event)
{
    // Esc closes without choosing, which also deletes the popup.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace platform::qt
