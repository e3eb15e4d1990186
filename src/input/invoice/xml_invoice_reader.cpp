/*
 * Parses FatturaPA XML with expat as it arrives: feed() passes pieces to the parser, and its
 * start, end and text callbacks drive a State that holds the stack of known element names, the
 * current text, the header's two parties and the body being built. The root's name, namespace and
 * version are checked before anything else. Each FatturaElettronicaBody becomes one Invoice, which
 * is either kept or refused with its first problem. Attachments are skipped by depth, and their
 * bytes are counted so that the size limit applies only to the XML outside them. The first error
 * stops the parser, and every later feed() or finish() returns false.
 */
#include "input/invoice/xml_invoice_reader.h"

// Debian's expat is built with DTD support; the header shows its limits on
// entity expansion only where that is said.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <random>
#include <string_view>

#include "input/invoice/import_limits.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp1252.h"

namespace scad::invoice {

namespace {

// The invoices' namespaces: the ordinary invoice (1.2, and 1.1 before it)
// and the simplified one (1.0).
constexpr std::array<std::string_view, 3> kNamespaces = {
    "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2",
    "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.0",
    "http://www.fatturapa.gov.it/sdi/fatturapa/v1.1",
};
// The root's versione attribute must be one of these; the matching value becomes the format of
// every Invoice read from the file.
constexpr std::array<std::string_view, 3> kVersions = {"FPA12", "FPR12", "FSM10"};
// A field is a few dozen characters; more is kept no further.
constexpr std::size_t kMaxFieldText = 4096;

// The name without its prefix. Namespaces are not processed by the parser
// (it costs a third of the reading): the root's is checked by hand, and the
// schema leaves every other element without one.
std::string_view localName(std::string_view name)
{
    // Only the first colon counts, so "p:Numero" gives "Numero" and a name without a prefix is
    // returned whole.
    const auto cut = name.find(':');
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The elements the reader looks at; any other name is kept as "".
constexpr std::array<std::string_view, 39> kKnownNames = {
    "Allegati", "Anagrafica", "CedentePrestatore", "CessionarioCommittente", "CodiceFiscale", "Cognome",
    "DataRiferimentoTerminiPagamento", "DataScadenzaPagamento", "DatiAnagrafici", "DatiBeniServizi",
    "DatiGenerali", "DatiGeneraliDocumento", "DatiPagamento", "DatiRiepilogo", "DatiRitenuta",
    "DatiTrasmissione", "DettaglioPagamento", "Data", "Denominazione", "FatturaElettronicaBody",
    "FatturaElettronicaHeader", "FormatoTrasmissione", "GiorniTerminiPagamento", "IdCodice", "IdFiscaleIVA",
    "IdPaese", "IdentificativiFiscali", "Importo", "ImportoPagamento", "ImportoTotaleDocumento",
    "ImponibileImporto", "Imposta", "ModalitaPagamento", "Nome", "Numero", "RappresentanteFiscale", "Sede",
    "StabileOrganizzazione", "TipoDocumento",
};
// Returns the entry of kKnownNames itself, not the argument, so the view stays valid after the
// parser frees its buffer; the empty view marks an element the reader ignores.
std::string_view knownName(std::string_view local)
{
    for (const std::string_view known : kKnownNames)
        if (known.size() == local.size() && known == local) return known;
    return {};
}

std::string_view trimmed(std::string_view s)
{
    // Only the four XML whitespace characters are trimmed; other blanks are kept as part of the
    // value.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// "2025-03-31", as the schema writes dates.
std::optional<platform::Date> isoDate(std::string_view s)
{
    // Only the fixed shape YYYY-MM-DD with two dashes is accepted; any other length or separator
    // is refused here.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    int y = 0, m = 0, d = 0;
    const auto num = [&](std::size_t from, std::size_t n, int& into) {
        const char* end = s.data() + from + n;
        const auto r = std::from_chars(s.data() + from, end, into);
        // from_chars must consume the whole slice, so a field such as "1a" fails instead of
        // yielding 1.
        return r.ec == std::errc() && r.ptr == end;
    };
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d)) return std::nullopt;
    // Rejects month 13 or day 31 in a 30-day month, which the shape check alone lets through.
    if (!platform::isValidDate(y, m, d)) return std::nullopt;
    return platform::makeDate(y, m, d);
}

// "1234.50", "-12.5": digits with a point, as the schema writes amounts.
std::optional<double> decimalAmount(std::string_view s)
{
    // The sign is checked on a copy so that from_chars below still parses the original text with
    // its minus.
    std::string_view digits = s;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    const auto point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Worked cases: "1234.50" passes with 4 whole and 2 fraction digits; "12." fails on the empty
    // fraction, ".5" on the empty whole part, and "+5" or "1e3" on a non-digit. At most 15 whole
    // digits are allowed.
    if (whole.empty() || whole.size() > 15 || fraction.size() > 8 || !allDigits(whole) || !allDigits(fraction)
        || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    double value = 0;
    // This runs only after the digit checks, so from_chars sees plain decimal text, and any
    // leftover character still makes it fail.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// Windows-1252, which the parser does not know by itself, as a table of
// the code point of each byte.
int XMLCALL cp1252Encoding(void*, const XML_Char* name, XML_Encoding* info)
{
    // Any other unknown encoding name returns an error, which the parser reports as an unsupported
    // encoding.
    const std::string_view n = name;
    if (!platform::equalIgnoringCase(n, "windows-1252") && !platform::equalIgnoringCase(n, "cp1252"))
        return XML_STATUS_ERROR;
    // Each byte is converted to UTF-8 and decoded back to one code point, which fills expat's
    // 256-entry map.
    for (int b = 0; b < 256; ++b) {
        const std::string utf8 = platform::cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        const auto u = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
        int cp = u(0);
        // Two-byte UTF-8 keeps 5 bits of the lead byte and 6 of the next; three-byte keeps 4 plus
        // 6 plus 6. A one-byte result is used as it stands.
        if (utf8.size() == 2) cp = ((u(0) & 0x1F) << 6) | (u(1) & 0x3F);
        if (utf8.size() == 3) cp = ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
        info->map[b] = cp;
    }
    // No converter callback is given, because every byte maps to a single code point in the table.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// A value of the file quoted in a message, short and printable.
std::string shown(std::string_view value)
{
    // The value goes through CP-1252 and back as only its head, so a long field is not quoted
    // whole in a message.
    return "«" + platform::cp1252HeadToUtf8(platform::utf8ToCp1252(value)) + "»";
}

std::string expatReason(XML_Error code)
{
    switch (code) {
    case XML_ERROR_NO_ELEMENTS: return "il file è vuoto o non contiene elementi";
    case XML_ERROR_INVALID_TOKEN: return "carattere non ammesso";
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR: return "il file finisce a metà";
    case XML_ERROR_TAG_MISMATCH: return "un elemento si chiude con un nome diverso da quello con cui si apre";
    case XML_ERROR_UNKNOWN_ENCODING: return "codifica dei caratteri non supportata";
    case XML_ERROR_INCORRECT_ENCODING: return "i caratteri non sono nella codifica dichiarata";
    case XML_ERROR_UNDEFINED_ENTITY: return "entità non definita";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "testo dopo la fine del documento";
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return "espansione di entità oltre il limite";
    case XML_ERROR_EXTERNAL_ENTITY_HANDLING: return "entità esterna non ammessa";
    // Every parser error without its own Italian text falls back to a generic syntax message.
    default: return "sintassi XML non valida";
    }
}

} // namespace

// Per-file reading state, reached by every expat callback through the parser's user data;
// restart() replaces it whole except for the parser handle.
struct XmlInvoiceReader::State {
    std::string source;
    XML_Parser parser = nullptr;
    std::string error;
    bool notAnInvoice = false;
    bool rootSeen = false;

    // Index 0 is the root and index 1 is the header or a body, which is why at(1) and stack.size()
    // == 2 decide where an element belongs.
    std::vector<std::string_view> stack;  // known names from the root down (kKnownNames)
    std::string text;                // the current element's text
    // Counts open elements inside Allegati; those elements are never pushed on the stack.
    int skipDepth = 0;               // > 0: inside the attachments
    XML_Index attachmentStart = 0;
    // fed counts every byte given to the parser; attachmentBytes counts the finished attachments,
    // measured from the start of Allegati to the start of its end tag.
    std::uint64_t attachmentBytes = 0, fed = 0;

    std::string format;
    Party seller, buyer;
    // Index 0 holds the seller and index 1 the buyer; these become the party's name only when it
    // has no Denominazione.
    std::string nome[2], cognome[2];  // seller, buyer
    std::optional<Invoice> body;
    std::string bodyProblem;
    Payment payment;
    std::vector<Invoice> invoices;
    std::vector<LeftOut> refused;

    // Only the first reason is kept, and the parser is stopped without the option to resume, so
    // the XML_Parse call in progress returns an error.
    void stop(std::string why)
    {
        if (error.empty()) error = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
    // Keeps only the first problem of the current body; clearing it when a new body starts lets
    // each body report its own problem.
    void problem(std::string why)
    {
        if (bodyProblem.empty()) bodyProblem = std::move(why);
    }
    std::string_view at(std::size_t i) const { return i < stack.size() ? stack[i] : std::string_view(); }
    std::string_view parent() const { return stack.size() >= 2 ? stack[stack.size() - 2] : std::string_view(); }

    void start(std::string_view name, const XML_Char** atts);
    void end();
    void header(std::string_view field, const std::string& value);
    void bodyField(std::string_view field, const std::string& value);
    void endBody();
};

void XmlInvoiceReader::State::start(std::string_view name, const XML_Char** atts)
{
    // Inside an attachment only the depth changes, so the end handler knows when Allegati closes.
    if (skipDepth > 0) {
        ++skipDepth;
        return;
    }
    const std::string_view local = localName(name);
    if (!rootSeen) {
        rootSeen = true;
        // The root's namespace, declared on the root itself for its prefix.
        const auto cut = name.find(':');
        // For a root "p:FatturaElettronica" the namespace is looked up in "xmlns:p"; for an
        // unprefixed root it is looked up in "xmlns".
        const std::string nsAttribute = cut == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, cut));
        std::string_view ns;
        std::string version;
        for (int i = 0; atts[i]; i += 2) {
            if (atts[i] == nsAttribute) ns = atts[i + 1];
            if (std::string_view(atts[i]) == "versione") version = trimmed(atts[i + 1]);
        }
        // A wrong root or namespace sets notAnInvoice, so the caller can tell another XML file
        // from a damaged invoice.
        if (local != "FatturaElettronica" || std::find(kNamespaces.begin(), kNamespaces.end(), ns) == kNamespaces.end()) {
            notAnInvoice = true;
            return stop("non è una fattura elettronica (l'elemento radice è " + shown(local) + ")");
        }
        if (std::find(kVersions.begin(), kVersions.end(), version) == kVersions.end())
            return stop("versione del formato non riconosciuta: " + shown(version));
        format = version;
    }
    // Only Allegati directly under a body is skipped. Its byte index is noted before any push, so
    // it is never on the stack.
    if (local == "Allegati" && stack.size() == 2 && stack[1] == "FatturaElettronicaBody") {
        skipDepth = 1;
        attachmentStart = XML_GetCurrentByteIndex(parser);
        return;
    }
    // The depth is checked before the push, so the stack never holds more than kMaxElementDepth
    // names.
    if (static_cast<int>(stack.size()) >= kMaxElementDepth)
        return stop("elementi annidati oltre " + std::to_string(kMaxElementDepth) + " livelli");
    stack.push_back(knownName(local));
    text.clear();
    if (stack.size() == 2 && stack[1] == "FatturaElettronicaBody") {
        // Each body starts from copies of the header's parties, so the header must have ended
        // before the body opens for the parties to be filled.
        body.emplace();
        body->format = format;
        body->seller = seller;
        body->buyer = buyer;
        bodyProblem.clear();
    } else if (body && local == "DatiPagamento") {
        body->hasPaymentData = true;
    } else if (body && local == "DettaglioPagamento") {
        // Each payment detail starts empty, so no field from an earlier detail carries over into
        // the next one.
        payment = {};
    } else if (body && local == "DatiRitenuta" && parent() == "DatiGeneraliDocumento") {
        body->withholding = true;
    }
}

void XmlInvoiceReader::State::end()
{
    if (skipDepth > 0) {
        if (--skipDepth == 0)
            attachmentBytes += static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser) - attachmentStart);
        return;
    }
    // The stack can be empty here if the root start stopped the parser before pushing anything.
    if (stack.empty()) return;
    const std::string value(trimmed(text));
    const std::string_view local = stack.back();
    if (at(1) == "FatturaElettronicaHeader") {
        if (stack.size() == 2) {
            for (int i = 0; i < 2; ++i) {
                Party& p = i == 0 ? seller : buyer;
                // Example: Nome "X" and empty Cognome give "X " trimmed to "X"; a party with
                // Denominazione keeps it.
                if (p.name.empty()) p.name = std::string(trimmed(nome[i] + " " + cognome[i]));
            }
        } else {
            // Fields of the header other than its own end go to header(), which files them by
            // party.
            header(local, value);
        }
    } else if (body && at(1) == "FatturaElettronicaBody") {
        if (stack.size() == 2) {
            // The body's own end tag completes the Invoice; a payment detail is appended whole at
            // its end, after its fields have filled payment.
            endBody();
        } else if (local == "DettaglioPagamento") {
            body->payments.push_back(payment);
        } else {
            bodyField(local, value);
        }
    }
    // The pop comes after dispatch, because header() and bodyField() read parent() and at() with
    // the closing element still on top.
    stack.pop_back();
    text.clear();
}

void XmlInvoiceReader::State::header(std::string_view field, const std::string& value)
{
    // The transmission format is not kept; the format comes from the root's version instead.
    if (field == "FormatoTrasmissione" && parent() == "DatiTrasmissione") return;
    // at(2) is the child of the header, so only the seller and buyer blocks are read.
    const int who = at(2) == "CedentePrestatore" ? 0 : at(2) == "CessionarioCommittente" ? 1 : -1;
    if (who < 0) return;
    // A representative's or a branch's names are not the party's.
    for (std::size_t i = 3; i < stack.size(); ++i)
        if (stack[i] == "RappresentanteFiscale" || stack[i] == "StabileOrganizzazione" || stack[i] == "Sede")
            return;
    Party& p = who == 0 ? seller : buyer;
    // Checking the parent keeps the IdPaese and IdCodice of IdFiscaleIVA apart from codes under
    // other elements.
    if (parent() == "IdFiscaleIVA") {
        if (field == "IdPaese") p.vatCountry = value;
        if (field == "IdCodice") p.vatCode = value;
    } else if (field == "CodiceFiscale") {
        p.fiscalCode = value;
    } else if (field == "Denominazione") {
        p.name = value;
    } else if (field == "Nome") {
        nome[who] = value;
    } else if (field == "Cognome") {
        cognome[who] = value;
    }
}

void XmlInvoiceReader::State::bodyField(std::string_view field, const std::string& value)
{
    Invoice& inv = *body;
    const std::string_view up = parent();
    // An invalid amount leaves the optional empty and records a problem, which refuses the whole
    // body at its end.
    const auto amount = [&](std::optional<double>& into) {
        into = decimalAmount(value);
        if (!into) problem("importo non valido in " + std::string(field) + ": " + shown(value));
    };
    const auto date = [&](std::optional<platform::Date>& into) {
        into = isoDate(value);
        if (!into) problem("data non valida in " + std::string(field) + ": " + shown(value));
    };
    if (up == "DatiGeneraliDocumento") {
        if (field == "TipoDocumento") inv.documentType = value;
        else if (field == "Numero") inv.number = value;
        else if (field == "ImportoTotaleDocumento") amount(inv.total);
        else if (field == "Data") {
            std::optional<platform::Date> d;
            date(d);
            // An invalid date becomes 0, which endBody reads as missing; the first problem
            // recorded, the invalid date, is the one reported.
            inv.date = d.value_or(0);
        }
    } else if ((up == "DatiRiepilogo" && (field == "ImponibileImporto" || field == "Imposta"))
               || (up == "DatiBeniServizi" && field == "Importo")) {
        // The simplified invoice's amounts include the tax.
        std::optional<double> a;
        amount(a);
        // Amounts are summed one by one, so a taxable 100.00 and a tax 22.00 give 122.00, and an
        // invalid amount adds 0.
        inv.summaryTotal += a.value_or(0);
    } else if (up == "DettaglioPagamento") {
        if (field == "ModalitaPagamento") payment.method = value;
        else if (field == "DataScadenzaPagamento") date(payment.due);
        else if (field == "DataRiferimentoTerminiPagamento") date(payment.termsFrom);
        else if (field == "ImportoPagamento") amount(payment.amount);
        else if (field == "GiorniTerminiPagamento") {
            int days = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), days);
            // The whole text must be an integer from 0 to 999; otherwise the detail keeps its
            // earlier termsDays.
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || days < 0 || days > 999)
                problem("giorni dei termini di pagamento non validi: " + shown(value));
            else
                payment.termsDays = days;
        }
    }
}

