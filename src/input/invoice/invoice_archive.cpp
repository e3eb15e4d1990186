// The archive part of the collector: entries checked by their declared
// sizes before anything is read, then read as streams that stop at those
// sizes, so that a lying or hostile archive costs no more than it says.
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "input/invoice/import_limits.h"
#include "input/invoice/invoice_collector.h"
#include "input/invoice/signed_invoice.h"
#include "input/invoice/xml_invoice_reader.h"
#include "platform/files/file_reader.h"

namespace scad::invoice {

namespace {

// "..", as a whole part of the path, or an absolute path: a name made to
// write outside the folder it would be unpacked in.
bool hostileName(std::string_view name)
{
    // A leading slash or backslash, or a colon as the second character as in a drive letter "C:",
    // marks an absolute path.
    if (name.starts_with('/') || name.starts_with('\\') || (name.size() >= 2 && name[1] == ':')) return true;
    std::size_t from = 0;
    // Walks the name one part at a time, split at either separator, so "a/../b" is refused while
    // "a/..b" and "b.." are not.
    for (;;) {
        const std::size_t to = name.find_first_of("/\\", from);
        // The last part, after the final separator, runs to the end of the name.
        if (name.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from) == "..") return true;
        if (to == std::string_view::npos) return false;
        from = to + 1;
    }
}

// Lets unique_ptr close the opened entry on every return from readEntry.
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

void InvoiceCollector::readArchive(struct zip* archive, const std::string& source, int depth)
{
    // A negative count, returned on error, leaves the loop without reading anything.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // expanded_ is not reset for nested archives, so an inner archive's entries count against
        // the outermost total and can end this loop early.
        if (expanded_ > kMaxExpanded) {
            return refuse(source, "l'archivio si espande oltre " + platform::byteSizeText(kMaxExpanded)
                                      + ": le voci restanti non sono lette");
        }
        readEntry(archive, static_cast<std::uint64_t>(i), source, depth);
    }
}

void InvoiceCollector::readEntry(struct zip* archive, std::uint64_t index, const std::string& archiveSource, int depth)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
        return refuse(archiveSource, "voce " + std::to_string(index + 1) + " dell'archivio illeggibile");
    const std::string name = st.name;
    // Names nest, as in "outer.zip:inner.zip:file.xml", because an inner archive's entries get
    // this as their archiveSource.
    const std::string source = archiveSource + ":" + name;
    // The name is checked before the name filter, so a hostile name is reported even when the
    // entry would otherwise be skipped.
    if (hostileName(name)) return refuse(source, "nome non ammesso in un archivio (percorso che esce dalla cartella)");
    // Folders and files of other kinds are skipped without a refusal.
    if (name.ends_with('/') || !isInvoiceFileName(name)) return;
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
        return refuse(source, "dimensioni della voce non dichiarate nell'archivio");
    if (st.size > kMaxExpanded)
        return refuse(source, "la voce si espande oltre " + platform::byteSizeText(kMaxExpanded));
    // The floor of 1 keeps the bound above zero when the compressed size is 0; for example, a
    // compressed size of 1000 allows at most kMaxRatio × 1000 bytes.
    if (st.size > kMaxRatio * std::max<zip_uint64_t>(st.comp_size, 1))
        return refuse(source, "la voce si espande oltre " + std::to_string(kMaxRatio) + " volte la sua dimensione compressa");
    if (expanded_ + st.size > kMaxExpanded)
        return refuse(source, "l'archivio si espande oltre " + platform::byteSizeText(kMaxExpanded));
    // The entry is counted by its declared size before reading, and the reads below stop as soon
    // as that size is exceeded, so the count cannot be outgrown.
    expanded_ += st.size;

    std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        const int code = zip_error_code_zip(zip_get_error(archive));
        return refuse(source, code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD ? "voce cifrata con una password"
                              : code == ZIP_ER_COMPNOTSUPP                       ? "metodo di compressione non supportato"
                                                                                  : "voce dell'archivio illeggibile");
    }
    // One byte more than declared shows a size that lies.
    std::uint64_t done = 0;
    bool lying = false;
    const auto next = [&]() -> zip_int64_t {
        // Asks for at most one byte beyond what remains: with st.size 10 and done 10 it asks for
        // 1, and any byte got makes done 11, which marks the size as lying. kChunk caps each read.
        const zip_int64_t got = zip_fread(entry.get(), buffer_.get(), std::min<std::uint64_t>(st.size - done + 1, kChunk));
        if (got > 0) done += static_cast<std::uint64_t>(got);
        lying = done > st.size;
        // A lying size reads as a failed read, so callers handle both cases through failed().
        return lying ? -1 : got;
    };
    const auto failed = [&] {
        refuse(source, lying ? "la voce è più grande di quanto dichiara l'archivio" : "voce dell'archivio danneggiata");
    };
    zip_int64_t got = next();
    if (got < 0) return failed();
    // head points into buffer_ and holds only until next() is called again, so it is used only
    // before the first further read.
    const std::string_view head(buffer_.get(), static_cast<std::size_t>(got));
    if (!looksZip(head) && !looksSigned(head)) {
        XmlInvoiceReader& reader = readerFor(source);
        bool ok = true;
        // The loop ends at the end of the entry (got 0) or when the reader rejects a piece, and a
        // rejection is passed on to take as ok false.
        while (got > 0 && ok) {
            ok = reader.feed(buffer_.get(), static_cast<std::size_t>(got));
            if (ok && (got = next()) < 0) return failed();
        }
        return take(reader, source, false, ok);
    }
    // A signed file or an archive is held whole, within its bound.
    const std::uint64_t bound = looksZip(head) ? kMaxNestedArchive : kMaxInvoiceFile;
    // The declared size is checked here, and next() stops at that size, so whole never grows past
    // bound.
    if (st.size > bound) return refuse(source, "la voce supera i " + platform::byteSizeText(bound));
    std::string whole;
    whole.reserve(static_cast<std::size_t>(st.size));
    while (got > 0) {
        whole.append(buffer_.get(), static_cast<std::size_t>(got));
        if ((got = next()) < 0) return failed();
    }
    // Closes the entry before its content is read, since reading the content may open a nested
    // archive in turn.
    entry.reset();
    readContent(source, whole, depth, false);
}

} // namespace scad::invoice
