#pragma once
// The notification inbox: the messages the portal keeps for this device, fetched with
// "msg_getmsg" by the push token (user.plist "UUID") when the page opens and on every pull-down
// refresh. Each successful answer clears the unread count and the icon's badge; the last list is
// kept as the offline copy "messages" and shown when the request itself fails. A message with a
// web address opens in the in-app web page after the opening is reported ("msg_clickurl").
#include "platform/foundation/Value.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

// One row: the message's text over its time.
class MessageCell : public UITableViewCell {
public:
    void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    const std::shared_ptr<UILabel>& lContent() const { return m_lContent; }
    const std::shared_ptr<UILabel>& lTime() const { return m_lTime; }

private:
    std::shared_ptr<UILabel> m_lContent;
    std::shared_ptr<UILabel> m_lTime;
};

class MessagesViewController_Shop : public KXViewController,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public KXTableViewDelegate {
public:
    void init() override;
    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void back() override;

    // The screen only ever asks for the whole list (more NO), which replaces what is shown.
    void sendRequestThatIsMore(bool more);
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;

    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    // A drag's start is remembered too (KXTableView, contract step 2).
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

    const Value& messages() const { return m_messages; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }

    // Caches/others/outtimed/messages.
    static std::string offlineCopyPath();
    // Height of a message's text in the system font of size 17, (screen width − 50) wide, of
    // what one row shows of it (ui/RowText.h: at most a few lines).
    static double contentHeight(const std::string& content);
    static double rowHeight(const std::string& content);

protected:
    // The list's height in a view `viewHeight` high.
    virtual double tableHeight(double viewHeight) const;

private:
    std::shared_ptr<KXTableView> m_tableView;
    Value m_messages = Value::array();
    // Where the last deceleration began: scroll events go to the footer while the list lies
    // further up, else to the header.
    CGPoint m_point = CGPointZero;
};
