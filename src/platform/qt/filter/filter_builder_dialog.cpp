/*
 * Edits a filter as a tree of groups and conditions, one row of controls per node. setTree turns a
 * FilterNode into the editable Node tree and rebuild makes every row anew from it; the controls
 * write straight into their Node, and changes of shape (adding or removing rows, a new column, a
 * different number of values) rebuild all rows. filter() checks every value in row order and turns
 * the tree back into a FilterNode; Apply, OK and Save go through it, so a faulty value stops them.
 * Open replaces the tree from a file, and both Open and Save remember the file in the state and
 * the caption.
 */
#include "platform/qt/filter/filter_builder_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/files/file_error.h"
#include "platform/files/file_reader.h"
#include "platform/grid/filter_file.h"
#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/accessibility/accessible_texts.h"
#include "platform/qt/filter/filter_ui_text.h"
#include "platform/qt/filter/filter_value_edit.h"
#include "platform/qt/app/message_boxes.h"

namespace platform::qt {

using namespace platform::grid;

// The tree as edited: values stay as typed until the filter is applied or saved.
struct FilterBuilderDialog::Node {
    // A group uses boolOperator and children only; a condition uses column, op and texts only.
    bool group = false;
    BoolOperator boolOperator = BoolOperator::And;
    std::vector<std::unique_ptr<Node>> children;
    // A back link, not an owner; null only on the root, which is why removeNode never removes the
    // root.
    Node* parent = nullptr;
    int column = 0;
    FilterOperator op = FilterOperator::Equal;
    // One per value, nullopt while not given; in and not in: one text,
    // values separated by ";".
    std::vector<std::optional<QString>> texts;
};

struct FilterBuilderDialog::Row {
    Node* node = nullptr;
    // Indent level: 0 for the root, one more per group it lies in.
    int depth = 0;
    QToolButton* button = nullptr;
    QToolButton* boolButton = nullptr;
    QLabel* caption = nullptr;
    QComboBox* column = nullptr;
    QComboBox* op = nullptr;
    // edits holds every line edit of the row in order, those inside the value edits too; values
    // holds the value edits of operators with a fixed number of values.
    std::vector<QLineEdit*> edits;
    std::vector<FilterValueEdit*> values;
};

namespace {

// Pixels of indent per level; the hint row is indented by one level.
constexpr int kIndent = 24;

// The items of an in or not in list: separated by ";" on every column, the
// blanks around each item ignored. An empty item of a text column is the
// empty text; of a date or amount column a missing value. nullopt: an item
// does not convert (it goes to `refused`).
std::optional<std::vector<FilterValue>> listValues(const std::optional<QString>& list, FieldType type,
                                                   QString* refused = nullptr)
{
    // No list given means one missing value.
    if (!list) return std::vector<FilterValue>{FilterValue{}};
    std::vector<FilterValue> out;
    // Splitting always yields at least one item. Example on a text column: "a; ;b" gives three
    // values: a, the empty text and b.
    for (const QString& piece : list->split(';')) {
        const std::string item = toCp1252(piece.trimmed());
        if (type == FieldType::Text) {
            out.push_back(textValue(item));
            continue;
        }
        std::optional<FilterValue> v = parseValue(item, type);
        if (!v) {
            // Stops at the first item that does not parse and reports it trimmed, for the message
            // filter() shows.
            if (refused) *refused = piece.trimmed();
            return std::nullopt;
        }
        out.push_back(*v);
    }
    return out;
}

std::optional<QString> entryOf(const FilterValue& v, FieldType type)
{
    // A null value becomes nullopt, which its edit shows as not given.
    if (v.null) return std::nullopt;
    return fromCp1252(valueText(v, type));
}

} // namespace

FilterBuilderDialog::FilterBuilderDialog(FilterState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName("FilterBuilderDialog");
    // The caption names the file last opened or saved, also in an earlier opening.
    fileName_ = state.filterFile().empty() ? filterUiText("untitled.flt")
                                           : QFileInfo(QString::fromStdString(state.filterFile())).fileName();
    auto* layout = new QVBoxLayout(this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Base);
    // Not a stop of Tab's of its own, unnamed and silent: the rows' controls
    // are, and the area scrolls to the one that takes the focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll_, 1);

    auto* buttons = new QHBoxLayout;
    open_ = new QPushButton(filterUiText("&Open..."), this);
    save_ = new QPushButton(filterUiText("&Save As..."), this);
    apply_ = new QPushButton(filterUiText("&Apply"), this);
    ok_ = new QPushButton(filterUiText("OK"), this);
    cancel_ = new QPushButton(filterUiText("Cancel"), this);
    // No button takes the default when it gets the focus; OK is the only default, so Enter in a
    // control that does not use it runs OK.
    for (QPushButton* b : {open_, save_, apply_, ok_, cancel_}) b->setAutoDefault(false);
    ok_->setDefault(true);
    buttons->addWidget(open_);
    buttons->addWidget(save_);
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(open_, &QPushButton::clicked, this, &FilterBuilderDialog::openFile);
    connect(save_, &QPushButton::clicked, this, &FilterBuilderDialog::saveFile);
    connect(apply_, &QPushButton::clicked, this, &FilterBuilderDialog::applyFilter);
    connect(ok_, &QPushButton::clicked, this, &FilterBuilderDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &FilterBuilderDialog::reject);

    resize(640, 360);
    // Builds the rows from the state's current filter before the caption is set.
    setTree(state.filter());
    updateCaption();
}

FilterBuilderDialog::~FilterBuilderDialog() = default;

void FilterBuilderDialog::updateCaption()
{
    // "%s - [%s]"
    setWindowTitle(QString("%1 - [%2]").arg(filterUiText("Filter builder"), fileName_));
}

QString FilterBuilderDialog::fileTypeFilter()
{
    // "description|pattern" pairs become Qt's "description (pattern)"; a
    // description that already ends with its pattern in brackets stays as it is.
    const QStringList parts = filterUiText("Filters (*.flt)|*.flt").split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        // Without a '(' lastIndexOf gives -1 and mid(0) takes the whole description; chop then
        // drops its last character, the ')' when there is one.
        QString inBrackets = description.mid(description.lastIndexOf('(') + 1);
        inBrackets.chop(1);
        if (description.endsWith(')') && inBrackets.simplified() == pattern) filters << description;
        else filters << description + " (" + QString(pattern).replace(';', ' ') + ")";
    }
    return filters.join(";;");
}

