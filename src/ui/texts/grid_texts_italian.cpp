/*
 * Enters the Italian wording of the grid, its filter builder, custom filter, filter box, column
 * drop-down and context menu into the shared interface text table, then makes that table the
 * grid's text source. Each group is a constant array of pairs: enter walks one array, and
 * UCXTRANSLATE walks all of them in a fixed order. The table folds the case of keys and lets a
 * later entry replace the shown text of an earlier one, so that order decides which wording wins
 * when two groups share a key.
 */
#include "ui/texts/grid_texts_italian.h"

#include "platform/grid/grid_texts.h"
#include "ui/texts/interface_texts.h"

namespace {

// One entry: the grid's default wording as the key and the text shown for it. A pair whose two
// texts match still adds an entry, so InterfaceTextCount counts it and InterfaceTextKey finds its
// key.
struct TextPair {
    const char* defaultText;
    const char* shownText;
};

// Filter builder dialog.
constexpr TextPair kFilterBuilder[] = {
    {"AND", "AND"},
    {"OR", "OR"},
    {"NOT AND", "NOT AND"},
    {"NOT OR", "NOT OR"},
    {"Filter", "Filtra"},
    {"Add &Condition", "Aggiungi una &Condizione"},
    {"Add &Group", "Aggiungi &Gruppo"},
    {"&Remove Row", "&Rimuovi Riga"},
    {"Clear &All", "Azzera tutto"},
    {"press the button to add a new condition", "premi qui per aggiungere una nuova condizione"},
    {"applies to the following conditions", "<Sottogruppo>"},
    {"<root>", "<Gruppo principale>"},
    {"<empty>", "<vuoto>"},
    {"Can't build filter from source", "Can't build filter from source"},
    {"Filter builder", "Generazione filtro"},
    {"untitled.flt", "untitled.flt"},
    {"Open an existing filter", "Apri un filtro esistente"},
    {"Save the active filter to file", "Salva in un file il filtro attivo"},
    {"&Save As...", "&Salva come..."},
    {"&Open...", "A&pri..."},
    {"&Apply", "&Applica"},
    {"OK", "OK"},
    {"Cancel", "Annulla"},
    {"flt", "flt"},
    {"Filters (*.flt)|*.flt", "Filters ( *.flt )|*.flt"},
};

// Custom filter dialog.
constexpr TextPair kCustomFilter[] = {
    {"Custom Filter", "Custom Filter"},
    {"Show rows where:", "Mostra le righe dove:"},
    {"AND", "AND"},
    {"OR", "OR"},
    {"Use", "Usa"},
    {"to represent any single character", "per rappresentare ogni singolo carattere"},
    {"to represent any series of characters", "per rappresentare qualsiasi serie di caratteri"},
    {"Invalid value", "Valore non valido"},
};

// Filter operators, in the order of the operator lists.
constexpr TextPair kOperators[] = {
    {"equals", "e' uguale a"},
    {"does not equal", "e' diverso da"},
    {"is less than", "e' minore di"},
    {"is less than or equal to", "e' minore o uguale a"},
    {"is greater than", "e' maggiore di"},
    {"is greater than or equal to", "e' maggiore o uguale a"},
    {"like", "like"},
    {"not like", "not like"},
    {"is blank", "e' vuoto"},
    {"is not blank", "non e' vuoto"},
    {"between", "nel range tra"},
    {"not between", "fuori dal range tra"},
    {"in", "incluso"},
    {"not in", "non incluso"},
    {"is yesterday", "e' ieri"},
    {"is today", "e' oggi"},
    {"is tomorrow", "e' domani"},
    {"is last week", "is last week"},
    {"is last month", "is last month"},
    {"is last year", "is last year"},
    {"is this week", "is this week"},
    {"is this month", "is this month"},
    {"is this year", "is this year"},
    {"is next week", "is next week"},
    {"is next month", "is next month"},
    {"is next year", "is next year"},
};

// Words of the filter box text; "and" and "or" land on the entries of
// "AND" and "OR", which therefore show in upper case everywhere.
constexpr TextPair kFilterBoxWords[] = {
    {"and", "AND"},
    {"or", "OR"},
    {"not", "not"},
    {"blank", "blank"},
    {"begins with", "comincia con"},
    {"does not begin with", "non comincia con"},
    {"ends with", "finisce con"},
    {"does not end with", "non finisce con"},
    {"contains", "contiene"},
    {"does not contain", "non contiene"},
    {"<empty filter>", "<Nessun filtro>"},
};

// Column filter drop-down.
constexpr TextPair kDropDown[] = {
    {"(All)", "(Tutti)"},
    {"(Custom...)", "(Personalizza...)"},
    {"(Blanks)", "(Vuoti)"},
    {"(NonBlanks)", "(NonVuoti)"},
};

// The grid's own texts.
constexpr TextPair kGrid[] = {
    {"<No data to display>", "<Nessuna riga da mostrare>"},
    {"Drag a column header here to group by that column", "Per raggruppare per una colonna trascinarla qui.."},
    {"Customize...", "Filtra..."},
};

// Texts of features this program switches off (delete confirmation,
// new-item row, column customisation): entered unchanged.
constexpr TextPair kUnusedFeatures[] = {
    {"Delete record?", "Delete record?"},
    {"Delete all selected records?", "Delete all selected records?"},
    {"Click here to add a new row", "Click here to add a new row"},
    {"Customize", "Customize"},
    {"Drag a column here to remove it", "Drag a column here to remove it"},
    {"Recursive levels are not allowed", "Recursive levels are not allowed"},
};

// Header and footer context menu of the grid, which this program does not
// offer: entered in Italian all the same.
constexpr TextPair kContextMenu[] = {
    {"Sort Ascending", "Ordinamento crescente"},
    {"Sort Descending", "Ordinamento decrescente"},
    {"Clear Sorting", "Rimuovi ordinamento"},
    {"Group By This Field", "Raggruppa per questo campo"},
    {"Group By Box", "Casella di raggruppamento"},
    {"Alignment", "Allineamento"},
    {"Align Left", "Allinea a sinistra"},
    {"Align Right", "Allinea a destra"},
    {"Center", "Centra"},
    {"Remove This Column", "Rimuovi questa colonna"},
    {"Best Fit", "Adatta larghezza"},
    {"Footer", "Pie' di pagina"},
    {"Sum", "Somma"},
    {"Min", "Minimo"},
    {"Max", "Massimo"},
    {"Count", "Conteggio"},
    {"Average", "Media"},
    {"None", "Nessuno"},
};

// The array is taken by reference, so its length N is deduced and the loop covers every pair
// without a separate count.
template <std::size_t N>
void enter(const TextPair (&pairs)[N])
{
    // Pairs go in array order. A key entered earlier, in any letter case, keeps its first spelling
    // and takes the newer shown text: "or" from the filter box words leaves the key "OR" and sets
    // its text to "OR".
    for (const TextPair& p : pairs) SetInterfaceText(p.defaultText, p.shownText);
}

} // namespace

// The groups are entered in this order. AND and OR each appear in three groups; the last group to
// enter a key decides its shown text, and here all three give the same wording.
void UCXTRANSLATE()
{
    enter(kFilterBuilder);
    enter(kCustomFilter);
    enter(kOperators);
    enter(kFilterBoxWords);
    enter(kDropDown);
    enter(kGrid);
    enter(kUnusedFeatures);
    enter(kContextMenu);
    // The lambda looks each text up when the grid asks for it, not once here. Entries set after
    // this line are therefore seen too, and a text with no entry comes back as given.
    platform::grid::setTextSource([](std::string_view text) { return GetInterfaceText(text); });
}
