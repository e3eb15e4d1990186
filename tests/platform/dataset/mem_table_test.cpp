/*
 * Tests MemTable, an in-memory table kept sorted by a due-date field, through a four-field fixture
 * under Italian regional settings. Rows go through append or edit, then field setters, then post
 * or cancel. The tests check the table's states, text conversion and cutting, RecId numbering,
 * where new and moved rows land, and how the cursor and bookmarks survive. They also cover key
 * lookup, observer notices and bulk loading, and a long pseudo-random run checks the order and
 * position invariants. The helpers texts and expectConsistent read rows only through positions, so
 * any drift between positions and RowIds shows up.
 */
#include "platform/dataset/mem_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "change_recorder.h"
#include "platform/files/error.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// A table shaped like a small register: due date (sorted), a short text, an
// amount and a key.
enum { kDue, kText, kAmount, kKey };

// Names differ in case from those the fixture passes to setSortedField and setKeyField, so the
// fixture itself relies on field lookup ignoring case; the text field is 5 wide and the key 20.
std::vector<FieldDef> schema()
{
    return {{"d_due", FieldType::Date, 0}, {"Text", FieldType::Text, 5},
            {"amount", FieldType::Amount, 0}, {"Key", FieldType::Text, 20}};
}

class MemTableTest : public ::testing::Test {
protected:
    MemTableTest() : table(schema())
    {
        // Makes dates read as day/month/year and amounts use a comma for decimals, as in
        // "05/03/2030" and "-12,5".
        setCurrentRegional(RegionalSettings::italian());
        table.setSortedField("D_DUE");
        table.setKeyField("key");
        table.open();
    }

    // Appends and posts a row due on day `day` of March 2030 with text `text`.
    RowId add(int day, const std::string& text)
    {
        table.append();
        table.field(kDue).setAsDate(makeDate(2030, 3, day));
        table.field(kText).setAsString(text);
        table.post();
        // Post leaves the posted row current, so this RowId is the new row's bookmark.
        return table.currentRow();
    }

    // Texts of all rows in table order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (std::size_t p = 0; p < table.recordCount(); ++p)
            out.emplace_back(table.textValue(table.rowAt(p), kText));
        return out;
    }

    // Every row's position and RowId agree both ways.
    void expectConsistent() const
    {
        // ASSERT_EQ in a void helper returns only from the helper, so the calling test goes on
        // after a failure.
        for (std::size_t p = 0; p < table.recordCount(); ++p)
            ASSERT_EQ(table.positionOf(table.rowAt(p)), p);
    }

    // Returns the message of the Error the call throws, or "(no error)" when it throws nothing;
    // other exception types pass through.
    static std::string messageOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        return "(no error)";
    }

    MemTable table;
};

TEST_F(MemTableTest, opensEmptyAndClosesDroppingAllRows)
{
    EXPECT_TRUE(table.isOpen());
    EXPECT_EQ(table.state(), TableState::Browse);
    EXPECT_EQ(table.recordCount(), 0u);
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.currentRow(), kNoRow);
    // An empty table has no bookmark, given as nullopt rather than kNoRow.
    EXPECT_EQ(table.bookmark(), std::nullopt);
    add(1, "a");
    table.close();
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.state(), TableState::Closed);
    table.open();
    // Rows are not kept across close: reopening starts empty.
    EXPECT_EQ(table.recordCount(), 0u);
}

TEST_F(MemTableTest, findsFieldsWithoutRegardToCase)
{
    EXPECT_EQ(table.findFieldIndex("TEXT"), kText);
    EXPECT_EQ(table.findFieldIndex("D_Due"), kDue);
    EXPECT_EQ(table.findFieldIndex("nope"), -1);
    EXPECT_FALSE(table.findField("nope").has_value());
    EXPECT_EQ(table.fieldByName("AMOUNT").index(), kAmount);
    // Unlike findField and findFieldIndex, fieldByName throws on an unknown name.
    EXPECT_EQ(messageOf([&] { table.fieldByName("Importo"); }), "Field 'Importo' not found");
}

