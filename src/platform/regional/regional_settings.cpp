/*
 * Keeps the process-wide regional settings, starting from the Italian ones, and converts dates and
 * amounts between values and text in their form. A Date is a day count, with makeDate(1899, 12,
 * 30) as 0, built and split by civil-calendar arithmetic on proleptic Gregorian years; parseDate
 * reads two or three numbers in the settings' order and separator. localNow reads the clock at
 * most once per second or returns a time set by pinLocalNow, and today and two-digit years depend
 * on it. Amounts are written with two decimals through a fast binary rounding or an exact decimal
 * path, formatGeneral writes up to 15 significant digits, and parseAmount reads both forms back.
 */
#include "platform/regional/regional_settings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>

namespace platform {

namespace {

RegionalSettings& current()
{
    // Built on first use; setCurrentRegional overwrites it in place, so references from
    // currentRegional see the change.
    static RegionalSettings settings = RegionalSettings::italian();
    return settings;
}

std::optional<LocalDateTime>& pinnedNow()
{
    // Empty unless pinLocalNow set a time, which localNow then returns.
    static std::optional<LocalDateTime> pinned;
    return pinned;
}

// Days since 1 March of year 0 style arithmetic (proleptic Gregorian), so that
// any year 1..9999 converts without tables.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Moving January and February to the end of the previous year puts the leap day last, so the
    // day of the year needs no leap test.
    y -= m <= 2;
    // Rounds down for negative years, so era is a floor division by 400.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: March 1 gives 0, and the (153 m + 2) / 5 term adds 31, then 30,
    // then 31 for the following months.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Day number of the serial origin; makeDate subtracts it, so makeDate(1899, 12, 31) is 1.
constexpr std::int64_t kSerialEpoch = daysFromCivil(1899, 12, 30);

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 1900 has 28 days in February and 2000 has 29; month must be 1..12.
    if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        return 29;
    return kDays[month - 1];
}

void appendTwo(std::string& out, int value)
{
    // Dividing by 10 and taking % 10 keeps only the last two digits, so 7 gives 07 and 123 gives
    // 23.
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

void appendFour(std::string& out, int value)
{
    // Year 987 gives 0987.
    appendTwo(out, value / 100);
    appendTwo(out, value % 100);
}

bool isBlank(char c) { return c == ' '; }

// Reads blanks, a number of 1..4 digits, blanks. Returns digit count (0: none).
int scanNumber(std::string_view text, std::size_t& pos, int& value)
{
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    int digits = 0;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Five or more digits count as no number at all.
        if (++digits > 4) return 0;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    return digits;
}

} // namespace

const RegionalSettings& currentRegional() { return current(); }
void setCurrentRegional(const RegionalSettings& settings) { current() = settings; }

bool isValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
        && day <= daysInMonth(year, month);
}

Date makeDate(int year, int month, int day)
{
    // makeDate does no checking; callers validate with isValidDate first.
    return static_cast<Date>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))
                             - kSerialEpoch);
}

void splitDate(Date date, int& year, int& month, int& day)
{
    // Reverses daysFromCivil: back to the civil day count, then the era, the day of the era and
    // the year of the era in the March-based calendar.
    const std::int64_t z = static_cast<std::int64_t>(date) + kSerialEpoch + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March: 0..9 are March to December, and 10 and 11 are January and
    // February, whose year is one later.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

LocalDateTime localNow()
{
    if (pinnedNow())
        return *pinnedNow();
    // The table asks once per row while a register is read: convert each
    // second once.
    static std::time_t cachedSecond = -1;
    static LocalDateTime cached;
    const std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm tm{};
        // localtime_r uses the system time zone; tm_year counts from 1900 and tm_mon from 0.
        localtime_r(&now, &tm);
        cached = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        cachedSecond = now;
    }
    return cached;
}

void pinLocalNow(std::optional<LocalDateTime> pinned) { pinnedNow() = pinned; }

Date today()
{
    const LocalDateTime now = localNow();
    return makeDate(now.year, now.month, now.day);
}

void appendDate(std::string& out, Date date, const RegionalSettings& rs)
{
    int y, m, d;
    splitDate(date, y, m, d);
    // Day and month always take two digits and the year four: day 5, month 3, year 987 with '/' in
    // day-month-year order gives 05/03/0987.
    const char sep = rs.dateSeparator;
    switch (rs.order) {
    case DateOrder::DayMonthYear:
        appendTwo(out, d); out.push_back(sep); appendTwo(out, m); out.push_back(sep); appendFour(out, y);
        break;
    case DateOrder::MonthDayYear:
        appendTwo(out, m); out.push_back(sep); appendTwo(out, d); out.push_back(sep); appendFour(out, y);
        break;
    case DateOrder::YearMonthDay:
        appendFour(out, y); out.push_back(sep); appendTwo(out, m); out.push_back(sep); appendTwo(out, d);
        break;
    }
}