// ---- The tree ---------------------------------------------------------------

void FilterBuilderDialog::setTree(const FilterNode& root)
{
    const FilterColumns& cols = state_.columns();
    // A std::function, so that the lambda can call itself; each child is made with the new node as
    // its parent before it is moved into children.
    std::function<std::unique_ptr<Node>(const FilterNode&, Node*)> convert = [&](const FilterNode& n, Node* parent) {
        auto node = std::make_unique<Node>();
        node->parent = parent;
        node->group = n.group;
        if (n.group) {
            node->boolOperator = n.boolOperator;
            for (const FilterNode& c : n.children) node->children.push_back(convert(c, node.get()));
            return node;
        }
        node->column = n.column;
        node->op = n.op;
        // The column's type decides how each value is written as text.
        const FieldType type = cols[static_cast<std::size_t>(n.column)].type;
        if (operatorTakesList(n.op)) {
            QStringList texts;
            for (const FilterValue& v : n.values) texts << entryOf(v, type).value_or(QString());
            const bool none = n.values.size() == 1 && n.values[0].null;
            // Example: values 1, 2 and 3 become the one text "1; 2; 3"; a list made of one null
            // value becomes nullopt, shown as the empty placeholder.
            node->texts = {none ? std::nullopt : std::optional<QString>(texts.join("; "))};
        } else {
            // One entry per value, with null values as nullopt.
            for (const FilterValue& v : n.values) node->texts.push_back(entryOf(v, type));
        }
        return node;
    };
    FilterNode top = root;
    // A lone condition is wrapped in a new group, so the root row is always a group.
    if (!top.group) {
        top = FilterNode::makeGroup();
        top.children.push_back(root);
    }
    root_ = convert(top, nullptr);
    rebuild();
}

