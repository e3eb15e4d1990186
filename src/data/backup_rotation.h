#pragma once
// Which dated backups of the register to keep: the ten newest, whatever
// their age, and the newest of each of the last thirty days (today
// included). Every other one is removed.
#include <cstddef>
#include <vector>

#include "platform/regional/regional_settings.h"

inline constexpr std::size_t kBackupsKeptByRun = 10;
inline constexpr int kBackupDaysKept = 30;

// `backups` holds the moments the backups were made, in any order; of two
// made in the same second the later in the list is the newer. Returns the
// positions in `backups` of the ones to remove, ascending. A backup dated
// after `now` (the clock was put back) is kept only as one of the newest.
std::vector<std::size_t> BackupsToRemove(const std::vector<platform::LocalDateTime>& backups,
                                         const platform::LocalDateTime& now);
