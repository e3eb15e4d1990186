#pragma once
// The rows a report walks: a cursor from the first row to past the last,
// the row count for the progress figure, and each field's display text.
// A run walks the rows once to find its page breaks and comes back to a
// page's first row whenever that page is laid out, so the rows of a run
// stay the ones it started with.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual std::size_t recordCount() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Moves to the row at `position` of the run (0-based; at most the rows
    // walked so far). By default walks there from the first row.
    virtual void seek(std::size_t position)
    {
        first();
        for (std::size_t n = 0; n < position && !eof(); ++n)
            next();
    }
    virtual int fieldIndex(std::string_view name) const = 0;  // -1: no such field
    // Appends the display text of `field` in the current row; may throw, and
    // the report then prints that element blank.
    virtual void appendDisplayText(std::string& out, int field) const = 0;
    // The whole text (UTF-8) of `field` in the current row where its display
    // text holds only an approximation of it (original_texts.h), else null.
    virtual const std::string* wholeText(int /*field*/) const { return nullptr; }
    // Called once when the run has printed its last row.
    virtual void finished() {}
};

} // namespace platform::report
