/*
 * Compiles a filter tree into a tree of `Compiled` nodes and wraps that tree in the row predicate
 * the grid view calls. `compile` walks the groups, resolves each condition's column to a table
 * field and its cell type, and hands the operator and values to `compileCondition`.
 * `compileCondition` reduces every operator to one `Test` and an optional negation, with its
 * operands stored as numbers, texts or a sorted set. Matching then evaluates groups with
 * short-circuit AND/OR and tests each cell. The date operators turn into a fixed day range that is
 * computed from `today` once, when the predicate is built.
 */
#include "platform/grid/filter_predicate.h"

#include <algorithm>
#include <cstdint>

namespace platform::grid {

// The match is case-sensitive, and "_" takes any single character. For example, "abc" against
// "a%c": "a" matches, then "%" is recorded with mark 1. "c" fails against "b", so the pattern
// resumes after "%" and the text resumes at mark 2. "c" then matches and the pattern is used up,
// so the result is true.
bool likeMatches(std::string_view s, std::string_view p)
{
    // Greedy matching that goes back to the last "%" on a mismatch.
    std::size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '%') {
            star = pi++;
            mark = si;
        } else if (pi < p.size() && (p[pi] == '_' || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    return pi == p.size();
}

namespace {

// Monday 0 ... Sunday 6; day 0 (30 December 1899) was a Saturday.
int weekday(Date d) { return static_cast<int>(((d % 7) + 7 + 5) % 7); }

Date firstOfMonth(Date d, int monthsAhead)
{
    int y = 0, m = 0, day = 0;
    splitDate(d, y, m, day);
    // The months are counted from year 0. For March (m = 3) with monthsAhead = -3, the index is
    // y*12 - 1, which gives December of year y-1.
    int index = y * 12 + (m - 1) + monthsAhead;
    return makeDate(index / 12, index % 12 + 1, 1);
}

Date firstOfYear(Date d, int yearsAhead)
{
    int y = 0, m = 0, day = 0;
    splitDate(d, y, m, day);
    return makeDate(y + yearsAhead, 1, 1);
}

// The days [first, last] a date operator keeps.
void dateRange(FilterOperator op, Date t, double& first, double& last)
{
    // The first day of the week `t` is in, as the desktop counts weeks.
    const int startDay = (currentRegional().firstDayOfWeek + 6) % 7;  // Monday 0 ... Sunday 6
    // Steps back from `t` to the nearest week start. If `t` is a Wednesday (2) and the week starts
    // on Monday (0), weekStart is t-2.
    const Date weekStart = t - (weekday(t) - startDay + 7) % 7;
    Date a = t, b = t;
    switch (op) {
    case FilterOperator::Yesterday: a = b = t - 1; break;
    case FilterOperator::Today: break;
    case FilterOperator::Tomorrow: a = b = t + 1; break;
    case FilterOperator::LastWeek: a = weekStart - 7; b = weekStart - 1; break;
    case FilterOperator::ThisWeek: a = weekStart; b = weekStart + 6; break;
    case FilterOperator::NextWeek: a = weekStart + 7; b = weekStart + 13; break;
    // Each end bound is the day before the next period's first day, so month lengths and leap
    // years come from makeDate.
    case FilterOperator::LastMonth: a = firstOfMonth(t, -1); b = firstOfMonth(t, 0) - 1; break;
    case FilterOperator::ThisMonth: a = firstOfMonth(t, 0); b = firstOfMonth(t, 1) - 1; break;
    case FilterOperator::NextMonth: a = firstOfMonth(t, 1); b = firstOfMonth(t, 2) - 1; break;
    case FilterOperator::LastYear: a = firstOfYear(t, -1); b = firstOfYear(t, 0) - 1; break;
    case FilterOperator::ThisYear: a = firstOfYear(t, 0); b = firstOfYear(t, 1) - 1; break;
    case FilterOperator::NextYear: a = firstOfYear(t, 1); b = firstOfYear(t, 2) - 1; break;
    // Any other operator keeps only the day `t` itself.
    default: break;
    }
    first = a;
    last = b;
}

// The single check a compiled condition performs. Never is the initial value and always fails,
// which is how conditions with unusable operands end up.
enum class Test : std::uint8_t {
    Never, IsNull, Less, LessOrEqual, Greater, GreaterOrEqual, Equal, Range, Like, Prefix, Suffix, Contains, In,
};

// A node of the compiled tree. The group fields and the condition fields share one struct, and
// `group` selects which of them are read.
struct Compiled {
    // Groups.
    bool group = false;
    bool any = false;     // OR (else AND)
    bool negate = false;  // NOT AND, NOT OR, and the negated conditions
    std::vector<Compiled> children;
    // Conditions.
    int field = -1;
    FieldType type = FieldType::Text;
    Test test = Test::Never;
    double low = 0, high = 0;
    std::string text;
    // For text cells, Range reads its two bounds from the first two entries of this set.
    std::vector<Value> set;  // in: sorted, without a missing value
    bool setHasNull = false;

    bool matches(const MemTable& t, RowId row) const
    {
        if (group) {
            // An AND group starts true and an OR group starts false. The first child that equals
            // `any` settles the result, so an empty AND group keeps every row and an empty OR
            // group keeps none.
            bool result = !any;
            for (const Compiled& c : children) {
                if (c.matches(t, row) == any) {
                    result = any;
                    break;
                }
            }
            // Negation is applied after the loop, which makes NOT AND and NOT OR the complement of
            // the plain group.
            return result != negate;
        }
        return cell(t, row) != negate;
    }

    bool cell(const MemTable& t, RowId row) const
    {
        // A column that did not resolve to a field behaves like a missing value in every row.
        if (field < 0) return test == Test::IsNull || (test == Test::In && setHasNull);
        if (t.isNull(row, field)) return test == Test::IsNull || (test == Test::In && setHasNull);
        if (type == FieldType::Text) {
            const std::string_view s = t.textValue(row, field);
            switch (test) {
            case Test::Equal: return s == text;
            case Test::Less: return s < text;
            case Test::LessOrEqual: return s <= text;
            case Test::Greater: return s > text;
            case Test::GreaterOrEqual: return s >= text;
            case Test::Range: return s >= std::string_view(set[0].text) && s <= std::string_view(set[1].text);
            case Test::Prefix: return s.starts_with(text);
            case Test::Suffix: return s.ends_with(text);
            case Test::Contains: return s.find(text) != std::string_view::npos;
            case Test::Like: return likeMatches(s, text);
            case Test::In:
                // The comparator takes both a Value and the cell's string_view, so the cell text
                // can be searched without building a Value. The textOf overloads below supply both
                // sides.
                return std::binary_search(set.begin(), set.end(), s, [](const auto& a, const auto& b) {
                    return textOf(a) < textOf(b);
                });
            default: return false;
            }
        }
        // Dates and amounts are both compared as doubles against `low` and `high`.
        const double v = type == FieldType::Date ? t.dateValue(row, field) : t.amountValue(row, field);
        switch (test) {
        case Test::Equal: return v == low;
        case Test::Less: return v < low;
        case Test::LessOrEqual: return v <= low;
        case Test::Greater: return v > low;
        case Test::GreaterOrEqual: return v >= low;
        case Test::Range: return v >= low && v <= high;
        case Test::In:
            return std::binary_search(set.begin(), set.end(), v, [](const auto& a, const auto& b) {
                return numberOf(a) < numberOf(b);
            });
        default: return false;
        }
    }

    static std::string_view textOf(const Value& v) { return v.text; }
    static std::string_view textOf(std::string_view s) { return s; }
    static double numberOf(const Value& v) { return v.number; }
    static double numberOf(double d) { return d; }
};

void compileCondition(Compiled& c, const FilterNode& node, Date today)
{
    using Op = FilterOperator;
    const bool text = c.type == FieldType::Text;
    Op op = node.op;
    // Negated operators are their positive form, negated.
    switch (op) {
    // The negation is kept in `c.negate` and flips the cell result in `matches`. A negated
    // operator therefore keeps exactly the rows its positive form drops, including rows with
    // missing values.
    case Op::NotEqual: op = Op::Equal; c.negate = true; break;
    case Op::NotLike: op = Op::Like; c.negate = true; break;
    case Op::NotBlank: op = Op::Blank; c.negate = true; break;
    case Op::NotBetween: op = Op::Between; c.negate = true; break;
    case Op::NotIn: op = Op::In; c.negate = true; break;
    default: break;
    }
    const Value none;
    // With no values given, the default Value is used as the operand.
    const Value& v0 = node.values.empty() ? none : node.values[0];
    auto setOperand = [&](const Value& v) {
        c.low = v.number;
        c.text = v.text;
    };
    switch (op) {
    case Op::Blank: c.test = Test::IsNull; return;
    case Op::Equal:
    case Op::Like:
        // Equality with a missing value becomes the blank test.
        if (v0.null) {
            c.test = Test::IsNull;
            return;
        }
        setOperand(v0);
        c.test = Test::Equal;
        // For text columns, likeShape reduces simple patterns to a containment, prefix or suffix
        // test on the literal it returns. A pattern with no wildcard at all stays an equality. On
        // other column types, Like stays an equality on the number.
        if (op == Op::Like && text) {
            std::string_view literal;
            switch (likeShape(v0.text, &literal)) {
            case LikeShape::Contains: c.test = Test::Contains; break;
            case LikeShape::BeginsWith: c.test = Test::Prefix; break;
            case LikeShape::EndsWith: c.test = Test::Suffix; break;
            case LikeShape::Pattern:
                if (v0.text.find_first_of("%_") != std::string::npos) c.test = Test::Like;
                break;
            }
            c.text.assign(literal);
        }
        return;
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual:
        // The test stays Never, so no row passes.
        if (v0.null) return;  // nothing compares with a missing value
        setOperand(v0);
        c.test = op == Op::Less ? Test::Less
               : op == Op::LessOrEqual ? Test::LessOrEqual
               : op == Op::Greater ? Test::Greater
                                   : Test::GreaterOrEqual;
        return;
    case Op::Between: {
        // With a bound missing, the test stays Never, so the negated form keeps every row.
        if (node.values.size() < 2 || node.values[0].null || node.values[1].null) return;
        Value a = node.values[0], b = node.values[1];
        // Bounds given in either order are swapped so that low <= high. The same pair is stored in
        // `set` for the text comparison.
        if (Value::compare(b, a) < 0) std::swap(a, b);
        c.low = a.number;
        c.high = b.number;
        c.set = {a, b};
        c.test = Test::Range;
        return;
    }
    case Op::In:
        // Missing values are not placed in the set. They only set the flag that `cell` reads for
        // null cells.
        for (const Value& v : node.values) {
            if (v.null) c.setHasNull = true;
            else c.set.push_back(v);
        }
        // The set is sorted with the same key that the binary search in `cell` uses: text for text
        // columns, number otherwise.
        std::sort(c.set.begin(), c.set.end(), [text](const Value& a, const Value& b) {
            return text ? std::string_view(a.text) < std::string_view(b.text) : a.number < b.number;
        });
        c.test = Test::In;
        return;
    default:
        // The date operators only apply to date columns. On any other type the test stays Never.
        if (c.type != FieldType::Date) return;
        dateRange(op, today, c.low, c.high);
        c.test = Test::Range;
        return;
    }
}

Compiled compile(const FilterNode& node, const MemTable& table, const FilterColumns& columns, Date today)
{
    Compiled c;
    if (node.group) {
        c.group = true;
        c.any = node.boolOperator == BoolOperator::Or || node.boolOperator == BoolOperator::NotOr;
        c.negate = node.boolOperator == BoolOperator::NotAnd || node.boolOperator == BoolOperator::NotOr;
        for (const FilterNode& child : node.children)
            if (!child.empty()) c.children.push_back(compile(child, table, columns, today));
        return c;
    }
    // A column index out of range, or a field name the table lacks, leaves field -1 and the
    // default Text type.
    if (node.column >= 0 && node.column < static_cast<int>(columns.size())) {
        c.field = table.findFieldIndex(columns[static_cast<std::size_t>(node.column)].fieldName);
        if (c.field >= 0) c.type = table.fieldDef(c.field).type;
    }
    compileCondition(c, node, today);
    return c;
}

} // namespace

GridView::Filter makeRowFilter(const FilterNode& root, const MemTable& table, const FilterColumns& columns, Date today)
{
    // An empty function means no filtering, so every row shows.
    if (root.empty()) return {};
    // The tree is compiled once and shared by the returned function, which keeps copies of the
    // function cheap. Dates relative to `today` stay fixed until a new predicate is built.
    auto compiled = std::make_shared<const Compiled>(compile(root, table, columns, today));
    return [compiled](const MemTable& t, RowId row) { return compiled->matches(t, row); };
}

} // namespace platform::grid
