#pragma once
// A panel as a screen reader sees it: the text it paints as its caption is
// its name; a captioned panel without children reads as a static text.
#include <QAccessibleWidget>

namespace platform::qt {

class Panel;

namespace accessibility {

class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(Panel* panel);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;

private:
    Panel* panel() const;
};

} // namespace accessibility
} // namespace platform::qt