std::optional<FilterNode> FilterBuilderDialog::filter()
{
    const FilterColumns& cols = state_.columns();
    // Rows in display order, so that the first faulty value is the one shown.
    for (const auto& row : rows_) {
        Node* n = row->node;
        if (n->group) continue;
        const FieldType type = cols[static_cast<std::size_t>(n->column)].type;
        // Shows the message, puts the focus on the faulty edit with its text selected, and returns
        // false, which ends the row's checks.
        auto bad = [&](QLineEdit* edit, const QString& text) {
            showMessage(this, invalidValueMessage(text, type));
            if (edit) {
                edit->setFocus();
                edit->selectAll();
            }
            return false;
        };
        bool ok = true;
        if (operatorTakesList(n->op)) {
            QString refused;
            // No text at all counts as no list.
            if (!listValues(n->texts.empty() ? std::nullopt : n->texts[0], type, &refused))
                ok = bad(row->edits.empty() ? nullptr : row->edits[0], refused);
        } else {
            for (std::size_t i = 0; ok && i < row->values.size(); ++i)
                if (!row->values[i]->value()) ok = bad(row->values[i]->lineEdit(), row->values[i]->text());
        }
        if (!ok) return std::nullopt;
    }
    std::function<FilterNode(const Node&)> convert = [&](const Node& n) {
        if (n.group) {
            FilterNode g = FilterNode::makeGroup(n.boolOperator);
            for (const auto& c : n.children) g.children.push_back(convert(*c));
            return g;
        }
        const FieldType type = cols[static_cast<std::size_t>(n.column)].type;
        FilterNode c = FilterNode::makeCondition(n.column, n.op);
        if (operatorTakesList(n.op)) {
            // Every list has already been accepted by the checks above, so listValues returns
            // values here.
            c.values = *listValues(n.texts.empty() ? std::nullopt : n.texts[0], type);
        } else {
            for (int i = 0; i < operatorValueCount(n.op); ++i) {
                // Entries missing from texts count as not given; a non-text entry that does not
                // parse becomes a missing value.
                const std::optional<QString> entry = static_cast<std::size_t>(i) < n.texts.size() ? n.texts[i] : std::nullopt;
                if (!entry) c.values.push_back(FilterValue{});
                else if (type == FieldType::Text) c.values.push_back(textValue(toCp1252(*entry)));
                else c.values.push_back(parseValue(toCp1252(*entry), type).value_or(FilterValue{}));
            }
        }
        return c;
    };
    return convert(*root_);
}

// ---- Rows -------------------------------------------------------------------

namespace {

// A row's controls in a fixed order, so that the focus finds its way back
// to the same control of a row made anew.
std::vector<QWidget*> controlsOf(QToolButton* button, QToolButton* boolButton, QComboBox* column, QComboBox* op,
                                 const std::vector<QLineEdit*>& edits)
{
    // Null slots (no operator button on a condition, no lists on a group) keep their place, so an
    // index means the same control on every row: a condition's first value edit is always at index
    // 4.
    std::vector<QWidget*> controls{button, boolButton, column, op};
    controls.insert(controls.end(), edits.begin(), edits.end());
    return controls;
}

} // namespace

