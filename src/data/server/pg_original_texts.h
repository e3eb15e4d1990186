#pragma once
// The shared register's texts that the table holds only approximately: the
// server's rows may hold any character, the table Windows-1252 alone. Kept
// by row and field while the table's text is still the approximation of
// them; lent to the table, so that the grid, the report and the HTML page
// show them whole.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/server/pg_connection.h"
#include "platform/dataset/original_texts.h"

namespace pg {

class OriginalTextStore final : public platform::OriginalTexts {
public:
    explicit OriginalTextStore(const platform::MemTable& table) : table_(table) {}
    OriginalTextStore(const OriginalTextStore&) = delete;
    OriginalTextStore& operator=(const OriginalTextStore&) = delete;

    // Null as well when the table's text is no longer the original's
    // approximation: the user or another desktop changed it meanwhile.
    const std::string* original(platform::RowId row, int field) const override;

    void add(const OriginalText& text);
    // The row's texts become `texts` (a row read again from the server).
    void replaceRow(platform::RowId row, const std::vector<OriginalText>& texts);
    void forget(platform::RowId row, int field);
    void forgetRow(platform::RowId row);
    void clear() { texts_.clear(); }
    // Every text still the original of the table's (for the snapshot).
    std::vector<OriginalText> all() const;
    std::size_t size() const { return texts_.size(); }

private:
    static std::uint64_t key(platform::RowId row, int field)
    {
        return (std::uint64_t{row} << 8) | static_cast<std::uint8_t>(field);
    }

    const platform::MemTable& table_;
    std::unordered_map<std::uint64_t, std::string> texts_;
};

} // namespace pg
