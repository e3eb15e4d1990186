#pragma once
// The words a screen reader speaks for the program's own widgets where the
// screen shows no text of its own: names of parts, actions and states.
#include <QString>

namespace platform::qt::accessibility {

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
    }
    return {};
}

} // namespace platform::qt::accessibility
