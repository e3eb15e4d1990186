// Filtering through the real widgets: a column drop-down under its header
// button, the custom filter dialog, the filter builder with its files, and
// the filter box. Modal dialogs and boxes are answered the way a person
// would, by the test. With SCAD_SCREENSHOT_DIR set, the two dialogs are also
// grabbed to PNG there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QCoreApplication>
#include <QScrollBar>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "filter_test_helpers.h"
#include "hint_text.h"
#include "platform/qt/accessibility/accessibility.h"
#include "platform/qt/controls/calculator.h"
#include "platform/qt/filter/filter_box.h"
#include "platform/qt/filter/filter_builder_dialog.h"
#include "platform/qt/filter/filter_custom_dialog.h"
#include "platform/qt/filter/filter_dropdown_popup.h"
#include "platform/qt/filter/filter_grid_binding.h"
#include "platform/qt/filter/filter_value_edit.h"
#include "platform/qt/grid/grid_header.h"
#include "platform/qt/grid/grid_widget.h"
#include "platform/regional/amount_range.h"

namespace {

using namespace filtertest;
using platform::qt::FilterBox;
using platform::qt::FilterBuilderDialog;
using platform::qt::FilterCustomDialog;
using platform::qt::FilterDropDownPopup;
using platform::qt::FilterGridBinding;
using platform::qt::GridHeaderRow;
using platform::qt::GridWidget;

// Runs `answer` on the modal widget of type T as soon as it is the active
// one (a dialog opened by exec() in the code under test). A dialog of that
// type that never comes fails the test after ten seconds and every open
// modal dialog is rejected, so a stuck modal loop ends instead of hanging.
template <typename T>
void whenModal(std::function<void(T*)> answer)
{
    // The timer has no parent and deletes itself once it stops. It polls every 10 ms, so 1000
    // tries make the ten seconds.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The lambda's captures are copies and the lambda is not mutable, so the count lives behind a
    // shared pointer that every timeout increments.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        // The timer fires from inside the dialog's own modal loop, so the answer runs while exec()
        // in the code under test is still waiting.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer stops before the answer runs, because the answer may open nested modal
            // loops (a message box, a file dialog) in which this timer must not fire again.
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
            // Rejecting every visible modal dialog ends their exec() loops, so the code under test
            // returns and the test can finish.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal()) d->reject();
        }
    });
    // start() returns at once; the answer comes later, when the code under test has entered its
    // modal loop.
    timer->start();
}

