#pragma once

#include <array>
#include <cstddef>

// A row of a table of interface texts: its identifier and its text in each language.
template <class Id>
struct TextRow {
    Id id;
    const char* text[3];  // UTF-8: Simplified Chinese, Traditional Chinese, English
};

// Whether every row sits at the index of its identifier. Checked with static_assert, so a row
// added, dropped or moved without its identifier fails the build.
template <class Id, std::size_t N>
constexpr bool RowsInIdOrder(const std::array<TextRow<Id>, N>& rows) {
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].id != Id(i)) return false;
    return true;
}
