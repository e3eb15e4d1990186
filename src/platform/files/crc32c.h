#pragma once
// CRC-32C (Castagnoli), the checksum that proves a record of a file whole:
// a record cut short or changed by a bad disk no longer matches it.
#include <cstdint>
#include <string_view>

namespace platform {

std::uint32_t crc32c(std::string_view bytes);

} // namespace platform
