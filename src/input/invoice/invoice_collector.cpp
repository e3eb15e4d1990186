/*
 * Reads the user's paths and single files, telling each apart by its first bytes rather than its
 * name. ZIP archives go to readArchive, signed files are read whole and unwrapped by
 * signedContent, and anything else is streamed in kChunk pieces into the one reusable XML reader.
 * take moves a finished reader's invoices and refusals into the shared ReadResult, or records why
 * the file failed. readContent is the common path for bytes already in memory, whether a signed
 * file from disk or an entry out of an archive, and it recurses into nested archives up to
 * kMaxArchiveDepth.
 */
#include "input/invoice/invoice_collector.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "input/invoice/import_limits.h"
#include "input/invoice/signed_invoice.h"
#include "input/invoice/xml_invoice_reader.h"
#include "platform/files/file_reader.h"
#include "platform/text/ascii_case.h"

namespace scad::invoice {

namespace {

bool endsWithIgnoringCase(std::string_view s, std::string_view tail)
{
    // False for a name shorter than the tail; the comparison ignores ASCII case, so "A.XML"
    // matches.
    return s.size() >= tail.size() && platform::equalIgnoringCase(s.substr(s.size() - tail.size()), tail);
}

} // namespace

bool looksZip(std::string_view head)
{
    // These are the signatures of a ZIP local file header and of the end record that an empty
    // archive starts with.
    return head.starts_with("PK\x03\x04") || head.starts_with(std::string_view("PK\x05\x06", 4));
}

bool isInvoiceFileName(std::string_view name)
{
    // Goes by the ending alone, so "x.xml.p7m" matches through ".p7m".
    return endsWithIgnoringCase(name, ".xml") || endsWithIgnoringCase(name, ".p7m") || endsWithIgnoringCase(name, ".zip");
}

InvoiceCollector::InvoiceCollector(ReadResult& into) : result_(into) {}
InvoiceCollector::~InvoiceCollector() = default;

XmlInvoiceReader& InvoiceCollector::readerFor(const std::string& source)
{
    // One reader serves every file in turn, and restart readies it for the next source, so a
    // reader handed out earlier is reused rather than made fresh.
    if (reader_) reader_->restart(source);
    else reader_ = std::make_unique<XmlInvoiceReader>(source);
    return *reader_;
}

void InvoiceCollector::refuse(const std::string& source, std::string reason, bool refused)
{
    result_.refused.push_back({source, std::move(reason), refused});
}

void InvoiceCollector::take(XmlInvoiceReader& reader, const std::string& source, bool named, bool ok)
{
    // finish runs only when every piece was accepted, and the file counts as read once it
    // succeeds.
    if (ok && reader.finish()) {
        ++result_.filesRead;
        for (Invoice& inv : reader.takeInvoices()) result_.invoices.push_back(std::move(inv));
        for (LeftOut& out : reader.takeRefused()) result_.refused.push_back(std::move(out));
        return;
    }
    // Another kind of XML found beside the invoices (the exchange system's
    // receipts and metadata) is left out, not refused.
    refuse(source, reader.error(), named || !reader.notAnInvoice());
}

void InvoiceCollector::readPath(const std::string& path)
{
    std::error_code ec;
    // A path that is no folder, or whose kind cannot be read, is read as a file, and readFile
    // reports what fails.
    if (!std::filesystem::is_directory(path, ec)) return readFile(path, true);
    std::vector<std::string> files;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    std::filesystem::recursive_directory_iterator it(path, options, ec), end;
    if (ec) return refuse(path, "cartella illeggibile: " + ec.message());
    // An iteration error stops the walk, but the files found before it are still read.
    for (; it != end; it.increment(ec)) {
        if (ec) {
            refuse(path, "cartella letta solo in parte: " + ec.message());
            break;
        }
        std::error_code typeEc;
        // typeEc is ignored, so an entry whose type cannot be read is treated as no regular file
        // and skipped.
        if (it->is_regular_file(typeEc) && isInvoiceFileName(it->path().filename().string()))
            files.push_back(it->path().string());
    }
    // Sorting fixes the read order, and so the order of invoices and refusals, whatever order the
    // folder is listed in.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) readFile(file, false);
}

void InvoiceCollector::readFile(const std::string& path, bool named)
{
    // Archives may be large; everything else is an invoice, within its bound.
    auto opened = platform::openToRead(path, std::uint64_t(1) << 40);
    if (!opened.ok()) {
        const platform::FileError& error = opened.error();
        return refuse(path, error.fault == platform::FileFault::Open ? "impossibile aprire il file: " + error.message
                                                                      : "il file " + error.message);
    }
    platform::ReadableFile& file = opened.value();
    char head[16] = {};
    const ssize_t headSize = file.readAt(head, sizeof head, 0);
    const std::string_view start(head, headSize > 0 ? static_cast<std::size_t>(headSize) : 0);
    // Archives are opened by libzip from the path and are not bound by kMaxInvoiceFile, which is
    // checked only after this branch.
    if (looksZip(start)) {
        int code = 0;
        struct zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!archive) return refuse(path, "archivio ZIP illeggibile");
        // Each outermost archive starts a fresh expansion count, and its entries are at depth 1.
        expanded_ = 0;
        readArchive(archive, path, 1);
        // zip_discard closes the read-only archive without writing anything back.
        zip_discard(archive);
        return;
    }
    if (file.size() > kMaxInvoiceFile)
        return refuse(path, "il file supera i " + platform::byteSizeText(kMaxInvoiceFile) + ", il massimo per una fattura");
    if (looksSigned(start)) {
        std::string whole(static_cast<std::size_t>(file.size()), '\0');
        std::size_t done = 0;
        // Reads until the string is full or the file ends early; a file that ends early is cut to
        // what was read by the resize below.
        while (done < whole.size()) {
            const ssize_t got = file.read(whole.data() + done, whole.size() - done);
            if (got < 0) return refuse(path, "lettura interrotta");
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        whole.resize(done);
        return readContent(path, whole, 0, named);
    }
    XmlInvoiceReader& reader = readerFor(path);
    bool ok = true;
    for (;;) {
        const ssize_t got = file.read(buffer_.get(), kChunk);
        if (got < 0) {
            // A failed read for which tooLarge() holds is not refused here: with ok false it
            // reaches take, which refuses it with the reader's error under the named rule.
            if (!file.tooLarge()) return refuse(path, "lettura interrotta");
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!reader.feed(buffer_.get(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    take(reader, path, named, ok);
}

void InvoiceCollector::readContent(const std::string& source, std::string_view bytes, int depth, bool named)
{
    if (looksZip(bytes)) {
        // A file on disk has depth 0 and an entry of the outermost archive depth 1, so the archive
        // here would sit at depth + 1.
        if (depth + 1 > kMaxArchiveDepth)
            return refuse(source, "archivi annidati oltre " + std::to_string(kMaxArchiveDepth) + " livelli");
        zip_error_t error;
        zip_error_init(&error);
        // Flag 0 leaves the bytes owned by the caller, so they must stay alive until zip_discard
        // below.
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        struct zip* archive = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
        zip_error_fini(&error);
        if (!archive) {
            // When opening fails, the source is still this code's to free; once the archive is
            // open, the archive owns the source and zip_discard frees it.
            if (src) zip_source_free(src);
            return refuse(source, "archivio ZIP illeggibile");
        }
        // Bytes that are not inside an archive start a new expansion count, while those of a
        // nested archive add to the outer archive's count.
        if (depth == 0) expanded_ = 0;
        readArchive(archive, source, depth + 1);
        zip_discard(archive);
        return;
    }
    if (looksSigned(bytes)) {
        auto opened = signedContent(bytes);
        if (const auto* no = std::get_if<SignedRefusal>(&opened)) return refuse(source, no->reason);
        const std::string& xml = std::get<SignedContent>(opened).content;
        XmlInvoiceReader& reader = readerFor(source);
        // named is passed as true, so a signed file whose content is no invoice is always refused,
        // never only left out.
        return take(reader, source, true, reader.feed(xml.data(), xml.size()));
    }
    XmlInvoiceReader& reader = readerFor(source);
    take(reader, source, named, reader.feed(bytes.data(), bytes.size()));
}

} // namespace scad::invoice