void FilterBuilderDialog::rebuild()
{
    // Where the focus is among the old rows: the node, which control, which row.
    QWidget* focused = focusWidget();
    const Node* focusNode = nullptr;
    std::size_t focusControl = 0;
    std::size_t focusRow = 0;
    const bool onHint = focused && focused == hint_;
    // Records the node, the control's index and the row's index of the focused control; the search
    // ends at the first match.
    for (std::size_t r = 0; r < rows_.size() && !focusNode && focused; ++r) {
        const Row& row = *rows_[r];
        const std::vector<QWidget*> controls = controlsOf(row.button, row.boolButton, row.column, row.op, row.edits);
        for (std::size_t c = 0; c < controls.size(); ++c)
            if (controls[c] && controls[c] == focused) {
                focusNode = row.node;
                focusControl = c;
                focusRow = r;
            }
    }
    const bool focusInTree = focusNode || onHint;
    // Clearing rows_ frees only the Row records; their widgets stay in the old tree area until it
    // is deleted below.
    rows_.clear();
    // Made with no parent; the scroll area takes it over in setWidget.
    treeArea_ = new QWidget;
    treeArea_->setObjectName("filterTree");
    // Filled first and set on the tree once complete: each row added to a
    // layout already on its widget would post a layout request that Qt
    // compares with every event still pending, one per new widget, which
    // made a large filter cost the square of its rows.
    treeLayout_ = new QVBoxLayout;
    treeLayout_->setContentsMargins(6, 6, 6, 6);
    treeLayout_->setSpacing(2);
    std::function<void(Node*, int)> walk = [&](Node* n, int depth) {
        addRow(n, depth);
        for (const auto& c : n->children) walk(c.get(), depth + 1);
    };
    // Depth first, each node before its children, so rows_ is in display order.
    walk(root_.get(), 0);

    auto* hintRow = new QHBoxLayout;
    hintRow->addSpacing(kIndent);
    hint_ = new QPushButton(filterUiText("press the button to add a new condition"), treeArea_);
    hint_->setObjectName("addConditionHint");
    hint_->setFlat(true);
    hint_->setCursor(Qt::PointingHandCursor);
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::ButtonText, pal.color(QPalette::Disabled, QPalette::WindowText));
    hint_->setPalette(pal);
    hint_->setAutoDefault(false);
    // The hint always adds a condition to the root.
    connect(hint_, &QPushButton::clicked, this, [this] { addCondition(root_.get()); });
    hintRow->addWidget(hint_);
    hintRow->addStretch();
    treeLayout_->addLayout(hintRow);
    treeLayout_->addStretch();
    treeArea_->setLayout(treeLayout_);
    // The old rows may be the sender of what caused this: delete them later.
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(treeArea_);
    // The focus goes to the same control of the row made anew (of the row in
    // its place when it went) before the old rows hide, so that it never
    // rests on a control on its way out.
    if (focusInTree) {
        QWidget* target = hint_;
        if (focusNode) {
            // The focus goes to the row of the same node if it is still there; otherwise to the
            // button of the row now at its old index, clamped to the last row. Example: focus on
            // the button of row 3, and row 3 removed: the focus goes to the button of the row that
            // moved up into place 3.
            const auto same = std::find_if(rows_.begin(), rows_.end(), [focusNode](const auto& r) { return r->node == focusNode; });
            if (same != rows_.end()) {
                const Row& row = **same;
                const std::vector<QWidget*> controls = controlsOf(row.button, row.boolButton, row.column, row.op, row.edits);
                // An index past the row's controls, or a null slot, falls back to the row's
                // button. Example: focus on a second value (index 5) and an operator that now
                // takes one value: the button gets it.
                target = focusControl < controls.size() && controls[focusControl] ? controls[focusControl] : row.button;
            } else if (!rows_.empty()) {
                target = rows_[std::min(focusRow, rows_.size() - 1)]->button;
            }
        }
        target->setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        old->hide();
        // Hidden now, so it takes no part in the window any more; deleted later, because a signal
        // from one of its widgets may still be running.
        old->deleteLater();
    }
    fitWidthToRows();
}

void FilterBuilderDialog::fitWidthToRows()
{
    // Every row whole, with no scroll bar across: the dialog grows to its
    // widest row (as far as the screen allows), and never shrinks under the
    // user's hand.
    treeLayout_->activate();
    const QMargins margins = layout()->contentsMargins();
    // The tree's preferred width, plus the scroll area's frame on both sides, the vertical scroll
    // bar and the dialog's side margins.
    int wanted = treeArea_->sizeHint().width() + 2 * scroll_->frameWidth()
                 + scroll_->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
    if (const QScreen* s = screen()) wanted = std::min(wanted, s->availableGeometry().width());
    // Only ever grows: a width the user set wider stays.
    if (wanted > width()) resize(wanted, height());
}

