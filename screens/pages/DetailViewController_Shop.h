#pragma once
// The page of one item: a news item, a product or supply, or a demand. Every list and the home
// screens open it with the item's record as the list delivered it and the item's DetailType; the
// opener makes itself the page's delegate, slides the navigation strip away before the push and
// back in when the page tells it, just before its pop, with kxViewControllerWillBePopped.
//
// News and demands read as one scroll of title, date, source, picture (or video still) and body;
// a product shows a picture pager, name, price, its attribute rows (asked of the server with
// "ProductAttr"), the favourite count, the description and a bottom bar (shop, phone, buy now, add
// to cart). The navigation bar holds back, the title and the comments, share and favourite buttons.
#include "data/PortalOperations.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/UIColor.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "ui/DirectionMPMoviePlayerViewController.h"
#include "ui/FlowPagerView.h"
#include "ui/KXImageLoadingOperation.h"
#include "ui/KXViewController.h"
#include "ui/SendingButtons.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIButton;
class UIImageView;
class UILabel;
class UIPageControl;
class UIScrollView;
class UIView;
struct ShareContent;

// What kind of item a page shows; every opener of an item page passes one.
enum DetailType : int { DetailTypeNews = 0, DetailTypeProduct = 1, DetailTypeDemand = 2 };

class DetailViewController_Shop : public KXViewController,
                                  public FlowPagerViewDataSource,
                                  public FlowPagerViewDelegate,
                                  public UIActionSheetDelegate,
                                  public UIAlertViewDelegate,
                                  public PhotoBrowserDelegate,
                                  public ImageLoadRequester {
public:
    ~DetailViewController_Shop() override;

    // Keeps the record and the type; a product (type 1) takes its pictures from "imageUrls".
    void initWithType_detail(int type, const Value& detail);

    // The buying road's first screen (the product's attributes and quantity) for this product,
    // for buy now (true) or add to cart (false). The commerce screens sit above the pages and
    // register how to make it; without a maker the bottom bar's two buttons push nothing.
    using PropertyScreenMaker =
        std::function<std::shared_ptr<UIViewController>(const Value& product, bool payImmediately)>;
    static void setPropertyScreenMaker(PropertyScreenMaker maker);

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const Value& detail() const { return m_detail; }
    void setDetail(const Value& detail) { m_detail = detail; }
    // The product's attributes; empty until "ProductAttr" answers with some.
    const Value& attributes() const { return m_attributes; }
    const std::vector<std::string>& pictures() const { return m_pictures; }

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    // Asks the server for the product's attributes.
    void sendRequest() override;
    // Builds the product's content again, with its attribute rows.
    void reloadView();
    void back() override;

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // The news picture.
    void imageDidLoad(const ImageDidLoadInfo& info) override;

    // Picture pager.
    long numberOfPagesInFlowView(FlowPagerView* flowView) override;
    std::shared_ptr<UIView> flowView_cellForPageAtIndex(FlowPagerView* flowView, long index) override;
    CGSize sizeForPageInFlowView(FlowPagerView* flowView) override;
    void didScrollToPage_inFlowView(long page, FlowPagerView* flowView) override;
    void flowView_didSelectItemAtPage(FlowPagerView* flowView, long page) override;
    void pageControlDidChangeValue(UIControl* sender);

    // Photo browser.
    long numberOfPhotosInPhotoBrowser(PhotoBrowser* browser) override;
    std::shared_ptr<Photo> photoBrowser_photoAtIndex(PhotoBrowser* browser, long index) override;

    // Button actions.
    virtual void viewCommets(UIButton* sender = nullptr);
    void viewShare(UIButton* sender = nullptr);
    void favorateButton(UIButton* sender = nullptr);
    void sendFavorateRequest();
    void buttonClickedShowLargerImage(UIButton* sender = nullptr);
    void btnClick(UIButton* sender = nullptr);
    virtual void buttonClickedInContactView(UIButton* sender);
    void buttonClickedInAlipayView(UIButton* sender);

    // Video.
    void playMovieAtURL(const std::string& url);
    void myMovieFinishedCallback(const NSNotification& notification);
    // The stream list's address of the item's video at the video site.
    std::string videoAddress() const;

    // Share sheet and alerts.
    void actionSheet_clickedButtonAtIndex(UIActionSheet* sheet, long buttonIndex) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alert, long buttonIndex) override;
    // What the share sheet hands on: the fields, the body the page shows and its picture's source.
    ShareContent shareContent() const;

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    // The SubjectType the favourite and comment operations send for a DetailType.
    static int subjectTypeFor(int detailType);

    // Views, for the screens and tests that look inside.
    const std::shared_ptr<UIScrollView>& containerView() const { return m_containerView; }
    const std::shared_ptr<FlowPagerView>& flowView() const { return m_flowView; }
    const std::shared_ptr<UIPageControl>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UIButton>& bLargerImage() const { return m_bLargerImage; }
    const std::shared_ptr<UILabel>& lContent() const { return m_lContent; }
    const std::shared_ptr<UILabel>& lDescription() const { return m_lDescription; }
    const std::shared_ptr<UIView>& bottomView() const { return m_bottomView; }
    const std::shared_ptr<UIButton>& bPayImmediately() const { return m_bPayImmediately; }
    const std::shared_ptr<UIButton>& bAddIntoTrolley() const { return m_bAddIntoTrolley; }
    const std::shared_ptr<DirectionMPMoviePlayerViewController>& moviePlayer() const { return m_moviePlayer; }

    // Tags of the bottom bar's contact buttons.
    static constexpr int kShopButtonTag = 301;
    static constexpr int kPhoneButtonTag = 302;
    // Tag of the play button over a video still.
    static constexpr int kPlayButtonTag = 303;
    // Tags of the navigation bar's buttons (scripts and tests find them by tag).
    static constexpr int kBackButtonTag = 310;
    static constexpr int kCommentsButtonTag = 311;
    static constexpr int kShareButtonTag = 312;
    static constexpr int kFavouriteButtonTag = 313;

