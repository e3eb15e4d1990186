// Invoice files dropped on the main window: the first import asks which
// party is the company, the import window lists the entries, "Esci"
// enters nothing, "Conferma" enters them all, and the same files dropped
// again are all already present.
#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "answer_modal.h"
#include "app/import_request.h"
#include "data/scad_fields.h"
#include "input/register/own_company.h"
#include "platform/regional/regional_settings.h"
#include "program_objects_fixture.h"
#include "ui/import/company_choice.h"
#include "ui/import/import_window.h"

namespace {

// Used both as a list of single files and, dropped whole, as a folder; that folder also holds a
// file the import refuses, as the last drop's check expects.
const QString kInvoices = QStringLiteral(SCAD_TEST_DATA "/invoices");

class ImportDrop : public ProgramObjects {
protected:
    void SetUp() override
    {
        ProgramObjects::SetUp();
        platform::setCurrentRegional(platform::RegionalSettings::italian());
        // Drops on the main window are routed to the import, so each drop in these tests opens the
        // import window.
        FFMAIN->onFilesDropped = [](const std::vector<std::string>& paths) { ShowImport(paths); };
        FFMAIN->show();
    }

    // Drops `paths` on the main window as a file manager does; the import
    // window, when it comes, is handed to `answer`. False when the window
    // refused the drop.
    bool drop(const QStringList& paths, std::function<void(ImportWindow*)> answer)
    {
        // A local-file URL per path, the form a file manager puts on a drag.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        const QPoint at = FFMAIN->rect().center();
        // The drag-enter is sent first and its acceptance checked: the drop is only sent when the
        // window took the enter, as during a real drag.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FFMAIN, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FFMAIN, &dropped);
        bool answered = false;
        answerNextModal([&](QWidget* modal) {
            // The company choice comes up only while no company is remembered beside the register;
            // later drops go straight to the import window.
            if (auto* choice = qobject_cast<CompanyChoice*>(modal)) {
                // The first import: the company is the one both files name.
                for (int r = 0; r < choice->Parties->count(); ++r)
                    if (choice->Parties->item(r)->text().contains(QStringLiteral("IT01234567890")))
                        choice->Parties->setCurrentRow(r);
                // Set up before the click, so the import window that follows the choice is the
                // next modal handled and reaches `answer`.
                answerNextModal([&](QWidget* next) {
                    answer(qobject_cast<ImportWindow*>(next));
                    answered = true;
                });
                choice->BBConferma->click();
                return;
            }
            answer(qobject_cast<ImportWindow*>(modal));
            answered = true;
        });
        // True only once `answer` has run and no modal is left open; a box that never comes up or
        // never closes makes this false after 15 seconds.
        return QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, 15000);
    }
};

TEST_F(ImportDrop, esciEntersNothingConfermaEntersAllAndTheSameFilesAgainAreAlreadyPresent)
{
    const QStringList files = {kInvoices + "/IT01234567890_00012.xml", kInvoices + "/IT11122233344_A7.xml"};
    int listed = -1;
    ASSERT_TRUE(drop(files, [&](ImportWindow* w) {
        ASSERT_NE(w, nullptr);
        // Three rows: the issued invoice's two instalments and the received one's single
        // instalment.
        listed = w->Entries->rowCount();
        QTest::mouseClick(w->BBEsci, Qt::LeftButton);
    }));
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(DM1->ScadData.recordCount(), 0u) << "Esci enters nothing";
    // The company chosen in the first drop is kept even though Esci entered nothing.
    EXPECT_EQ(scad::invoice::ReadOwnCompany(ProgramDir).id, std::optional<std::string>("IT01234567890"))
        << "the answer is remembered beside the register";

    // The company is now remembered, so this drop goes straight to the import window, where Return
    // in the list confirms.
    ASSERT_TRUE(drop(files, [](ImportWindow* w) {
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w->Entries, Qt::Key_Return);
    }));
    ASSERT_EQ(DM1->ScadData.recordCount(), 3u);
    // The two issued instalments add up to 1220 on the active side (610 each in the written file)
    // and the one received instalment gives 244 on the passive side.
    double attivo = 0, passivo = 0;
    for (std::size_t p = 0; p < 3; ++p) {
        const platform::RowId row = DM1->ScadData.rowAt(p);
        attivo += DM1->ScadData.amountValue(row, scad::kImportoAttivo);
        passivo += DM1->ScadData.amountValue(row, scad::kImportoPassivo);
    }
    EXPECT_DOUBLE_EQ(attivo, 1220.0) << "issued by the company: two instalments to collect";
    EXPECT_DOUBLE_EQ(passivo, 244.0) << "received: one to pay";
    // Row 0 is the first issued instalment, due 15/02/2026, of document 12/2026.
    const platform::RowId first = DM1->ScadData.rowAt(0);
    EXPECT_EQ(DM1->ScadData.dateValue(first, scad::kDScadenza), platform::makeDate(2026, 2, 15));
    EXPECT_EQ(DM1->ScadData.textValue(first, scad::kNDocumento), "12/2026");
    EXPECT_NE(DM1->ScadData.textValue(first, scad::kDescrizione).find("Bianchi Caff\xE8"), std::string_view::npos);

    int again = -1, present = -1;
    bool confermaEnabled = true;
    // The whole folder: every entry is already present, so none is offered and Conferma stays
    // disabled; Escape closes the window.
    ASSERT_TRUE(drop({kInvoices}, [&](ImportWindow* w) {
        ASSERT_NE(w, nullptr);
        again = w->Entries->rowCount();
        present = w->LeftOut->rowCount();
        confermaEnabled = w->BBConferma->isEnabled();
        QTest::keyClick(w->Entries, Qt::Key_Escape);
    }));
    EXPECT_EQ(again, 0);
    EXPECT_GE(present, 2) << "both invoices already present (and the broken file refused)";
    EXPECT_FALSE(confermaEnabled);
    EXPECT_EQ(DM1->ScadData.recordCount(), 3u);
}

TEST_F(ImportDrop, somethingThatIsNoFileIsNotTaken)
{
    QMimeData data;
    // A web URL is not a local file, so the drag-enter is refused and no drop follows.
    data.setUrls({QUrl(QStringLiteral("https://example.invalid/fattura.xml"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FFMAIN, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

} // namespace
