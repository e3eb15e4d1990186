#pragma once
// A push button with a drop-down part: a click on the arrow strip at its
// right end opens its menu below the button, centred on it; a click on the
// rest is an ordinary click. With the button focused, Alt or Shift together
// with Down or Up opens the menu too.
#include <QPushButton>

class QMenu;

namespace platform::qt {

class SplitButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kArrowWidth = 15;

    explicit SplitButton(const QString& text, QWidget* parent = nullptr);

    void setDropDownMenu(QMenu* menu);
    QMenu* dropDownMenu() const { return menu_; }
    QRect arrowRect() const;
    // Opens the menu below the button, centred on it. Opened without the
    // mouse, its first command is the current one, so that Enter runs it and
    // a screen reader says where the user is.
    enum class OpenedBy { Mouse, Keyboard };
    void showDropDown(OpenedBy by = OpenedBy::Keyboard);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QMenu* menu_ = nullptr;
};

} // namespace platform::qt