std::string formatDate(Date date, const RegionalSettings& rs)
{
    std::string out;
    // Ten characters: two, two and four digits with two separators.
    out.reserve(10);
    appendDate(out, date, rs);
    return out;
}

std::optional<Date> parseDate(std::string_view text, const RegionalSettings& rs)
{
    int values[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    std::size_t pos = 0;
    for (;;) {
        // values[count] goes no further than values[2], because the loop leaves after the third
        // number or refuses a fourth.
        const int n = scanNumber(text, pos, values[count]);
        if (n == 0) return std::nullopt;
        digits[count] = n;
        ++count;
        if (pos == text.size()) break;
        // Only the settings' separator joins numbers; any other character there fails the parse.
        if (text[pos] != rs.dateSeparator) return std::nullopt;
        ++pos;
        // One separator may follow the last number, with blanks after it.
        std::size_t rest = pos;
        while (rest < text.size() && isBlank(text[rest])) ++rest;
        if (rest == text.size()) break;
        if (count == 3) return std::nullopt;
    }
    // A lone number is no date.
    if (count < 2) return std::nullopt;

    int year, month, day;
    int yearDigits;
    // The clock only for a date without its year or with two digits of it.
    const auto nowYear = [] { return localNow().year; };
    // Two numbers are taken as day and month, or month and day, in the current year;
    // year-month-day order also reads them as month and day.
    if (count == 2) {
        year = nowYear();
        yearDigits = 4;
        if (rs.order == DateOrder::DayMonthYear) {
            day = values[0]; month = values[1];
        } else {
            month = values[0]; day = values[1];
        }
    } else {
        switch (rs.order) {
        case DateOrder::DayMonthYear:
            day = values[0]; month = values[1]; year = values[2]; yearDigits = digits[2];
            break;
        case DateOrder::MonthDayYear:
            month = values[0]; day = values[1]; year = values[2]; yearDigits = digits[2];
            break;
        default:
            year = values[0]; month = values[1]; day = values[2]; yearDigits = digits[0];
            break;
        }
    }
    // One or two written digits put the year in the hundred years starting 50 before now: with
    // start 1950, 49 gives 2049 and 50 gives 1950. A year written as 0049 keeps the value 49.
    if (yearDigits <= 2) {
        const int start = nowYear() - 50;
        year += start - start % 100;
        if (year < start) year += 100;
    }
    // An invalid day or month, or a year outside 1..9999, gives no date.
    if (!isValidDate(year, month, day)) return std::nullopt;
    return makeDate(year, month, day);
}

namespace {

// Decimal digits of |value| rounded to 15 significant digits, and the power
// of ten of the first one: value = 0.d1d2d3... * 10^exponent.
struct Decimal {
    char digits[20];
    int count = 0;
    int exponent = 0;
};

Decimal toDecimal15(double value)
{
    Decimal dec;
    char buf[40];
    // Scientific form with 14 decimals gives 15 significant digits, rounded by to_chars: 1234.5
    // becomes 1.23450000000000e+03.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    // buf: d.ddddddddddddddde[+-]xx
    const char* p = buf;
    const char* end = res.ptr;
    while (p < end && *p != 'e') {
        if (*p != '.') dec.digits[dec.count++] = *p;
        ++p;
    }
    int exp10 = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp10);
    // The exponent of 0.d1d2... is one more than the scientific one; for 1234.5 the result is
    // digits 12345 and exponent 4 once trailing zeros are cut.
    dec.exponent = exp10 + 1;
    while (dec.count > 1 && dec.digits[dec.count - 1] == '0') --dec.count;
    // Zero gets exponent 0 and the single digit 0.
    if (dec.count == 1 && dec.digits[0] == '0') dec.exponent = 0;
    return dec;
}

void appendAmountSlow(std::string& out, double value, char decimalSeparator)
{
    const Decimal dec = toDecimal15(value);
    // Digits of the value scaled by 100, rounded half away from zero.
    // Three spare places in front for the leading zeros of small values.
    char storage[400];  // up to 309 integer digits + 2 decimals
    char* scaled = storage + 3;
    int n = 0;
    // intDigits counts the digits of value × 100 before its point: 0.125 has exponent 0, so the
    // digits 12 are kept, and the next one, 5, rounds them up to 13.
    const int intDigits = dec.exponent + 2;  // digits before the rounding point
    bool roundUp = false;
    // Below a cent the scaled integer part is 0; with intDigits 0 the first digit is tenths of a
    // cent and can round it up to one cent.
    if (intDigits <= 0) {
        roundUp = intDigits == 0 && dec.count > 0 && dec.digits[0] >= '5';
        scaled[n++] = '0';
    } else {
        for (int i = 0; i < intDigits; ++i)
            scaled[n++] = i < dec.count ? dec.digits[i] : '0';
        roundUp = intDigits < dec.count && dec.digits[intDigits] >= '5';
    }
    if (roundUp) {
        int i = n - 1;
        while (i >= 0 && scaled[i] == '9') scaled[i--] = '0';
        if (i >= 0) {
            ++scaled[i];
        } else {
            std::memmove(scaled + 1, scaled, static_cast<std::size_t>(n));
            scaled[0] = '1';
            ++n;
        }
    }
    int first = 0;
    while (first < n - 1 && scaled[first] == '0') ++first;
    // A value that rounds to 0,00 gets no minus sign.
    const bool zero = (n - first == 1 && scaled[first] == '0');
    if (value < 0 && !zero) out.push_back('-');
    // At least three digits: one before the separator, two after.
    while (n - first < 3) scaled[--first] = '0';
    out.append(scaled + first, static_cast<std::size_t>(n - first - 2));
    out.push_back(decimalSeparator);
    out.append(scaled + n - 2, 2);
}

} // namespace

