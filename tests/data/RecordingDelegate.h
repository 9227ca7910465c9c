/*
 * Appends the data of each callback to a public list in order of arrival; tests wait for an entry,
 * read it and clear the lists between requests.
 */
#pragma once
// A request centre delegate that keeps what it hears, for tests.

#include "data/KXDataCenterDelegate.h"

#include <string>
#include <utility>
#include <vector>

struct RecordingDelegate : KXDataCenterDelegate {
    std::vector<std::pair<std::string, Value>> replies;
    std::vector<Value> failures;
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*, const std::string& text,
                                                                 const Value& info) override
    {
        // Stores copies, which stay readable after the callback returns.
        replies.emplace_back(text, info);
    }
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& info) override
    {
        failures.push_back(info);
    }
};
