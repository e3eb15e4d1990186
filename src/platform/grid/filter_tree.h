#pragma once
// The filter of a grid view as a tree: groups joined by "AND", "OR",
// "NOT AND" or "NOT OR", holding conditions (column, operator, values) and
// sub-groups. The tree is a plain value: copied, compared, kept in the
// recent-filter lists and written to filter files as it is.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/mem_table.h"
#include "platform/grid/grid_column.h"
#include "platform/grid/grid_view.h"

namespace platform::grid {

// In the order of the operator lists.
enum class FilterOperator {
    Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
    Like, NotLike, Blank, NotBlank,
    Between, NotBetween, In, NotIn,
    Yesterday, Today, Tomorrow,
    LastWeek, LastMonth, LastYear,
    ThisWeek, ThisMonth, ThisYear,
    NextWeek, NextMonth, NextYear,
};
inline constexpr int kFilterOperatorCount = static_cast<int>(FilterOperator::NextYear) + 1;

enum class BoolOperator { And, Or, NotAnd, NotOr };

// The default (English) wording, which the text table turns into the shown one.
std::string_view operatorDefaultText(FilterOperator op);
std::string_view boolOperatorDefaultText(BoolOperator op);

// How many values an operator takes: 0 (blank, not blank, the date
// operators), 2 (between, not between), 1 otherwise; in and not in take one
// or more (reported as 1 here).
int operatorValueCount(FilterOperator op);
bool operatorTakesList(FilterOperator op);  // in, not in

// A column as the filter sees it.
struct FilterColumn {
    std::string caption;
    std::string fieldName;
    FieldType type = FieldType::Text;
    CellKind kind = CellKind::Text;
};
using FilterColumns = std::vector<FilterColumn>;

// The columns of a view in design order (column index i is entry i).
FilterColumns filterColumnsOf(const GridView& view);

// The operators a column offers, in list order: the custom filter dialog's
// list, or the filter builder's longer one.
enum class FilterDialog { Custom, Builder };
std::vector<FilterOperator> operatorsFor(const FilterColumn& column, FilterDialog dialog);

// The shape of a like pattern: x% begins with x, %x ends with x, %x% contains
// x (x not empty and free of "%" and "_"); anything else is a plain pattern.
enum class LikeShape { Pattern, BeginsWith, EndsWith, Contains };
LikeShape likeShape(std::string_view pattern, std::string_view* literal = nullptr);

// A value of a condition. Dates and amounts sit in `number` (a date's serial
// day), texts in `text` (Windows-1252); `null` is a missing value.
using FilterValue = Value;
FilterValue dateValue(Date date);
FilterValue amountValue(double amount);
FilterValue textValue(std::string_view text);

// The value's text form under the regional settings: a date's short form,
// an amount as "########0.00", a text as it is; "" for a missing value.
std::string valueText(const FilterValue& value, FieldType type, const RegionalSettings& rs = currentRegional());

// A text typed for a column, converted to its type: dates by the short date
// form, amounts as numbers within the range the register keeps, texts as
// they are. Empty text is a missing value. nullopt: the text does not
// convert ("Valore non valido"), or is an amount out of range.
std::optional<FilterValue> parseValue(std::string_view text, FieldType type, const RegionalSettings& rs = currentRegional());

struct FilterNode {
    bool group = false;
    // A group.
    BoolOperator boolOperator = BoolOperator::And;
    std::vector<FilterNode> children;
    // A condition.
    int column = -1;
    FilterOperator op = FilterOperator::Equal;
    std::vector<FilterValue> values;

    static FilterNode makeGroup(BoolOperator op = BoolOperator::And) {
        FilterNode n;
        n.group = true;
        n.boolOperator = op;
        return n;
    }
    static FilterNode makeCondition(int column, FilterOperator op, std::vector<FilterValue> values = {}) {
        FilterNode n;
        n.column = column;
        n.op = op;
        n.values = std::move(values);
        return n;
    }
    // A group without any condition in it, however deep.
    bool empty() const;
    bool operator==(const FilterNode&) const = default;
};

// The same tree without empty sub-groups (what is applied and shown).
FilterNode prunedFilter(const FilterNode& root);

// True when every condition of `node` is on `column` (and there is one).
bool onlyOnColumn(const FilterNode& node, int column);

// The same tree without any condition on `column`; groups left empty go too
// (the root stays, empty).
FilterNode withoutColumn(const FilterNode& root, int column);

} // namespace platform::grid
