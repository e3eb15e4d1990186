// The filter box text, word for word, with the program's Italian texts.
#include <gtest/gtest.h>

#include "filter_test_helpers.h"
#include "platform/grid/filter_text.h"

namespace {

using namespace filtertest;

// name labels a failing case in the trace; text is the exact string filterText must produce,
// compared whole.
struct Case {
    const char* name;
    FilterNode filter;
    const char* text;
};

// The base fixture supplies the program's texts, which the expected strings are written in; reg
// supplies the columns whose captions open each condition.
class FilterText : public WithItalianTexts {
protected:
    FilterRegister reg;
};

// Amounts come out with two decimals and a comma, so "10" reads "10,00" and "2,5" reads "2,50",
// while dates and texts stay as given. A Like pattern becomes begins, ends or contains only when
// its % signs sit at the start, the end or both. Any other pattern, such as "A_1%", is written as
// like followed by the pattern. A missing value reads blank, and list values are joined by "; ".
TEST_F(FilterText, writesEachFilterInItalianWords)
{
    const Case cases[] = {
        {"one condition", group(B::And, {cond(Descr, Op::Equal, {"Affitto"})}), "(Descrizione e' uguale a Affitto)"},
        {"conditions joined by AND",
         group(B::And, {cond(DScad, Op::Greater, {"01/06/2005"}), cond(Attivo, Op::GreaterOrEqual, {"10"})}),
         "(D.Scad. e' maggiore di 01/06/2005) AND (ATTIVO e' maggiore o uguale a 10,00)"},
        {"joined by OR", group(B::Or, {cond(S, Op::Blank), cond(S, Op::NotBlank)}), "(S e' vuoto) OR (S non e' vuoto)"},
        {"sub-group in brackets",
         group(B::And, {cond(DDoc, Op::Today), group(B::Or, {cond(Saldo, Op::Less, {"0"}), cond(Saldo, Op::Blank)})}),
         "(D.Doc. e' oggi) AND ((SALDO e' minore di 0,00) OR (SALDO e' vuoto))"},
        {"negated root", group(B::NotAnd, {cond(S, Op::Equal, {"S"}), cond(DScad, Op::ThisWeek)}),
         "not ((S e' uguale a S) AND (D.Scad. is this week))"},
        {"negated sub-group",
         group(B::And, {cond(NDoc, Op::NotEqual, {"9"}), group(B::NotOr, {cond(Passivo, Op::LessOrEqual, {"5"})})}),
         "(N.Doc. e' diverso da 9) AND not ((PASSIVO e' minore o uguale a 5,00))"},
        {"begins with", group(B::And, {cond(Descr, Op::Like, {"Aff%"})}), "(Descrizione comincia con Aff)"},
        {"ends with", group(B::And, {cond(Descr, Op::Like, {"%srl"})}), "(Descrizione finisce con srl)"},
        {"contains", group(B::And, {cond(Descr, Op::Like, {"%ffi%"})}), "(Descrizione contiene ffi)"},
        {"does not begin with", group(B::And, {cond(Descr, Op::NotLike, {"Aff%"})}), "(Descrizione non comincia con Aff)"},
        {"does not end with", group(B::And, {cond(Descr, Op::NotLike, {"%srl"})}), "(Descrizione non finisce con srl)"},
        {"does not contain", group(B::And, {cond(Descr, Op::NotLike, {"%ffi%"})}), "(Descrizione non contiene ffi)"},
        {"other patterns stay like", group(B::And, {cond(NDoc, Op::Like, {"A_1%"})}), "(N.Doc. like A_1%)"},
        {"not like", group(B::And, {cond(NDoc, Op::NotLike, {"A%1"})}), "(N.Doc. not like A%1)"},
        {"missing value", group(B::And, {cond(Descr, Op::Equal, {nullptr})}), "(Descrizione e' uguale a blank)"},
        {"between", group(B::And, {cond(TDoc, Op::Between, {"1", "2,5"})}), "(T.Doc. nel range tra 1,00 AND 2,50)"},
        {"not between", group(B::And, {cond(DScad, Op::NotBetween, {"01/01/2026", "31/01/2026"})}),
         "(D.Scad. fuori dal range tra 01/01/2026 AND 31/01/2026)"},
        {"in", group(B::And, {cond(S, Op::In, {"S", nullptr})}), "(S incluso S; blank)"},
        {"not in", group(B::And, {cond(NDoc, Op::NotIn, {"9", "10"})}), "(N.Doc. non incluso 9; 10)"},
        {"yesterday to tomorrow",
         group(B::Or, {cond(DScad, Op::Yesterday), cond(DScad, Op::Tomorrow), cond(DDoc, Op::NextYear)}),
         "(D.Scad. e' ieri) OR (D.Scad. e' domani) OR (D.Doc. is next year)"},
        {"empty filter", group(B::And, {group(B::Or, {})}), ""},
    };
    const FilterColumns cols = reg.filterColumns();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root is passed as it is, not wrapped, so a negated root shows as not before the
        // brackets of the whole, and the empty filter yields an empty text.
        EXPECT_EQ(filterText(c.filter, cols, RegionalSettings::italian()), c.text);
    }
}

TEST_F(FilterText, takesEveryWordFromTheTextTable)
{
    // Two entries of the text table are replaced before writing. The expected string shows that
    // the "and" entry serves both to join conditions and to join the two bounds of between, and
    // that "equals" names the Equal operator.
    SetInterfaceText("and", "E");
    SetInterfaceText("equals", "=");
    const FilterNode f = group(B::And, {cond(S, Op::Equal, {"S"}), cond(Saldo, Op::Between, {"1", "2"})});
    EXPECT_EQ(filterText(f, reg.filterColumns(), RegionalSettings::italian()),
              "(S = S) E (SALDO nel range tra 1,00 E 2,00)");
}

} // namespace