// Answers the next message box, keeping its text.
void answerMessage(QString* text)
{
    // The text is copied before Return presses the default button and closes the box.
    whenModal<QMessageBox>([text](QMessageBox* box) {
        *text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
}

// Types the file's whole path as its name and closes the file dialog with
// it. selectFile() would not do: it leaves the name alone while the name
// field has the focus, and the dialog's own accept() checks against a
// folder model that may still be loading.
void chooseFile(QFileDialog* f, const QString& path)
{
    // ASSERT_NE here fails the test but returns only from this helper, not from the test that
    // called it.
    auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // Called through QDialog, whose done() is public; closing with Accepted this way skips the
    // checks accept() makes.
    static_cast<QDialog*>(f)->done(QDialog::Accepted);
}

void triggerAction(QToolButton* button, const QString& text)
{
    ASSERT_NE(button->menu(), nullptr);
    // The match is on the exact text, '&' mnemonics included; trigger() runs the action without
    // showing the menu.
    for (QAction* a : button->menu()->actions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    // FAIL() in a void helper ends only the helper.
    FAIL() << "no menu item " << text.toStdString();
}

void grab(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("SCAD_SCREENSHOT_DIR");
    // Nothing is saved when the variable is unset or empty; the name's extension chooses the
    // picture format.
    if (!dir.isEmpty()) w->grab().save(QString::fromUtf8(dir) + "/" + name);
}

class FilterWidgets : public WithItalianTexts {
protected:
    void SetUp() override
    {
        WithItalianTexts::SetUp();
        platform::qt::accessibility::install();
        // The grid takes the view over, so deleting the grid in TearDown also ends the view.
        auto view = std::make_unique<GridView>(reg.source, columns());
        grid = new GridWidget(std::move(view));
        grid->resize(760, 330);
        binding = new FilterGridBinding(grid);
        grid->show();
        // Header clicks are sent by position, so the grid must be on screen with its final layout
        // before any test clicks it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
    }
    void TearDown() override
    {
        // The grid goes before the base class tears down what it set up.
        delete grid;
        WithItalianTexts::TearDown();
    }

    // Each shown row becomes the digit of its index in reg.rows, in the order shown. Rows 0 and 3
    // shown give "03"; a row not in reg.rows adds nothing.
    std::string shown() const
    {
        std::string out;
        for (RowId r : grid->view().shownRows())
            for (std::size_t i = 0; i < reg.rows.size(); ++i)
                if (reg.rows[i] == r) out += static_cast<char>('0' + i);
        return out;
    }

    FilterDropDownPopup* pressFilterButton(int column)
    {
        auto* header = grid->findChild<GridHeaderRow*>();
        // The click goes to the centre of the column's filter button in the header.
        QTest::mouseClick(header, Qt::LeftButton, {}, header->filterButtonRect(column).center());
        auto* popup = grid->findChild<FilterDropDownPopup*>();
        // Null when no popup was made or it did not stay open, so callers check it before use.
        return popup && popup->isVisible() ? popup : nullptr;
    }

    void clickEntry(FilterDropDownPopup* popup, const QString& text)
    {
        QListView* list = popup->list();
        // Only the first exact match on the display text is looked for.
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                           Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // Scrolling first puts entries past the visible lines inside the viewport, where
        // visualRect() gives a point that can be clicked.
        list->scrollTo(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found[0]).center());
        // Pending events are run so the choice takes effect before the caller checks the grid.
        QApplication::processEvents();
    }

    FilterRegister reg;
    GridWidget* grid = nullptr;
    FilterGridBinding* binding = nullptr;
};

TEST_F(FilterWidgets, filtersByAValueChosenInTheColumnDropDown)
{
    FilterBox* box = binding->box();
    EXPECT_TRUE(box->isHidden());
    FilterDropDownPopup* popup = pressFilterButton(S);
    ASSERT_NE(popup, nullptr);
    QStringList texts;
    for (int r = 0; r < popup->list()->model()->rowCount(); ++r) texts << popup->list()->model()->index(r, 0).data().toString();
    // Four fixed entries come first, then the column's distinct values; "S" and "s" are separate
    // entries, so the values are told apart by case.
    EXPECT_EQ(texts, QStringList({"(Tutti)", "(Personalizza...)", "(Vuoti)", "(NonVuoti)", " ", "S", "s"}));
    clickEntry(popup, "S");
    EXPECT_EQ(shown(), "03");
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->textLabel()->toolTip(), "(S e' uguale a S)");
    EXPECT_EQ(box->customizeButton()->text(), "Filtra...");
    // The footer sums only the rows that pass the filter.
    EXPECT_EQ(grid->view().footerText(Attivo), "100,00");

    // The list shows at most 15 lines.
    for (int i = 0; i < 20; ++i) reg.add({"01/02/2027", std::to_string(100 + i).c_str(), "", "", "", "", "", "", ""});
    popup = pressFilterButton(Descr);
    ASSERT_NE(popup, nullptr);
    const int line = popup->list()->sizeHintForRow(0);
    // The height is checked to lie between 14 and 15 lines, not set to exactly 15.
    EXPECT_LE(popup->list()->viewport()->height(), 15 * line);
    EXPECT_GE(popup->list()->viewport()->height(), 14 * line);
    // Escape closes the popup before another one is opened.
    QTest::keyClick(popup->list(), Qt::Key_Escape);
    QApplication::processEvents();

    // "(Tutti)" removes the column's condition and the box goes.
    popup = pressFilterButton(S);
    ASSERT_NE(popup, nullptr);
    clickEntry(popup, "(Tutti)");
    EXPECT_TRUE(box->isHidden());
    // With no condition left, every row shows, the 20 added ones too.
    EXPECT_EQ(grid->view().shownRowCount(), reg.rows.size() + 20);
}

TEST_F(FilterWidgets, fillsAndConfirmsTheCustomFilterDialogRefusingAValueThatDoesNotConvert)
{
    QString message;
    bool answered = false;
    // The answer is armed before the dialog opens, because the dialog runs modally and blocks the
    // test until it closes.
    whenModal<FilterCustomDialog>([&](FilterCustomDialog* d) {
        // Every text in its place.
        EXPECT_EQ(d->windowTitle(), "Custom Filter");
        QStringList labels;
        for (QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
        EXPECT_TRUE(labels.contains("Mostra le righe dove:"));
        EXPECT_TRUE(labels.contains("D.Scad. "));
        EXPECT_TRUE(labels.contains("Usa _ per rappresentare ogni singolo carattere"));
        EXPECT_TRUE(labels.contains("Usa % per rappresentare qualsiasi serie di caratteri"));
        EXPECT_EQ(d->andButton()->text(), "AND");
        EXPECT_EQ(d->orButton()->text(), "OR");
        EXPECT_EQ(d->okButton()->text(), "OK");
        EXPECT_EQ(d->cancelButton()->text(), "Annulla");
        // A date column offers 8 operators, none of them like.
        EXPECT_EQ(d->operatorList(0)->count(), 8);  // no like on a date column
        // An empty first item on the second condition means no second condition.
        EXPECT_EQ(d->operatorList(1)->itemText(0), "");
        EXPECT_EQ(d->operatorList(0)->itemText(4), "e' maggiore di");
        EXPECT_FALSE(d->valueEdit(0)->dropButton()->isHidden());  // the date picker

        d->operatorList(0)->setCurrentIndex(4);
        // The date names a day that does not exist in its month, so it does not convert.
        QTest::keyClicks(d->valueEdit(0)->lineEdit(), "31/11/2026");
        d->operatorList(1)->setCurrentIndex(7);  // "e' vuoto"
        QTest::mouseClick(d->orButton(), Qt::LeftButton);
        // The message box opens modally inside the dialog when OK is pressed, so its answer is
        // armed first.
        answerMessage(&message);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        // Refused: the dialog stays open and nothing of the filter changed.
        EXPECT_EQ(message, "Valore non valido");
        EXPECT_TRUE(d->isVisible());
        // The refused value leaves the binding without any filter at all.
        EXPECT_FALSE(binding->state().exists());

        d->valueEdit(0)->lineEdit()->clear();
        QTest::keyClicks(d->valueEdit(0)->lineEdit(), "10/12/2026");
        grab(d, "filter_custom_dialog.png");
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        answered = true;
    });
    FilterDropDownPopup* popup = pressFilterButton(DScad);
    ASSERT_NE(popup, nullptr);
    clickEntry(popup, "(Personalizza...)");
    // QTRY_VERIFY keeps processing events until the dialog's answer has run.
    QTRY_VERIFY(answered);
    EXPECT_EQ(shown(), "2345");
    EXPECT_EQ(binding->state().text(), "((D.Scad. e' maggiore di 10/12/2026) OR (D.Scad. e' vuoto))");

    // It opens again with the column's present conditions, and the date
    // picker's "Today" fills in today.
    answered = false;
    whenModal<FilterCustomDialog>([&](FilterCustomDialog* d) {
        EXPECT_EQ(d->operatorList(0)->currentText(), "e' maggiore di");
        EXPECT_EQ(d->valueEdit(0)->lineEdit()->text(), "10/12/2026");
        EXPECT_EQ(d->operatorList(1)->currentText(), "e' vuoto");
        EXPECT_TRUE(d->orButton()->isChecked());
        // Clearing the second operator drops that condition, so only the date condition is left.
        d->operatorList(1)->setCurrentIndex(0);
        d->valueEdit(0)->showPopup();
        auto* today = d->valueEdit(0)->popup()->findChild<QPushButton*>("today");
        ASSERT_NE(today, nullptr);
        EXPECT_EQ(today->text(), "Today");
        EXPECT_EQ(d->valueEdit(0)->popup()->findChild<QPushButton*>("clear")->text(), "Clear");
        QTest::mouseClick(today, Qt::LeftButton);
        EXPECT_EQ(d->valueEdit(0)->lineEdit()->text(), "11/12/2026");
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        answered = true;
    });
    // This opens the dialog for the column directly, without the drop-down.
    binding->openCustomDialog(DScad);
    QTRY_VERIFY(answered);
    EXPECT_EQ(shown(), "345");
    EXPECT_EQ(binding->state().text(), "(D.Scad. e' maggiore di 11/12/2026)");
}

TEST_F(FilterWidgets, buildsSavesClearsOpensAgainAndSwitchesOffAFilter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("scadenze.flt");
    // A filter to reach the builder from the box.
    clickEntry(pressFilterButton(S), "S");
    FilterBox* box = binding->box();
    ASSERT_FALSE(box->isHidden());

    bool done = false;
    whenModal<FilterBuilderDialog>([&](FilterBuilderDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Generazione filtro - [untitled.flt]");
        EXPECT_EQ(d->rowButton(0)->text(), "Filtra");
        EXPECT_EQ(d->groupCaption(0)->text(), "<Gruppo principale>");
        EXPECT_EQ(d->groupOperatorButton(0)->text(), "AND");
        EXPECT_EQ(d->rowButton(1)->text(), "...");
        EXPECT_EQ(d->addConditionHint()->text(), "premi qui per aggiungere una nuova condizione");
        EXPECT_EQ(d->openButton()->text(), "A&pri...");
        EXPECT_EQ(d->saveButton()->text(), "&Salva come...");
        EXPECT_EQ(d->applyButton()->text(), "&Applica");
        EXPECT_EQ(d->okButton()->text(), "OK");
        EXPECT_EQ(d->cancelButton()->text(), "Annulla");

        // Start again: "Azzera tutto", then a condition from the hint line.
        triggerAction(d->rowButton(0), "Azzera tutto");
        ASSERT_EQ(d->rowCount(), 1);
        QStringList rootMenu;
        for (QAction* a : d->rowButton(0)->menu()->actions()) rootMenu << a->text();
        EXPECT_EQ(rootMenu, QStringList({"Aggiungi una &Condizione", "Aggiungi &Gruppo"}));
        // The hint line adds a condition to the root group, as row 1.
        QTest::mouseClick(d->addConditionHint(), Qt::LeftButton);
        ASSERT_EQ(d->rowCount(), 2);
        EXPECT_EQ(d->valueEdits(1)[0]->placeholderText(), "<vuoto>");
        d->operatorList(1)->setCurrentIndex(d->operatorList(1)->findText("is this month"));
        // An operator that takes no value has no value editors.
        EXPECT_TRUE(d->valueEdits(1).empty());

        // A sub-group: (S e' vuoto) OR (Descrizione contiene ufficio).
        triggerAction(d->rowButton(0), "Aggiungi &Gruppo");
        // Adding a group adds two rows, its caption and a first condition in it: root, condition,
        // group caption, group condition.
        ASSERT_EQ(d->rowCount(), 4);
        EXPECT_EQ(d->groupCaption(2)->text(), "<Sottogruppo>");
        EXPECT_EQ(d->rowDepth(3), 2);
        triggerAction(d->groupOperatorButton(2), "OR");
        d->columnList(3)->setCurrentIndex(S);
        d->operatorList(3)->setCurrentIndex(d->operatorList(3)->findText("e' vuoto"));
        // The sub-group's row button adds a condition inside that group, as row 4.
        triggerAction(d->rowButton(2), "Aggiungi una &Condizione");
        ASSERT_EQ(d->rowCount(), 5);
        d->columnList(4)->setCurrentIndex(Descr);
        d->operatorList(4)->setCurrentIndex(d->operatorList(4)->findText("like"));
        QTest::keyClicks(d->valueEdits(4)[0], "%ufficio%");
        grab(d, "filter_builder.png");

        // Saved through the file dialog; the caption takes the file's name.
        whenModal<QFileDialog>([&](QFileDialog* f) {
            EXPECT_EQ(f->windowTitle(), "Salva in un file il filtro attivo");
            EXPECT_EQ(f->nameFilters(), QStringList({"Filters ( *.flt )"}));
            chooseFile(f, file);
        });
        // The click opens the file dialog modally and returns once it is answered; the caption
        // then names the saved file.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(d->windowTitle(), "Generazione filtro - [scadenze.flt]");
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        done = true;
    });
    QTest::mouseClick(box->customizeButton(), Qt::LeftButton);
    QTRY_VERIFY(done);
    EXPECT_EQ(binding->state().text(), "(D.Scad. is this month) AND ((S e' vuoto) OR (Descrizione contiene ufficio))");
    EXPECT_EQ(shown(), "12");

    // Cleared with the box's remove button: every row shows, the box goes.
    QTest::mouseClick(box->removeButton(), Qt::LeftButton);
    // Removing from the box deletes the filter, not just switching it off.
    EXPECT_FALSE(binding->state().exists());
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(shown(), "012345");

    // Opened again in the builder.
    clickEntry(pressFilterButton(S), "s");
    done = false;
    whenModal<FilterBuilderDialog>([&](FilterBuilderDialog* d) {
        whenModal<QFileDialog>([&](QFileDialog* f) {
            EXPECT_EQ(f->windowTitle(), "Apri un filtro esistente");
            chooseFile(f, file);
        });
        QTest::mouseClick(d->openButton(), Qt::LeftButton);
        EXPECT_EQ(d->windowTitle(), "Generazione filtro - [scadenze.flt]");
        EXPECT_EQ(d->rowCount(), 5);
        EXPECT_EQ(d->valueEdits(4)[0]->text(), "%ufficio%");
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        done = true;
    });
    QTest::mouseClick(box->customizeButton(), Qt::LeftButton);
    QTRY_VERIFY(done);
    EXPECT_EQ(binding->state().text(), "(D.Scad. is this month) AND ((S e' vuoto) OR (Descrizione contiene ufficio))");
    EXPECT_EQ(shown(), "12");

    // Switched off in the box: every row shows and the filter stays.
    QTest::mouseClick(box->activeBox(), Qt::LeftButton);
    EXPECT_EQ(shown(), "012345");
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(binding->state().exists());
    QTest::mouseClick(box->activeBox(), Qt::LeftButton);
    EXPECT_EQ(shown(), "12");

    // The last filters drop down from the box.
    box->recentMenu()->popup(QPoint(0, 0));
    QApplication::processEvents();
    ASSERT_GE(box->recentMenu()->actions().size(), 3);
    EXPECT_EQ(box->recentMenu()->actions()[1]->text(), "(S e' uguale a s)");
    // The chosen recent filter replaces the present one; only row 4 passes it.
    box->recentMenu()->actions()[1]->trigger();
    box->recentMenu()->hide();
    EXPECT_EQ(shown(), "4");
}

TEST_F(FilterWidgets, reportsAFileThatIsNotAFilterAndKeepsTheTree)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("data.flt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("d_scadenza\tdescrizione\r\n");
    }
    binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Blank)}));
    FilterBuilderDialog d(binding->state(), grid);
    d.show();
    QString message;
    whenModal<QFileDialog>([&](QFileDialog* f) {
        chooseFile(f, file);
        answerMessage(&message);
    });
    QTest::mouseClick(d.openButton(), Qt::LeftButton);
    EXPECT_EQ(message, "Il file \"data.flt\" non contiene un filtro valido (riga 1: non e' un file di filtro).");
    EXPECT_EQ(d.windowTitle(), "Generazione filtro - [untitled.flt]");
    // The tree shown is the one the dialog started with: the root and its single condition.
    ASSERT_EQ(d.rowCount(), 2);
    EXPECT_EQ(d.operatorList(1)->currentText(), "e' vuoto");
    EXPECT_EQ(binding->state().text(), "(S e' vuoto)");
}

