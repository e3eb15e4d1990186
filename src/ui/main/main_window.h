#pragma once
// The main window: the register in the middle band, the command buttons on
// the right, the banner on top and the maker's notice at the bottom.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/mem_table.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace platform::grid {
class FilterState;
} // namespace platform::grid

namespace platform::qt {
class HyperlinkField;
class Panel;
class SplitButton;
} // namespace platform::qt

class TFFMAIN : public QWidget {
    Q_OBJECT
public:
    explicit TFFMAIN(QWidget* parent = nullptr);
    ~TFFMAIN() override;

    // Handlers, in main_window_handlers.cpp.
    void FormShow();
    void BBInserisciClick();
    void BBModificaClick();
    void BBCancellaClick();
    void BBEsciClick();
    void StampaTOTALE1Click();
    void StampaHTMLselezione1Click();
    void BBHelpClick();
    void BBInformaClick();

    // For requests from outside the window (a second start, a reminder):
    // the grid's filter, which the filter box shows as any other, and the
    // window brought forward, shown again when minimised.
    platform::grid::FilterState& GridFilter();
    void BringForward();

    // Top band: the banner and the program's name.
    platform::qt::Panel* Panel1;
    QLabel* Image1;
    platform::qt::Panel* Panel8;
    platform::qt::Panel* Panel9;
    platform::qt::Panel* Panel10;
    // Middle band: the register and the command buttons.
    platform::qt::Panel* Panel3;
    platform::qt::Panel* Panel6;
    QWidget* cxGrid1;
    platform::qt::Panel* Panel5;
    QPushButton* BBInserisci;
    QPushButton* BBModifica;
    QPushButton* BBCancella;
    platform::qt::SplitButton* BBStampa;
    QPushButton* BBEsci;
    QMenu* PopupMenu1;
    QAction* StampaTOTALE1;
    QAction* StampaHTMLselezione1;
    // Bottom band: the maker's notice and web address.
    platform::qt::Panel* Panel2;
    platform::qt::Panel* StaticText1;
    platform::qt::Panel* Panel4;
    platform::qt::HyperlinkField* cxHyperLinkEdit3;
    platform::qt::Panel* StaticText2;
    platform::qt::Panel* Panel7;
    QPushButton* BBHelp;
    QPushButton* BBInforma;

    // Files dropped on the window (local paths): invoices to import.
    std::function<void(const std::vector<std::string>& paths)> onFilesDropped;

signals:
    // The window was closed: the run ends.
    void closed();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The row "Modifica" and "Cancella" act on: the one the grid shows
    // focused; kNoRow when it shows none.
    platform::RowId focusedRow() const;

private:
    QWidget* createGrid(QWidget* parent);

    bool shown_ = false;
};

extern TFFMAIN* FFMAIN;
