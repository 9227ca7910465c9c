#pragma once
// How the pages' paged lists take in one page of a "gqlist" or "getcomments" reply: a first page
// replaces the rows, a next page is appended and counts only when it brought rows, so an empty
// next page leaves the page number where it was and the next pull asks the same page again.
#include "platform/foundation/Value.h"

// `msg` is the decoded reply (anything but an array counts as no rows).
inline void takeListPage(Value& rows, int& page, const Value& msg, bool more)
{
    const bool any = msg.is_array() && !msg.empty();
    if (!more)
        rows = Value::array();
    else if (any)
        ++page;
    if (any)
        for (const auto& row : msg)
            rows.push_back(row);
}
