#pragma once
// The entry dialog: inserts entries in a continuous series and modifies the
// current one, with its checks. Its edits are bound through DataSource1 to
// the schedule table's current row and edit it in place.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "platform/dataset/data_source.h"

class QLabel;
class QPushButton;

namespace platform::qt {
class Panel;
class DbEdit;
class DbDateEdit;
class DbCalcEdit;
} // namespace platform::qt

class TFMFSCAD : public QDialog {
    Q_OBJECT
public:
    // Binds to the data module's schedule table; DM1 must exist. Becomes FMFSCAD.
    explicit TFMFSCAD(QWidget* parent = nullptr);
    ~TFMFSCAD() override;

    std::int32_t FModo = 0;  // 1 insert, 2 modify
    QString FMsgErrore;      // message of the check that failed last
    QWidget* FCampoErrore = nullptr;

    platform::DataSource DataSource1;

    platform::qt::Panel* Panel2 = nullptr;
    platform::qt::DbDateEdit* EditD_Scadenza = nullptr;
    platform::qt::DbEdit* EditDescrizione = nullptr;
    platform::qt::DbEdit* EditN_Documento = nullptr;
    platform::qt::DbDateEdit* EditData_Documento = nullptr;
    platform::qt::DbCalcEdit* EditT_Documento = nullptr;
    platform::qt::DbCalcEdit* EditImporto_Attivo = nullptr;
    platform::qt::DbCalcEdit* EditImporto_Passivo = nullptr;
    platform::qt::DbEdit* DBEdit12 = nullptr;
    platform::qt::Panel* Panel4 = nullptr;
    QPushButton* BBInserisci = nullptr;
    QPushButton* BBEsci = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;

    void ApriInserimento();
    void ApriModifica();

    void FormShow();
    void Button1Click();
    void Button2Click();
    void FormClose();
    // Insert (key code 45) in the description and document-number edits
    // confirms, whatever the modifiers; the key still reaches the edit.
    void DBComboBox3KeyDown(int key);

    bool ControllaDati();

protected:
    void showEvent(QShowEvent* event) override;
    void focusDueDate();
    void focusControl(QWidget* control);
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void done(int result) override;

private:
    void buildLayout();
    platform::MemTable* table() const { return DataSource1.dataSet(); }

    // The control that had the focus when the dialog last closed; hiding a
    // window lets the toolkit move its focus on, so it is kept here.
    QPointer<QWidget> lastFocus_;
};

extern TFMFSCAD* FMFSCAD;
