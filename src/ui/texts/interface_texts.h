#pragma once
// The interface text table: the default (English) wording of a grid or
// filter text mapped to the text shown. Keys are compared without regard to
// case; entering a key again replaces its shown text and keeps the letter
// case of its first entry. Texts are single-byte Windows-1252.
#include <string>
#include <string_view>

void SetInterfaceText(std::string_view defaultText, std::string_view shownText);

// The shown text of `defaultText`, or `defaultText` itself when the table
// holds no entry for it.
std::string GetInterfaceText(std::string_view defaultText);

// The key of the entry for `defaultText` as first entered; empty when none.
std::string InterfaceTextKey(std::string_view defaultText);
std::size_t InterfaceTextCount();

// Empties the table (tests start from a known state).
void ClearInterfaceTexts();
