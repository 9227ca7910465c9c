#pragma once
// A row's place in a table: section and row.

#include <compare>

struct NSIndexPath {
    long section = 0;
    long row = 0;

    static NSIndexPath indexPathForRow_inSection(long row, long section) { return {section, row}; }
    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};