void appendAmount(std::string& out, double value, const RegionalSettings& rs)
{
    if (!std::isfinite(value)) {
        out.append(std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF"));
        return;
    }
    // Most amounts are far from a half cent: round the scaled binary value
    // directly, and leave the near-half cases to the exact decimal path.
    // The margin covers the binary error of the scaled value, which grows
    // with it: large amounts always take the exact path.
    const double scaled = std::fabs(value) * 100.0;
    if (scaled < 1e13) {
        const double whole = std::floor(scaled);
        const double frac = scaled - whole;
        // 3.14159 scales to 314.159, whose fraction 0.159 is far from a half, giving 314 cents
        // written 3,14; 0.125 scales to exactly 12.5 and takes the exact path.
        if (std::fabs(frac - 0.5) > scaled * 1e-13 + 1e-7) {
            const auto cents = static_cast<std::uint64_t>(frac > 0.5 ? whole + 1 : whole);
            if (value < 0 && cents != 0) out.push_back('-');
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof buf, cents / 100);
            out.append(buf, res.ptr);
            out.push_back(rs.decimalSeparator);
            appendTwo(out, static_cast<int>(cents % 100));
            return;
        }
    }
    appendAmountSlow(out, value, rs.decimalSeparator);
}

std::string formatGroupedAmount(double value, const RegionalSettings& rs)
{
    const std::string plain = formatAmount(value, rs);
    // The thousands separator is whichever of '.' and ',' the decimal separator is not: 1234567,89
    // becomes 1.234.567,89.
    const char thousands = rs.decimalSeparator == ',' ? '.' : ',';
    const std::size_t sign = !plain.empty() && plain[0] == '-' ? 1 : 0;
    const std::size_t point = plain.find(rs.decimalSeparator);
    const std::size_t digits = (point == std::string::npos ? plain.size() : point) - sign;
    std::string grouped = plain.substr(0, sign);
    for (std::size_t i = 0; i < digits; ++i) {
        // A group mark goes where the number of digits still to come is a multiple of three.
        if (i > 0 && (digits - i) % 3 == 0) grouped += thousands;
        grouped += plain[sign + i];
    }
    grouped += plain.substr(sign + digits);
    return grouped;
}

std::string formatAmount(double value, const RegionalSettings& rs)
{
    std::string out;
    appendAmount(out, value, rs);
    return out;
}

std::string formatGeneral(double value, const RegionalSettings& rs)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    std::string out;
    const Decimal dec = toDecimal15(value);
    if (dec.count == 1 && dec.digits[0] == '0')
        return "0";
    if (value < 0) out.push_back('-');
    // An exponent above 15 or below -3 switches to scientific form: 1e20 has digit 1 and exponent
    // 21 and is written 1E20.
    if (dec.exponent > 15 || dec.exponent < -3) {
        // Scientific: d[,ddd]E[-]x
        out.push_back(dec.digits[0]);
        if (dec.count > 1) {
            out.push_back(rs.decimalSeparator);
            out.append(dec.digits + 1, static_cast<std::size_t>(dec.count - 1));
        }
        out.push_back('E');
        if (dec.exponent - 1 < 0) out.push_back('-');
        char buf[8];
        auto res = std::to_chars(buf, buf + sizeof buf, std::abs(dec.exponent - 1));
        out.append(buf, res.ptr);
        return out;
    }
    // 0.0001234 has exponent -3 and is written as 0, the separator, three zeros, then 1234.
    if (dec.exponent <= 0) {
        out.push_back('0');
        out.push_back(rs.decimalSeparator);
        out.append(static_cast<std::size_t>(-dec.exponent), '0');
        out.append(dec.digits, static_cast<std::size_t>(dec.count));
        return out;
    }
    // The integer part is padded with zeros where the digits run out: 1.5e6 has digits 15 and
    // exponent 7 and is written 1500000.
    for (int i = 0; i < dec.exponent; ++i)
        out.push_back(i < dec.count ? dec.digits[i] : '0');
    if (dec.count > dec.exponent) {
        out.push_back(rs.decimalSeparator);
        out.append(dec.digits + dec.exponent, static_cast<std::size_t>(dec.count - dec.exponent));
    }
    return out;
}

