#pragma once
// The comment list of the plain family: the comments on one item, page by page, with pull-down
// refresh and pull-up load-more and the comment page's rows, read-only. Only the plain item page
// opens it. It has no input bar, posts nothing and does not observe the keyboard; the list fills
// the view down to 44 points above its bottom; "getcomments" goes without "ver" and "os" and
// its RequestUserInfo holds only "more"; every reply takes the overlay away, and a refused or
// failed page leaves the list as it was and says so.
#include "screens/pages/CommentsViewController_Shop.h"

class CommentsViewController : public CommentsViewController_Shop {
public:
    void setNavigationItem() override;
    void viewDidLoad() override;
    // "getcomments": page 1 (false), with the loading overlay, or the next page (true).
    void sendRequestThatIsMore(bool more);
    void sendRequestThatIsMore_RemoveLoading(bool more, bool removeLoading) override;

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    static constexpr const char* kClassName = "CommentsViewController";

protected:
    bool listensToKeyboard() const override { return false; }
};
