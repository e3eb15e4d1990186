/*
 * Watches a MemTable and, after its stored rows change, rewrites the recovery copy as
 * TAB-separated display text: a line of field names, then one line per row, each ending in CRLF.
 * tableChanged only marks the copy dirty, sets when it is due and calls wantsWork. The owner then
 * calls work() again and again with a time budget. work() waits out the delay, takes the row order
 * and builds the text in 1 MiB pieces, 512 rows at a time, until the budget runs out. It then
 * hands the pieces to a single writer thread, which writes them through ReplacingFile.
 */
#include "data/recovery_keeper.h"

#include "platform/files/error.h"
#include "platform/files/replacing_file.h"

using platform::ChangeKind;

namespace {

void writeCopy(const std::string& path, const std::vector<std::string>& pieces)
{
    platform::ReplacingFile file(path);
    for (const std::string& p : pieces) file.write(p);
    file.commit();
}

} // namespace

RecoveryKeeper::RecoveryKeeper(platform::MemTable& table, std::string copyPath, Clock::duration delay)
    : table_(table), path_(std::move(copyPath)), delay_(delay), copiedVersion_(table.storedVersion())
{
    table_.addObserver(this);
}

RecoveryKeeper::~RecoveryKeeper()
{
    // Notifications stop first; join then waits for a write in flight, whose thread reads path_
    // and the counters through this.
    table_.removeObserver(this);
    if (writer_.joinable()) writer_.join();
}

void RecoveryKeeper::tableChanged(const platform::Change& change)
{
    // Only stored rows go into the copy: moving the cursor or typing into
    // the pending row changes nothing in it.
    switch (change.kind) {
    case ChangeKind::Reset:
    case ChangeKind::RowInserted:
    case ChangeKind::RowChanged:
    case ChangeKind::RowDeleted:
        break;
    default:
        return;
    }
    // A redraw, or a dialog opened and closed without a change, is no
    // reason for a copy: it would only repeat the data file.
    if (path_.empty() || dirty_ || table_.storedVersion() == copiedVersion_) return;
    dirty_ = true;
    dueAt_ = Clock::now() + delay_;
    if (wantsWork) wantsWork();
}

bool RecoveryKeeper::writerBusy()
{
    if (!writer_.joinable()) return false;
    if (!writerDone_.load()) return true;
    // A finished writer is joined here, so writer_ can take a new thread; assigning to a joinable
    // std::thread would call std::terminate.
    writer_.join();
    return false;
}

void RecoveryKeeper::startPass()
{
    dirty_ = false;
    // The version is noted when the pass starts, so a change made while it builds no longer
    // matches and triggers another pass.
    copiedVersion_ = table_.storedVersion();
    building_ = true;
    rs_ = platform::currentRegional();
    const std::size_t count = table_.isOpen() ? table_.recordCount() : 0;
    rows_.resize(count);
    // The RowIds are taken now; rows deleted later are skipped by rowExists, and the regional
    // settings stay fixed for the whole pass.
    for (std::size_t pos = 0; pos < count; ++pos) rows_[pos] = table_.rowAt(pos);
    next_ = 0;
    text_.clear();
    std::string& out = piece();
    const int fields = table_.fieldCount();
    for (int f = 0; f < fields; ++f) {
        if (f > 0) out.push_back('\t');
        out.append(table_.fieldDef(f).name);
    }
    out.append("\r\n");
}

std::string& RecoveryKeeper::piece()
{
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    // A new piece starts once the last reaches 1 MiB; the 4096 extra bytes let a row usually fit
    // without a reallocation.
    if (text_.empty() || text_.back().size() >= kPiece) {
        text_.emplace_back();
        text_.back().reserve(kPiece + 4096);
    }
    return text_.back();
}

bool RecoveryKeeper::buildSlice(Clock::time_point until)
{
    const int fields = table_.fieldCount();
    while (next_ < rows_.size()) {
        const std::size_t end = std::min(rows_.size(), next_ + 512);
        for (; next_ < end; ++next_) {
            const platform::RowId row = rows_[next_];
            if (!table_.rowExists(row)) continue;
            std::string& out = piece();
            for (int f = 0; f < fields; ++f) {
                if (f > 0) out.push_back('\t');
                table_.appendDisplayText(out, row, f, rs_);
            }
            out.append("\r\n");
        }
        // The clock is read only every 512 rows, so a slice can run past its budget by up to 512
        // rows; true means every row is done.
        if (next_ < rows_.size() && Clock::now() >= until) return false;
    }
    return true;
}

// Returns how long to wait before the next call: 20 ms while a writer runs or after starting one,
// the rest of the delay, zero to go on building, or nullopt when nothing is left to do.
std::optional<RecoveryKeeper::Clock::duration> RecoveryKeeper::work(Clock::duration budget)
{
    using namespace std::chrono_literals;
    const Clock::time_point now = Clock::now();
    if (writerBusy()) return 20ms;
    if (!building_) {
        if (!dirty_) return std::nullopt;
        if (now < dueAt_) return dueAt_ - now;
        startPass();
    }
    if (!buildSlice(now + budget)) return Clock::duration::zero();

    building_ = false;
    rows_ = {};
    writerDone_ = false;
    // The pieces move into the thread, which owns them from here; text_ is reset below to a known
    // empty state.
    writer_ = std::thread([this, text = std::move(text_)] {
        try {
            writeCopy(path_, text);
            ++written_;
            failed_ = false;
        } catch (const platform::Error&) {
            failed_ = true;
        }
        writerDone_ = true;
    });
    text_ = {};
    return 20ms;  // to collect the writer, and to see whether changes came meanwhile
}