protected:
    static PropertyScreenMaker& propertyScreenMaker();

    // Where the plain item page differs: where its requests go (without "ver" and "os"), the
    // picture pager's ground, the play button's size, the product's content and the end of a
    // news item's or demand's content.
    virtual void sendToPortal(const PortalRequest& request);
    virtual UIColor pagerBackground() const;
    virtual bool fullSizePlayButton() const { return false; }
    virtual void buildProduct(bool withAttributes);
    virtual void finishNewsContent(double bottomOfText);
    // The overlay's text for a saved favourite, the shop page a "shopinfo" reply opens, and what
    // else the page does when the item proves to be a favourite already.
    virtual std::string favouriteSavedText() const { return "收藏成功"; }
    virtual std::shared_ptr<KXViewController> makeShopPage(const Value& shop);
    virtual void favouriteAlreadyKept() { }
    // The button a favourite is asked for with, inert while the request is on its way: the
    // navigation bar's here, the comment bar's on the plain page.
    virtual SendingButtons::Button favouriteButtonOnTheWay();

    bool isVideoItem() const;
    std::string text(const char* key) const;
    bool systemIsIOS7() const;
    // The parts of the page, each adding to the scroll view and moving the running height on.
    void buildNewsOrDemand();
    double addVideoStill(double y);
    double addPager();
    void addBottomBar();
    std::shared_ptr<UILabel> addLabel(CGRect frame, const std::string& text, double fontSize);
    void makeContainerView();

    // One favourite request per tap.
    SendingButtons m_sending;
    std::shared_ptr<UIButton> m_bFavourite;
    int m_type = DetailTypeNews;
    Value m_detail = Value::object();
    Value m_attributes = Value::array();
    std::vector<std::string> m_pictures;
    std::unique_ptr<NSOperationQueue> m_operationQueue;

    std::shared_ptr<UIScrollView> m_containerView;
    std::shared_ptr<FlowPagerView> m_flowView;
    std::shared_ptr<UIPageControl> m_pageControl;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIButton> m_bLargerImage;
    std::shared_ptr<UILabel> m_lContent;
    std::shared_ptr<UILabel> m_lDescription;
    std::shared_ptr<UIView> m_bottomView;
    std::shared_ptr<UIButton> m_bPayImmediately;
    std::shared_ptr<UIButton> m_bAddIntoTrolley;
    std::shared_ptr<DirectionMPMoviePlayerViewController> m_moviePlayer;
};