// Files the builder must not read, or not take as they are: refused at
// once with what the file is, and the tree in the builder stays.
TEST_F(FilterWidgets, refusesFilesItMustNotReadWithoutWaitingOnThem)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A FIFO would block an open until a writer comes, so it must be refused before any read.
    ASSERT_EQ(::mkfifo(dir.filePath("fifo.flt").toLocal8Bit().constData(), 0600), 0);
    // 5 << 20 is 5 MiB of '#', over the 4 MB limit named in the message.
    write("huge.flt", QByteArray(5 << 20, '#'));
    write("amount.flt", "SCADENZARIO-FILTER 1\nGROUP AND\nCOND importo_attivo EQUAL AMOUNT 1e299\nEND\n");
    // A link to a character device that never ends, refused by what it points to.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.flt")));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"fifo.flt", "Il file dei filtri \"fifo.flt\" è una FIFO (pipe con nome): non viene letto."},
        {"zero.flt", "Il file dei filtri \"zero.flt\" è un collegamento a \"/dev/zero\", che è un dispositivo a "
                     "caratteri: non viene letto."},
        {"huge.flt", "Il file dei filtri \"huge.flt\" supera i 4 MB, il massimo per un file di questo tipo: non viene "
                     "letto."},
        {"amount.flt", "Il file \"amount.flt\" non contiene un filtro valido (riga 3: importo fuori dai limiti "
                       "\"1e299\": ammessi da -999999999999,99 a 999999999999,99)."},
    };
    binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Blank)}));
    FilterBuilderDialog d(binding->state(), grid);
    d.show();
    ::alarm(60);  // an open that waits on the FIFO ends the test rather than hanging it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QString message;
        whenModal<QFileDialog>([&](QFileDialog* f) {
            chooseFile(f, dir.filePath(QString::fromLatin1(c.file)));
            answerMessage(&message);
        });
        QTest::mouseClick(d.openButton(), Qt::LeftButton);
        EXPECT_EQ(message.toStdString(), c.message);
        // After each refusal the caption still names no file and the tree is the one the dialog
        // began with.
        EXPECT_EQ(d.windowTitle(), "Generazione filtro - [untitled.flt]");
        ASSERT_EQ(d.rowCount(), 2);
        EXPECT_EQ(binding->state().text(), "(S e' vuoto)");
    }
    ::alarm(0);
}

