#pragma once
// The desktop's regional settings as the core needs them, and the text forms
// of dates and amounts under them. The Qt layer reads the desktop's locale
// and installs it with setCurrentRegional(); tests set it explicitly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct RegionalSettings {
    DateOrder order = DateOrder::DayMonthYear;
    char dateSeparator = '/';
    char decimalSeparator = ',';
    // The day a week starts on, 1 Monday ... 7 Sunday: the filter's "this
    // week", "last week" and "next week" run from it.
    int firstDayOfWeek = 1;

    // day/month/year with "/" and a decimal comma, as on an Italian desktop;
    // also the fallback for the C and POSIX locales.
    static RegionalSettings italian() { return {}; }
    bool operator==(const RegionalSettings&) const = default;
};

const RegionalSettings& currentRegional();
void setCurrentRegional(const RegionalSettings& settings);

// A calendar date as a serial day number: day 0 is 30 December 1899, so
// 1 January 1900 is 2. Reading a date field without a value gives 0.
using Date = std::int32_t;

Date makeDate(int year, int month, int day);
void splitDate(Date date, int& year, int& month, int& day);
bool isValidDate(int year, int month, int day);

// Local wall-clock time; tests may pin it.
struct LocalDateTime {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
LocalDateTime localNow();
void pinLocalNow(std::optional<LocalDateTime> pinned);  // nullopt: real clock
Date today();

// The short date form: two-digit day and month, four-digit year, in the
// settings' order and separator ("05/03/2030"). Ten characters.
std::string formatDate(Date date, const RegionalSettings& rs = currentRegional());
void appendDate(std::string& out, Date date, const RegionalSettings& rs);

// Parses the short date form or day and month of the current year; blanks
// around the numbers and one trailing separator are allowed; one- or
// two-digit years fall in the window from 50 years back to 49 ahead.
// Empty text is not a date here (the caller clears the field).
std::optional<Date> parseDate(std::string_view text, const RegionalSettings& rs = currentRegional());

// "########0.00": minus sign, no grouping, two decimals rounded half away
// from zero, no minus on a value that rounds to zero.
std::string formatAmount(double value, const RegionalSettings& rs = currentRegional());
void appendAmount(std::string& out, double value, const RegionalSettings& rs);
// The same with the thousands grouped ("1.234,00" where the decimal
// separator is a comma, "1,234.00" where it is a point), as people read it.
std::string formatGroupedAmount(double value, const RegionalSettings& rs = currentRegional());

// General notation: up to 15 significant digits, no trailing zeros, the
// settings' decimal separator (1234.5 -> "1234,5" on an Italian desktop).
std::string formatGeneral(double value, const RegionalSettings& rs = currentRegional());

// Blanks, optional sign, digits with at most one decimal separator, an
// optional exponent, blanks. No grouping. Empty text is not a number here.
std::optional<double> parseAmount(std::string_view text, const RegionalSettings& rs = currentRegional());

} // namespace platform
