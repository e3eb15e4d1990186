/*
 * Adapts a panel for screen readers: its painted caption stands in for an empty accessible name,
 * and a captioned panel without children is reported as static text.
 */
#include "platform/qt/accessibility/panel_accessible.h"

#include "platform/qt/controls/panel.h"

namespace platform::qt::accessibility {

PanelAccessible::PanelAccessible(Panel* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

Panel* PanelAccessible::panel() const { return static_cast<Panel*>(widget()); }

QAccessible::Role PanelAccessible::role() const
{
    // An empty caption keeps it a pane even without children.
    return !panel()->caption().isEmpty() && childCount() == 0 ? QAccessible::StaticText : QAccessible::Pane;
}

QString PanelAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && panel()->accessibleName().isEmpty()) return panel()->caption();
    return QAccessibleWidget::text(t);
}

} // namespace platform::qt::accessibility
