#pragma once
// What a request centre tells its delegate. The centre holds its delegate
// weakly, so a reply that arrives after the delegate is gone reaches nobody.
// Both operations have empty bodies: a delegate that does not implement one
// drops that outcome, as the centre's responds-to check always did.

#include "platform/foundation/Value.h"

#include <string>

class KXDataCenter;

struct KXDataCenterDelegate {
    virtual ~KXDataCenterDelegate() = default;
    // The request ended with an HTTP answer of any status. `dataString` is the
    // reply text (for the portal binding: the ServerReply text, possibly empty).
    virtual void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                         const std::string& dataString,
                                                                         const Value& userInfo)
    {
        (void)center, (void)dataString, (void)userInfo;
    }
    // The HTTP client reported a failure; `userInfo` is a copy of the
    // RequestUserInfo with "error" holding the failure text.
    virtual void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
    {
        (void)center, (void)userInfo;
    }
};
