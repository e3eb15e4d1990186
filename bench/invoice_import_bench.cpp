// The import of a year of invoices: a ZIP of N generated FatturaPA invoices
// (default 10,000) read and planned, beside `xmllint --stream --noout` over
// the same files unpacked, as a ratio in one run; and the peak memory of the
// import alone (a process of its own), also with one invoice of the archive
// carrying a large attachment, to show it is bounded by the largest invoice
// and not by the archive.
//
//   invoice_import_bench [invoices]
//   invoice_import_bench --import <zip> [<figures file>]
//                          (the child that imports, then writes its peak memory)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "input/invoice/invoice_import.h"

// The environment handed to each spawned child, so children see the same variables as this
// process.
extern char** environ;

namespace {

// The own VAT id given to the planner; it matches the IdCodice of the `us` party below.
const std::string kOwn = "IT01234567890";

std::string invoiceXml(int i, std::mt19937& rng, std::size_t attachmentBytes)
{
    // The draws from rng happen in a fixed order, so the same seed and index give the same
    // invoice. `issued` decides whether our company is the seller or the buyer.
    const int party = static_cast<int>(rng() % 300);
    const bool issued = rng() % 2 == 0;
    char other[16];
    // The other party's code is padded to 11 digits. For example, party 5 gives 20000185, written
    // as 00020000185.
    std::snprintf(other, sizeof other, "%011d", 20000000 + party * 37);
    const std::string us = "<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA>"
                           "<Anagrafica><Denominazione>Alfa Forniture S.r.l.</Denominazione></Anagrafica>";
    const std::string them = std::string("<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>") + other
                             + "</IdCodice></IdFiscaleIVA><Anagrafica><Denominazione>Cliente o fornitore n. "
                             + std::to_string(party) + " S.r.l.</Denominazione></Anagrafica>";
    const std::string sede = "<Sede><Indirizzo>Via Roma 1</Indirizzo><CAP>20100</CAP><Comune>Milano</Comune>"
                             "<Provincia>MI</Provincia><Nazione>IT</Nazione></Sede>";
    // The date comes from the index. For example, i 13 gives month 2 and day 14, so each date is
    // valid in any month.
    const int month = 1 + i % 12, day = 1 + i % 28;
    char date[16];
    std::snprintf(date, sizeof date, "2025-%02d-%02d", month, day);
    const int lines = 1 + static_cast<int>(rng() % 8);
    std::string body;
    double net = 0;
    for (int l = 1; l <= lines; ++l) {
        // Unit prices run from 10.00 to 1009.99; the quantity is 1, so each line total equals its
        // price.
        const double price = 10.0 + static_cast<double>(rng() % 100000) / 100.0;
        net += price;
        char line[512];
        std::snprintf(line, sizeof line,
                      "<DettaglioLinee><NumeroLinea>%d</NumeroLinea><Descrizione>Articolo %d della fornitura mensile"
                      "</Descrizione><Quantita>1.00</Quantita><PrezzoUnitario>%.2f</PrezzoUnitario><PrezzoTotale>%.2f"
                      "</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>",
                      l, l, price, price);
        body += line;
    }
    // The 22% tax is rounded to the cent. For example, net 100.50 gives 2211.0 + 0.5, truncated to
    // 2211, which is 22.11.
    const double tax = static_cast<double>(static_cast<long long>(net * 22.0 + 0.5)) / 100.0;
    const double total = net + tax;
    // One to three instalments, each total / instalments. The first uses MP05 and the rest MP12;
    // the due month is (month + k) % 12 + 1, so month 12 with k 0 gives January.
    const int instalments = 1 + static_cast<int>(rng() % 3);
    std::string payments;
    for (int k = 0; k < instalments; ++k) {
        char p[256];
        std::snprintf(p, sizeof p,
                      "<DettaglioPagamento><ModalitaPagamento>MP%02d</ModalitaPagamento><DataScadenzaPagamento>"
                      "2026-%02d-28</DataScadenzaPagamento><ImportoPagamento>%.2f</ImportoPagamento></DettaglioPagamento>",
                      k == 0 ? 5 : 12, 1 + (month + k) % 12, total / instalments);
        payments += p;
    }
    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>%.2f</ImponibileImporto>"
                  "<Imposta>%.2f</Imposta><EsigibilitaIVA>I</EsigibilitaIVA></DatiRiepilogo>",
                  net, tax);
    char total_[64];
    std::snprintf(total_, sizeof total_, "%.2f", total);
    std::string attachment;
    if (attachmentBytes > 0) {
        // The attachment is attachmentBytes random characters drawn from the 64-letter alphabet,
        // so it inflates the document without any real content.
        static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        attachment = "<Allegati><NomeAttachment>contratto.pdf</NomeAttachment><Attachment>";
        for (std::size_t b = 0; b < attachmentBytes; ++b) attachment.push_back(kB64[rng() % 64]);
        attachment += "</Attachment></Allegati>";
    }
    // Every 50th invoice is a TD04 document. TP01 is written when there are several instalments
    // and TP02 when there is one.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<p:FatturaElettronica versione=\"FPR12\" xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">"
           "<FatturaElettronicaHeader><DatiTrasmissione><IdTrasmittente><IdPaese>IT</IdPaese><IdCodice>01234567890"
           "</IdCodice></IdTrasmittente><ProgressivoInvio>"
           + std::to_string(i) + "</ProgressivoInvio><FormatoTrasmissione>FPR12</FormatoTrasmissione>"
           "<CodiceDestinatario>0000000</CodiceDestinatario></DatiTrasmissione><CedentePrestatore><DatiAnagrafici>"
           + (issued ? us : them) + "<RegimeFiscale>RF01</RegimeFiscale></DatiAnagrafici>" + sede
           + "</CedentePrestatore><CessionarioCommittente><DatiAnagrafici>" + (issued ? them : us)
           + "</DatiAnagrafici>" + sede + "</CessionarioCommittente></FatturaElettronicaHeader><FatturaElettronicaBody>"
           "<DatiGenerali><DatiGeneraliDocumento><TipoDocumento>" + (i % 50 == 0 ? "TD04" : "TD01")
           + "</TipoDocumento><Divisa>EUR</Divisa><Data>" + date + "</Data><Numero>" + std::to_string(i)
           + "/2025</Numero><ImportoTotaleDocumento>" + total_ + "</ImportoTotaleDocumento></DatiGeneraliDocumento>"
           "</DatiGenerali><DatiBeniServizi>" + body + summary + "</DatiBeniServizi><DatiPagamento><CondizioniPagamento>"
           + (instalments > 1 ? "TP01" : "TP02") + "</CondizioniPagamento>" + payments + "</DatiPagamento>" + attachment
           + "</FatturaElettronicaBody></p:FatturaElettronica>\n";
}