void XmlInvoiceReader::State::endBody()
{
    Invoice inv = std::move(*body);
    // The body is reset so that text after the body's end is not taken as body fields.
    body.reset();
    inv.source = source;
    if (inv.documentType.empty()) problem("manca il tipo di documento (TipoDocumento)");
    if (inv.number.empty()) problem("manca il numero del documento (Numero)");
    if (inv.date == 0) problem("manca la data del documento (Data)");
    if (bodyProblem.empty()) {
        invoices.push_back(std::move(inv));
    } else {
        std::string where = source;
        if (!inv.number.empty()) where += " n. " + inv.number;
        // The place names the file and, when known, the document number, so two bodies of one file
        // can be told apart.
        refused.push_back({where, bodyProblem, true});
    }
}

XmlInvoiceReader::XmlInvoiceReader(std::string source) : state_(std::make_unique<State>())
{
    // The parser is made once; restart() reuses it for each file.
    state_->parser = XML_ParserCreate(nullptr);
    restart(std::move(source));
}

void XmlInvoiceReader::restart(std::string source)
{
    XML_Parser parser = state_->parser;
    *state_ = State();
    State& s = *state_;
    s.source = std::move(source);
    s.parser = parser;
    // A failed create or reset leaves an error, so feed() and finish() refuse at once.
    if (!s.parser || !XML_ParserReset(s.parser, nullptr)) {
        s.error = "memoria insufficiente per leggere il file";
        return;
    }
    // The reset parser is given its user data, limits and handlers anew; the steps below run after
    // every reset.
    XML_SetUserData(s.parser, &s);
    // Parameter entities and external subsets are never read; a DOCTYPE or
    // an entity declaration stops the reading at once.
    XML_SetParamEntityParsing(s.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // One random salt for the parser's hash tables per run, not one system
    // call for each file of an archive.
    static const unsigned long salt = std::random_device()() | 1u;
    // The | 1u keeps the salt odd, so it is never zero.
    XML_SetHashSalt(s.parser, salt);
    // Entity expansion may grow the input at most tenfold once 64 KiB of output is reached.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(s.parser, 10.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(s.parser, 64 * 1024);
    XML_SetUnknownEncodingHandler(s.parser, cp1252Encoding, nullptr);
    // Any DOCTYPE stops reading, even one without entities.
    XML_SetStartDoctypeDeclHandler(s.parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<State*>(data)->stop("dichiarazione DOCTYPE non ammessa in una fattura elettronica");
    });
    XML_SetEntityDeclHandler(s.parser, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                          const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<State*>(data)->stop("dichiarazione di entità non ammessa");
    });
    XML_SetExternalEntityRefHandler(s.parser, [](XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                                 const XML_Char*) { return static_cast<int>(XML_STATUS_ERROR); });
    XML_SetElementHandler(
        s.parser,
        [](void* data, const XML_Char* name, const XML_Char** atts) { static_cast<State*>(data)->start(name, atts); },
        [](void* data, const XML_Char*) { static_cast<State*>(data)->end(); });
    XML_SetCharacterDataHandler(s.parser, [](void* data, const XML_Char* chars, int len) {
        State& st = *static_cast<State*>(data);
        // Only the text of the elements looked at is kept.
        if (st.skipDepth > 0 || st.stack.empty() || st.stack.back().empty() || st.text.size() >= kMaxFieldText) return;
        // The append is clipped so the field never grows past kMaxFieldText, even across several
        // callbacks.
        st.text.append(chars, std::min<std::size_t>(static_cast<std::size_t>(len), kMaxFieldText - st.text.size()));
    });
}

