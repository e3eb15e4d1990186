#pragma once
// The bounds every reader of invoice files keeps: these files come from
// outside the company, so nothing in them decides how much is read.
#include <cstdint>

namespace scad::invoice {

// The exchange system takes invoices up to 5 MB; more XML than that outside
// the attachments is no invoice.
inline constexpr std::uint64_t kMaxInvoiceXml = 5u << 20;
// A whole invoice file, attachments included (a signed file is held whole).
inline constexpr std::uint64_t kMaxInvoiceFile = 64u << 20;
// An archive entry that expands more than this, or past this ratio, is a bomb.
inline constexpr std::uint64_t kMaxExpanded = std::uint64_t(1) << 30;
inline constexpr std::uint64_t kMaxRatio = 100;
// Archives inside archives: the outermost is level 1.
inline constexpr int kMaxArchiveDepth = 3;
// An archive inside an archive is held in memory to be opened.
inline constexpr std::uint64_t kMaxNestedArchive = 64u << 20;
// Elements inside elements: FatturaPA needs fewer than 10.
inline constexpr int kMaxElementDepth = 64;

} // namespace scad::invoice
