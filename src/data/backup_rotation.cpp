/*
 * Ranks the backups newest first, keeps the first kBackupsKeptByRun by rank, then walks the
 * ranking keeping the first backup met for each of the last kBackupDaysKept days, and returns the
 * indices of every other backup.
 */
#include "data/backup_rotation.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

auto key(const platform::LocalDateTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second); }

} // namespace

std::vector<std::size_t> BackupsToRemove(const std::vector<platform::LocalDateTime>& backups,
                                         const platform::LocalDateTime& now)
{
    // Newest first.
    std::vector<std::size_t> order(backups.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Equal times rank the later position as newer.
        return key(backups[a]) > key(backups[b]) || (key(backups[a]) == key(backups[b]) && a > b);
    });

    const platform::Date today = platform::makeDate(now.year, now.month, now.day);
    std::vector<bool> keep(backups.size(), false);
    std::vector<bool> dayTaken(kBackupDaysKept, false);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const std::size_t i = order[rank];
        if (rank < kBackupsKeptByRun) keep[i] = true;
        const platform::LocalDateTime& t = backups[i];
        const bool valid = platform::isValidDate(t.year, t.month, t.day);
        // An invalid date gets -1, which the next test skips; with now on 10 March, a backup of 8
        // March gives 2, and 30 or more falls outside the slots 0 to 29.
        const long daysAgo = valid ? long{today} - platform::makeDate(t.year, t.month, t.day) : -1;
        if (daysAgo < 0 || daysAgo >= kBackupDaysKept || key(t) > key(now)) continue;
        // Walking newest first, the first backup met for a day is that day's newest.
        if (!dayTaken[static_cast<std::size_t>(daysAgo)]) {
            dayTaken[static_cast<std::size_t>(daysAgo)] = true;
            keep[i] = true;
        }
    }
    std::vector<std::size_t> remove;
    for (std::size_t i = 0; i < backups.size(); ++i)
        if (!keep[i]) remove.push_back(i);
    return remove;
}
