#pragma once
// Hints (tooltips) that hold the register's or a file's text. Qt takes a
// hint that looks like markup ("<b>", "<img src=...>") for rich text: it
// would show bold, load a local image and drop the rest. plainHint gives
// the form that shows every letter as written.
#include <QString>

namespace platform::qt {

// `text` itself when Qt shows it as plain text, else the same letters
// escaped in a paragraph that keeps its spaces and lines.
QString plainHint(const QString& text);

} // namespace platform::qt
