/*
 * Counts the pending entries a reminder mentions and turns them into Italian text. RemindersOfFile
 * loads the register's file into a fresh schedule table unless the file is missing or a foreign
 * link. ChooseReminders then sorts each dated, unsettled row into overdue or coming sums, and
 * ReminderText joins counts, sums and any fault into one message. ParseIsoDay and IsoDay convert
 * days to and from yyyy-mm-dd.
 */
#include "data/reminder_choice.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "data/data_file.h"
#include "data/scad_fields.h"
#include "platform/files/file_identity.h"

namespace scad {

namespace {

void add(ReminderSum& sum, const platform::MemTable& table, platform::RowId row)
{
    ++sum.count;
    sum.collect += table.amountValue(row, kImportoAttivo);
    sum.pay += table.amountValue(row, kImportoPassivo);
}

// "da incassare 500,00, da pagare 80,00": the sums that are not zero.
std::string amounts(const ReminderSum& sum, const platform::RegionalSettings& rs)
{
    std::string text;
    auto part = [&](const char* what, double value) {
        // A sum is left out when it prints the same as zero, so a value rounding to zero in the
        // regional form is dropped too; the first part shown is led by ": ", later ones by ", ".
        if (platform::formatGroupedAmount(value, rs) == platform::formatGroupedAmount(0, rs)) return;
        text += text.empty() ? ": " : ", ";
        text += what;
        text += ' ';
        text += platform::formatGroupedAmount(value, rs);
    };
    part("da incassare", sum.collect);
    part("da pagare", sum.pay);
    return text;
}

} // namespace

Reminders ChooseReminders(const platform::MemTable& table, platform::Date today, int daysAhead)
{
    Reminders r;
    r.today = today;
    r.daysAhead = daysAhead;
    // A closed table gives zero counts, with today and daysAhead still set.
    if (!table.isOpen()) return r;
    const platform::Date last = r.lastDay();
    for (std::size_t at = 0, n = table.recordCount(); at < n; ++at) {
        const platform::RowId row = table.rowAt(at);
        if (table.isNull(row, kDScadenza)) continue;
        if (table.textValue(row, kTInserimento) == "S") continue;
        const platform::Date due = table.dateValue(row, kDScadenza);
        // Example: with daysAhead 7 the last day is today + 7, so a row due then is coming and one
        // due a day later is not counted; with 0 only today's rows are coming.
        if (due < today)
            add(r.overdue, table, row);
        else if (due <= last)
            add(r.coming, table, row);
    }
    return r;
}

Reminders RemindersOfFile(const std::string& path, platform::Date today, int daysAhead)
{
    platform::MemTable table(scheduleFields());
    setUpScheduleTable(table);
    table.open();
    std::optional<platform::FileError> fault;
    struct stat st{};
    // No file: a register nobody has written yet, which holds nothing due.
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) {
        // Another user's link could lead to any file of ours, whose rows
        // the notification would then count: refused, as the program does.
        if (const std::optional<std::string> why = platform::foreignLink(path))
            fault = platform::FileError{"\"" + path + "\" " + *why, 0, platform::FileFault::NotRegular};
        else if (const platform::FileResult<void> read = LoadDataFile(table, path); !read.ok())
            fault = read.error();
    }
    Reminders r = ChooseReminders(table, today, daysAhead);
    r.fault = std::move(fault);
    r.path = path;
    return r;
}

std::string ReminderText(const Reminders& r, const platform::RegionalSettings& rs)
{
    std::string text;
    // One overdue entry reads "1 scaduta", more read "scadute"; a middle dot separates this from
    // the coming part.
    if (r.overdue.count > 0)
        text += std::to_string(r.overdue.count) + (r.overdue.count == 1 ? " scaduta" : " scadute") + amounts(r.overdue, rs);
    if (r.coming.count > 0) {
        if (!text.empty()) text += " \u00B7 ";
        text += std::to_string(r.coming.count);
        if (r.daysAhead == 0)
            text += " in scadenza oggi";
        else
            text += " entro " + std::to_string(r.daysAhead) + (r.daysAhead == 1 ? " giorno" : " giorni");
        text += amounts(r.coming, rs);
    }
    if (r.fault) {
        if (!text.empty()) text += '\n';
        std::string reason = r.fault->message;
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
        // Stopped names a damaged register, with its line only when above zero; every other fault
        // says the register could not be read.
        if (r.fault->fault == platform::FileFault::Stopped) {
            text += "Il registro delle scadenze \"" + r.path + "\" è danneggiato";
            if (r.fault->line > 0) text += " alla riga " + std::to_string(r.fault->line);
            text += " (" + reason + "): le righe seguenti non sono state controllate.";
        } else {
            text += "Il registro delle scadenze non può essere letto (" + reason
                + "): le scadenze non sono state controllate.";
        }
    }
    return text;
}

std::optional<platform::Date> ParseIsoDay(const std::string& text)
{
    if (text.size() != 10) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        // Positions 4 and 7 must be dashes and all others digits, so the stoi calls below always
        // see plain digits.
        if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return std::nullopt;
    }
    const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
    // Month 13, or a day past the month's length, gives nullopt.
    if (!platform::isValidDate(y, m, d)) return std::nullopt;
    return platform::makeDate(y, m, d);
}

std::string IsoDay(platform::Date date)
{
    int y = 0, m = 0, d = 0;
    platform::splitDate(date, y, m, d);
    char text[16];
    // Zero-padded to four, two and two digits, the form ParseIsoDay accepts.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

} // namespace scad
