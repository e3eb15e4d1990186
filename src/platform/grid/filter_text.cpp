/*
 * Turns a filter tree into the sentence the filter box shows. filterText skips an empty tree, then
 * appendNode walks it: a condition goes through conditionText inside brackets, a group's items are
 * joined by appendGroupContent with its "and" or "or", a group other than the top one gets
 * brackets, and a negated group gets "not" before its brackets. conditionText chooses the wording
 * by operator: like patterns by their shape, list operators as values joined by "; ", and
 * two-value operators as two values joined by "and". Every word passes through gridText when the
 * text is built.
 */
#include "platform/grid/filter_text.h"

#include "platform/grid/grid_texts.h"

namespace platform::grid {

namespace {

// The operator words and the value a like pattern reads as.
void likeWords(const std::string& pattern, bool negated, std::string& op, std::string& value)
{
    // For a Pattern shape the literal is the whole pattern, so the value shows as typed: "%ab%"
    // gives "contains" and "ab", while "a_b" gives the like wording and "a_b".
    std::string_view literal;
    switch (likeShape(pattern, &literal)) {
    case LikeShape::Contains: op = gridText(negated ? "does not contain" : "contains"); break;
    case LikeShape::BeginsWith: op = gridText(negated ? "does not begin with" : "begins with"); break;
    case LikeShape::EndsWith: op = gridText(negated ? "does not end with" : "ends with"); break;
    case LikeShape::Pattern:
        op = gridText(operatorDefaultText(negated ? FilterOperator::NotLike : FilterOperator::Like));
        break;
    }
    value.assign(literal);
}

void appendNode(std::string& out, const FilterNode& node, const FilterColumns& columns,
                const RegionalSettings& rs, bool top);

void appendGroupContent(std::string& out, const FilterNode& group, const FilterColumns& columns,
                        const RegionalSettings& rs)
{
    // NotOr joins like Or and NotAnd like And, because appendNode writes the negation itself: a
    // NOT AND group reads "not ((a) and (b))".
    const bool any = group.boolOperator == BoolOperator::Or || group.boolOperator == BoolOperator::NotOr;
    const std::string word = " " + gridText(any ? "or" : "and") + " ";
    bool first = true;
    for (const FilterNode& c : group.children) {
        // Empty sub-groups write nothing and take no joining word, so two joining words never
        // stand side by side.
        if (c.empty()) continue;
        if (!first) out += word;
        first = false;
        appendNode(out, c, columns, rs, false);
    }
}

void appendNode(std::string& out, const FilterNode& node, const FilterColumns& columns,
                const RegionalSettings& rs, bool top)
{
    if (!node.group) {
        out += '(';
        out += conditionText(node, columns, rs);
        out += ')';
        return;
    }
    const bool negated = node.boolOperator == BoolOperator::NotAnd || node.boolOperator == BoolOperator::NotOr;
    if (negated) {
        out += gridText("not");
        out += " (";
    } else if (!top) {
        out += '(';
    }
    appendGroupContent(out, node, columns, rs);
    if (negated || !top) out += ')';
}

} // namespace

std::string conditionText(const FilterNode& c, const FilterColumns& columns, const RegionalSettings& rs)
{
    // An index outside the columns gives an empty caption, so the text starts with the blank, and
    // its values are printed as text.
    const bool known = c.column >= 0 && c.column < static_cast<int>(columns.size());
    const FieldType type = known ? columns[static_cast<std::size_t>(c.column)].type : FieldType::Text;
    auto value = [&](std::size_t i) {
        // An absent or null value reads as the translated "blank".
        if (i >= c.values.size() || c.values[i].null) return gridText("blank");
        return valueText(c.values[i], type, rs);
    };
    std::string op = gridText(operatorDefaultText(c.op));
    std::string values;
    // A null or absent pattern skips the shape wording: like takes one value, so it reads as the
    // like operator followed by "blank".
    if ((c.op == FilterOperator::Like || c.op == FilterOperator::NotLike) && !c.values.empty() && !c.values[0].null) {
        likeWords(c.values[0].text, c.op == FilterOperator::NotLike, op, values);
    } else if (operatorTakesList(c.op)) {
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            if (i) values += "; ";  // as lists are typed: "," is the decimal separator
            values += value(i);
        }
        if (c.values.empty()) values = gridText("blank");
    } else if (operatorValueCount(c.op) == 2) {
        values = value(0) + " " + gridText("and") + " " + value(1);
    } else if (operatorValueCount(c.op) == 1) {
        values = value(0);
    }
    std::string out = known ? columns[static_cast<std::size_t>(c.column)].caption : std::string();
    out += ' ';
    out += op;
    // Operators that take no value (blank, not blank, the date operators) end at the operator
    // word.
    if (operatorValueCount(c.op) > 0) {
        out += ' ';
        out += values;
    }
    return out;
}

std::string filterText(const FilterNode& root, const FilterColumns& columns, const RegionalSettings& rs)
{
    std::string out;
    if (root.empty()) return out;
    appendNode(out, root, columns, rs, true);
    return out;
}

} // namespace platform::grid
