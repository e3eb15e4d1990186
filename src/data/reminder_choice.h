#pragma once
// The entries a reminder names: pending entries (settled flag other than
// "S") that are overdue (due before today) or fall due from today to the
// last day ahead, counted and summed apart; and the text that tells the
// user. Reads the register's file only, never locks or writes anything, so
// that it runs beside an open copy of the program.
#include <optional>
#include <string>

#include "platform/dataset/mem_table.h"
#include "platform/files/file_error.h"
#include "platform/regional/regional_settings.h"

namespace scad {

// Entries counted, with their amounts to collect (attivo) and to pay (passivo).
struct ReminderSum {
    long count = 0;
    double collect = 0;
    double pay = 0;
    bool operator==(const ReminderSum&) const = default;
};

struct Reminders {
    platform::Date today = 0;
    int daysAhead = 0;
    ReminderSum overdue;  // due before today
    ReminderSum coming;   // due from today to lastDay(), both included
    // The register could not be read whole: why. The sums then hold the
    // rows read before the fault.
    std::optional<platform::FileError> fault;
    std::string path;  // the file read, for the fault's text

    platform::Date lastDay() const { return today + daysAhead; }
    bool anyDue() const { return overdue.count > 0 || coming.count > 0; }
    // A notification is due: entries to name, or a register that could not be read.
    bool worthTelling() const { return anyDue() || fault.has_value(); }
};

// The days ahead a reminder looks when not told.
inline constexpr int kDefaultReminderDays = 7;
// The most it accepts: ten years.
inline constexpr int kMaxReminderDays = 3660;

// Chooses among the rows of `table`, a schedule table (scheduleFields()).
// Entries without a due date are never chosen.
Reminders ChooseReminders(const platform::MemTable& table, platform::Date today, int daysAhead);

// Reads the register's file at `path` read-only and chooses among its rows.
// No file at all is an empty register; a file that cannot be read, or is
// read only in part, leaves its reason in `fault`.
Reminders RemindersOfFile(const std::string& path, platform::Date today, int daysAhead);

// The notification's text, UTF-8, amounts in the regional form with their
// thousands grouped: "2 scadute: da pagare 1.234,00 · 3 entro 7 giorni:
// da incassare 500,00, da pagare 80,00", then, on a line of its own, what
// went wrong reading the register. Empty when there is nothing to tell.
std::string ReminderText(const Reminders& reminders, const platform::RegionalSettings& rs = platform::currentRegional());


// A day given as "yyyy-mm-dd" (the form of command lines and of the
// environment); nullopt for anything else.
std::optional<platform::Date> ParseIsoDay(const std::string& text);
std::string IsoDay(platform::Date date);

} // namespace scad
