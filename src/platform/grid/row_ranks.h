#pragma once
// Each row's value in a column as its rank among the column's distinct
// values, by RowId: a byte a row while the values are few, four bytes once
// they are many. Ranks move as values come and go, so that a row's rank is
// read at once when sorting, with no table from ids to ranks beside it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::grid {

class RowRanks {
public:
    static constexpr std::uint32_t kBlank = 0xFFFFFFFFu;   // the row has no value
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFEu;  // no such row

    // `rows` rows, all absent, with room for `room`, for up to `values` distinct values.
    void reset(std::size_t rows, std::size_t room, std::size_t values);
    // Room in each row for a rank among `values` distinct values.
    void fit(std::size_t values)
    {
        if (!wide_ && values > kNarrowAbsent) widen();
    }
    std::size_t size() const { return wide_ ? wideRanks_.size() : narrowRanks_.size(); }
    void grow(std::size_t rows);  // new rows absent

    std::uint32_t get(std::size_t row) const
    {
        if (wide_) return wideRanks_[row];
        const std::uint8_t v = narrowRanks_[row];
        return v >= kNarrowAbsent ? kAbsent + (v - kNarrowAbsent) : v;
    }
    void set(std::size_t row, std::uint32_t rank);  // a rank below the values fitted
    // Every rank from `from` on moves by `delta` (blank and absent rows stay);
    // the values fitted for what they become.
    void shift(std::uint32_t from, int delta);
    // A row holding `rank` other than `except`; size() when none.
    std::size_t findOther(std::uint32_t rank, std::size_t except) const;

private:
    static constexpr std::uint8_t kNarrowAbsent = 254;  // then 255: blank
    void widen();

    bool wide_ = false;
    std::vector<std::uint8_t> narrowRanks_;
    std::vector<std::uint32_t> wideRanks_;
};

} // namespace platform::grid