void FilterBuilderDialog::addRow(Node* node, int depth)
{
    auto row = std::make_unique<Row>();
    row->node = node;
    row->depth = depth;
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addSpacing(depth * kIndent);

    const bool isRoot = node == root_.get();
    row->button = new QToolButton(treeArea_);
    row->button->setText(isRoot ? filterUiText("Filter") : QStringLiteral("..."));
    row->button->setPopupMode(QToolButton::InstantPopup);
    row->button->setFocusPolicy(Qt::StrongFocus);
    auto* menu = new QMenu(row->button);
    // For a condition the add commands add a sibling in its own group; for a group they add a
    // child of it.
    Node* target = node->group ? node : node->parent;
    menu->addAction(filterUiText("Add &Condition"), this, [this, target] { addCondition(target); });
    menu->addAction(filterUiText("Add &Group"), this, [this, target] { addGroup(target); });
    if (isRoot) {
        // Clear All is offered only when the root has something to clear.
        if (!node->children.empty()) menu->addAction(filterUiText("Clear &All"), this, [this] { clearAll(); });
    } else {
        menu->addAction(filterUiText("&Remove Row"), this, [this, node] { removeNode(node); });
    }
    row->button->setMenu(menu);
    // "..." says nothing of what it is: a screen reader reads what it opens.
    if (!isRoot) row->button->setAccessibleName(accessibility::text(accessibility::Text::RowCommands));
    line->addWidget(row->button);

    const FilterColumns& cols = state_.columns();
    if (node->group) {
        row->boolButton = new QToolButton(treeArea_);
        row->boolButton->setText(filterUiText(boolOperatorDefaultText(node->boolOperator)));
        row->boolButton->setAutoRaise(true);
        row->boolButton->setPopupMode(QToolButton::InstantPopup);
        QFont f = row->boolButton->font();
        f.setBold(true);
        row->boolButton->setFont(f);
        QPalette pal = row->boolButton->palette();
        pal.setColor(QPalette::ButtonText, QColor(0xBB, 0, 0));
        row->boolButton->setPalette(pal);
        auto* ops = new QMenu(row->boolButton);
        for (BoolOperator b : {BoolOperator::And, BoolOperator::Or, BoolOperator::NotAnd, BoolOperator::NotOr}) {
            // Choosing an operator does not rebuild: it sets the node and this button's text only.
            ops->addAction(filterUiText(boolOperatorDefaultText(b)), this, [node, b, button = row->boolButton] {
                node->boolOperator = b;
                button->setText(filterUiText(boolOperatorDefaultText(b)));
            });
        }
        row->boolButton->setMenu(ops);
        row->boolButton->setAccessibleDescription(accessibility::text(accessibility::Text::GroupOperator));
        line->addWidget(row->boolButton);
        row->caption = new QLabel(isRoot ? filterUiText("<root>") : filterUiText("applies to the following conditions"), treeArea_);
        line->addWidget(row->caption);
    } else {
        const FilterColumn& col = cols[static_cast<std::size_t>(node->column)];
        row->column = new QComboBox(treeArea_);
        // Every column is listed in order, so the list's index is the column's index.
        for (const FilterColumn& c : cols) row->column->addItem(fromCp1252(c.caption));
        row->column->setCurrentIndex(node->column);
        line->addWidget(row->column);
        // Only the operators this column allows in the builder; their order here gives each item's
        // index.
        const std::vector<FilterOperator> ops = operatorsFor(col, FilterDialog::Builder);
        row->op = new QComboBox(treeArea_);
        for (FilterOperator o : ops) row->op->addItem(filterUiText(operatorDefaultText(o)));
        row->op->setCurrentIndex(static_cast<int>(std::find(ops.begin(), ops.end(), node->op) - ops.begin()));
        line->addWidget(row->op);
        // A list's name is its current choice: what it is goes in its description.
        row->column->setAccessibleDescription(accessibility::text(accessibility::Text::ConditionField));
        row->op->setAccessibleDescription(accessibility::text(accessibility::Text::ConditionOperator));
        const QString valueOf = fromCp1252(col.caption) + QStringLiteral(", ");
        // A new column keeps the operator if it allows it, else takes its first one, and drops the
        // values before rebuilding. Choosing the column already set does nothing.
        connect(row->column, &QComboBox::currentIndexChanged, this, [this, node](int c) {
            if (c == node->column) return;
            node->column = c;
            const std::vector<FilterOperator> allowed = operatorsFor(state_.columns()[static_cast<std::size_t>(c)], FilterDialog::Builder);
            if (std::find(allowed.begin(), allowed.end(), node->op) == allowed.end()) node->op = allowed.front();
            node->texts.clear();  // a value of another type means nothing here
            rebuild();
        });
        // ops is captured by value, so an index always maps to the list this row shows.
        connect(row->op, &QComboBox::currentIndexChanged, this, [this, node, ops](int i) {
            const FilterOperator next = ops[static_cast<std::size_t>(i)];
            if (next == node->op) return;
            // Rebuilds only when the values change shape: list against fixed values, or a
            // different count. Example: one single-value operator to another keeps the row and its
            // text; one value to two rebuilds, keeping the first text and leaving the second not
            // given.
            const bool reshaped = operatorTakesList(next) != operatorTakesList(node->op)
                               || operatorValueCount(next) != operatorValueCount(node->op);
            node->op = next;
            if (reshaped) {
                // Going to a list keeps at most the first text, which becomes the list's text.
                if (operatorTakesList(next)) node->texts.resize(std::min<std::size_t>(node->texts.size(), 1));
                rebuild();
            }
        });
        const QString empty = filterUiText("<empty>");
        if (operatorTakesList(node->op)) {
            // Exactly one slot, so texts[0] always exists for the edit.
            node->texts.resize(1);
            auto* edit = new QLineEdit(node->texts[0].value_or(QString()), treeArea_);
            edit->setPlaceholderText(empty);
            edit->setMinimumWidth(160);
            edit->setAccessibleName(valueOf + accessibility::text(accessibility::Text::ValueList));
            // textEdited fires only on the user's typing, not on the text given at construction.
            connect(edit, &QLineEdit::textEdited, this, [node](const QString& t) { node->texts = {t}; });
            row->edits.push_back(edit);
            line->addWidget(edit);
        } else {
            const int n = operatorValueCount(node->op);
            // Pads or cuts texts to the operator's count, so each value edit has its own entry and
            // no older entry is left over.
            node->texts.resize(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // Between the first and the second value only.
                if (i == 1) line->addWidget(new QLabel(filterUiText("and"), treeArea_));
                auto* value = new FilterValueEdit(treeArea_);
                value->setColumn(col);
                value->setEntry(node->texts[static_cast<std::size_t>(i)]);
                value->setMinimumWidth(130);
                value->lineEdit()->setAccessibleName(
                    valueOf + accessibility::text(i == 0 ? accessibility::Text::FirstValue : accessibility::Text::SecondValue));
                connect(value, &FilterValueEdit::entryChanged, this,
                        [node, i, value] { node->texts[static_cast<std::size_t>(i)] = value->entry(); });
                row->values.push_back(value);
                row->edits.push_back(value->lineEdit());
                line->addWidget(value);
            }
        }
    }
    line->addStretch();
    treeLayout_->addLayout(line);
    rows_.push_back(std::move(row));
}