TEST_F(MemTableTest, reportsTheFailuresWithTheirMessages)
{
    EXPECT_EQ(messageOf([&] { table.field(kText).setAsString("x"); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(messageOf([&] { table.field(kAmount).setAsAmount(1); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(messageOf([&] { table.field(kDue).clear(); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(messageOf([&] { table.deleteCurrent(); }), "Cannot perform this operation on an empty dataset");
    const RowId row = add(1, "a");
    table.deleteCurrent();
    EXPECT_EQ(messageOf([&] { table.gotoBookmark(row); }), "Bookmark not found");
    // Going to a null bookmark does nothing and throws nothing.
    EXPECT_EQ(messageOf([&] { table.gotoBookmark(std::nullopt); }), "(no error)");
}

TEST_F(MemTableTest, settingFromTextConvertsOrFailsKeepingThePreviousValue)
{
    table.append();
    Field due = table.field(kDue);
    Field amount = table.field(kAmount);
    due.setAsString("05/03/2030");
    // Blanks around an amount are accepted, and under Italian settings the comma is the decimal
    // separator.
    amount.setAsString(" -12,5 ");
    EXPECT_EQ(due.asDate(), makeDate(2030, 3, 5));
    EXPECT_EQ(amount.asAmount(), -12.5);

    EXPECT_EQ(messageOf([&] { due.setAsString("31/02/2030"); }), "'31/02/2030' is not a valid date");
    // Thousands separators are refused, so "1.234,50" fails.
    EXPECT_EQ(messageOf([&] { amount.setAsString("1.234,50"); }),
              "'1.234,50' is not a valid floating point value for field 'amount'");
    // A failed conversion leaves the earlier value in place.
    EXPECT_EQ(due.asDate(), makeDate(2030, 3, 5));
    EXPECT_EQ(amount.asAmount(), -12.5);

    // An empty string makes a date or an amount null, which then reads as 0 and "".
    due.setAsString("");
    amount.setAsString("");
    EXPECT_TRUE(due.isNull());
    EXPECT_TRUE(amount.isNull());
    EXPECT_EQ(due.asDate(), 0);
    EXPECT_EQ(amount.asAmount(), 0.0);
    EXPECT_EQ(due.displayText(), "");
}

TEST_F(MemTableTest, textIsCutToItsWidthAndKeepsItsBlanks)
{
    table.append();
    Field text = table.field(kText);
    text.setAsString("abcdefgh");
    EXPECT_EQ(text.asString(), "abcde");
    text.setAsString(" a ");
    EXPECT_EQ(text.asString(), " a ");
    text.setAsString("");
    // Only clear makes a text field null, unlike dates and amounts, which become null on "".
    EXPECT_FALSE(text.isNull());  // the empty text is a value
    text.clear();
    EXPECT_TRUE(text.isNull());
}

TEST_F(MemTableTest, tabsLineBreaksAndNulsInATextBecomeBlanks)
{
    table.append();
    // The explicit length 12 keeps the embedded NUL, which would end a C string. Each such
    // character becomes exactly one blank, so "\r\n" gives the two blanks between d and e.
    table.field(kKey).setAsString(std::string("a\tb\rc\nd\r\ne\0f", 12));
    EXPECT_EQ(table.field(kKey).asString(), "a b c d  e f");
}

TEST_F(MemTableTest, textFormsFollowTheFieldType)
{
    table.append();
    table.field(kDue).setAsDate(makeDate(2030, 3, 5));
    table.field(kAmount).setAsAmount(1234.5);
    table.field(kText).setAsString("x");
    table.post();
    EXPECT_EQ(table.field(kDue).displayText(), "05/03/2030");
    EXPECT_EQ(table.field(kDue).asString(), "05/03/2030");
    // displayText and editText show an amount with two decimals, while asString gives the short
    // form "1234,5".
    EXPECT_EQ(table.field(kAmount).displayText(), "1234,50");
    EXPECT_EQ(table.field(kAmount).editText(), "1234,50");
    EXPECT_EQ(table.field(kAmount).asString(), "1234,5");
    EXPECT_EQ(table.displayText(table.currentRow(), kAmount), "1234,50");
    // Reading by row and field also gives "" for a field never set.
    EXPECT_EQ(table.displayText(table.currentRow(), kKey), "");
    setCurrentRegional({DateOrder::MonthDayYear, '-', '.'});
    // New settings change the text of an already posted row, so formatting follows the settings
    // current when the field is read; the Italian ones are put back afterwards.
    EXPECT_EQ(table.field(kDue).displayText(), "03-05-2030");
    EXPECT_EQ(table.field(kAmount).displayText(), "1234.50");
    setCurrentRegional(RegionalSettings::italian());
}

TEST_F(MemTableTest, fieldsWithoutAValueReadAsZeroAndEmpty)
{
    table.append();
    table.post();
    // Covers every field type: a row posted with nothing set has all its fields null.
    for (int f = 0; f < table.fieldCount(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(table.field(f).isNull());
        EXPECT_EQ(table.field(f).asString(), "");
        EXPECT_EQ(table.field(f).displayText(), "");
        EXPECT_EQ(table.field(f).asAmount(), 0.0);
        EXPECT_EQ(table.field(f).asDate(), 0);
    }
}

TEST_F(MemTableTest, recIdsNumberRowsInTheOrderTheyWereStored)
{
    const RowId a = add(9, "a");
    const RowId b = add(1, "b");
    table.append();
    table.cancel();  // a cancelled row takes no number
    const RowId c = add(5, "c");
    // RecIds count posts, not date order: b sorts before a but is still 2, and the cancelled row
    // used no number, so c is 3.
    EXPECT_EQ(table.recId(a), 1);
    EXPECT_EQ(table.recId(b), 2);
    EXPECT_EQ(table.recId(c), 3);
    table.close();
    table.open();
    // close restarts the numbering at 1.
    EXPECT_EQ(table.recId(add(1, "d")), 1);
}

TEST_F(MemTableTest, afterInsertRunsOnEveryAppendWithThePendingRowReady)
{
    int calls = 0;
    table.afterInsert = [&] {
        ++calls;
        EXPECT_EQ(table.state(), TableState::Insert);
        table.field(kText).setAsString("def");
    };
    table.append();
    EXPECT_EQ(calls, 1);
    // The defaults set in afterInsert mark the pending row modified, and that decides what the
    // next append does with it.
    EXPECT_TRUE(table.modified());
    EXPECT_EQ(table.recordCount(), 0u);  // pending rows are not counted
    EXPECT_EQ(table.currentRow(), kNoRow);
    EXPECT_EQ(table.bookmark(), std::nullopt);
    table.append();  // posts the first: the defaults marked it modified
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(table.recordCount(), 1u);
    table.cancel();
    // The second pending row was cancelled, so only the first, with the default text, remains.
    EXPECT_THAT(texts(), ElementsAre("def"));
}

TEST_F(MemTableTest, keepsRowsInDueDateOrderWithNewRowsInFrontOfEqualDates)
{
    // Each new row goes in front of all rows with an equal date, so equal dates end up newest
    // first.
    add(10, "a");
    add(20, "b");
    add(15, "mid");    // between two dates
    add(10, "a2");     // equal to an earlier date: in front of it
    add(20, "last");   // equal to the latest date: still in front
    add(25, "end");    // later than all: at the end
    add(1, "first");
    EXPECT_THAT(texts(), ElementsAre("first", "a2", "a", "mid", "last", "b", "end"));
    expectConsistent();
}

TEST_F(MemTableTest, rowsWithoutADueDateComeFirst)
{
    add(10, "a");
    table.append();
    table.field(kText).setAsString("none");
    table.post();
    // A row posted without a date sorts ahead of every dated row.
    EXPECT_THAT(texts(), ElementsAre("none", "a"));
}

TEST_F(MemTableTest, editingAnythingButTheDateKeepsTheRowsPlace)
{
    add(10, "a");
    const RowId b = add(10, "b");  // in front of "a"
    add(10, "c");                  // in front of "b"
    EXPECT_THAT(texts(), ElementsAre("c", "b", "a"));
    table.gotoBookmark(b);
    table.edit();
    table.field(kText).setAsString("B");
    // Giving the same date again is no move, so "B" keeps its place rather than going in front of
    // "c".
    table.field(kDue).setAsDate(makeDate(2030, 3, 10));  // the same date again
    table.post();
    EXPECT_THAT(texts(), ElementsAre("c", "B", "a"));
    EXPECT_EQ(table.currentRow(), b);
}

TEST_F(MemTableTest, aRowGivenALaterDateMovesInFrontOfThatDateKeepingCursorAndBookmark)
{
    const RowId moving = add(1, "m");
    add(5, "x");
    add(9, "y1");
    add(9, "y0");
    add(12, "z");
    table.gotoBookmark(moving);
    const Bookmark mark = table.bookmark();
    ChangeRecorder rec;
    table.addObserver(&rec);
    table.edit();
    table.field(kDue).setAsDate(makeDate(2030, 3, 9));
    table.post();
    // Trace: "m" was at 0 with day 1; given day 9, it goes in front of y0 and y1, and with m taken
    // out x moves up to 0, so m lands at 1.
    EXPECT_THAT(texts(), ElementsAre("x", "m", "y0", "y1", "z"));
    EXPECT_EQ(table.currentRow(), moving);
    EXPECT_EQ(table.currentPosition(), 1u);
    // A bookmark taken before the move still finds the row, so bookmarks follow RowIds and not
    // positions.
    ASSERT_TRUE(table.bookmarkValid(mark));
    table.first();
    table.gotoBookmark(mark);
    EXPECT_EQ(table.currentRow(), moving);
    expectConsistent();
    // The move is reported as RowChanged carrying both positions, 0 before and 1 after.
    auto moved = std::find_if(rec.changes.begin(), rec.changes.end(),
                              [](const Change& c) { return c.kind == ChangeKind::RowChanged; });
    ASSERT_NE(moved, rec.changes.end());
    EXPECT_EQ(moved->row, moving);
    EXPECT_EQ(moved->oldPosition, 0u);
    EXPECT_EQ(moved->position, 1u);
    table.removeObserver(&rec);
}

TEST_F(MemTableTest, aRowGivenAnEarlierDateMovesInFrontOfThatDate)
{
    add(1, "a");
    add(5, "b");
    const RowId moving = add(9, "m");
    table.gotoBookmark(moving);
    table.edit();
    table.field(kDue).setAsDate(makeDate(2030, 3, 5));
    table.post();
    // Moving to an earlier date follows the same rule: m, now day 5, goes in front of b, also day
    // 5.
    EXPECT_THAT(texts(), ElementsAre("a", "m", "b"));
    expectConsistent();
}

TEST_F(MemTableTest, cancelRestoresTheStoredRow)
{
    add(1, "a");
    const RowId b = add(2, "b");
    table.edit();
    table.field(kText).setAsString("zz");
    EXPECT_EQ(table.field(kText).asString(), "zz");
    table.cancel();
    EXPECT_EQ(table.state(), TableState::Browse);
    EXPECT_EQ(table.currentRow(), b);
    EXPECT_EQ(table.field(kText).asString(), "b");
}

TEST_F(MemTableTest, aCancelledAppendLeavesTheLastRowCurrent)
{
    table.append();
    table.cancel();
    EXPECT_EQ(table.recordCount(), 0u);
    EXPECT_EQ(table.currentRow(), kNoRow);

    add(5, "b");
    add(9, "c");
    const RowId a = add(1, "a");
    EXPECT_EQ(table.currentRow(), a);
    table.append();
    table.cancel();
    // With rows a, b, c on days 1, 5, 9, cancelling leaves the last row "c" at position 2 current,
    // not "a", which was current before the append.
    EXPECT_EQ(table.currentRow(), table.rowAt(2));
    EXPECT_EQ(table.field(kText).asString(), "c");
}

TEST_F(MemTableTest, deleteMakesTheFollowingOrTheNewLastRowCurrent)
{
    add(1, "a");
    const RowId b = add(2, "b");
    add(3, "c");
    table.gotoBookmark(b);
    table.deleteCurrent();
    // Deleting b makes the following row, c, current.
    EXPECT_EQ(table.field(kText).asString(), "c");
    table.deleteCurrent();  // the last row: the new last one is current
    EXPECT_EQ(table.field(kText).asString(), "a");
    table.deleteCurrent();  // the only row: none
    EXPECT_EQ(table.recordCount(), 0u);
    EXPECT_EQ(table.currentRow(), kNoRow);
    EXPECT_TRUE(table.eof());
    EXPECT_FALSE(table.rowExists(b));
    // A deleted RowId is no longer found, and its position is kNoPosition.
    EXPECT_EQ(table.positionOf(b), kNoPosition);
}

TEST_F(MemTableTest, deleteInInsertStateOnlyCancelsTheNewRow)
{
    add(1, "a");
    table.append();
    // Deleting a pending new row only discards it, so the count of stored rows stays 1.
    table.deleteCurrent();
    EXPECT_EQ(table.state(), TableState::Browse);
    EXPECT_EQ(table.recordCount(), 1u);
}

TEST_F(MemTableTest, navigationEndsAPendingChange)
{
    add(1, "a");
    add(2, "b");
    // Modified: posted.
    table.edit();
    table.field(kText).setAsString("A");
    table.first();
    EXPECT_EQ(table.state(), TableState::Browse);
    // first posted the changed row, so the second row now reads "A".
    EXPECT_THAT(texts(), ElementsAre("a", "A"));
    // Not modified: cancelled.
    table.edit();
    table.next();
    EXPECT_EQ(table.state(), TableState::Browse);
    EXPECT_FALSE(table.modified());
    // A new row with something set is posted by next, refresh and append.
    table.append();
    table.field(kText).setAsString("n");
    // refresh posts the pending row that has a value, which brings the count to 3.
    table.refresh();
    EXPECT_EQ(table.recordCount(), 3u);
    // A new row with nothing set is dropped.
    table.append();
    // Nothing was set on this new row, so first drops it.
    table.first();
    EXPECT_EQ(table.recordCount(), 3u);
}

TEST_F(MemTableTest, editDoesNothingWhilePendingAndAppendsOnAnEmptyTable)
{
    // On an empty table, edit starts an insert rather than failing.
    table.edit();
    EXPECT_EQ(table.state(), TableState::Insert);
    table.field(kText).setAsString("x");
    // A second edit while a change is pending keeps the insert and its value.
    table.edit();
    EXPECT_EQ(table.state(), TableState::Insert);
    EXPECT_EQ(table.field(kText).asString(), "x");
}

TEST_F(MemTableTest, walksRowsWithFirstNextAndTheEndMark)
{
    EXPECT_TRUE(table.eof());
    table.first();
    EXPECT_TRUE(table.eof());
    add(3, "c");
    add(1, "a");
    add(2, "b");
    std::vector<std::string> seen;
    // Rows come in date order a, b, c though added as c, a, b; after the last row, next sets eof
    // and leaves the cursor on c.
    for (table.first(); !table.eof(); table.next()) seen.push_back(table.field(kText).asString());
    EXPECT_THAT(seen, ElementsAre("a", "b", "c"));
    EXPECT_EQ(table.field(kText).asString(), "c");  // next on the last row moves nothing
    table.last();
    table.prior();
    EXPECT_EQ(table.field(kText).asString(), "b");
    // moveTo takes a zero-based position.
    table.moveTo(0);
    EXPECT_TRUE(!table.eof());
    table.prior();
    // prior on the first row sets bof.
    EXPECT_TRUE(table.bof());
}

TEST_F(MemTableTest, locatesRowsByKeyInTableOrder)
{
    auto addKeyed = [&](int day, const char* key) {
        table.append();
        table.field(kDue).setAsDate(makeDate(2030, 3, day));
        table.field(kKey).setAsString(key);
        table.post();
        return table.currentRow();
    };
    const RowId late = addKeyed(9, "261211134507");
    const RowId early = addKeyed(1, "261211134507");
    const RowId other = addKeyed(5, "261211134508");
    const RowId longKey = addKeyed(4, "26121113450799999999");
    // Both rows sharing a key come back in table order, so day 1 "early" comes before day 9
    // "late".
    EXPECT_THAT(table.locateKey("261211134507"), ElementsAre(early, late));
    EXPECT_THAT(table.locateKey("261211134508"), ElementsAre(other));
    // A key using the full width of 20 is kept whole and found.
    EXPECT_THAT(table.locateKey("26121113450799999999"), ElementsAre(longKey));
    // A prefix of a stored key finds nothing: only whole keys match.
    EXPECT_TRUE(table.locateKey("2612111345").empty());
    // The index follows changes.
    table.gotoBookmark(other);
    table.edit();
    table.field(kKey).setAsString("261211134507");
    table.post();
    // Once "other" (day 5) takes the shared key, it appears between early and late, in table
    // order.
    EXPECT_THAT(table.locateKey("261211134507"), ElementsAre(early, other, late));
    // Deleting the current row, "other", also drops it from the key index.
    table.deleteCurrent();
    EXPECT_THAT(table.locateKey("261211134507"), ElementsAre(early, late));
}

TEST_F(MemTableTest, notifiesEveryChangeAndNothingWhileControlsAreDisabled)
{
    ChangeRecorder rec;
    table.addObserver(&rec);
    table.append();
    table.field(kText).setAsString("a");
    table.post();
    // Trace: append reports a state change and a new current row, the text setter reports
    // PendingChanged with its field, and post reports RowInserted at 0, then the state change back
    // to browse and the current row.
    EXPECT_THAT(rec.kinds(), ElementsAre(ChangeKind::StateChanged, ChangeKind::CurrentChanged,
                                         ChangeKind::PendingChanged, ChangeKind::RowInserted,
                                         ChangeKind::StateChanged, ChangeKind::CurrentChanged));
    EXPECT_EQ(rec.changes[2].field, kText);
    EXPECT_EQ(rec.changes[3].position, 0u);

    rec.changes.clear();
    table.disableControls();
    // disableControls nests: two calls need two enableControls, and only the last one sends a
    // single Reset.
    table.disableControls();
    EXPECT_TRUE(table.controlsDisabled());
    add(2, "b");
    table.deleteCurrent();
    table.enableControls();
    EXPECT_TRUE(rec.changes.empty());
    table.enableControls();
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_THAT(rec.kinds(), ElementsAre(ChangeKind::Reset));

    rec.changes.clear();
    table.deleteCurrent();
    EXPECT_THAT(rec.kinds(), ElementsAre(ChangeKind::RowDeleted, ChangeKind::CurrentChanged));
    // Deleting the only row reports its old position 0, then a current row of kNoRow.
    EXPECT_EQ(rec.changes[0].oldPosition, 0u);
    EXPECT_EQ(rec.changes[1].row, kNoRow);
    table.removeObserver(&rec);
}

TEST_F(MemTableTest, anObserverMayRemoveItselfWhileBeingTold)
{
    struct OneShot : TableObserver {
        MemTable* t = nullptr;
        int calls = 0;
        void tableChanged(const Change&) override
        {
            ++calls;
            // An observer removing itself during a notice must not stop the notice from reaching
            // the observer added after it; rec still hears changes, and one hears exactly one.
            t->removeObserver(this);
        }
    } one;
    ChangeRecorder rec;
    one.t = &table;
    table.addObserver(&one);
    table.addObserver(&rec);
    add(1, "a");
    EXPECT_EQ(one.calls, 1);
    EXPECT_FALSE(rec.changes.empty());
    table.removeObserver(&rec);
}

TEST_F(MemTableTest, bulkLoadAppendsThenSortsStablyByDate)
{
    table.beginBulkLoad();
    for (const auto& [day, text] : std::vector<std::pair<int, std::string>>{
             {5, "e1"}, {1, "a1"}, {5, "e2"}, {3, "c"}, {1, "a2"}, {5, "e3"}}) {
        table.append();
        table.field(kDue).setAsDate(makeDate(2030, 3, day));
        table.field(kText).setAsString(text);
        table.post();
    }
    // During bulk load, rows stay in posting order, unsorted, until endBulkLoad.
    EXPECT_THAT(texts(), ElementsAre("e1", "a1", "e2", "c", "a2", "e3"));  // file order until the end
    table.endBulkLoad();
    // Equal dates keep their posting order (a1, a2 and e1, e2, e3), unlike single posts, which go
    // in front.
    EXPECT_THAT(texts(), ElementsAre("a1", "a2", "c", "e1", "e2", "e3"));
    // After the load, the cursor is on the first row.
    EXPECT_EQ(table.currentPosition(), 0u);
    // RecIds stay those of posting: a1 was posted second, so 2, and e3 sixth, so 6.
    EXPECT_EQ(table.recId(table.rowAt(0)), 2);
    EXPECT_EQ(table.recId(table.rowAt(5)), 6);
    expectConsistent();
    // The table goes on as usual afterwards.
    add(3, "c0");
    // After the load, a single post again goes in front of equal dates, so c0 comes before c.
    EXPECT_THAT(texts(), ElementsAre("a1", "a2", "c0", "c", "e1", "e2", "e3"));
    expectConsistent();
    // Numbering continues after the bulk-loaded rows, at 7.
    EXPECT_EQ(table.recId(table.currentRow()), 7);
}

TEST_F(MemTableTest, bulkLoadIntoAFilledTableKeepsEarlierRowsAndTheirBookmarks)
{
    add(5, "old5");
    const RowId old3 = add(3, "old3");
    table.beginBulkLoad();
    for (const auto& [day, text] : std::vector<std::pair<int, std::string>>{{3, "new3"}, {1, "new1"}, {5, "new5"}}) {
        table.append();
        table.field(kDue).setAsDate(makeDate(2030, 3, day));
        table.field(kText).setAsString(text);
        table.post();
    }
    table.endBulkLoad();
    // Equal dates in RecId order: the earlier rows first.
    EXPECT_THAT(texts(), ElementsAre("new1", "old3", "new3", "old5", "new5"));
    ASSERT_TRUE(table.bookmarkValid(old3));
    table.gotoBookmark(old3);
    EXPECT_EQ(table.field(kText).asString(), "old3");
    expectConsistent();
}

TEST_F(MemTableTest, manyRandomChangesKeepOrderPositionsAndBookmarks)
{
    // Invariants under a long mixed sequence of posts, moves and deletes.
    std::vector<RowId> alive;
    // A fixed seed makes every run follow the same sequence of steps; dropping the low 8 bits of
    // this linear congruential generator avoids its short-cycled low bits.
    unsigned seed = 12345;
    auto rnd = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 2000; ++step) {
        // Half the steps add a row, three in ten change a row's date, two in ten delete one; a
        // step always adds when no row is alive.
        const unsigned op = rnd(10);
        if (op < 5 || alive.empty()) {
            alive.push_back(add(1 + static_cast<int>(rnd(28)), std::to_string(step)));
        } else if (op < 8) {
            const RowId r = alive[rnd(static_cast<unsigned>(alive.size()))];
            table.gotoBookmark(r);
            table.edit();
            table.field(kDue).setAsDate(makeDate(2030, 3, 1 + static_cast<int>(rnd(28))));
            table.post();
            // After post, the edited row stays current wherever it moved.
            ASSERT_EQ(table.currentRow(), r);
        } else {
            const std::size_t i = rnd(static_cast<unsigned>(alive.size()));
            table.gotoBookmark(alive[i]);
            table.deleteCurrent();
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    ASSERT_EQ(table.recordCount(), alive.size());
    expectConsistent();
    // Dates never decrease from one position to the next.
    for (std::size_t p = 1; p < table.recordCount(); ++p)
        ASSERT_LE(table.dateValue(table.rowAt(p - 1), kDue), table.dateValue(table.rowAt(p), kDue));
    for (RowId r : alive) ASSERT_TRUE(table.bookmarkValid(r));
}

} // namespace
} // namespace platform