// A "nel range tra" row is the widest: the builder opens wide enough to
// show it whole, with no scroll bar across.
TEST_F(FilterWidgets, theBuilderIsAsWideAsItsWidestRow)
{
    // Three nested groups push the between rows to the greatest depth, which makes them the widest
    // rows.
    binding->state().setFilter(group(BoolOperator::And, {group(BoolOperator::Or, {group(BoolOperator::And,
        {cond(DScad, FilterOperator::Between, {"01/12/2026", "31/12/2026"}),
         cond(Attivo, FilterOperator::NotBetween, {"1000", "2000"})})})}));
    FilterBuilderDialog d(binding->state(), grid);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* scroll = d.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    const QRect shown = scroll->viewport()->rect();
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        // Each visible child's rectangle is taken in viewport coordinates and its right edge
        // checked against the viewport's.
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_LE(r.right(), shown.right()) << w->metaObject()->className() << " cut at the right";
    }
}

// The filter's text holds values of the register: its hint shows them as
// typed, markup and all.
TEST_F(FilterWidgets, showsAFilterOnAValueThatLooksLikeMarkupLetterForLetterInItsHint)
{
    binding->state().setFilter(group(BoolOperator::And, {cond(Descr, FilterOperator::Equal, {"<b>Rossi</b> <img src=\"/usr/share/pixmaps/debian-logo.png\">"})}));
    const QString text = QString::fromStdString(binding->state().text());
    ASSERT_TRUE(text.contains("<img src=")) << text.toStdString();
    // shownHint() gives the text the tooltip shows; it must equal the filter text character for
    // character.
    EXPECT_EQ(shownHint(binding->box()->textLabel()->toolTip()).toStdString(), text.toStdString());
    // As plain text the label shows the markup as typed instead of rendering it.
    EXPECT_EQ(binding->box()->textLabel()->textFormat(), Qt::PlainText);
}