// The files written into `folder`, and the same into the archive `zipPath`.
std::vector<std::string> writeInvoices(const std::string& folder, const std::string& zipPath, int count,
                                       std::size_t bigAttachment)
{
    std::filesystem::create_directories(folder);
    // The same seed for each archive. The big attachment's draws consume the generator, though, so
    // invoices after the middle one differ between the plain and the big archive.
    std::mt19937 rng(2025);
    std::vector<std::string> files;
    int code = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (int i = 1; i <= count; ++i) {
        const std::string name = "IT01234567890_" + std::to_string(100000 + i) + ".xml";
        const std::string path = folder + "/" + name;
        // Only invoice count / 2 carries the big attachment; with 10000 invoices that is number
        // 5000.
        std::ofstream(path, std::ios::binary) << invoiceXml(i, rng, i == count / 2 ? bigAttachment : 0);
        files.push_back(path);
        // libzip reads each source file when the archive is closed, so the files written here must
        // still exist at zip_close.
        zip_file_add(z, name.c_str(), zip_source_file(z, path.c_str(), 0, -1), 0);
    }
    if (zip_close(z) != 0) std::fprintf(stderr, "archive not written\n");
    return files;
}

// One child's outcome: processor seconds (user plus system), wall seconds, and the raw wait
// status, or -1 when it could not be spawned.
struct Run {
    double cpu = 0, wall = 0;
    int status = 0;
};

Run runChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run run;
    // posix_spawnp searches PATH for argv[0], which is how a bare "xmllint" is found.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        run.status = -1;
        return run;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
              + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.status = status;
    return run;
}

