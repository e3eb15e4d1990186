// A random sequence of what a user does in the main window, on the real
// grid and through the real commands: header clicks, Delete, "Cancella",
// "Modifica" with the entry dialog, drop-down choices, groups; after every
// step each sum the grid and its page show is checked against a plain
// count of the register. SCAD_MODEL_SEED repeats a sequence,
// SCAD_WIDGET_MODEL_STEPS sets its length; a failure names the seed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "grid_sums_check.h"
#include "main_window_register.h"
#include "output/html_export.h"
#include "platform/grid/filter_dropdown.h"
#include "platform/grid/filter_predicate.h"
#include "platform/qt/controls/db_edit.h"
#include "platform/qt/filter/filter_grid_binding.h"
#include "platform/qt/grid/grid_header.h"
#include "ui/entry/entry_dialog.h"

namespace {

using platform::grid::ColumnDropDown;
using platform::grid::GridView;

// Twelve rows with repeated descriptions and due days, and a mix of settled and unsettled rows, so
// that grouping, drop-downs and sums all have groups with several rows.
constexpr MarchEntry kEntries[] = {
    {2, "Affitto", "1", 1000, 0, "S"},  {2, "Luce", "2", 0, 80.5, " "},   {4, "Gas", "3", 0, 45.2, "S"},
    {4, "Affitto", "4", 0, 700, " "},   {6, "Fattura", "5", 350, 0, "S"},  {8, "Luce", "6", 0, 95.3, " "},
    {8, "Rata", "7", 0, 650, " "},      {8, "Fattura", "8", 420, 0, "S"},  {10, "Gas", "9", 0, 55, " "},
    {12, "Premio", "10", 1000, 0, " "}, {14, "Fattura", "11", 800, 0, "S"}, {16, "Affitto", "12", 275, 0, " "},
};

// Reads a number from the environment. Unset or empty gives the fallback; text that strtoull
// cannot read as a decimal number gives 0.
std::uint64_t envNumber(const char* name, std::uint64_t fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

class GridModelWidget : public MainWindowRegister {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open(kEntries));
        binding = grid->findChild<platform::qt::FilterGridBinding*>();
        header = grid->findChild<platform::qt::GridHeaderRow*>();
        ASSERT_TRUE(binding && header);
        entry = std::make_unique<TFMFSCAD>();
    }
    void TearDown() override
    {
        entry.reset();
        MainWindowRegister::TearDown();
    }