TEST_F(FilterWidgets, refusesABuilderValueThatDoesNotConvertAndStaysOpen)
{
    binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Equal, {"S"})}));
    FilterBuilderDialog d(binding->state(), grid);
    d.show();
    QTest::mouseClick(d.addConditionHint(), Qt::LeftButton);
    // Three rows: the root, the existing condition and the new one.
    ASSERT_EQ(d.rowCount(), 3);
    d.columnList(2)->setCurrentIndex(Saldo);
    QTest::keyClicks(d.valueEdits(2)[0], "dieci");
    QString message;
    answerMessage(&message);
    QTest::mouseClick(d.applyButton(), Qt::LeftButton);
    EXPECT_EQ(message, "Valore non valido");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(binding->state().text(), "(S e' uguale a S)");
    // The refused text is left selected, so the next keys replace it.
    EXPECT_EQ(d.valueEdits(2)[0]->selectedText(), "dieci");  // ready to be typed over

    d.valueEdits(2)[0]->clear();
    QTest::keyClicks(d.valueEdits(2)[0], "100");
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    // An accepted amount is shown with two decimals and a comma, 100 as 100,00.
    EXPECT_EQ(binding->state().text(), "(S e' uguale a S) AND (SALDO e' uguale a 100,00)");
    EXPECT_EQ(shown(), "0");
}

// By keys alone: a condition's column changed with Down (which makes the
// row anew) or an operator that reshapes its row keeps the focus on that
// row's list, and the row's controls say what they are.
TEST_F(FilterWidgets, theBuilderKeepsTheFocusOnTheChangedRowAndNamesItsControls)
{
    binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Equal, {"S"})}));
    FilterBuilderDialog d(binding->state(), grid);
    d.show();
    QTest::mouseClick(d.addConditionHint(), Qt::LeftButton);
    ASSERT_EQ(d.rowCount(), 3);
    // A new condition row takes the focus on its column list.
    ASSERT_EQ(d.focusWidget(), d.columnList(2));
    d.columnList(2)->setCurrentIndex(Passivo);
    ASSERT_EQ(d.focusWidget(), d.columnList(2));
    // Up moves from Passivo to Attivo, the column before it, which builds the row again.
    QTest::keyClick(d.columnList(2), Qt::Key_Up);
    EXPECT_EQ(d.columnList(2)->currentIndex(), Attivo);
    EXPECT_EQ(d.focusWidget(), d.columnList(2)) << "the focus stays on the list made anew";
    EXPECT_EQ(d.valueEdits(2)[0]->accessibleName(), "ATTIVO, primo valore");
    EXPECT_EQ(d.columnList(2)->accessibleDescription(), "campo della condizione");
    EXPECT_EQ(d.operatorList(2)->accessibleDescription(), "operatore della condizione");
    EXPECT_EQ(d.rowButton(2)->accessibleName(), "Comandi della riga");
    EXPECT_EQ(d.groupOperatorButton(0)->accessibleDescription(), "operatore del gruppo");

    d.operatorList(2)->setFocus();
    const int between = d.operatorList(2)->findText("nel range tra");
    ASSERT_GE(between, 0);
    d.operatorList(2)->setCurrentIndex(between);
    // nel range tra takes two values, so the row gets a second editor.
    ASSERT_EQ(d.valueEdits(2).size(), 2u);
    EXPECT_EQ(d.focusWidget(), d.operatorList(2));
    EXPECT_EQ(d.valueEdits(2)[1]->accessibleName(), "ATTIVO, secondo valore");
}

