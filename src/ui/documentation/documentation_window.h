#pragma once
// The documentation window: a notice that the documentation lies on the
// maker's web site, and a link to it. One instance for the whole run, shown
// modally; it closes only through its title bar.
#include <string>

#include <QDialog>

class QTextEdit;
namespace platform::qt {
class HyperlinkField;
class Panel;
}

class TFFINFO : public QDialog {
    Q_OBJECT
public:
    explicit TFFINFO(QWidget* parent = nullptr);
    ~TFFINFO() override;

    platform::qt::Panel* Panel1;  // top strip
    platform::qt::Panel* Panel2;  // bottom strip, holds the link
    platform::qt::Panel* Panel3;  // between them, holds the notice
    QTextEdit* Memo1;             // the notice; typing in it lasts until the end of the run
    platform::qt::HyperlinkField* cxHyperLinkEdit4;  // the documentation's web address

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

extern TFFINFO* FFINFO;

// A document of the program folder opens with the desktop's program for it;
// without it (a folder of that name is no document) the documentation
// window says where the documentation lies.
void ApriDocumentazione(const std::string& documento);
