#pragma once
// The nearby tab: the root screen of tab 2, made once at launch and kept for the life of the
// application. It finds the user's city from the position fixes (each reverse-geocoded and matched
// against the bundle's province and city list, pcd.xml) or lets the user choose one in the city
// chooser; it shows the "lbs" section of the menus as an advert pager above the local categories,
// and a category opens the list of that category's shops nearest to the user. It lands deep links
// of type "lbs" (one whose category is gone says "没有找到该信息") and carries the list search over
// the whole portal (NearbySearchViewController).
#include "app/TabRootScreen.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSXMLParser.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/MKReverseGeocoder.h"
#include "platform/uikit/StyledPageControl.h"
#include "platform/uikit/UIImageView.h"
#include "screens/location/CitySeletct.h"
#include "screens/location/NearbySearchViewController.h"
#include "ui/FlowPagerView.h"
#include "ui/WebViewController.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class LBSViewController_Shop : public NearbySearchViewController,
                               public TabRootScreen,
                               public FlowPagerViewDataSource,
                               public FlowPagerViewDelegate,
                               public CLLocationManagerDelegate,
                               public MKReverseGeocoderDelegate,
                               public NSXMLParserDelegate,
                               public NavTitleRefDelegate,
                               public WebViewControllerDelegate {
public:
    ~LBSViewController_Shop() override;

    // The base set-up, then initRes: the CityList from the bundle and the empty lists.
    void init() override;
    void viewDidLoad() override;
    void setNavigationItem() override;

    // ---- the province and city list ----------------------------------------------------------------
    // Reads the bundle's "pcd" "xml" resource into cityInfo.
    void initRes();
    // Parses these bytes into cityInfo (a new list), the screen being the parser's delegate.
    void parseCityList(const std::string& bytes);
    void parserDidStartDocument(NSXMLParser* parser) override;
    void parser_didStartElement_namespaceURI_qualifiedName_attributes(NSXMLParser* parser,
                                                                      const std::string& elementName,
                                                                      const std::string& namespaceURI,
                                                                      const std::string& qualifiedName,
                                                                      const Value& attributes) override;
    void parser_didEndElement_namespaceURI_qualifiedName(NSXMLParser* parser, const std::string& elementName,
                                                         const std::string& namespaceURI,
                                                         const std::string& qualifiedName) override;

    // ---- the strip's tab root ---------------------------------------------------------------------
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    void setBarHided(bool hided) override;

    // ---- position and city ------------------------------------------------------------------------
    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager, const CLLocation& newLocation,
                                                          const std::optional<CLLocation>& oldLocation) override;
    void locationManager_didFailWithError(CLLocationManager* manager, const ServiceError& error) override;
    void startedReverseGeoderWithLatitude_longitude(double latitude, double longitude);
    void reverseGeocoder_didFindPlacemark(MKReverseGeocoder* geocoder, const MKPlacemark& placemark) override;
    void reverseGeocoder_didFailWithError(MKReverseGeocoder* geocoder, const ServiceError& error) override;

    // ---- the city chooser ---------------------------------------------------------------------------
    void selectTheCity(UIView* sender) override;
    void setNavTile(const std::string& cityName) override;
    void setDicCity(const Value& cityRecord) override;

    // ---- adverts ------------------------------------------------------------------------------------
    void categorifyAdvertisementsThenRefresh(const Value& adverts);
    void autoslideLeftwards(NSTimer* timer);
    long numberOfPagesInFlowView(FlowPagerView* flowView) override;
    std::shared_ptr<UIView> flowView_cellForPageAtIndex(FlowPagerView* flowView, long index) override;
    CGSize sizeForPageInFlowView(FlowPagerView* flowView) override;
    void didScrollToPage_inFlowView(long page, FlowPagerView* flowView) override;
    void flowView_didSelectItemAtPage(FlowPagerView* flowView, long page) override;
    void pageControlDidChangeValue(UIControl* sender) { (void)sender; }

    // ---- replies and the pages this tab pushed ---------------------------------------------------------
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void kxViewControllerWillLinkerNewViewData(KXViewController* controller) override;
    void webViewControllerWillBePopped(WebViewController* controller) override;

    // ---- state, for the strip and for tests ---------------------------------------------------------
    const Value& cityInfo() const { return m_cityInfo; }
    // The current city (a CityRecord), null while none is known.
    const Value& cityDic() const { return m_cityDic; }
    const std::string& cityName() const { return m_cityName; }
    const std::string& provinceName() const { return m_provinceName; }
    float latitude() const { return m_latitude; }
    float longitude() const { return m_longitude; }
    const Value& dataSourceForList() const { return m_dataSourceForList; }
    const Value& dataSourceForTopAdvertisements() const { return m_dataSourceForTopAdvertisements; }
    const std::vector<std::string>& images() const { return m_images; }
    long selectedIndexForAdvertisementView() const { return m_selectedIndexForAdvertisementView; }
    const std::shared_ptr<NSTimer>& timer() const { return m_timer; }
    long IndexRow() const { return m_IndexRow; }
    const Value& linkerDic() const { return m_linkerDic; }
    const std::shared_ptr<CitySeletct>& citySelectView() const { return m_citySelectView; }
    const std::shared_ptr<UIButton>& bCitySelect() const { return m_bCitySelect; }
    const std::shared_ptr<UIImageView>& citySelectImageView() const { return m_citySelectImageView; }
    const std::shared_ptr<FlowPagerView>& flowView() const { return m_flowView; }
    const std::shared_ptr<StyledPageControl>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<CLLocationManager>& locationManager() const { return m_locationManager; }

    // Seconds between two adverts.
    static constexpr double kAdvertInterval = 5.0;

