#pragma once
// The register holds single-byte Windows-1252 text, as the data file does.
// Conversion happens only where text crosses into Qt or a UTF-8 world.
#include <string>
#include <string_view>

namespace platform {

std::string cp1252ToUtf8(std::string_view text);
// A character Windows-1252 cannot hold becomes "?"; so does invalid UTF-8.
std::string utf8ToCp1252(std::string_view text);
// The same, counting in `replaced` the characters that became "?".
std::string utf8ToCp1252(std::string_view text, std::size_t& replaced);
// For messages that quote a text which may be huge: the UTF-8 of its first
// `maxBytes` bytes, followed by "…" when there was more.
std::string cp1252HeadToUtf8(std::string_view text, std::size_t maxBytes = 40);

} // namespace platform
