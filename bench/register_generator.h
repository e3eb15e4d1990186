/*
 * Every value comes from one splitmix64 stream in a fixed order of draws per line, so the same
 * seed and shuffle flag give byte-identical registers. appendLine builds one tab-separated, CR LF
 * line into a caller's string. writeFile uses it to gather the header and lines into one buffer
 * that it writes out about a megabyte at a time.
 */
#pragma once
// A register of made-up schedule entries, written in the data file's form
// under the Italian regional settings, for benchmarks that need one. Rows
// come in due-date order, as the program writes them, or shuffled.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/regional/regional_settings.h"

namespace bench {

class RegisterGenerator {
public:
    // The seed is the whole state: two generators built alike and called alike produce the same
    // rows.
    explicit RegisterGenerator(bool shuffled = false, std::uint64_t seed = 20261211)
        : shuffled_(shuffled), state_(seed) {}

    static const char* header()
    {
        return "d_scadenza\tdescrizione\tdata_documento\tn_documento\tt_documento\t"
               "importo_attivo\timporto_passivo\tsaldo\tt_inserimento\tNumScad\r\n";
    }

    // Line `index` of a register of `rows` lines, CR LF included, appended to `out`.
    void appendLine(std::string& out, std::size_t index, std::size_t rows)
    {
        static constexpr const char* kWords[] = {
            "Fattura", "acconto", "saldo", "fornitura", "materiale", "ufficio", "consulenza",
            "affitto", "canone", "manutenzione", "rata", "leasing", "energia", "telefono",
            "assicurazione", "trasporto", "cliente", "Rossi", "Bianchi", "Verdi", "srl", "spa",
        };
        const platform::RegionalSettings rs = platform::RegionalSettings::italian();
        const platform::Date base = platform::makeDate(2015, 1, 1);
        // Twenty years of due dates.
        const platform::Date due = base + static_cast<platform::Date>(
            shuffled_ ? next() % 7300 : index * 7300 / (rows ? rows : 1));
        platform::appendDate(out, due, rs);
        out.push_back('\t');
        // One to six words, then the description is cut to 75 bytes counted from its own start,
        // not from the line's.
        const int words = 1 + static_cast<int>(next() % 6);
        const std::size_t start = out.size();
        for (int w = 0; w < words; ++w) {
            if (w > 0) out.push_back(' ');
            out.append(kWords[next() % (sizeof kWords / sizeof *kWords)]);
        }
        if (out.size() - start > 75) out.resize(start + 75);
        out.push_back('\t');
        // The document date falls 0 to 89 days before the due date.
        platform::appendDate(out, due - static_cast<platform::Date>(next() % 90), rs);
        out.push_back('\t');
        out.append(std::to_string(next() % 100000));
        out.push_back('/');
        // Document numbers read like "123/2031", the year drawn from 2015 to 2034.
        out.append(std::to_string(2015 + next() % 20));
        out.push_back('\t');
        // Totals run from 0,00 to 9999,99; a receivable puts the total in the active amount and a
        // positive balance, otherwise in the passive amount and a negative one.
        const double total = static_cast<double>(next() % 1000000) / 100.0;
        const bool receivable = next() % 2 == 0;
        platform::appendAmount(out, total, rs);
        out.push_back('\t');
        platform::appendAmount(out, receivable ? total : 0.0, rs);
        out.push_back('\t');
        platform::appendAmount(out, receivable ? 0.0 : total, rs);
        out.push_back('\t');
        platform::appendAmount(out, receivable ? total : -total, rs);
        out.push_back('\t');
        out.append(next() % 3 == 0 ? "S" : " ");
        out.push_back('\t');
        const std::uint64_t k = next();
        // Twelve digits plus the terminator.
        char key[13];
        // Each pair takes a different slice of the one draw: the divisors 30, 360, 10080, 241920
        // and 14515200 are running products of the ranges 30, 12, 28, 24 and 60, giving pairs
        // 10–39, 1–12, 1–28, 0–23, 0–59 and 0–59.
        std::snprintf(key, sizeof key, "%02d%02d%02d%02d%02d%02d", static_cast<int>(k % 30 + 10),
                      static_cast<int>(k / 30 % 12 + 1), static_cast<int>(k / 360 % 28 + 1),
                      static_cast<int>(k / 10080 % 24), static_cast<int>(k / 241920 % 60),
                      static_cast<int>(k / 14515200 % 60));
        out.append(key);
        out.append("\r\n");
    }

    // Writes a whole register of `rows` entries to `path`; false on failure.
    bool writeFile(const std::string& path, std::size_t rows)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::string chunk = header();
        for (std::size_t i = 0; i < rows; ++i) {
            appendLine(chunk, i, rows);
            // Flushing past 1 MiB bounds the buffer however many rows are asked for.
            if (chunk.size() > (1u << 20)) {
                if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) break;
                chunk.clear();
            }
        }
        const bool ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
        // fclose's result counts too, since buffered bytes may fail to reach the file only there.
        return std::fclose(f) == 0 && ok;
    }

private:
    std::uint64_t next()  // splitmix64
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    bool shuffled_;
    std::uint64_t state_;
};

} // namespace bench