void FilterBuilderDialog::addCondition(Node* group)
{
    auto c = std::make_unique<Node>();
    c->parent = group;
    Node* added = c.get();
    group->children.push_back(std::move(c));
    rebuild();
    for (const auto& row : rows_)
        if (row->node == added && row->column) row->column->setFocus();
}

void FilterBuilderDialog::addGroup(Node* group)
{
    auto g = std::make_unique<Node>();
    g->group = true;
    g->parent = group;
    // A new group starts with one condition, so it never shows empty.
    auto c = std::make_unique<Node>();
    c->parent = g.get();
    g->children.push_back(std::move(c));
    group->children.push_back(std::move(g));
    rebuild();
}

void FilterBuilderDialog::removeNode(Node* node)
{
    Node* parent = node->parent;
    if (!parent) return;
    // Destroys the node with everything under it; the rows still pointing there are replaced by
    // the rebuild right after.
    std::erase_if(parent->children, [node](const std::unique_ptr<Node>& c) { return c.get() == node; });
    rebuild();
}

void FilterBuilderDialog::clearAll()
{
    root_->children.clear();
    rebuild();
}

int FilterBuilderDialog::rowDepth(int row) const { return rows_[static_cast<std::size_t>(row)]->depth; }
QToolButton* FilterBuilderDialog::rowButton(int row) const { return rows_[static_cast<std::size_t>(row)]->button; }
QToolButton* FilterBuilderDialog::groupOperatorButton(int row) const { return rows_[static_cast<std::size_t>(row)]->boolButton; }
QLabel* FilterBuilderDialog::groupCaption(int row) const { return rows_[static_cast<std::size_t>(row)]->caption; }
QComboBox* FilterBuilderDialog::columnList(int row) const { return rows_[static_cast<std::size_t>(row)]->column; }
QComboBox* FilterBuilderDialog::operatorList(int row) const { return rows_[static_cast<std::size_t>(row)]->op; }
std::vector<QLineEdit*> FilterBuilderDialog::valueEdits(int row) const { return rows_[static_cast<std::size_t>(row)]->edits; }