// Keeps the run with the least processor time; the wall time and status reported are that same
// run's.
Run bestOfThree(const std::vector<std::string>& args)
{
    Run best;
    for (int i = 0; i < 3; ++i) {
        const Run r = runChild(args);
        if (i == 0 || r.cpu < best.cpu) best = r;
    }
    return best;
}

// The peak resident memory of this process's own image, in kB: after exec
// the rusage figure would still count the parent it was spawned from.
long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    // Returns 0 when the field is absent, for example where /proc is missing.
    return 0;
}

// Child mode: imports the archive, prints the counts and time to stderr, and writes the peak
// memory to `figures` for the parent to read.
int importOnly(const std::string& zip, const std::string& figures)
{
    const double start = cpuSeconds();
    const scad::invoice::ReadResult read = scad::invoice::readInvoices({zip});
    const scad::invoice::ImportPlan plan = scad::invoice::planEntries(read, kOwn);
    std::fprintf(stderr, "%d files, %d invoices, %zu entries, %zu left out, %.3f s\n", plan.filesRead,
                 plan.invoicesRead, plan.entries.size(), plan.leftOut.size(), cpuSeconds() - start);
    if (!figures.empty()) std::ofstream(figures) << peakResidentKb() << "\n";
    // Fails only when every invoice was left out, which includes reading none at all (0 equals 0).
    return plan.leftOut.size() == static_cast<std::size_t>(plan.invoicesRead) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The child started by runChild re-enters here through the --import flag.
    if (argc >= 3 && std::string(argv[1]) == "--import") return importOnly(argv[2], argc > 3 ? argv[3] : "");
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    char tmpl[] = "/tmp/invoice_bench_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string work = tmpl;
    // The path of the running executable, so the children run this same program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    const std::vector<std::string> files = writeInvoices(work + "/plain", work + "/fatture.zip", count, 0);
    std::uintmax_t bytes = 0;
    for (const std::string& f : files) bytes += std::filesystem::file_size(f);
    // Reads the peak written by the last child; it stays 0 when the file is missing or unreadable.
    const auto peakKb = [&] {
        long kb = 0;
        std::ifstream(work + "/peak") >> kb;
        return kb;
    };
    const Run ours = bestOfThree({self, "--import", work + "/fatture.zip", work + "/peak"});
    // Each of the three runs overwrites the peak file, so this is the last run's peak, not the
    // best run's.
    const long oursKb = peakKb();
    std::vector<std::string> lint = {"xmllint", "--stream", "--noout"};
    // All the files go to a single xmllint process, so its start-up cost is paid once, as the
    // import's is.
    lint.insert(lint.end(), files.begin(), files.end());
    const Run peer = bestOfThree(lint);
    // The same archive with one invoice carrying a 40 MB attachment.
    writeInvoices(work + "/big", work + "/grande.zip", count, 40u << 20);
    // A single run, since only its memory peak is reported.
    const Run big = runChild({self, "--import", work + "/grande.zip", work + "/peak"});
    const long bigKb = peakKb();
    // The work folder is removed before printing; every figure is already in memory.
    std::filesystem::remove_all(work);

    std::printf("invoices: %d (%.1f MB of XML, archive of the same)\n", count, static_cast<double>(bytes) / 1048576.0);
    std::printf("| %-52s | %10s | %10s |\n", "measure", "cpu s", "wall s");
    std::printf("| %-52s | %10.3f | %10.3f |\n", "ours: the ZIP read and planned", ours.cpu, ours.wall);
    std::printf("| %-52s | %10.3f | %10.3f |\n", "peer: xmllint --stream --noout over the files", peer.cpu, peer.wall);
    // The ratio prints as 0 when xmllint used no measurable processor time, which avoids dividing
    // by zero.
    std::printf("ours / peer (cpu): %.2f   (goal: < 1; wall goal: ours < 2 s)\n", peer.cpu > 0 ? ours.cpu / peer.cpu : 0.0);
    std::printf("peak memory of the import: %.1f MB; with one 40 MB attachment in the archive: %.1f MB\n",
                static_cast<double>(oursKb) / 1024.0, static_cast<double>(bigKb) / 1024.0);
    // Exits with 0 only if all three children exited normally with status 0.
    return ours.status == 0 && peer.status == 0 && big.status == 0 ? 0 : 1;
}