protected:
    // ---- where the plain family's nearby tab differs ---------------------------------------------
    // The title view's city button and arrow, in a new title view (not yet installed).
    void buildCityTitleView();
    const std::shared_ptr<UIView>& navView() const { return m_navView; }
    // The table header's height and the advert pager's top in it.
    virtual double headerHeight() const { return 57; }
    virtual double pagerTop() const { return 4; }
    // The category table in an application frame of this width and height.
    virtual CGRect categoryTableFrame(double width, double height) const;
    // Builds the search (the category table is in place).
    virtual void installSearch() { setSearchBar(); }
    // A new category cell ("lbsCell") with its backgrounds and fonts.
    virtual std::shared_ptr<UITableViewCell> makeCategoryCell(UITableView* tableView);
    // The nearby-shop list a category row opens with [category, city, latitude, longitude].
    virtual std::shared_ptr<KXViewController> makeCategoryList(const Value& array);
    void clearLinkerDic() { m_linkerDic = Value(); }

    std::shared_ptr<UIView> listTableForSearch() override { return m_tableView; }
    long restingRowCount(UITableView* tableView) override;
    std::shared_ptr<UITableViewCell> restingCell(UITableView* tableView, const NSIndexPath& indexPath) override;
    void restingRowTapped(UITableView* tableView, const NSIndexPath& indexPath) override;
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;

private:
    void retitleCityButton(const std::string& title);
    void scheduleAdvertTimer();
    void closeCityChooser();
    void showCannotLocate();

    Value m_cityInfo = Value::array();
    // The CityList entry being filled while parsing (an index into cityInfo).
    std::size_t m_provice = 0;
    Value m_cityDic;
    std::string m_cityName, m_provinceName;
    float m_latitude = 0, m_longitude = 0;
    std::shared_ptr<CLLocationManager> m_locationManager;
    Value m_dataSourceForList = Value::array();
    Value m_dataSourceForTopAdvertisements = Value::array();
    std::vector<std::string> m_images;
    long m_selectedIndexForAdvertisementView = 0;
    std::shared_ptr<NSTimer> m_timer;
    long m_IndexRow = 0;
    Value m_linkerDic;
    std::shared_ptr<CitySeletct> m_citySelectView;
    std::shared_ptr<UIView> m_navView;
    std::shared_ptr<UIButton> m_bCitySelect;
    std::shared_ptr<UIImageView> m_citySelectImageView;
    std::shared_ptr<UIView> m_tableHeadView;
    std::shared_ptr<FlowPagerView> m_flowView;
    std::shared_ptr<StyledPageControl> m_pageControl;
    std::shared_ptr<UITableView> m_tableView;
    // Every fix starts a geocoder; an answer older than the last one taken is dropped, so that a
    // slow answer for an earlier position cannot undo a later one.
    // The screen cancels those still asking when it goes.
    struct Lookup {
        std::weak_ptr<MKReverseGeocoder> geocoder;
        long number = 0;
    };
    std::map<const MKReverseGeocoder*, Lookup> m_geocoders;
    long m_geocoderCount = 0;
    long m_lastGeocoderTaken = 0;
};
