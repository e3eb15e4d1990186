#pragma once
// The split button as a screen reader sees it: a push button named by its
// caption whose menu opens with an action of its own.
#include <QAccessibleWidget>

namespace platform::qt {

class SplitButton;

namespace accessibility {

class SplitButtonAccessible : public QAccessibleWidget {
public:
    explicit SplitButtonAccessible(SplitButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    SplitButton* button() const;
};

} // namespace accessibility
} // namespace platform::qt
