#pragma once
// A plain read-only table of every field of a data source's table: one line
// per stored row in table order, the field names as column captions. The
// view's current row and the table's current row follow each other.
#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

#include "platform/dataset/data_source.h"

namespace platform::qt {

class PlainTableModel : public QAbstractTableModel, private TableObserver {
    Q_OBJECT
public:
    explicit PlainTableModel(DataSource& source, QObject* parent = nullptr);
    ~PlainTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    MemTable* table() const { return source_.dataSet(); }

signals:
    // The table's cursor moved to `position` (-1: no current row).
    void tableCurrentChanged(int position);

private:
    void tableChanged(const Change& change) override;
    void reload();

    DataSource& source_;
    // The rows as the views were last told of them: the table has already
    // changed when it notifies, and the views must see the change happen.
    std::vector<RowId> rows_;
};

class PlainTableView : public QTableView {
    Q_OBJECT
public:
    explicit PlainTableView(DataSource& source, QWidget* parent = nullptr);

    PlainTableModel* tableModel() const { return model_; }

private:
    void showTableCurrent(int position);
    void moveTableCurrent(const QModelIndex& current);

    PlainTableModel* model_;
    bool following_ = false;
};

} // namespace platform::qt