// ---- Buttons ----------------------------------------------------------------

bool FilterBuilderDialog::applyFilter()
{
    std::optional<FilterNode> f = filter();
    // A faulty value has already been shown by filter().
    if (!f) return false;
    state_.setFilter(*f);
    return true;
}

void FilterBuilderDialog::accept()
{
    // The dialog stays open when the filter is refused.
    if (applyFilter()) QDialog::accept();
}

QString FilterBuilderDialog::chooseFile(bool save)
{
    QFileDialog dialog(this, filterUiText(save ? "Save the active filter to file" : "Open an existing filter"));
    dialog.setObjectName(save ? "saveFilterDialog" : "openFilterDialog");
    // Qt's own file dialog rather than the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The folder given for filter files (else the program's) at first, then
    // the folder of the last file.
    if (!state_.filterFile().empty())
        dialog.setDirectory(QFileInfo(QString::fromStdString(state_.filterFile())).absolutePath());
    else if (!state_.fileFolder().empty())
        dialog.setDirectory(QString::fromStdString(state_.fileFolder()));
    else
        dialog.setDirectory(QCoreApplication::applicationDirPath());
    dialog.setNameFilter(fileTypeFilter());
    // Added when the user types a name without a suffix.
    dialog.setDefaultSuffix(filterUiText("flt"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Cancel, or nothing chosen, gives an empty string, which the callers take as no file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void FilterBuilderDialog::openFile()
{
    const QString path = chooseFile(false);
    if (path.isEmpty()) return;
    const std::string name = QFileInfo(path).fileName().toStdString();
    // Read through the program's one reader: a FIFO, a device or a huge
    // file is refused before it can hold the window.
    const FileResult<std::string> bytes = readWholeFile(path.toStdString(), kMaxFilterFileSize);
    if (!bytes.ok()) {
        showMessage(this, QString::fromStdString(unreadFileMessage("il file dei filtri", name, bytes.error())));
        return;
    }
    const FileResult<FilterNode> loaded = readFilter(bytes.value(), state_.columns());
    if (!loaded.ok()) {
        const FileError& error = loaded.error();
        // The line is named only when the error has one above 0.
        const std::string where = error.line > 0 ? "riga " + std::to_string(error.line) + ": " : std::string();
        showMessage(this, QString::fromStdString("Il file \"" + name + "\" non contiene un filtro valido (" + where
                                                 + error.message + ")."));
        return;
    }
    // The tree is replaced only after the whole file has been read and parsed; a failed open
    // leaves the edits as they were.
    setTree(loaded.value());
    // The absolute path is kept, so the next file dialog starts in its folder.
    state_.setFilterFile(QFileInfo(path).absoluteFilePath().toStdString());
    fileName_ = QFileInfo(path).fileName();
    updateCaption();
    // The focus stays on "Apri...", told again once the file dialog has
    // gone: a screen reader left on that dialog's vanished objects finds
    // its place again.
    QTimer::singleShot(0, open_, [this] { accessibility::retellFocus(open_); });
}

void FilterBuilderDialog::saveFile()
{
    // Checked before a file is chosen, so a faulty value never gets as far as the file dialog.
    std::optional<FilterNode> f = filter();
    if (!f) return;
    const QString path = chooseFile(true);
    if (path.isEmpty()) return;
    // A failed save shows its message and leaves the remembered file and the caption as they were.
    if (const FileResult<void> saved = saveFilterFile(path.toStdString(), *f, state_.columns()); !saved.ok()) {
        showMessage(this, QString::fromStdString(saved.error().message));
        return;
    }
    state_.setFilterFile(QFileInfo(path).absoluteFilePath().toStdString());
    fileName_ = QFileInfo(path).fileName();
    updateCaption();
}

} // namespace platform::qt
