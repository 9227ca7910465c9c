#pragma once
// The comment page of one item (a product or supply, a demand, a news item): the item's comments
// page by page, with pull-down refresh and pull-up load-more, and the comment input bar at the
// bottom through which a logged-in member posts a comment. Each post first asks the public
// what-is-my-IP service; whatever it answers, or when it fails, the comment goes out with an
// empty address.
//
// The item page's comments button opens it: create it with initWithCommentType_detail (the
// item's SubjectType and ItemRecord) and push it on the tab's navigation controller.
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UITableView.h"
#include "screens/pages/SubjectType.h"
#include "ui/KXGrowingTextView.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class CommentsViewController_Shop : public KXViewController,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public KXTableViewDelegate,
                                    public KXGrowingTextViewDelegate {
public:
    ~CommentsViewController_Shop() override;

    // `type` is the item's SubjectType (1, 2 or 3); of `detail` only "id" is read. The page gets a
    // request centre of its own and listens for the keyboard.
    void initWithCommentType_detail(int type, const Value& detail);

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    // Cuts the table loose and drops a running address look-up, then the base back.
    void back() override;

    // "getcomments": page 1, or the page after the last one loaded; `removeLoading`: the reply
    // takes the loading overlay away.
    virtual void sendRequestThatIsMore_RemoveLoading(bool more, bool removeLoading);
    // "submitcomments" with the bar's text as it stands now.
    void sendCommentRequest();

    // The address look-up's outcome.
    void requestDidFinish(const HttpRequestPtr& request);
    void requestDidFail(const HttpRequestPtr& request);

    void keyboardWillShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);

    // KXDataCenterDelegate: this page handles its replies and failures wholly itself.
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // KXGrowingTextViewDelegate
    std::optional<bool> kxGrowingTextViewShouldBeginEditing(KXGrowingTextView* view) override;
    void kxGrowingTextView_didEndInputWithText(KXGrowingTextView* view, const std::string& text) override;
    void shareButtonDidClickInGrowingTextView(KXGrowingTextView* view) override { (void)view; }

    // KXTableViewDelegate
    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;

    // Table
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    // A drag's start is remembered too (KXTableView, contract step 2).
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

    // The height of a comment's text in the row: system font 15, 300 points wide, wrapped by words,
    // of what one row shows of it (ui/RowText.h: at most a few lines).
    static double contentHeight(const std::string& content);
    // 70, or 70 + (t - 15) for a text taller than one line.
    static double rowHeightForContentHeight(double t);

    int type() const { return m_type; }
    const Value& detail() const { return m_detail; }
    const Value& comments() const { return m_comments; }
    int page() const { return m_page; }
    const std::string& ip() const { return m_ip; }
    const HttpRequestPtr& request() const { return m_request; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<KXGrowingTextView>& growingTextView() const { return m_growingTextView; }

    static constexpr const char* kClassName = "CommentsViewController_Shop";
    static constexpr double kBarHeight = 40;

protected:
    // The plain comment list has no bar and does not observe the keyboard.
    virtual bool listensToKeyboard() const { return true; }
    // The back button as the bar's left item.
    void setBackItem();
    // The list, `height` high from the top of the view.
    void makeTable(double height);
    void cutTableLoose();
    void dropLookUp();
    void moveBarForKeyboardHeight(const NSNotification& notification, double keyboardHeight);

    int m_type = SubjectTypeProduct;
    Value m_detail = Value::object();
    Value m_comments = Value::array();
    int m_page = 1;
    CGPoint m_point = CGPointZero;
    std::string m_ip;
    HttpRequestPtr m_request;
    std::shared_ptr<KXTableView> m_tableView;
    std::shared_ptr<KXGrowingTextView> m_growingTextView;
};