TEST_F(FilterWidgets, refusesAnAmountBeyondTheRegistersRangeNamingTheRange)
{
    struct Case {
        const char* typed;
        const char* message;  // nullptr: taken
    };
    // The expected message is built by the same function the code uses, so the bounds are not
    // repeated here.
    const std::string range = platform::amountRangeMessage();
    const Case cases[] = {
        {"1e122", range.c_str()},
        {"-1000000000000", range.c_str()},
        {"1,5e308", range.c_str()},
        {"dieci", "Valore non valido"},
        {"-999999999999,99", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Equal, {"S"})}));
        FilterBuilderDialog d(binding->state(), grid);
        d.show();
        QTest::mouseClick(d.addConditionHint(), Qt::LeftButton);
        ASSERT_EQ(d.rowCount(), 3);
        d.columnList(2)->setCurrentIndex(Saldo);
        QTest::keyClicks(d.valueEdits(2)[0], c.typed);
        QString message;
        // The answer is armed only when a box is expected; armed otherwise, its timer would keep
        // polling for a box that never comes.
        if (c.message) answerMessage(&message);
        QTest::mouseClick(d.applyButton(), Qt::LeftButton);
        if (c.message) {
            EXPECT_EQ(message.toStdString(), c.message);
            EXPECT_EQ(d.valueEdits(2)[0]->selectedText(), c.typed) << "ready to be typed over";
            EXPECT_EQ(binding->state().text(), "(S e' uguale a S)");
        } else {
            // The lower bound is taken as it is and shown with its two decimals.
            EXPECT_EQ(binding->state().text(), "(S e' uguale a S) AND (SALDO e' uguale a -999999999999,99)");
        }
    }
}

} // namespace

