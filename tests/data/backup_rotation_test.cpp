// Which dated backups the rotation removes: the ten newest stay, and the
// newest of each of the last thirty days.
#include "data/backup_rotation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::LocalDateTime;

// A moment `daysAgo` days before `now`'s date, at `hour`:`minute`.
LocalDateTime at(const LocalDateTime& now, int daysAgo, int hour, int minute = 0, int second = 0)
{
    // makeDate turns the date into a day count, so subtracting whole days crosses month and year
    // ends: from 1 March 2026, one day back is 28 February. A negative daysAgo gives a later date.
    LocalDateTime t;
    platform::splitDate(platform::makeDate(now.year, now.month, now.day) - daysAgo, t.year, t.month, t.day);
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// The moment most cases rotate at; the runs made today from hour 0 all come before it.
const LocalDateTime kNow{2026, 12, 11, 18, 0, 0};
// Its thirty days reach back across February 2026, which has 28 days, so day 29 back is 31
// January.
const LocalDateTime kFirstOfMarch{2026, 3, 1, 12, 0, 0};

// `count` backups on one day, at hours first, first+1, ...
std::vector<LocalDateTime> runs(const LocalDateTime& now, int daysAgo, int count, int firstHour = 0)
{
    std::vector<LocalDateTime> out;
    // Run i sits at hour firstHour + i / 60, minute i % 60: ten runs from hour 0 fall at 00:00 to
    // 00:09, run 61 at 01:01, and index 0 is always the oldest.
    for (int i = 0; i < count; ++i) out.push_back(at(now, daysAgo, firstHour + i / 60, i % 60));
    return out;
}

// Parts are joined in order, so expected indexes count across them: after ten runs of today, index
// 10 is the first backup of the next part.
std::vector<LocalDateTime> join(std::initializer_list<std::vector<LocalDateTime>> parts)
{
    std::vector<LocalDateTime> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RotationCase {
    const char* name;
    LocalDateTime now;
    std::vector<LocalDateTime> backups;
    // Indexes into backups, in ascending order, as BackupsToRemove is expected to return them.
    std::vector<std::size_t> removed;
};

TEST(BackupRotation, keepsTheTenNewestAndTheNewestOfEachOfThirtyDays)
{
    // Worked cases: in the shuffled list the two oldest, hours 1 and 0, sit at indexes 1 and 11;
    // from 1 March 2026 day 29 back is 31 January, so 30 January at index 10 goes; from 10 January
    // 2027 day 29 back is 12 December, so 11 December goes.
    const std::vector<RotationCase> cases = {
        {"nothing to rotate", kNow, {}, {}},
        {"ten runs today are all kept", kNow, runs(kNow, 0, 10), {}},
        {"the eleventh run today drops the oldest of the day", kNow, runs(kNow, 0, 11), {0}},
        {"the order of the list does not matter",
         kNow,
         {at(kNow, 0, 9), at(kNow, 0, 1), at(kNow, 0, 8), at(kNow, 0, 2), at(kNow, 0, 7), at(kNow, 0, 3),
          at(kNow, 0, 6), at(kNow, 0, 4), at(kNow, 0, 5), at(kNow, 0, 10), at(kNow, 0, 11), at(kNow, 0, 0)},
         {1, 11}},
        {"old backups stay while they are among the ten newest", kNow, runs(kNow, 400, 3), {}},
        {"one a day is kept for the thirty days back to day 29",
         kNow,
         join({runs(kNow, 0, 10), {at(kNow, 1, 8), at(kNow, 15, 8), at(kNow, 29, 23, 59, 59)}}),
         {}},
        {"day 30 is out once it is not among the ten newest",
         kNow,
         join({runs(kNow, 0, 10), {at(kNow, 30, 23, 59, 59), at(kNow, 29, 0)}}),
         {10}},
        {"of several runs on an older day only the day's last stays",
         kNow,
         join({runs(kNow, 0, 10), {at(kNow, 5, 9), at(kNow, 5, 17), at(kNow, 5, 12)}}),
         {10, 12}},
        {"the last run of today is kept even when ten runs are newer in the clock",
         kNow,
         join({runs(kNow, -1, 10), {at(kNow, 0, 9), at(kNow, 0, 17)}}),
         {10}},
        {"in one second the later in the list is the newer",
         kNow,
         std::vector<LocalDateTime>(11, at(kNow, 0, 12)),
         {0}},
        {"thirty days counted across a short month",
         kFirstOfMarch,
         join({runs(kFirstOfMarch, 0, 10), {{2026, 1, 30, 22, 0, 0}, {2026, 1, 31, 9, 0, 0}, {2026, 2, 28, 9, 0, 0}}}),
         {10}},
        {"thirty days counted across a year's end",
         {2027, 1, 10, 8, 0, 0},
         join({runs({2027, 1, 10, 8, 0, 0}, 0, 10), {{2026, 12, 11, 9, 0, 0}, {2026, 12, 12, 9, 0, 0}}}),
         {10}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupsToRemove(c.backups, c.now), c.removed);
    }
}

// Two runs a day for sixty days, the rotation after each: what is left is the
// last ten runs and one backup a day for thirty days, nothing older.
TEST(BackupRotation, settlesOnTenRunsAndThirtyDaysWhenRunDaily)
{
    const LocalDateTime start{2026, 11, 1, 0, 0, 0};
    const platform::Date first = platform::makeDate(start.year, start.month, start.day);
    std::vector<LocalDateTime> kept;
    LocalDateTime now;
    for (int day = 0; day < 60; ++day) {
        for (const int hour : {9, 17}) {
            platform::splitDate(first + day, now.year, now.month, now.day);
            now.hour = hour;
            kept.push_back(now);
            const std::vector<std::size_t> removed = BackupsToRemove(kept, now);
            // kept.size() - 1 is the index of the backup pushed just before the call.
            ASSERT_TRUE(std::find(removed.begin(), removed.end(), kept.size() - 1) == removed.end())
                << "the backup just made is never removed";
            // Erasing from the highest index down keeps the lower indexes pointing at their
            // backups; this relies on removed being in ascending order.
            for (auto it = removed.rbegin(); it != removed.rend(); ++it) kept.erase(kept.begin() + *it);
        }
    }
    // Days 0..4 back: both runs (the ten newest); days 5..29: the evening run.
    std::vector<LocalDateTime> expected;
    const platform::Date today = platform::makeDate(now.year, now.month, now.day);
    // Built oldest first, the order kept holds them in, since each new run is pushed at its end.
    for (int back = 29; back >= 0; --back) {
        for (const int hour : {9, 17}) {
            if (back >= 5 && hour == 9) continue;
            LocalDateTime t;
            platform::splitDate(today - back, t.year, t.month, t.day);
            t.hour = hour;
            expected.push_back(t);
        }
    }
    // Rendering both lists as text makes a mismatch print the dates that differ.
    const auto text = [](const std::vector<LocalDateTime>& v) {
        std::string s;
        for (const auto& t : v)
            s += std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " "
                + std::to_string(t.hour) + "h\n";
        return s;
    };
    EXPECT_EQ(text(kept), text(expected));
}

} // namespace
