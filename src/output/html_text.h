#pragma once
// Text into an HTML page written in Windows-1252 bytes.
#include <string>
#include <string_view>

namespace output {

// A cell's text: "<", ">", "&" and '"' as entities, a line break (CR LF,
// LF or CR) as <br>, an empty text as a non-breaking space; blanks the
// browser would drop (at the start or end of a line, runs of more than one)
// as non-breaking spaces, so the text keeps the width it has in the grid;
// every other byte as it stands, since the page declares Windows-1252.
void appendHtmlCellText(std::string& out, std::string_view cp1252Text);

// The same for the text from `from` to the end of `out`, already appended
// (saves a copy of every cell's text).
void escapeHtmlCellTextFrom(std::string& out, std::size_t from);

// A UTF-8 text (a file path) escaped the same way, with every character
// beyond ASCII as a numeric character reference, so it reads right whatever
// the page's character set; an invalid byte becomes "?".
void appendHtmlUtf8Text(std::string& out, std::string_view utf8Text);

// A cell's text in UTF-8 (a character Windows-1252 lacks), escaped as
// appendHtmlCellText does, every character beyond ASCII as a reference.
void appendHtmlCellUtf8Text(std::string& out, std::string_view utf8Text);

} // namespace output
