#pragma once
// The nearby-shop list: the shops of one local category (an LbsMenuItem) in one city (a
// CityRecord), nearest to the user first, each row with its distance; paged by the server
// ("LbsInterval"), with pull-down refresh, pull-up load-more (a next page replaces the rows shown),
// an offline copy of the last first page, the list search over the whole portal, and
// the landing of a deep link that names one shop. A row opens the shop page.
#include "platform/foundation/NSTimer.h"
#include "platform/services/CLLocationManager.h"
#include "platform/uikit/UILabel.h"
#include "screens/location/NearbySearchViewController.h"
#include "ui/KXTableView.h"
#include "ui/ShopCell.h"

#include <memory>
#include <string>

class LBSShopViewController_Shop : public NearbySearchViewController,
                                   public KXTableViewDelegate,
                                   public CLLocationManagerDelegate {
public:
    using KXViewController::init;
    ~LBSShopViewController_Shop() override;

    // [the LbsMenuItem, the CityRecord, the latitude as text ("%f"), the longitude as text].
    void init(const Value& array);
    void viewDidLoad() override;
    void setNavigationItem() override;

    void sendRequestThatIsMore(bool more);
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    // The shop page of the deep link's shop, 0.5 seconds after its answer.
    void autoslideLeftwards(NSTimer* timer);
    virtual void showLinkerView(const Value& unused);

    // "更远" from 50000 metres on, else the kilometres with one decimal ("1.2km").
    static std::string calDistance(long long metres);

    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager, const CLLocation& newLocation,
                                                          const std::optional<CLLocation>& oldLocation) override;

    // ---- state, for tests ------------------------------------------------------------------------------
    const Value& dataSource() const { return m_dataSource; }
    const Value& cityInfo() const { return m_cityInfo; }
    float latitude() const { return m_latitude; }
    float longitude() const { return m_longitude; }
    const Value& dataSourceForShops() const { return m_dataSourceForShops; }
    int page() const { return m_page; }
    const Value& array_Linker() const { return m_array_Linker; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<CLLocationManager>& locationManager() const { return m_locationManager; }
    // The file of the offline copy of this category's first page.
    std::string offlineCopyPath() const;

    static constexpr double kLinkerDelay = 0.5;

protected:
    // ---- where the plain family's nearby-shop list differs ------------------------------------------
    virtual bool titleHasSearchButton() const { return true; }
    virtual double listTableHeight(double viewHeight) const;
    // Builds the search (the list table is in place).
    virtual void installSearch() { setSearchBar(); }
    // A new list row ("shopCell") before the screen fills it.
    virtual std::shared_ptr<ShopCell> makeListCell();
    // The shop page a list row opens.
    virtual std::shared_ptr<KXViewController> makeShopPage(const Value& shop);

    std::shared_ptr<UIView> listTableForSearch() override { return m_tableView; }
    long restingRowCount(UITableView* tableView) override;
    std::shared_ptr<UITableViewCell> restingCell(UITableView* tableView, const NSIndexPath& indexPath) override;
    void restingRowTapped(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void showPage(const Value& page);

    Value m_dataSource = Value::object();
    Value m_cityInfo = Value::object();
    float m_latitude = 0, m_longitude = 0;
    Value m_dataSourceForShops = Value::object();
    int m_page = 1;
    Value m_array_Linker = Value::object();
    CGPoint m_point{0, 0};
    std::shared_ptr<KXTableView> m_tableView;
    std::shared_ptr<UIView> m_navView;
    std::shared_ptr<CLLocationManager> m_locationManager;
};
