#pragma once
// Every sum a grid view displays, checked against a plain count of the
// table: the rows the filter lets through, split into groups by the texts
// their grouped cells show, their amounts added up in cents.
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "grid_test_table.h"
#include "platform/regional/regional_settings.h"

namespace gridtest {

// The text of a sum as the view writes it: empty when no row has a value.
inline std::string sumText(std::optional<std::int64_t> cents)
{
    if (!cents) return {};
    return formatAmount(static_cast<double>(*cents) / 100.0, currentRegional());
}

struct ExpectedSums {
    // By column: footer sums; by group path (cell texts of the grouped
    // columns, outermost first) and column: group sums.
    std::map<int, std::optional<std::int64_t>> footer;
    std::map<std::vector<std::string>, std::map<int, std::optional<std::int64_t>>> groups;
};

// Counts the rows of `table` that `shows` lets through (all when empty).
inline ExpectedSums expectedSums(const GridView& view, const GridView::Filter& shows)
{
    ExpectedSums e;
    const MemTable& t = *view.table();
    auto addTo = [&](std::map<int, std::optional<std::int64_t>>& sums, RowId r) {
        for (int c = 0; c < view.columnCount(); ++c) {
            if (!view.column(c).summed) continue;
            auto& s = sums[c];
            const int f = view.fieldOf(c);
            if (f < 0 || t.isNull(r, f)) continue;
            s = s.value_or(0) + std::llround(t.amountValue(r, f) * 100.0);
        }
    };
    for (std::size_t p = 0; p < t.recordCount(); ++p) {
        const RowId r = t.rowAt(p);
        if (shows && !shows(t, r)) continue;
        addTo(e.footer, r);
        std::vector<std::string> path;
        for (int g : view.groupColumns()) {
            path.push_back(view.cellText(r, g));
            addTo(e.groups[path], r);
        }
    }
    return e;
}

// Compares the footer and every group footer the view lists with the
// plain count; returns the differences, one a line (empty: all agree).
inline std::string sumDifferences(const GridView& view, const GridView::Filter& shows)
{
    const ExpectedSums e = expectedSums(view, shows);
    std::string out;
    auto expect = [&](const std::string& where, const std::string& shown, const std::string& expected) {
        if (shown != expected) out += where + ": shows \"" + shown + "\", the rows make \"" + expected + "\"\n";
    };
    for (int c = 0; c < view.columnCount(); ++c) {
        if (!view.column(c).summed) continue;
        auto it = e.footer.find(c);
        expect("footer " + view.column(c).caption, view.footerText(c),
               sumText(it == e.footer.end() ? std::nullopt : it->second));
    }
    std::vector<std::string> path;
    std::map<std::vector<std::string>, bool> listed;  // and whether expanded
    for (std::size_t i = 0; i < view.lineCount(); ++i) {
        const Line l = view.line(i);
        if (l.kind == LineKind::Group) {
            path.resize(static_cast<std::size_t>(l.level));
            const std::string text = view.groupText(l);
            const std::string prefix = view.column(view.groupColumns()[l.level]).caption + " : ";
            path.push_back(text.substr(prefix.size()));
            listed[path] = view.expanded(l);
        } else if (l.kind == LineKind::GroupFooter) {
            path.resize(static_cast<std::size_t>(l.level) + 1);
            const bool linked = view.column(view.groupColumns()[l.level]).linkedToGroupSums;
            auto g = e.groups.find(path);
            if (g == e.groups.end()) {
                out += "a group the rows do not make: " + path.back() + "\n";
                continue;
            }
            for (int c = 0; c < view.columnCount(); ++c) {
                if (!view.column(c).summed) continue;
                auto it = g->second.find(c);
                const std::string expected =
                    linked ? sumText(it == g->second.end() ? std::nullopt : it->second) : std::string();
                expect("group " + path.back() + " " + view.column(c).caption, view.groupFooterText(l, c), expected);
            }
        }
    }
    // Every group of the rows shows, unless it lies in a collapsed one.
    for (const auto& [p, sums] : e.groups) {
        const std::vector<std::string> parent(p.begin(), p.end() - 1);
        const bool parentOpen = parent.empty() || (listed.count(parent) && listed.at(parent));
        if (parentOpen && !listed.count(p)) out += "a group the view leaves out: " + p.back() + "\n";
    }
    return out;
}

} // namespace gridtest
