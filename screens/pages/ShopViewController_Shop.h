#pragma once
// The page of one shop, opened from the shop lists, the home screens' recommended shops and
// search results with the ShopRecord the list delivered. The opener makes itself the page's
// delegate and slides the navigation strip away before the push and back in when the page tells
// it, just before its pop, with kxViewControllerWillBePopped.
//
// A header with the shop's logo, name and member-level mark; three contact rows (address opens
// the map page, telephone a call alert, web site the in-app web page); and three segments: the
// introduction (pictures and description), the shop's products and the shop's demands, the last
// two paged lists of "gqlist" whose rows open the item page. The bar carries back, share and
// favourite (members only).
#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableView.h"
#include "data/PortalOperations.h"
#include "screens/pages/ShareText.h"
#include "ui/FlowPagerView.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/SendingButtons.h"

#include <memory>
#include <string>
#include <vector>

class ShopCell;
class StyledPageControl;
class UIButton;
class UILabel;
class UIScrollView;

class ShopViewController_Shop : public KXViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public KXTableViewDelegate,
                                public FlowPagerViewDataSource,
                                public FlowPagerViewDelegate,
                                public PhotoBrowserDelegate,
                                public UIAlertViewDelegate,
                                public UIActionSheetDelegate {
public:
    enum Segment { kNoSegment = -1, kIntroduction = 0, kProducts = 1, kDemands = 2 };
    // Tags of the contact rows' buttons and of the segment buttons.
    enum ContactTag { kAddressTag = 1, kPhoneTag = 2, kSiteTag = 3 };
    // Tags of the bar's buttons (tours find them by tag).
    enum BarTag { kBackButtonTag = 100, kShareButtonTag = 101, kFavorateButtonTag = 102 };

    ~ShopViewController_Shop() override;

    // Keeps the record (each key and value goes to the debug log) and takes the pictures from
    // "imageUrls"; no segment is chosen yet and the list starts at page 1.
    void initWithShop(const Value& shop);

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    // The table stops calling into the page before the page leaves, then the base back runs.
    void back() override;
    void share();
    void favorate();
    void buttonClickedInContactView(UIButton* sender);
    void segmentedControlSelected(UIButton* sender);
    // "gqlist" of the shown list segment: page 1, or the page after the last one loaded.
    void sendRequestThatIsMore(bool more);
    void sendFavorateRequest();
    void pageControlDidChangeValue(UIControl* sender);

    // KXDataCenterDelegate: this page handles its replies and failures wholly itself.
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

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
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    // A drag's start is remembered too (KXTableView, contract step 2).
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

    // Pager
    long numberOfPagesInFlowView(FlowPagerView* flowView) override;
    std::shared_ptr<UIView> flowView_cellForPageAtIndex(FlowPagerView* flowView, long index) override;
    CGSize sizeForPageInFlowView(FlowPagerView* flowView) override;
    void flowView_didSelectItemAtPage(FlowPagerView* flowView, long page) override;

    // Photo browser
    long numberOfPhotosInPhotoBrowser(PhotoBrowser* browser) override;
    std::shared_ptr<Photo> photoBrowser_photoAtIndex(PhotoBrowser* browser, long index) override;

    // The call alert, and the share sheet's install alert, which the sheet answers.
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;
    // The share sheet's buttons.
    void actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex) override;

    const Value& shop() const { return m_shop; }
    const std::vector<std::string>& pictures() const { return m_pictures; }
    const Value& dataSource() const { return m_dataSource; }
    // -1 while no segment is chosen.
    int selectedSegment() const { return m_selectedSegment; }
    int page() const { return m_page; }
    // The page's list; null until the page builds it.
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ShopCell>& shopCell() const { return m_shopCell; }
    const std::shared_ptr<UIView>& segmentedControl() const { return m_segmentedControl; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<FlowPagerView>& flowView() const { return m_flowView; }
    const std::shared_ptr<StyledPageControl>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<UILabel>& lDescription() const { return m_lDescription; }
    // The bar's buttons: back is the left item, share and favourite sit in the title view.
    const std::shared_ptr<UIButton>& backButton() const { return m_backButton; }
    const std::shared_ptr<UIButton>& shareButton() const { return m_shareButton; }
    const std::shared_ptr<UIButton>& favorateButton() const { return m_favorateButton; }

    // The introduction's text: entities of the description replaced, seven spaces in front,
    // then the rich-text label's plain text of it ("<br>" a line break, tags removed).
    static std::string descriptionText(const Value& shop);
    // What the share sheet hands its channels: the record's name, address and phone, the
    // description label's text and the logo.
    ShareContent shareContent() const;

    static constexpr const char* kClassName = "ShopViewController_Shop";
    static constexpr double kHeaderHeight = 80;

protected:
    // Where the plain shop page differs: its header (and its height), where its requests go
    // (without "ver" and "os") and the item page a row opens.
    virtual double headerHeight() const { return kHeaderHeight; }
    virtual void buildHeader();
    virtual void sendToPortal(const PortalRequest& request);
    virtual void openItemAtRow(long row);
    // The overlay's text for a saved favourite, and what else the page does once the shop proves
    // to be a favourite already.
    virtual std::string favouriteSavedText() const { return "收藏成功"; }
    virtual void favouriteAlreadyKept() { }
    // The bar's back button as its left item (tagged for the tours).
    void setBackItem();

    void cutTableLoose();
    void buildSegmentBar();
    void buildIntroduction(CGRect frame);

    Value m_shop = Value::object();
    std::vector<std::string> m_pictures;
    Value m_dataSource = Value::array();
    int m_selectedSegment = kNoSegment;
    int m_page = 1;
    CGPoint m_point = CGPointZero;
    // Counts segment choices; a list reply carries the count it was asked under, so a reply
    // asked for under an earlier choice never fills the list shown now.
    long m_segmentChoice = 0;
    std::shared_ptr<ShopCell> m_shopCell;
    std::shared_ptr<UIView> m_segmentedControl;
    std::shared_ptr<KXTableView> m_tableView;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<FlowPagerView> m_flowView;
    std::shared_ptr<StyledPageControl> m_pageControl;
    std::shared_ptr<UILabel> m_lDescription;
    std::shared_ptr<UIButton> m_backButton, m_shareButton, m_favorateButton;
    // One favourite request per tap.
    SendingButtons m_sending;
};
