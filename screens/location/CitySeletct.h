#pragma once
// The province and city chooser of the nearby tab, laid over the whole window: a column of the
// provinces of the CityList, a column of the tapped province's cities and a half-dark veil over
// the rest. Choosing a city tells the tab its name and CityRecord and closes the chooser; a touch
// on the veil right of the columns asks the tab to close it. Its class method finds the CityRecord
// that a geocoded province and city name stand for.
//
// A CityList is an array of entries {"province": attributes of a province element (its "name"),
// "citys": array of CityRecords (attributes of its city elements: "name", "id", ...)}, ending with
// an entry that has no "province".
#include "platform/foundation/Value.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// What the chooser tells the screen that opened it, in this order, when a city is chosen; and the
// close request for a touch beside the columns.
struct NavTitleRefDelegate {
    virtual ~NavTitleRefDelegate() = default;
    virtual void setNavTile(const std::string& cityName) = 0;
    virtual void setDicCity(const Value& cityRecord) = 0;
    virtual void selectTheCity(UIView* sender) = 0;
};

class CitySeletct : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    void initWithFrame(CGRect frame) override;

    const Value& arrayProvinceInfo() const { return m_arrayProvinceInfo; }
    void setArrayProvinceInfo(Value provinces);
    // The cities of the tapped province; empty until one is tapped.
    const Value& arrayCityInfo() const { return m_arrayCityInfo; }
    std::shared_ptr<NavTitleRefDelegate> delegate_() const { return m_delegate.lock(); }
    void setDelegate_(std::weak_ptr<NavTitleRefDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<UITableView>& tableViewSec() const { return m_tableViewSec; }

    // The CityRecord of `cities` whose province name begins with the first two characters of
    // `province` and whose own name begins with the first two characters of `cityName`; the first
    // such city in list order. Null when either name is shorter than two characters or none matches.
    static Value getCityInfoWithProvince_cityName_dataSource(const std::string& province, const std::string& cityName,
                                                             const Value& cities);

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;

    static constexpr double kColumnWidth = 110;
    static constexpr double kRowHeight = 35;

private:
    std::shared_ptr<UITableView> m_tableView, m_tableViewSec;
    Value m_arrayProvinceInfo = Value::array();
    Value m_arrayCityInfo = Value::array();
    std::weak_ptr<NavTitleRefDelegate> m_delegate;
};