    // Draws uniformly from 0 to n-1. For n of zero or less it returns 0 without drawing, because
    // the distribution would be invalid for an empty range.
    int pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }
    GridView& view() { return grid->view(); }

    // Focuses the first focusable line at or after a randomly drawn line. With no lines it does
    // nothing.
    void focusSomewhere()
    {
        const std::size_t n = view().lineCount();
        if (n) view().focusLine(view().nextFocusableLine(static_cast<std::size_t>(pick(static_cast<int>(n))), 0));
    }

    // Clicks a command button and answers what it opens: the question
    // with yes, the entry dialog with "Conferma" (after typing, when
    // `type`) or "Esci".
    void command(QPushButton* button, bool confirm, const char* type = nullptr)
    {
        // Answers every modal window the command opens, the boxes within
        // the entry dialog too, until the command returns.
        bool dialogAnswered = false;
        // Polls every 10 ms for whatever modal window is active, because the click below does not
        // return until the modal windows it opens are closed.
        QTimer answerer;
        answerer.setInterval(10);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            // Each answer after this call returns: a box the answer opens
            // is answered in turn.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
                return;
            }
            auto* dialog = qobject_cast<TFMFSCAD*>(modal);
            // Only the first entry dialog is filled in and confirmed. dialogAnswered makes any
            // later dialog, and any other kind of modal, simply close, so a command cannot loop.
            if (!dialog || dialogAnswered) {
                QTimer::singleShot(0, modal, [modal] { modal->close(); });
                return;
            }
            dialogAnswered = true;
            if (type) {
                dialog->EditDescrizione->setFocus(Qt::OtherFocusReason);
                // The typed text is added to whatever the description field holds; with "x" the
                // row counts as changed.
                QTest::keyClicks(dialog->EditDescrizione, type);
            }
            QTimer::singleShot(0, dialog, [dialog, confirm] {
                // "BBInserisci" is the dialog's confirm button and "BBEsci" its exit button.
                QTest::mouseClick(dialog->findChild<QPushButton*>(confirm ? "BBInserisci" : "BBEsci"), Qt::LeftButton);
            });
        });
        answerer.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets the answers still queued with singleShot run before the timer stops.
        QTest::qWait(5);
        answerer.stop();
    }

    std::string step()
    {
        // Fourteen outcomes. Cases 0 and 1 choose a drop-down entry, cases 2 and 3 clear the
        // filter, and the default case inserts a row. Each of these therefore has weight 2/14,
        // except insert, which has 1/14. Each case returns a label for the failure log.
        const int what = pick(14);
        switch (what) {
        case 0:
        case 1: {
            const int column = pick(view().columnCount());
            // Builds the column's drop-down on the binding's live state. Choosing entry i applies
            // that entry's filter, just as picking it in the header would.
            ColumnDropDown d(binding->state(), column);
            const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(d.count())));
            d.choose(i);
            return "drop-down " + std::to_string(column) + " entry " + std::to_string(i);
        }
        case 2:
        case 3: binding->state().clear(); return "filter removed";
        case 4:
            // Keeps grouping to at most two columns. The new group goes at a random position from
            // 0 to the current number of groups.
            if (view().groupColumns().size() < 2)
                view().groupBy(pick(view().columnCount()), pick(static_cast<int>(view().groupColumns().size()) + 1));
            return "group";
        case 5:
            if (!view().groupColumns().empty()) view().ungroup(view().groupColumns().front(), 0);
            return "ungroup";
        case 6: {
            if (const std::size_t n = view().lineCount())
                view().setExpanded(static_cast<std::size_t>(pick(static_cast<int>(n))), pick(2) == 0);
            return "expand or collapse";
        }
        case 7: {
            const auto& columns = view().headerColumns();
            // Clicks the middle of a random header column, with no modifier, Shift or Ctrl.
            const int column = columns[static_cast<std::size_t>(pick(static_cast<int>(columns.size())))];
            const QPoint at(grid->columnLeft(column) + view().columnWidth(column) / 2, header->height() / 2);
            const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
            QTest::mouseClick(header, Qt::LeftButton, mods[pick(3)], at);
            return "header click";
        }
        case 8:
            focusSomewhere();
            grid->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(grid, Qt::Key_Delete);
            return "Delete";
        case 9: command(window->BBCancella, true); return "Cancella";
        case 10: command(window->BBModifica, true); return "Modifica, Conferma unchanged";
        case 11: command(window->BBModifica, true, "x"); return "Modifica, Conferma changed";
        case 12: command(window->BBInserisci, false); return "Inserisci, Esci";
        default: {
            // Appends straight to the table, outside the user interface. The due date falls on a
            // day from 1 to 16 March 2030, the active amount is 0, 12.5 or 25, and the passive
            // amount is 0 or 7.25.
            platform::MemTable& t = dm->ScadData;
            t.append();
            t.field(scad::kDScadenza).setAsDate(platform::makeDate(2030, 3, 1 + pick(16)));
            t.field(scad::kDescrizione).setAsString(pick(2) ? "Nuova" : "Luce");
            t.field(scad::kImportoAttivo).setAsAmount(pick(3) * 12.5);
            t.field(scad::kImportoPassivo).setAsAmount(pick(2) * 7.25);
            t.field(scad::kTInserimento).setAsString(pick(2) ? "S" : " ");
            t.post();
            return "insert";
        }
        }
    }

    std::string check()
    {
        // The wait lets the grid move its focus off a row the filter just hid before anything is
        // checked.
        QTest::qWait(1);  // the grid's look for a hidden current row
        const auto& state = binding->state();
        GridView::Filter shows;
        // Rebuilds from the binding's state the row filter the grid applies. Only an active,
        // existing filter counts; otherwise the empty filter counts every row.
        if (state.active() && state.exists())
            shows = platform::grid::makeRowFilter(state.filter(), dm->ScadData, state.columns());
        std::string out = gridtest::sumDifferences(view(), shows);
        // The page carries the footer's sums.
        output::HtmlGridLooks looks;
        const std::string page = output::gridPage(view(), looks, "t");
        for (int c : view().headerColumns()) {
            const std::string sum = view().footerText(c);
            // A footer sum counts as present when it follows a tag and ends either a line or
            // before the next tag.
            if (!sum.empty() && page.find(">" + sum + "\n") == std::string::npos &&
                page.find(">" + sum + "<") == std::string::npos)
                out += "the page lacks the footer sum " + sum + "\n";
        }
        // Rows shown with none focused would leave the commands without a row to act on.
        if (view().shownRowCount() > 0 && view().focusedLine() == platform::kNoPosition)
            out += "rows shown, none focused\n";
        return out;
    }

    std::mt19937_64 rng;
    platform::qt::FilterGridBinding* binding = nullptr;
    platform::qt::GridHeaderRow* header = nullptr;
    std::unique_ptr<TFMFSCAD> entry;
};

TEST_F(GridModelWidget, showsTheSumsOfTheShownRowsThroughARandomDayOfWork)
{
    // Without SCAD_MODEL_SEED a fresh random seed is used. It is always printed on failure, so
    // setting it repeats the same sequence.
    const std::uint64_t seed = envNumber("SCAD_MODEL_SEED", std::random_device{}());
    const int steps = static_cast<int>(envNumber("SCAD_WIDGET_MODEL_STEPS", 300));
    rng.seed(seed);
    std::vector<std::string> done;
    // Stops at the first fatal failure. FAIL returns from the test, so only the first difference
    // found is reported.
    for (int i = 0; i < steps && !HasFatalFailure(); ++i) {
        done.push_back(step());
        const std::string differences = check();
        if (!differences.empty()) {
            std::string last;
            // Prints at most the last ten steps. For example, a failure at step 25 lists done[16]
            // through done[25].
            for (std::size_t k = done.size() > 10 ? done.size() - 10 : 0; k < done.size(); ++k) last += "  " + done[k] + "\n";
            FAIL() << "SCAD_MODEL_SEED=" << seed << ", after step " << i << "; the last steps:\n" << last << differences;
        }
    }
}

} // namespace
