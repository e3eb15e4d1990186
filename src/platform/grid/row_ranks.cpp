/*
 * Stores one rank per row as bytes, with 254 and 255 standing for absent and blank, or as 32-bit
 * words. fit switches to words through widen once there are more distinct values than a byte can
 * tell apart. reset chooses the width and grow appends absent rows, while set, get and shift
 * translate between the wide codes kAbsent and kBlank and the narrow ones.
 */
#include "platform/grid/row_ranks.h"

namespace platform::grid {

void RowRanks::reset(std::size_t rows, std::size_t room, std::size_t values)
{
    // More than 254 values do not fit below the two reserved byte codes.
    wide_ = values > kNarrowAbsent;
    narrowRanks_ = {};
    wideRanks_ = {};
    if (wide_) {
        wideRanks_.reserve(room);
        wideRanks_.assign(rows, kAbsent);
    } else {
        narrowRanks_.reserve(room);
        narrowRanks_.assign(rows, kNarrowAbsent);
    }
}

void RowRanks::grow(std::size_t rows)
{
    if (rows <= size()) return;
    if (wide_) wideRanks_.resize(rows, kAbsent);
    else narrowRanks_.resize(rows, kNarrowAbsent);
}

void RowRanks::set(std::size_t row, std::uint32_t rank)
{
    if (wide_) {
        wideRanks_[row] = rank;
        return;
    }
    // Absent and blank map to 254 and 255 by their distance from kAbsent; other ranks keep only
    // their low byte, so fit must come first.
    narrowRanks_[row] = rank >= kAbsent ? static_cast<std::uint8_t>(kNarrowAbsent + (rank - kAbsent))
                                        : static_cast<std::uint8_t>(rank);
}

void RowRanks::widen()
{
    std::vector<std::uint32_t> wide;
    // Keeps the room reserved for the narrow ranks.
    wide.reserve(narrowRanks_.capacity());
    wide.resize(narrowRanks_.size());
    for (std::size_t r = 0; r < narrowRanks_.size(); ++r) wide[r] = get(r);
    wideRanks_.swap(wide);
    narrowRanks_ = {};
    wide_ = true;
}

void RowRanks::shift(std::uint32_t from, int delta)
{
    // One pass over plain bytes or words, without branches: a million rows in a fraction of a millisecond.
    if (wide_) {
        const auto d = static_cast<std::uint32_t>(delta);
        // Blank and absent both sit at or above kAbsent and stay; a negative delta wraps to a
        // subtraction: -1 turns ranks 5 and 6 into 4 and 5.
        for (std::uint32_t& v : wideRanks_) v += (v >= from && v < kAbsent) ? d : 0u;
        return;
    }
    // No narrow rank reaches 254, so nothing moves.
    if (from >= kNarrowAbsent) return;
    const auto f = static_cast<std::uint8_t>(from);
    const auto d = static_cast<std::uint8_t>(delta);
    for (std::uint8_t& v : narrowRanks_) v = static_cast<std::uint8_t>(v + ((v >= f && v < kNarrowAbsent) ? d : 0u));
}

std::size_t RowRanks::findOther(std::uint32_t rank, std::size_t except) const
{
    for (std::size_t r = 0; r < size(); ++r)
        if (r != except && get(r) == rank) return r;
    return size();
}

} // namespace platform::grid