namespace {

// The empty text is a value: the dialogs keep it and let it be typed.
TEST_F(FilterWidgets, keepsAndLetsTypeTheEmptyTextAsAValue)
{
    struct Case {
        const char* name;
        FilterNode before;
        std::function<void()> act;
        const char* text;
        const char* shown;
    };
    // A condition whose value is the empty text, as opposed to a condition with no value at all.
    const FilterNode emptyText =
        group(BoolOperator::And, {FilterNode::makeCondition(Descr, FilterOperator::Equal, {textValue("")})});
    // An empty root group: no conditions.
    const FilterNode none = group(BoolOperator::And, {});
    const Case cases[] = {
        {"custom dialog: OK on the column's empty-text condition", emptyText,
         [this] {
             FilterCustomDialog d(binding->state(), Descr, grid);
             d.show();
             // An editor holding the empty text shows no placeholder; one with no value shows
             // "<vuoto>".
             EXPECT_EQ(d.valueEdit(0)->lineEdit()->placeholderText(), "");
             QTest::mouseClick(d.okButton(), Qt::LeftButton);
         },
         "(Descrizione e' uguale a )", "3"},
        {"builder: OK on it", emptyText,
         [this] {
             FilterBuilderDialog d(binding->state(), grid);
             d.show();
             QTest::mouseClick(d.okButton(), Qt::LeftButton);
         },
         "(Descrizione e' uguale a )", "3"},
        {"custom dialog: Backspace in the empty editor types the empty text", none,
         [this] {
             FilterCustomDialog d(binding->state(), Descr, grid);
             d.show();
             EXPECT_EQ(d.valueEdit(0)->lineEdit()->placeholderText(), "<vuoto>");
             // Backspace in an editor with no value turns it into the empty text, and the
             // placeholder goes.
             QTest::keyClick(d.valueEdit(0)->lineEdit(), Qt::Key_Backspace);
             EXPECT_EQ(d.valueEdit(0)->lineEdit()->placeholderText(), "");
             QTest::mouseClick(d.okButton(), Qt::LeftButton);
         },
         "(Descrizione e' uguale a )", "3"},
        {"builder: a value typed and taken back is the empty text", none,
         [this] {
             FilterBuilderDialog d(binding->state(), grid);
             d.show();
             QTest::mouseClick(d.addConditionHint(), Qt::LeftButton);
             d.columnList(1)->setCurrentIndex(Descr);
             // Typing one letter and deleting it leaves the empty text, not a missing value.
             QTest::keyClicks(d.valueEdits(1)[0], "x");
             QTest::keyClick(d.valueEdits(1)[0], Qt::Key_Backspace);
             QTest::mouseClick(d.okButton(), Qt::LeftButton);
         },
         "(Descrizione e' uguale a )", "3"},
        {"builder: a value never given stays a missing value", none,
         [this] {
             FilterBuilderDialog d(binding->state(), grid);
             d.show();
             QTest::mouseClick(d.addConditionHint(), Qt::LeftButton);
             d.columnList(1)->setCurrentIndex(Descr);
             EXPECT_EQ(d.valueEdits(1)[0]->placeholderText(), "<vuoto>");
             QTest::mouseClick(d.okButton(), Qt::LeftButton);
         },
         "(Descrizione e' uguale a blank)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting filter, so no case depends on the one before.
        binding->state().setFilter(c.before);
        c.act();
        EXPECT_EQ(binding->state().text(), c.text);
        EXPECT_EQ(shown(), c.shown);
    }
}

// "incluso" and "non incluso": items separated by ";" on every column, the
// blanks around them ignored.
TEST_F(FilterWidgets, splitsInListsAtSemicolonsIgnoringBlanksOnEveryColumn)
{
    struct Case {
        const char* name;
        int column;
        const char* list;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"texts with a blank after the separator", Descr, "Fattura Rossi; Affitto", "(Descrizione incluso Fattura Rossi; Affitto)", "02"},
        {"texts with blanks on both sides", Descr, " Affitto ;Fattura%  ", "(Descrizione incluso Affitto; Fattura%)", "05"},
        {"dates", DScad, "30/11/2026 ;14/12/2026", "(D.Scad. incluso 30/11/2026; 14/12/2026)", "03"},
        {"amounts", Attivo, "100;  1000", "(ATTIVO incluso 100,00; 1000,00)", "04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no filter, so the new condition is row 1.
        binding->state().clear();
        FilterBuilderDialog d(binding->state(), grid);
        d.show();
        QTest::mouseClick(d.addConditionHint(), Qt::LeftButton);
        d.columnList(1)->setCurrentIndex(c.column);
        // incluso takes one editor that holds the whole list.
        d.operatorList(1)->setCurrentIndex(d.operatorList(1)->findText("incluso"));
        ASSERT_EQ(d.valueEdits(1).size(), 1u);
        QTest::keyClicks(d.valueEdits(1)[0], QString::fromLatin1(c.list));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_EQ(binding->state().text(), c.text);
        EXPECT_EQ(shown(), c.shown);
        // Opened again, the list reads the same way.
        FilterBuilderDialog again(binding->state(), grid);
        // Built from the stored filter and accepted at once, the builder writes the same tree
        // back, so the text must come out unchanged.
        again.accept();
        EXPECT_EQ(binding->state().text(), c.text);
    }
}

// The SALDO value editor drops down a working calculator, in both dialogs.
TEST_F(FilterWidgets, dropsDownTheCalculatorForTheSaldoValue)
{
    struct Case {
        const char* name;
        // open() makes the dialog, hands it back through the reference for deletion, and returns
        // the SALDO value editor.
        std::function<platform::qt::FilterValueEdit*(QDialog*&)> open;
    };
    const Case cases[] = {
        {"custom filter dialog",
         [this](QDialog*& owner) {
             auto* d = new FilterCustomDialog(binding->state(), Saldo, grid);
             owner = d;
             return d->valueEdit(0);
         }},
        {"filter builder",
         [this](QDialog*& owner) {
             auto* d = new FilterBuilderDialog(binding->state(), grid);
             owner = d;
             d->show();
             QTest::mouseClick(d->addConditionHint(), Qt::LeftButton);
             d->columnList(1)->setCurrentIndex(Saldo);
             // The builder's value editor is the parent of the line edit returned by valueEdits().
             return qobject_cast<platform::qt::FilterValueEdit*>(d->valueEdits(1).at(0)->parentWidget());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog* owner = nullptr;
        platform::qt::FilterValueEdit* edit = c.open(owner);
        // The dialog is deleted at the end of each case.
        std::unique_ptr<QDialog> keep(owner);
        owner->show();
        ASSERT_NE(edit, nullptr);
        ASSERT_FALSE(edit->dropButton()->isHidden());
        QTest::mouseClick(edit->dropButton(), Qt::LeftButton);
        ASSERT_NE(edit->popup(), nullptr);
        ASSERT_TRUE(edit->popup()->isVisible());
        auto* calculator = edit->popup()->findChild<platform::qt::Calculator*>();
        ASSERT_NE(calculator, nullptr);
        EXPECT_TRUE(calculator->isVisible());
        EXPECT_FALSE(calculator->isWindow()) << "inside the drop-down, not a window of its own";
        EXPECT_GE(edit->popup()->width(), 100);
        EXPECT_GE(edit->popup()->height(), 100);
        grab(edit->popup(), "filter_saldo_calculator.png");
        // 12 + 3 = gives 15; "=" closes the drop-down and puts the result, as 15,00, in the
        // editor.
        for (const char* key : {"1", "2", "+", "3", "="}) calculator->press(QString::fromLatin1(key));
        EXPECT_FALSE(edit->popup()->isVisible());
        EXPECT_EQ(edit->lineEdit()->text(), "15,00");
    }
}

// A drop-down of up to 15 entries shows them all, whole, without a scroll bar.
TEST_F(FilterWidgets, showsShortDropDownsWholeWithoutAScrollBar)
{
    struct Case {
        const char* name;
        int column;
        int extraRows;  // rows added with distinct descriptions
        int lines;
        bool scrolls;
    };
    // S lists four fixed entries and three values, seven in all. Each added row adds one
    // description, from 8 entries up to 16, and the list shows at most 15 of them.
    const Case cases[] = {
        {"S: seven entries", S, 0, 7, false},
        {"Descrizione: eight entries", Descr, 0, 8, false},
        {"fourteen entries", Descr, 6, 14, false},
        {"fifteen entries", Descr, 7, 15, false},
        {"sixteen entries scroll", Descr, 8, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.extraRows; ++i)
            reg.add({"01/02/2027", ("Voce " + std::to_string(i)).c_str(), "", "", "", "", "", "", ""});
        FilterDropDownPopup* popup = pressFilterButton(c.column);
        ASSERT_NE(popup, nullptr);
        QApplication::processEvents();
        QListView* list = popup->list();
        EXPECT_EQ(list->verticalScrollBar()->isVisible(), c.scrolls);
        // The list is exactly as tall as its lines, with no part-line and no spare room.
        EXPECT_EQ(list->viewport()->height(), c.lines * list->sizeHintForRow(0));
        if (c.lines == 15 && !c.scrolls) grab(popup, "filter_dropdown_fifteen.png");
        QTest::keyClick(list, Qt::Key_Escape);
        QApplication::processEvents();
        // The added rows are deleted from the end of the table, so the next case starts from the
        // base rows.
        for (int i = 0; i < c.extraRows; ++i) {
            reg.table.last();
            reg.table.deleteCurrent();
        }
    }
}

// The builder's caption names the file last opened or saved, also when it
// opens again; its file dialogs start in the program folder, then where the
// last file was.
TEST_F(FilterWidgets, remembersTheLastFilterFileAndItsFolder)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("scadenze.flt");
    binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Equal, {"S"})}));
    QString startedIn;
    {
        FilterBuilderDialog d(binding->state(), grid);
        d.show();
        EXPECT_EQ(d.windowTitle(), "Generazione filtro - [untitled.flt]");
        whenModal<QFileDialog>([&](QFileDialog* f) {
            startedIn = f->directory().absolutePath();
            chooseFile(f, file);
        });
        // saveFile() opens the file dialog directly, without the button.
        d.saveFile();
        EXPECT_EQ(d.windowTitle(), "Generazione filtro - [scadenze.flt]");
    }
    // With no file yet, the first dialog starts in the program's folder.
    EXPECT_EQ(startedIn, QDir(QCoreApplication::applicationDirPath()).absolutePath());
    // A new builder on the same state shows the last file's name, so the name is kept with the
    // state, not the dialog.
    FilterBuilderDialog again(binding->state(), grid);
    again.show();
    EXPECT_EQ(again.windowTitle(), "Generazione filtro - [scadenze.flt]");
    whenModal<QFileDialog>([&](QFileDialog* f) {
        startedIn = f->directory().absolutePath();
        chooseFile(f, file);
    });
    again.openFile();
    // Once a file is saved, the next dialog starts in that file's folder.
    EXPECT_EQ(startedIn, QDir(dir.path()).absolutePath());
    EXPECT_EQ(again.windowTitle(), "Generazione filtro - [scadenze.flt]");
}

