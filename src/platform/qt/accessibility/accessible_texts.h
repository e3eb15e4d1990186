/*
 * Maps each Text value to fixed Italian words through one inline switch, with no state and nothing
 * to call first. The enum names a role rather than a widget, so two roles may share the same
 * words: FilterButton and FilterBox both give "Filtro". Callers in the accessibility code read a
 * text with text(Text::...), either as a whole name or description, or as a prefix they complete
 * with text of their own.
 */
#pragma once
// The words a screen reader speaks for the program's own widgets where the
// screen shows no text of its own: names of parts, actions and states.
#include <QString>

namespace platform::qt::accessibility {

// Each entry needs its case in text() as well; an entry without one falls through to the empty
// string.
enum class Text {
    SortedAscending,
    SortedDescending,
    GroupByColumn,
    Ungroup,
    Expand,
    Collapse,
    FilterButton,
    Footer,
    GroupByBox,
    OpenCalendar,
    OpenCalculator,
    Empty,
    Filter,
    FilterOff,
    NoFilter,
    SortedBy,
    NotSorted,
    GridKeys,
    FilterBox,
    RemoveFilter,
    FilterActive,
    RecentFilters,
    FirstValue,
    SecondValue,
    FirstOperator,
    SecondOperator,
    Calculator,
    CalculatorDisplay,
    Calendar,
    PreviousMonth,
    NextMonth,
    Month,
    Year,
    RowCommands,
    GroupOperator,
    ConditionField,
    ConditionOperator,
    ValueList,
    GroupTotals,
};

inline QString text(Text t)
{
    switch (t) {
    case Text::SortedAscending: return QStringLiteral("ordinata in senso crescente");
    case Text::SortedDescending: return QStringLiteral("ordinata in senso decrescente");
    case Text::GroupByColumn: return QStringLiteral("Raggruppa per questa colonna");
    case Text::Ungroup: return QStringLiteral("Togli dal raggruppamento");
    case Text::Expand: return QStringLiteral("Espandi");
    case Text::Collapse: return QStringLiteral("Comprimi");
    case Text::FilterButton: return QStringLiteral("Filtro");
    case Text::Footer: return QStringLiteral("Totali");
    case Text::GroupByBox: return QStringLiteral("Raggruppamento");
    case Text::OpenCalendar: return QStringLiteral("Apri il calendario");
    case Text::OpenCalculator: return QStringLiteral("Apri la calcolatrice");
    case Text::Empty: return QStringLiteral("vuoto");
    // Filter, FilterOff and SortedBy end in a colon and a space because the caller appends the
    // rest: gridFilterChanged builds "Filtro: " followed by the filter box's text.
    case Text::Filter: return QStringLiteral("Filtro: ");
    case Text::FilterOff: return QStringLiteral("Filtro disattivato: ");
    case Text::NoFilter: return QStringLiteral("Nessun filtro");
    case Text::SortedBy: return QStringLiteral("Ordinamento: ");
    case Text::NotSorted: return QStringLiteral("Nessun ordinamento");
    // One spoken string for all of the grid's keys, joined from three adjacent literals at compile
    // time.
    case Text::GridKeys:
        return QStringLiteral("F4 o Alt+Giù: filtro della colonna; Maiusc+F4: togli il filtro; "
                              "F5: ordina per la colonna (Maiusc+F5 aggiunge, Ctrl+F5 toglie); "
                              "F6: raggruppa per la colonna; Maiusc+F6: togli il raggruppamento; F2: totali");
    case Text::FilterBox: return QStringLiteral("Filtro");
    case Text::RemoveFilter: return QStringLiteral("Togli il filtro");
    case Text::FilterActive: return QStringLiteral("Filtro attivo");
    case Text::RecentFilters: return QStringLiteral("Filtri recenti");
    case Text::FirstValue: return QStringLiteral("primo valore");
    case Text::SecondValue: return QStringLiteral("secondo valore");
    case Text::FirstOperator: return QStringLiteral("prima condizione");
    case Text::SecondOperator: return QStringLiteral("seconda condizione");
    case Text::Calculator: return QStringLiteral("Calcolatrice");
    case Text::CalculatorDisplay: return QStringLiteral("Risultato");
    case Text::Calendar: return QStringLiteral("Calendario");
    case Text::PreviousMonth: return QStringLiteral("Mese precedente");
    case Text::NextMonth: return QStringLiteral("Mese successivo");
    case Text::Month: return QStringLiteral("Mese");
    case Text::Year: return QStringLiteral("Anno");
    case Text::RowCommands: return QStringLiteral("Comandi della riga");
    case Text::GroupOperator: return QStringLiteral("operatore del gruppo");
    case Text::ConditionField: return QStringLiteral("campo della condizione");
    case Text::ConditionOperator: return QStringLiteral("operatore della condizione");
    case Text::ValueList: return QStringLiteral("valori separati da punto e virgola");
    case Text::GroupTotals: return QStringLiteral("Totali del gruppo");
    }
    // Reached only by a value that no case names, such as an integer cast to Text; it gives an
    // empty QString.
    return {};
}

} // namespace platform::qt::accessibility
