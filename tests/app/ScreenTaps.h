#pragma once
// Small steps of a person's walk that the screen tests share: a tap on a table's visible row, and
// the captions of an action sheet's buttons as they are offered.
#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UITableView.h"

#include <string>
#include <vector>

namespace screen_taps {

// Taps the middle of the visible row `row` and moves time on by `seconds`; false when the row
// is not on screen.
inline bool tapRow(host::ScriptedDriver& driver, UITableView& table, long row, double seconds)
{
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(row, 0));
    if (!cell)
        return false;
    driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
    driver.advance(seconds);
    return true;
}

inline std::vector<std::string> sheetTitles(const UIActionSheet& sheet)
{
    std::vector<std::string> titles;
    for (long i = 0; i < sheet.numberOfButtons(); ++i)
        titles.push_back(sheet.buttonTitleAtIndex(i));
    return titles;
}

}  // namespace screen_taps
