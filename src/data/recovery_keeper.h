#pragma once
// Keeps the recovery copy of the register up to date while the program
// runs, without ever making the user wait:
//  - changes are coalesced: a copy is due about a second after the first
//    change since the last copy, however many follow;
//  - the copy's text is built on the user-interface thread in short slices
//    (work() is called from the event loop between input events), from the
//    list of rows as it stood when the slice series began: rows deleted
//    meanwhile are skipped, rows added meanwhile wait for the next copy, so
//    every row appears at most once;
//  - the finished text is written, flushed and renamed into place on a
//    worker thread, which owns it and never touches the table.
// The table is only read on the thread that calls work() and tableChanged().
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dataset/mem_table.h"

class RecoveryKeeper : public platform::TableObserver {
public:
    using Clock = std::chrono::steady_clock;

    // Watches `table` and keeps its copy at `copyPath` (nothing is written
    // until the first change of its stored rows).
    RecoveryKeeper(platform::MemTable& table, std::string copyPath,
                   Clock::duration delay = std::chrono::seconds(1));
    // Stops watching and waits for a write in progress; writes nothing more.
    ~RecoveryKeeper() override;
    RecoveryKeeper(const RecoveryKeeper&) = delete;
    RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

    // Does at most about `budget` of work. Returns how long the caller may
    // wait before calling again, or nullopt when there is nothing to do
    // until the next change (wantsWork tells then).
    std::optional<Clock::duration> work(Clock::duration budget = std::chrono::milliseconds(8));

    // Called from tableChanged when a change makes work due; the event
    // loop's driver uses it to wake up.
    std::function<void()> wantsWork;

    const std::string& copyPath() const { return path_; }
    // Copies written so far, and whether the last one failed (a full disk:
    // tried again after the next change).
    int copiesWritten() const { return written_.load(); }
    bool lastWriteFailed() const { return failed_.load(); }

    void tableChanged(const platform::Change& change) override;

private:
    void startPass();
    std::string& piece();
    bool buildSlice(Clock::time_point until);  // true when the text is complete
    bool writerBusy();

    platform::MemTable& table_;
    std::string path_;
    Clock::duration delay_;

    bool dirty_ = false;
    Clock::time_point dueAt_{};
    // The table's stored rows as last copied (or as read, before any copy).
    std::uint64_t copiedVersion_ = 0;

    // The pass under way.
    bool building_ = false;
    std::vector<platform::RowId> rows_;
    std::size_t next_ = 0;
    // The text in pieces of about a megabyte: never one huge string whose
    // growing would copy the whole text at once.
    std::vector<std::string> text_;
    platform::RegionalSettings rs_{};

    std::thread writer_;
    std::atomic<bool> writerDone_{true};
    std::atomic<int> written_{0};
    std::atomic<bool> failed_{false};
};
