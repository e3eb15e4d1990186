/*
 * PlainTableModel mirrors a DataSource's MemTable as a Qt model. reload() fills its own list of
 * row ids, and tableChanged turns each table notification into the matching Qt begin/end calls on
 * that list. PlainTableView shows the model read-only, one row selected at a time, and keeps two
 * cursors in step. Table cursor moves arrive as tableCurrentChanged and select a row, while
 * selection moves call moveTo on the table. The following_ flag stops each direction from echoing
 * back into the other.
 */
#include "platform/qt/plain_table_view.h"

#include <QHeaderView>
#include <QScopedValueRollback>

#include "platform/text/cp1252.h"

namespace platform::qt {

PlainTableModel::PlainTableModel(DataSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source)
{
    // The list is filled before the model starts observing, so the first change it handles applies
    // to a list already in step with the table.
    reload();
    source_.addObserver(this);
}

PlainTableModel::~PlainTableModel()
{
    // Unregisters so the source stops notifying a model that is being destroyed.
    source_.removeObserver(this);
}

void PlainTableModel::reload()
{
    rows_.clear();
    // A missing or closed table leaves the list empty, so the model shows no rows and columns come
    // out as 0 or the field count.
    const MemTable* t = table();
    if (!t || !t->isOpen())
        return;
    rows_.reserve(t->recordCount());
    for (std::size_t i = 0; i < t->recordCount(); ++i)
        rows_.push_back(t->rowAt(i));
}

int PlainTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PlainTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !table() ? 0 : table()->fieldCount();
}

QVariant PlainTableModel::data(const QModelIndex& index, int role) const
{
    MemTable* t = table();
    if (!t || !index.isValid() || index.row() >= rowCount())
        return {};
    // The id comes from the model's own list, which can name a row the table no longer holds;
    // rowExists turns that case into an empty cell.
    const RowId row = rows_[static_cast<std::size_t>(index.row())];
    if (!t->rowExists(row))
        return {};
    if (role == Qt::DisplayRole) {
        // Table text is cp1252 and is converted to UTF-8 before it becomes a QString.
        return QString::fromStdString(cp1252ToUtf8(t->displayText(row, index.column())));
    }
    if (role == Qt::TextAlignmentRole) {
        // Amount fields are right aligned and all others left aligned, all vertically centred.
        const bool amount = t->fieldDef(index.column()).type == FieldType::Amount;
        return QVariant::fromValue(Qt::AlignVCenter | (amount ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant PlainTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal caption of an existing field is answered here; every other request goes
    // to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !table() || section < 0
        || section >= table()->fieldCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(table()->fieldDef(section).name);
}

void PlainTableModel::tableChanged(const Change& change)
{
    // kNoPosition becomes -1, and each case below checks or forwards that value.
    const int position = change.position == kNoPosition ? -1 : static_cast<int>(change.position);
    const int oldPosition = change.oldPosition == kNoPosition ? -1 : static_cast<int>(change.oldPosition);
    switch (change.kind) {
    case ChangeKind::RowInserted:
        // The list changes between the begin and end calls, so views see the row appear at
        // `position`.
        beginInsertRows({}, position, position);
        rows_.insert(rows_.begin() + position, change.row);
        endInsertRows();
        break;
    case ChangeKind::RowDeleted:
        // A deleted row is removed at the place it had before the change, since it no longer has a
        // new one.
        beginRemoveRows({}, oldPosition, oldPosition);
        rows_.erase(rows_.begin() + oldPosition);
        endRemoveRows();
        break;
    case ChangeKind::RowChanged:
        // For example, a move from 2 to 5 names destination 6, because row 2 still counts. Erasing
        // at 2 and inserting at 5 then leaves the row at 5. A move from 5 to 2 names destination
        // 2.
        if (position != oldPosition && position >= 0 && oldPosition >= 0) {
            // Qt names the destination as the row before which the moved
            // row goes, counted before the move.
            beginMoveRows({}, oldPosition, oldPosition, {}, position > oldPosition ? position + 1 : position);
            rows_.erase(rows_.begin() + oldPosition);
            rows_.insert(rows_.begin() + position, change.row);
            endMoveRows();
        }
        // Every changed row, moved or not, has all its cells repainted at its current position.
        if (position >= 0)
            emit dataChanged(index(position, 0), index(position, columnCount() - 1));
        break;
    case ChangeKind::CurrentChanged:
        emit tableCurrentChanged(position);
        break;
    case ChangeKind::Reset:
        // A reset rebuilds the whole list, then reports the table's cursor, since the reset model
        // has no current row of its own.
        beginResetModel();
        reload();
        endResetModel();
        if (const MemTable* t = table(); t && t->isOpen()) {
            const std::size_t current = t->currentPosition();
            emit tableCurrentChanged(current == kNoPosition ? -1 : static_cast<int>(current));
        }
        break;
    // These kinds change no rows, so the model has nothing to tell its views.
    case ChangeKind::StateChanged:
    case ChangeKind::PendingChanged:
        break;
    }
}

PlainTableView::PlainTableView(DataSource& source, QWidget* parent)
    : QTableView(parent), model_(new PlainTableModel(source, this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height of the font height plus 6 pixels, and the user cannot resize them.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setWordWrap(false);
    setTabKeyNavigation(false);  // Tab goes on to the next control
    connect(model_, &PlainTableModel::tableCurrentChanged, this, &PlainTableView::showTableCurrent);
    // Moves of the view's current row are passed on to the table's cursor.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { moveTableCurrent(current); });
    // An open table that already has a current row shows it selected from the start.
    if (MemTable* t = model_->table(); t && t->isOpen() && t->currentPosition() != kNoPosition)
        showTableCurrent(static_cast<int>(t->currentPosition()));
}

void PlainTableView::showTableCurrent(int position)
{
    // A call made while following_ is set echoes the view's own move to the table, so it is
    // ignored.
    if (following_)
        return;
    // The rollback clears following_ on every exit. The currentRowChanged signal sent by
    // setCurrentIndex therefore reaches moveTableCurrent while the flag is still set, and the
    // table is not moved again.
    const QScopedValueRollback guard(following_, true);
    if (position < 0) {
        selectionModel()->clear();
    } else {
        // Keeps the current cell's column, so moving the row does not send the focus to the first
        // column.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex target = model_->index(position, column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
}

void PlainTableView::moveTableCurrent(const QModelIndex& current)
{
    MemTable* t = model_->table();
    if (following_ || !current.isValid() || !t || !t->isOpen())
        return;
    // A move to the row the table is already on is skipped, which saves a needless notification
    // round trip.
    if (t->currentPosition() == static_cast<std::size_t>(current.row()))
        return;
    const QScopedValueRollback guard(following_, true);
    // Any CurrentChanged notification this causes comes back as showTableCurrent, which the flag
    // stops.
    t->moveTo(static_cast<std::size_t>(current.row()));
}

} // namespace platform::qt