namespace {

// Whether a number in the C form (digits, '.', 'e' and exponent) that a
// double cannot hold lies below 1 rather than above it: its first
// significant digit's place, plus the exponent, is negative.
bool belowSmallestDouble(const char* buf, std::size_t len)
{
    // Place and exponent stop growing at this cap, so long digit strings cannot overflow the
    // counts.
    constexpr long long kFar = 1'000'000'000'000LL;
    long long place = 0;  // the place of the first significant digit: 1 for units, 0 for tenths, -1 ...
    bool seenPoint = false, significant = false;
    std::size_t i = 0;
    for (; i < len && buf[i] != 'e'; ++i) {
        if (buf[i] == '.') {
            seenPoint = true;
        } else if (!significant && buf[i] == '0') {
            if (seenPoint) --place;
        } else if (!significant) {
            significant = true;
            if (!seenPoint) place = 1;
        } else if (!seenPoint && place < kFar) {
            ++place;
        }
    }
    long long exponent = 0;
    if (i < len) {
        ++i;
        const bool minus = i < len && buf[i] == '-';
        if (minus) ++i;
        for (; i < len; ++i)
            if (exponent < kFar) exponent = exponent * 10 + (buf[i] - '0');
        if (minus) exponent = -exponent;
    }
    // 0.00012e-400 has place -3 and a sum of -403, so it is below; 12e-400 has place 2 and is
    // below as well; 1e400 is not, so it stays an error.
    return significant && place + exponent < 0;
}

} // namespace

std::optional<double> parseAmount(std::string_view text, const RegionalSettings& rs)
{
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n && isBlank(text[pos])) ++pos;
    std::size_t end = n;
    while (end > pos && isBlank(text[end - 1])) --end;
    if (pos == end) return std::nullopt;

    // Copy into the C form that from_chars reads: '.' as the separator, no '+'.
    // Amounts the program wrote itself may be hundreds of digits long.
    char small[128];
    std::string large;
    char* buf = small;
    // Texts of 126 characters or more get a heap buffer sized to them; shorter ones use the stack
    // array.
    if (end - pos >= sizeof small - 2) {
        large.resize(end - pos + 2);
        buf = large.data();
    }
    std::size_t len = 0;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    int digits = 0;
    bool separator = false;
    std::uint64_t mantissa = 0;  // the digits as one number, while it stays exact
    int decimals = 0;
    for (; pos < end; ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            ++digits;
            buf[len++] = c;
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            // Counts the digits after the separator, which index kPowers below.
            decimals += separator;
        } else if (c == rs.decimalSeparator && !separator) {
            separator = true;
            buf[len++] = '.';
        } else {
            // Any other character ends the number; only an exponent may follow it.
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    // With 15 digits or fewer the mantissa stays below 10^15 and decimals at most 15, so both are
    // exact in a double: 1234,56 is read as 123456 / 100.
    if (pos == end && digits <= 15) {
        // As the program writes amounts: both numbers exact, the quotient
        // rounded once, to the same double the general reading gives.
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double value = static_cast<double>(mantissa) / kPowers[decimals];
        return negative ? -value : value;
    }
    if (pos < end) {
        if (text[pos] != 'e' && text[pos] != 'E') return std::nullopt;
        buf[len++] = 'e';
        ++pos;
        if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
            if (text[pos] == '-') buf[len++] = '-';
            ++pos;
        }
        int expDigits = 0;
        for (; pos < end && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            buf[len++] = text[pos];
            ++expDigits;
        }
        if (expDigits == 0 || pos < end) return std::nullopt;
    }
    double value = 0;
    const auto res = std::from_chars(buf, buf + len, value);
    // Too small for a double: zero, as the C library rounds it. Too large
    // stays no number.
    if (res.ec == std::errc::result_out_of_range && res.ptr == buf + len && belowSmallestDouble(buf, len))
        return 0.0;
    if (res.ec != std::errc() || res.ptr != buf + len || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace platform
