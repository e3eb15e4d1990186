/*
 * Holds the operator rules, value conversions and tree edits behind the filter dialogs. The
 * operator tables depend on the order of FilterOperator: texts are looked up by its ordinal, and
 * the date operators are found as the run from Yesterday to the end. Values are typed in through
 * parseValue and printed through valueText under the regional settings. The tree functions build
 * new trees recursively and treat a group with no condition anywhere below it as empty.
 */
#include "platform/grid/filter_tree.h"

#include <array>

#include "platform/regional/amount_range.h"

namespace platform::grid {

namespace {

// One text per operator, in enum order; the array has one slot per operator, so a new operator
// needs its text at the same position.
constexpr std::array<std::string_view, kFilterOperatorCount> kOperatorTexts = {
    "equals", "does not equal", "is less than", "is less than or equal to",
    "is greater than", "is greater than or equal to",
    "like", "not like", "is blank", "is not blank",
    "between", "not between", "in", "not in",
    "is yesterday", "is today", "is tomorrow",
    "is last week", "is last month", "is last year",
    "is this week", "is this month", "is this year",
    "is next week", "is next month", "is next year",
};

constexpr FilterOperator kComparisons[] = {
    FilterOperator::Equal, FilterOperator::NotEqual, FilterOperator::Less,
    FilterOperator::LessOrEqual, FilterOperator::Greater, FilterOperator::GreaterOrEqual,
};
constexpr FilterOperator kRanges[] = {
    FilterOperator::Between, FilterOperator::NotBetween, FilterOperator::In, FilterOperator::NotIn,
};

} // namespace

std::string_view operatorDefaultText(FilterOperator op)
{
    return kOperatorTexts[static_cast<std::size_t>(op)];
}

std::string_view boolOperatorDefaultText(BoolOperator op)
{
    switch (op) {
    case BoolOperator::And: return "AND";
    case BoolOperator::Or: return "OR";
    case BoolOperator::NotAnd: return "NOT AND";
    case BoolOperator::NotOr: return "NOT OR";
    }
    // Reached only for a value outside the four enumerators.
    return "AND";
}

int operatorValueCount(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Between:
    case FilterOperator::NotBetween: return 2;
    case FilterOperator::Blank:
    case FilterOperator::NotBlank: return 0;
    // Every operator from Yesterday on is a date operator that takes no value; In and NotIn also
    // land here and report 1.
    default: return op >= FilterOperator::Yesterday ? 0 : 1;
    }
}

bool operatorTakesList(FilterOperator op)
{
    return op == FilterOperator::In || op == FilterOperator::NotIn;
}

FilterColumns filterColumnsOf(const GridView& view)
{
    FilterColumns out;
    for (int c = 0; c < view.columnCount(); ++c) {
        const ColumnDef& def = view.column(c);
        FilterColumn fc{def.caption, def.fieldName, FieldType::Text, def.kind};
        if (const MemTable* t = view.table()) {
            const int f = t->findFieldIndex(def.fieldName);
            if (f >= 0) fc.type = t->fieldDef(f).type;
        }
        out.push_back(std::move(fc));
    }
    return out;
}

// A text column in the custom dialog gets 10 operators: six comparisons, like, not like, blank and
// not blank. A date column in the builder gets 24: six comparisons, blank, not blank, the four
// range and list operators and the twelve date operators.
std::vector<FilterOperator> operatorsFor(const FilterColumn& column, FilterDialog dialog)
{
    std::vector<FilterOperator> ops(std::begin(kComparisons), std::end(kComparisons));
    // Like is offered only when the column's editor is not a date editor and its field type is
    // text.
    const bool date = column.kind == CellKind::Date;
    if (!date && column.type == FieldType::Text) {
        ops.push_back(FilterOperator::Like);
        ops.push_back(FilterOperator::NotLike);
    }
    ops.push_back(FilterOperator::Blank);
    ops.push_back(FilterOperator::NotBlank);
    if (dialog == FilterDialog::Builder) {
        ops.insert(ops.end(), std::begin(kRanges), std::end(kRanges));
        if (date)
            for (int o = static_cast<int>(FilterOperator::Yesterday); o < kFilterOperatorCount; ++o)
                ops.push_back(static_cast<FilterOperator>(o));
    }
    return ops;
}

