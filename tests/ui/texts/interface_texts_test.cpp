/*
 * Tests the interface-text table: a lookup with no entry returns its key, keys match regardless of
 * case (including accented letters of the Western code page), and UCXTRANSLATE enters Italian
 * texts for the grid and its filter dialogs. The last test shows that after UCXTRANSLATE the grid
 * reads its texts from this table. Each test starts and ends with an empty table, and teardown
 * also detaches the grid's text source so no test sees another's state.
 */
#include <gtest/gtest.h>

#include "platform/grid/grid_texts.h"
#include "ui/texts/interface_texts.h"
#include "ui/texts/grid_texts_italian.h"

namespace {

class InterfaceTextsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearInterfaceTexts(); }
    void TearDown() override
    {
        ClearInterfaceTexts();
        // UCXTRANSLATE installs the table as the grid's source, so a later test would otherwise
        // get Italian grid texts.
        platform::grid::setTextSource(nullptr);
    }
};

TEST_F(InterfaceTextsTest, returnsTheDefaultWhenTheTableHoldsNoEntry)
{
    EXPECT_EQ(GetInterfaceText("Today"), "Today");
    SetInterfaceText("Filter", "Filtra");
    EXPECT_EQ(GetInterfaceText("Today"), "Today");
    EXPECT_EQ(GetInterfaceText(""), "");
}

TEST_F(InterfaceTextsTest, replacesARepeatedKeyInAnyCaseKeepingItsFirstSpelling)
{
    // The value is replaced each time, but the stored key keeps the spelling of the first call,
    // and the count stays at one.
    SetInterfaceText("and", "and");
    SetInterfaceText("AND", "AND");
    SetInterfaceText("And", "AND");
    EXPECT_EQ(InterfaceTextCount(), 1u);
    EXPECT_EQ(InterfaceTextKey("AND"), "and");
    EXPECT_EQ(GetInterfaceText("aNd"), "AND");
}

TEST_F(InterfaceTextsTest, foldsAccentedLettersOfTheWesternCodePage)
{
    // 0xC8 and 0xE8 differ by 0x20, like an ASCII case pair, so they fold together.
    SetInterfaceText("\xC8 vuoto", "x");  // "È vuoto"
    EXPECT_EQ(GetInterfaceText("\xE8 VUOTO"), "x");
    // The multiplication sign is no letter: it has no lower case.
    SetInterfaceText("\xD7", "times");
    // 0xD7 and 0xF7 also differ by 0x20 yet must not fold, so the lookup misses and returns its
    // own key.
    EXPECT_EQ(GetInterfaceText("\xF7"), "\xF7");
}

TEST_F(InterfaceTextsTest, entersTheItalianTextsOfTheGridAndItsFilterDialogs)
{
    UCXTRANSLATE();
    constexpr struct {
        const char* key;
        const char* shown;
    } kCases[] = {
        {"and", "AND"},
        {"Or", "OR"},
        {"AND", "AND"},
        {"Today", "Today"},
        {"Clear", "Clear"},
        {"Drag a column header here to group by that column", "Per raggruppare per una colonna trascinarla qui.."},
        {"<No data to display>", "<Nessuna riga da mostrare>"},
        {"Customize...", "Filtra..."},
        {"(All)", "(Tutti)"},
        {"(Custom...)", "(Personalizza...)"},
        {"(Blanks)", "(Vuoti)"},
        {"(NonBlanks)", "(NonVuoti)"},
        {"equals", "e' uguale a"},
        {"is not blank", "non e' vuoto"},
        {"not between", "fuori dal range tra"},
        {"is tomorrow", "e' domani"},
        {"is next year", "is next year"},
        {"like", "like"},
        {"does not contain", "non contiene"},
        {"begins with", "comincia con"},
        {"Use", "Usa"},
        {"to represent any series of characters", "per rappresentare qualsiasi serie di caratteri"},
        {"Invalid value", "Valore non valido"},
        {"Custom Filter", "Custom Filter"},
        {"Show rows where:", "Mostra le righe dove:"},
        {"Filter builder", "Generazione filtro"},
        {"untitled.flt", "untitled.flt"},
        {"&Open...", "A&pri..."},
        {"&Save As...", "&Salva come..."},
        {"&Apply", "&Applica"},
        {"Cancel", "Annulla"},
        {"<root>", "<Gruppo principale>"},
        {"applies to the following conditions", "<Sottogruppo>"},
        {"<empty>", "<vuoto>"},
        {"Clear &All", "Azzera tutto"},
        {"Filters (*.flt)|*.flt", "Filters ( *.flt )|*.flt"},
    };
    for (const auto& c : kCases) {
        // Names the failing key in the report, since every case shares one assertion line.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetInterfaceText(c.key), c.shown);
    }
    EXPECT_EQ(InterfaceTextKey("and"), "AND") << "AND is entered first, by the filter builder";
}

TEST_F(InterfaceTextsTest, makesTheTableTheGridsTextSource)
{
    // With no source installed, the grid falls back to its built-in English text.
    EXPECT_EQ(platform::grid::gridText(platform::grid::kNoDataText), "<No data to display>");
    UCXTRANSLATE();
    EXPECT_EQ(platform::grid::gridText(platform::grid::kNoDataText), "<Nessuna riga da mostrare>");
    const std::string hint = platform::grid::gridText(platform::grid::kGroupByBoxHint);
    // Guards the substr below, which would throw if the hint were shorter than three characters.
    ASSERT_GE(hint.size(), 3u);
    EXPECT_EQ(hint.substr(hint.size() - 3), "i..") << "exactly two dots at the end";
}

} // namespace