// Given a folder for filter files (the register's, when the program lies in
// a system folder), the first file dialog starts there.
TEST_F(FilterWidgets, theFirstFilterFileDialogStartsInTheFolderGiven)
{
    QTemporaryDir dir;
    // The folder is set before any file dialog opens, so the first one starts there.
    binding->state().setFileFolder(dir.path().toStdString());
    binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Equal, {"S"})}));
    QString startedIn;
    FilterBuilderDialog d(binding->state(), grid);
    d.show();
    whenModal<QFileDialog>([&](QFileDialog* f) {
        startedIn = f->directory().absolutePath();
        // Rejecting cancels the save; only the starting folder is checked.
        f->reject();
    });
    d.saveFile();
    EXPECT_EQ(startedIn, QDir(dir.path()).absolutePath());
}

} // namespace

// The filter box by keyboard and as a screen reader reads it: a named group
// whose controls follow the grid in the Tab order, each named; the focus goes
// back to the grid when the filter is removed from the box.
TEST_F(FilterWidgets, theFilterBoxIsANamedGroupOfTabStopsAfterTheGrid)
{
    binding->state().setFilter(group(BoolOperator::And, {cond(S, FilterOperator::Equal, {"S"})}));
    FilterBox* box = binding->box();
    ASSERT_TRUE(box->isVisible());
    QAccessibleInterface* boxAccessible = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(boxAccessible->role(), QAccessible::Grouping);
    EXPECT_EQ(boxAccessible->text(QAccessible::Name), "Filtro");

    struct Stop {
        QWidget* widget;
        QString name;
    };
    const Stop stops[] = {
        {box->removeButton(), "Togli il filtro"},
        {box->activeBox(), "Filtro attivo"},
        {box->textLabel(), box->textLabel()->toolTip()},
        {box->recentButton(), "Filtri recenti"},
        {box->customizeButton(), "Filtra..."},
    };
    // The grid's window is made active so the focus set next is actually given.
    QApplication::setActiveWindow(grid);
    grid->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    for (const Stop& s : stops) {
        // Tab is sent to whatever has the focus, so each stop is reached from the one before,
        // starting at the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), s.widget) << s.name.toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(s.widget)->text(QAccessible::Name), s.name);
    }
    // The label's accessible name is its tooltip, the whole filter text, which must not be empty.
    EXPECT_FALSE(stops[2].name.isEmpty()) << "the label reads the whole filter";

    box->removeButton()->setFocus(Qt::TabFocusReason);
    // Space presses the focused remove button, as a keyboard user would.
    QTest::keyClick(box->removeButton(), Qt::Key_Space);
    EXPECT_FALSE(binding->state().exists());
    EXPECT_FALSE(box->isVisible());
    // The focus goes back to the grid instead of being lost with the hidden box.
    EXPECT_TRUE(grid->hasFocus());

    // The custom filter dialog's conditions, named by column and place.
    FilterCustomDialog custom(binding->state(), Descr, grid);
    const char* const names[2][2] = {{"Descrizione, prima condizione", "Descrizione, primo valore"},
                                     {"Descrizione, seconda condizione", "Descrizione, secondo valore"}};
    // The first and second conditions are told apart by place and column in their accessible
    // texts.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(custom.operatorList(i))->text(QAccessible::Description),
                  names[i][0]);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(custom.valueEdit(i)->lineEdit())->text(QAccessible::Name),
                  names[i][1]);
    }
}