LikeShape likeShape(std::string_view p, std::string_view* literal)
{
    // A literal must be non-empty and free of both wildcards, so "%%" and "a_b%" stay plain
    // patterns.
    const auto plain = [](std::string_view s) { return !s.empty() && s.find_first_of("%_") == std::string_view::npos; };
    LikeShape shape = LikeShape::Pattern;
    std::string_view x = p;
    // Three characters is the shortest %x%: "%a%" gives Contains with the literal "a".
    if (p.size() >= 3 && p.front() == '%' && p.back() == '%' && plain(p.substr(1, p.size() - 2))) {
        shape = LikeShape::Contains;
        x = p.substr(1, p.size() - 2);
    } else if (p.size() >= 2 && p.back() == '%' && plain(p.substr(0, p.size() - 1))) {
        shape = LikeShape::BeginsWith;
        x = p.substr(0, p.size() - 1);
    } else if (p.size() >= 2 && p.front() == '%' && plain(p.substr(1))) {
        shape = LikeShape::EndsWith;
        x = p.substr(1);
    }
    // For Pattern the literal is the whole input.
    if (literal) *literal = x;
    return shape;
}

FilterValue dateValue(Date date)
{
    FilterValue v;
    v.null = false;
    v.number = date;
    return v;
}

FilterValue amountValue(double amount)
{
    FilterValue v;
    v.null = false;
    v.number = amount;
    return v;
}

FilterValue textValue(std::string_view text)
{
    FilterValue v;
    v.null = false;
    v.text.assign(text);
    return v;
}

std::string valueText(const FilterValue& value, FieldType type, const RegionalSettings& rs)
{
    if (value.null) return {};
    switch (type) {
    case FieldType::Date: return formatDate(static_cast<Date>(value.number), rs);
    case FieldType::Amount: return formatAmount(value.number, rs);
    case FieldType::Text: return value.text;
    }
    return {};
}

std::optional<FilterValue> parseValue(std::string_view text, FieldType type, const RegionalSettings& rs)
{
    // A text value is kept as typed, spaces included, so only "" is missing; a date or amount made
    // only of spaces is missing too.
    if (type == FieldType::Text) return text.empty() ? FilterValue{} : textValue(text);
    if (text.find_first_not_of(' ') == std::string_view::npos) return FilterValue{};
    if (type == FieldType::Date) {
        if (std::optional<Date> d = parseDate(text, rs)) return dateValue(*d);
        return std::nullopt;
    }
    // An amount that parses but fails amountInRange is refused in the same way as text that does
    // not parse.
    if (std::optional<double> a = parseAmount(text, rs); a && amountInRange(*a)) return amountValue(*a);
    return std::nullopt;
}

bool FilterNode::empty() const
{
    // A condition is never empty; a group is empty when it has no children or only empty ones.
    if (!group) return false;
    for (const FilterNode& c : children)
        if (!c.empty()) return false;
    return true;
}

FilterNode prunedFilter(const FilterNode& root)
{
    // Conditions are copied as they are and non-empty groups are pruned in turn; the root group
    // stays even when it is left with no children.
    if (!root.group) return root;
    FilterNode out = FilterNode::makeGroup(root.boolOperator);
    for (const FilterNode& c : root.children)
        if (!c.empty()) out.children.push_back(prunedFilter(c));
    return out;
}

FilterNode withoutColumn(const FilterNode& root, int column)
{
    // A lone condition on the column becomes an empty And group.
    if (!root.group) return root.column == column ? FilterNode::makeGroup() : root;
    FilterNode out = FilterNode::makeGroup(root.boolOperator);
    bool removed = false;
    for (const FilterNode& c : root.children) {
        FilterNode kept = c.group ? withoutColumn(c, column) : c;
        // Sub-groups that were already empty are dropped as well, and their dropping counts as a
        // removal.
        if ((!c.group && c.column == column) || kept.empty()) {
            removed = true;
            continue;
        }
        out.children.push_back(std::move(kept));
    }
    // A plain group left with one item is that item: no brackets around one condition.
    const bool negated = out.boolOperator == BoolOperator::NotAnd || out.boolOperator == BoolOperator::NotOr;
    // AND(a on 1, b on 2) without column 1 gives the condition b alone. A NOT AND or NOT OR group
    // keeps its group so the negation stays, and a group that lost nothing keeps its single item
    // inside it.
    if (removed && !negated && out.children.size() == 1) return std::move(out.children.front());
    return out;
}

bool onlyOnColumn(const FilterNode& node, int column)
{
    if (!node.group) return node.column == column;
    bool any = false;
    for (const FilterNode& c : node.children) {
        if (c.empty()) continue;
        if (!onlyOnColumn(c, column)) return false;
        any = true;
    }
    // Empty groups are skipped, so a tree with no condition at all gives false.
    return any;
}

} // namespace platform::grid
