#pragma once
// The main window: the register in the middle band, the command buttons on
// the right, the banner on top and the maker's notice at the bottom.
#include <QWidget>

class TFFMAIN : public QWidget {
    Q_OBJECT
public:
    explicit TFFMAIN(QWidget* parent = nullptr);
    ~TFFMAIN() override;

    // Handlers (each defined beside the work it starts).
    void FormShow();
    void BBInserisciClick();           // ui/entry/entry_commands.cpp
    void BBModificaClick();            // ui/entry/entry_commands.cpp
    void BBCancellaClick();
    void BBEsciClick();
    void StampaTOTALE1Click();         // output/qt/report_command.cpp
    void StampaHTMLselezione1Click();  // output/qt/html_export_command.cpp
    void BBHelpClick();                // output/qt/documentation_commands.cpp
    void BBInformaClick();             // output/qt/documentation_commands.cpp
};

extern TFFMAIN* FFMAIN;
