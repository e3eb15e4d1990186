#pragma once
// Gathers the invoices of files, folders and archives into one ReadResult,
// each file told apart by its content (XML, signed, ZIP) and read within
// the bounds of import_limits.h. Nothing is unpacked to disk.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "input/invoice/invoice_import.h"

struct zip;

namespace scad::invoice {

class XmlInvoiceReader;

class InvoiceCollector {
public:
    explicit InvoiceCollector(ReadResult& into);
    ~InvoiceCollector();

    // A path the user named: a file of any name, or a folder, whose invoice
    // files (.xml, .p7m, .zip) are read at every depth.
    void readPath(const std::string& path);

    // A file's whole content already in memory, at archive depth `depth`
    // (0: not in an archive). `named`: the user named it (not found in a
    // folder or an archive), so that a file of another kind is refused.
    void readContent(const std::string& source, std::string_view bytes, int depth, bool named);

private:
    void readFile(const std::string& path, bool named);
    // `source` names the archive; `depth` its level, the outermost 1.
    void readArchive(struct zip* archive, const std::string& source, int depth);
    void readEntry(struct zip* archive, std::uint64_t index, const std::string& archiveSource, int depth);
    void take(XmlInvoiceReader& reader, const std::string& source, bool named, bool ok);
    void refuse(const std::string& source, std::string reason, bool refused = true);
    // The one reader of the collector, made ready for `source`.
    XmlInvoiceReader& readerFor(const std::string& source);

    // Each file's or entry's pieces pass through this one buffer.
    static constexpr std::size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kChunk);
    std::unique_ptr<XmlInvoiceReader> reader_;
    ReadResult& result_;
    // What the outermost archive being read has expanded to so far.
    std::uint64_t expanded_ = 0;
};

// Whether a name found in a folder or an archive is an invoice file's.
bool isInvoiceFileName(std::string_view name);
// Whether the first bytes of a file are a ZIP archive's.
bool looksZip(std::string_view head);

} // namespace scad::invoice
