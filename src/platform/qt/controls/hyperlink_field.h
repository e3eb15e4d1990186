#pragma once
// A read-only field showing a web address as a link: blue, underlined, a
// pointing hand over it. A left click released inside it, or Ctrl+Enter
// while it has the focus, opens the address in the browser. It is never
// reached with Tab.
#include <QLineEdit>

namespace platform::qt {

class HyperlinkField : public QLineEdit {
    Q_OBJECT
public:
    explicit HyperlinkField(QWidget* parent = nullptr);

    // The address a text opens: trimmed, with "http://" in front unless it
    // is there already; empty when nothing is left after trimming.
    static QString linkAddress(const QString& text);
    // Opens linkAddress(text()) with the desktop's browser; nothing is
    // reported when that fails.
    void openLink();

    // A soft shadow below and right of the text.
    void setShadow(bool shadow);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Keeps the link look when the owner sets its own font or palette.
    void applyLinkLook();

    bool pressed_ = false;
    bool applying_ = false;
};

} // namespace platform::qt