XmlInvoiceReader::~XmlInvoiceReader()
{
    if (state_->parser) XML_ParserFree(state_->parser);
}

namespace {

bool parsed(XML_Parser parser, std::string& error, const char* data, std::size_t size, bool last)
{
    // XML_Parse counts with an int, so callers pass at most one piece at a time.
    if (XML_Parse(parser, data, static_cast<int>(size), last) == XML_STATUS_OK) return true;
    // A reason set by stop() is kept over the parser's own code, which after a stop only says that
    // parsing was stopped.
    if (error.empty()) {
        const XML_Error code = XML_GetErrorCode(parser);
        error = "XML non valido alla riga " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " + expatReason(code);
    }
    return false;
}

} // namespace

bool XmlInvoiceReader::feed(const char* data, std::size_t size)
{
    State& s = *state_;
    // Once an error is set the file is finished; more data would only meet the stopped parser.
    if (!s.error.empty()) return false;
    // Fed in pieces the parser's int can count.
    constexpr std::size_t kPiece = 1 << 20;
    while (size > 0) {
        // Pieces of at most 1 MiB keep the size within the parser's int.
        const std::size_t n = std::min(size, kPiece);
        if (!parsed(s.parser, s.error, data, n, false)) return false;
        data += n;
        size -= n;
        s.fed += n;
        // Bytes of an attachment still open are counted from its start. Example: 8 MiB fed, one
        // finished attachment of 6 MiB and none open gives 2 MiB of XML.
        const std::uint64_t inAttachment = s.skipDepth > 0 ? s.fed - static_cast<std::uint64_t>(s.attachmentStart) : 0;
        if (s.fed - s.attachmentBytes - inAttachment > kMaxInvoiceXml) {
            s.error = "la fattura supera i 5 MB di XML fuori dagli allegati";
            return false;
        }
        // Both limits are checked after each piece, so a file may overshoot by up to one piece
        // before it is refused.
        if (s.fed > kMaxInvoiceFile) {
            s.error = "il file supera i " + std::to_string(kMaxInvoiceFile >> 20) + " MB";
            return false;
        }
    }
    return true;
}

bool XmlInvoiceReader::finish()
{
    State& s = *state_;
    if (!s.error.empty()) return false;
    // The empty final call makes the parser report a file that ends inside an element.
    return parsed(s.parser, s.error, "", 0, true);
}

const std::string& XmlInvoiceReader::error() const { return state_->error; }
bool XmlInvoiceReader::notAnInvoice() const { return state_->notAnInvoice; }
// Each move leaves the list empty, so a second call returns nothing.
std::vector<Invoice> XmlInvoiceReader::takeInvoices() { return std::move(state_->invoices); }
std::vector<LeftOut> XmlInvoiceReader::takeRefused() { return std::move(state_->refused); }

XmlReadOutcome readInvoiceXml(const std::string& source, const char* data, std::size_t size)
{
    // For one-off use in memory: a reader and its parser are made per call.
    XmlInvoiceReader reader(source);
    XmlReadOutcome out;
    if (reader.feed(data, size) && reader.finish()) {
        out.invoices = reader.takeInvoices();
        out.refused = reader.takeRefused();
    } else {
        out.error = reader.error();
        out.notAnInvoice = reader.notAnInvoice();
    }
    return out;
}

} // namespace scad::invoice
