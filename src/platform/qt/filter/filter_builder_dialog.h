#pragma once
// The filter builder: the whole filter as a tree of rows. The root group's
// row starts with "Filtra", the others with "..."; each button opens the
// row's menu (add a condition, add a group, and "Azzera tutto" for the root
// when it has rows, "&Rimuovi Riga" for the others). A group row shows its
// operator ("AND", "OR", "NOT AND", "NOT OR") and its caption; a condition
// row its column, operator and values ("<vuoto>" while a value is not
// given). The hint line at the end adds a condition. Filters are opened
// from and saved to ".flt" files; "Applica" applies and stays, "OK"
// applies and closes, "Annulla" closes.
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/grid/filter_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace platform::qt {

class FilterBuilderDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilterBuilderDialog(grid::FilterState& state, QWidget* parent = nullptr);
    ~FilterBuilderDialog() override;

    // The rows in display order, the root first.
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int rowDepth(int row) const;
    QToolButton* rowButton(int row) const;
    QToolButton* groupOperatorButton(int row) const;  // nullptr on a condition row
    QLabel* groupCaption(int row) const;              // likewise
    QComboBox* columnList(int row) const;             // nullptr on a group row
    QComboBox* operatorList(int row) const;
    std::vector<QLineEdit*> valueEdits(int row) const;
    QPushButton* addConditionHint() const { return hint_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The tree as filled in; nullopt after showing "Valore non valido".
    std::optional<grid::FilterNode> filter();
    QString fileName() const { return fileName_; }

    // The file dialogs' type list in Qt's form ("Filters ( *.flt )").
    static QString fileTypeFilter();

    bool applyFilter();
    void openFile();
    void saveFile();

    void accept() override;

private:
    struct Node;
    struct Row;

    void setTree(const grid::FilterNode& root);
    void rebuild();
    void fitWidthToRows();
    void addRow(Node* node, int depth);
    void addCondition(Node* group);
    void addGroup(Node* group);
    void removeNode(Node* node);
    void clearAll();
    void updateCaption();
    QString chooseFile(bool save);

    grid::FilterState& state_;
    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Row>> rows_;
    QScrollArea* scroll_;
    QWidget* treeArea_ = nullptr;
    QVBoxLayout* treeLayout_ = nullptr;
    QPushButton* hint_ = nullptr;
    QPushButton* open_;
    QPushButton* save_;
    QPushButton* apply_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QString fileName_;
};

} // namespace platform::qt
