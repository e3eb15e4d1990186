/*
 * Reads the program's arguments into StartOptions and builds the --help text, both from the one
 * kOptions table. ReadStartOptions walks argv once: each argument is looked up in kOptions, split
 * at '=' when it is a long option with an inline value, and given values according to its row's
 * Takes. It is then stored through the row's set function. Qt's switches are skipped together with
 * the values Qt takes. The first error ends the walk with StartOptions::error set, and options
 * read before it stay set.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "data/reminder_choice.h"

namespace {

// How many values an option reads: none, exactly one (taken even when it begins with a dash), or a
// list of any length, possibly empty.
enum class Takes { Nothing, One, AnyNumber };

// One option of the program. `set` stores the value(s) read for it and
// returns an error text, empty when the value is good.
struct OptionRow {
    std::string_view name;
    std::string_view shortName;  // "" when none
    Takes takes;
    std::string_view valueName;  // as --help shows it
    std::string_view help;
    std::string (*set)(StartOptions&, const std::vector<std::string>& values);
};

std::string setDays(StartOptions& o, const std::vector<std::string>& v)
{
    const std::string& days = v.front();
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(days.c_str(), &end, 10);
    // The empty check is needed because strtol on "" returns 0 with end at the terminator, which
    // would pass as 0 days; "12x" leaves end on 'x', overflow sets errno, and "-1" falls out of
    // range.
    if (days.empty() || *end != '\0' || errno != 0 || n < 0 || n > scad::kMaxReminderDays)
        return "--giorni vuole un numero di giorni da 0 a " + std::to_string(scad::kMaxReminderDays) + " (\"" + days
            + "\")";
    o.days = static_cast<int>(n);
    return {};
}

std::string setDueUntil(StartOptions& o, const std::vector<std::string>& v)
{
    // An unparsable date leaves dueUntil empty as well as returning the error.
    o.dueUntil = scad::ParseIsoDay(v.front());
    if (!o.dueUntil) return "--filtro-promemoria vuole una data aaaa-mm-gg (\"" + v.front() + "\")";
    return {};
}

// The program's options, in the order --help lists them.
const OptionRow kOptions[] = {
    {"--help", "-h", Takes::Nothing, "", "mostra questo aiuto ed esce",
     [](StartOptions& o, const std::vector<std::string>&) { o.help = true; return std::string(); }},
    {"--version", "", Takes::Nothing, "", "mostra la versione ed esce",
     [](StartOptions& o, const std::vector<std::string>&) { o.version = true; return std::string(); }},
    {"--esporta", "", Takes::One, "FILE",
     "scrive il registro condiviso (PostgreSQL) in FILE, nella forma di Scaddata.dat, ed esce",
     [](StartOptions& o, const std::vector<std::string>& v) { o.exportTo = v.front(); return std::string(); }},
    {"--promemoria", "", Takes::Nothing, "",
     "avvisa con una notifica delle scadenze passate e di quelle dei prossimi giorni, senza aprire la finestra",
     [](StartOptions& o, const std::vector<std::string>&) { o.reminder = true; return std::string(); }},
    {"--giorni", "", Takes::One, "N",
     "con --promemoria: i giorni a venire da considerare (7 se non indicato)",
     setDays},
    {"--filtro-promemoria", "", Takes::One, "AAAA-MM-GG",
     "apre il registro filtrato sulle scadenze non saldate fino a quel giorno", setDueUntil},
    {"--importa", "", Takes::AnyNumber, "PERCORSO...",
     "importa le fatture elettroniche dai file, dalle cartelle o dagli archivi ZIP indicati",
     [](StartOptions& o, const std::vector<std::string>& v) {
         o.importing = true;
         o.imports.insert(o.imports.end(), v.begin(), v.end());
         return std::string();
     }},
    {"--senza-finestra", "", Takes::Nothing, "", "lavora senza aprire la finestra",
     [](StartOptions& o, const std::vector<std::string>&) { o.withoutWindow = true; return std::string(); }},
    {"--partita-iva", "", Takes::One, "ID", "la partita IVA dell'azienda",
     [](StartOptions& o, const std::vector<std::string>& v) { o.vatId = v.front(); return std::string(); }},
};

// Qt's own options, taken by the application object: accepted here so that
// the desktop's session manager and users of Qt's switches are not refused.
// With a single or a double dash; those marked take the next argument.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
    {"qwindowicon", true}, {"icon", true}, {"style", true}, {"stylesheet", true},
    {"session", true}, {"display", true}, {"name", true}, {"reverse", false},
    {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
    {"qmljsdebugger", false}, {"testability", false},
};

const OptionRow* findOption(std::string_view arg)
{
    for (const OptionRow& row : kOptions)
        if (arg == row.name || (!row.shortName.empty() && arg == row.shortName)) return &row;
    return nullptr;
}

// How many arguments after `arg` Qt takes with it; -1: not Qt's.
int qtOption(std::string_view arg)
{
    if (arg.size() < 2 || arg[0] != '-') return -1;
    // One or two leading dashes are accepted: "-style=fusion" becomes "style=fusion", whose part
    // before '=' names a Qt option, and since the value is inline nothing after it is skipped;
    // "--style fusion" skips one argument and "-reverse" none.
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    const std::size_t equals = arg.find('=');
    const bool valueGiven = equals != std::string_view::npos;
    for (const QtOption& q : kQtOptions)
        if (arg.substr(0, equals) == q.name) return q.takesValue && !valueGiven ? 1 : 0;
    return -1;
}

const char* const kSeeHelp = " (scadenzario --help elenca le opzioni)";

} // namespace

StartOptions ReadStartOptions(int argc, char** argv)
{
    StartOptions options;
    bool daysGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        // Only long options are split at '=': "--giorni=5" looks up "--giorni" with the inline
        // value "5".
        if (const std::size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = arg.substr(equals + 1);
            arg.resize(equals);
        }
        const OptionRow* row = findOption(arg);
        if (!row) {
            // Qt options are matched on the argument as given, not cut at '=', so qtOption sees
            // its own inline values.
            if (const int skip = qtOption(argv[i]); skip >= 0) {
                // A Qt option whose value would lie past the last argument is an error, not a skip
                // beyond argv.
                if (i + skip >= argc) {
                    options.error = std::string(argv[i]) + " vuole un valore";
                    return options;
                }
                i += skip;
                continue;
            }
            // Text beginning with a dash is reported as an unknown option, anything else (an empty
            // argument too) as a stray argument.
            options.error = (argv[i][0] == '-' ? "opzione sconosciuta \"" : "argomento inatteso \"")
                + std::string(argv[i]) + "\"" + kSeeHelp;
            return options;
        }
        std::vector<std::string> values;
        if (row->takes == Takes::Nothing) {
            if (inlineValue) {
                options.error = std::string(row->name) + " non vuole un valore" + kSeeHelp;
                return options;
            }
        } else if (inlineValue) {
            values.push_back(*inlineValue);
        } else if (i + 1 < argc && (row->takes == Takes::One || argv[i + 1][0] != '-')) {
            values.push_back(argv[++i]);
        }
        // A list goes on up to the next option.
        if (row->takes == Takes::AnyNumber)
            while (i + 1 < argc && argv[i + 1][0] != '-') values.push_back(argv[++i]);
        // Only a single-value option must have a value, which is why set functions may call
        // front(); --importa with no paths is stored as an empty list and left to
        // ReadImportOptions.
        if (row->takes != Takes::Nothing && row->takes != Takes::AnyNumber && values.empty()) {
            options.error = std::string(row->name) + " vuole " + std::string(row->valueName) + kSeeHelp;
            return options;
        }
        options.error = row->set(options, values);
        if (!options.error.empty()) return options;
        // Remembered so that the check after the loop ignores order: "--giorni 3 --promemoria" is
        // accepted like the reverse.
        daysGiven = daysGiven || row->name == "--giorni";
    }
    if (daysGiven && !options.reminder) options.error = "--giorni vale solo con --promemoria";
    return options;
}

std::string UsageText()
{
    // Descriptions in a column of their own, wrapped for an 80-column terminal.
    constexpr std::size_t kColumn = 30, kWidth = 79;
    std::string text = "Uso: scadenzario [OPZIONE...]\n"
                       "Registro delle scadenze da incassare e da pagare.\nSenza opzioni apre il registro.\n\n"
                       "Opzioni:\n";
    for (const OptionRow& row : kOptions) {
        std::string line = "  " + std::string(row.shortName.empty() ? "    " : std::string(row.shortName) + ", ");
        line += std::string(row.name) + (row.valueName.empty() ? "" : " " + std::string(row.valueName));
        // A label too long to leave two spaces before column 30 gets a line of its own, and its
        // description starts on the next one: "      --filtro-promemoria AAAA-MM-GG" is 36
        // characters.
        if (line.size() + 2 > kColumn) {
            text += line + "\n";
            line.clear();
        }
        std::string_view words = row.help;
        while (!words.empty()) {
            const std::size_t space = words.find(' ');
            const std::string_view word = words.substr(0, space);
            // A line that holds only a label or nothing has no word yet, so the first word of a
            // line is never wrapped, even if longer than the width.
            const bool first = line.size() <= kColumn;
            if (!first && line.size() + 1 + word.size() > kWidth) {
                text += line + "\n";
                line.clear();
            }
            // Every line of a description, first or continued, is padded to column 30, so
            // continued lines align under the first.
            if (line.size() < kColumn) line.resize(kColumn, ' ');
            else line += ' ';
            line += word;
            // Words are split at single spaces; the last has no space after it and empties the
            // view.
            words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        }
        text += line + "\n";
    }
    text += "\nAccetta anche le opzioni di Qt (-platform, -style, -session...).\n"
            "Il manuale: man scadenzario.\n";
    return text;
}
