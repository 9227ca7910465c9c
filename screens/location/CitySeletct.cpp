/*
 * Shows a two-column picker: tapping a province fills and reveals the city column, and tapping a
 * city hands its name and record to the delegate and takes the view off the screen. One object
 * serves both tables as data source and delegate, so the callbacks compare the table with
 * m_tableView to know which column is asking. Row counts come straight from the two stored lists,
 * so each list has to be replaced before its table reloads. The lookup by province and city name
 * stands apart and reads only its arguments.
 */
#include "screens/location/CitySeletct.h"

#include "data/NSObjectAdditions.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouch.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

// Takes a level from 0 to 255: grey(240) gives about 0.94 in each channel, fully opaque.
UIColor grey(double level) { return UIColor::colorWithRed_green_blue_alpha(level / 255, level / 255, level / 255, 1); }

// A name that is not a string goes through value::description, so labels and comparisons get text
// either way.
std::string nameOf(const Value& record)
{
    const Value name = objectForKey_inDictionary("name", record);
    return name.is_string() ? name.get<std::string>() : value::description(name);
}

// The first `n` UTF-16 units of a text, or nothing when it is shorter.
std::optional<std::u16string> head(const std::string& text, std::size_t n)
{
    const std::u16string units = text::toUtf16(text);
    if (units.size() < n)
        return std::nullopt;
    return units.substr(0, n);
}

// A text shorter than the prefix does not match.
bool beginsWith(const std::string& text, const std::u16string& prefix)
{
    const std::u16string units = text::toUtf16(text);
    return units.compare(0, prefix.size(), prefix) == 0 && units.size() >= prefix.size();
}

std::shared_ptr<UITableView> makeColumn(CGRect frame)
{
    auto table = alloc<UITableView>();
    table->initWithFrame_style(frame, UITableViewStyle::Plain);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    return table;
}

}  // namespace

void CitySeletct::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithWhite_alpha(0, 0.5));
    // Both columns run down to the bottom of the screen, whatever the height of the frame passed
    // in.
    const double screenHeight = UIScreen::mainScreen().bounds().size.height;

    // The grey strip is 2 points taller than the white face laid over it, which leaves a grey line
    // from 55 to 57, where the province table begins.
    auto strip = alloc<UIView>();
    strip->initWithFrame(CGRectMake(0, 20, kColumnWidth, 37));
    strip->setBackgroundColor(grey(240));
    addSubview(strip);
    auto face = alloc<UIView>();
    face->initWithFrame(CGRectMake(0, 20, kColumnWidth, 35));
    face->setBackgroundColor(UIColor::whiteColor());
    addSubview(face);

    auto icon = UIImage::imageNamed("选中地区图标.png");
    const CGSize iconSize = icon ? icon->size() : CGSizeMake(0, 0);
    auto iconView = alloc<UIImageView>();
    iconView->initWithImage(icon);
    // Centres the icon in the 35-point header: one 15 points high starts at 20 + 10 = 30. The
    // title follows 5 points after its right edge.
    iconView->setFrame(CGRectMake(12, 20 + (35 - iconSize.height) / 2, iconSize.width, iconSize.height));
    addSubview(iconView);

    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(12 + iconSize.width + 5, 20, 80, 35));
    title->setText("选择地区");
    title->setFont(UIFont::systemFontOfSize(12));
    title->setTextAlignment(NSTextAlignment::Left);
    title->setBackgroundColor(UIColor::clearColor());
    addSubview(title);

    auto self = selfAs<CitySeletct>();
    m_tableView = makeColumn(CGRectMake(0, 57, kColumnWidth, screenHeight - 57));
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    addSubview(m_tableView);

    m_tableViewSec = makeColumn(CGRectMake(kColumnWidth, 20, kColumnWidth, screenHeight - 20));
    m_tableViewSec->setBackgroundColor(grey(240));
    // Hidden until the first tap on a province.
    m_tableViewSec->setAlpha(0);
    m_tableViewSec->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableViewSec->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    addSubview(m_tableViewSec);
}

// Anything but an array is stored as an empty one, which gives a table without rows. Before
// initWithFrame there is no table yet, and the list is only kept.
void CitySeletct::setArrayProvinceInfo(Value provinces)
{
    m_arrayProvinceInfo = provinces.is_array() ? std::move(provinces) : Value::array();
    if (m_tableView)
        m_tableView->reloadData();
}

// Compares just the first two UTF-16 units of each name, so "广东" finds "广东省" and "深圳" finds "深圳市".
// The first match in list order wins. The result is a null value when either name is shorter than
// two units, the list is empty or nothing matches.
Value CitySeletct::getCityInfoWithProvince_cityName_dataSource(const std::string& province, const std::string& cityName,
                                                               const Value& cities)
{
    const auto provinceHead = head(province, 2), cityHead = head(cityName, 2);
    if (!provinceHead || !cityHead || !cities.is_array() || cities.empty())
        return Value();
    // An entry whose province matches but whose list lacks the city does not end the search; later
    // entries are still tried.
    for (const Value& entry : cities) {
        if (!beginsWith(nameOf(objectForKey_inDictionary("province", entry)), *provinceHead))
            continue;
        const Value list = objectForKey_inDictionary("citys", entry);
        if (!list.is_array())
            continue;
        for (const Value& city : list)
            if (beginsWith(nameOf(city), *cityHead))
                return city;
    }
    return Value();
}

long CitySeletct::tableView_numberOfRowsInSection(UITableView* tableView, long)
{
    return long(tableView == m_tableView.get() ? m_arrayProvinceInfo.size() : m_arrayCityInfo.size());
}

std::optional<double> CitySeletct::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> CitySeletct::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                              const NSIndexPath& indexPath)
{
    const bool provinces = tableView == m_tableView.get();
    // Each table reuses its own cells, so both can share one identifier, and what is set up once
    // below for a province cell stays in the province column. Text and colours are set again on
    // every call because a reused cell still carries those of its former row.
    auto cell = tableView->dequeueReusableCellWithIdentifier("FlipsideCellIdentifier");
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "FlipsideCellIdentifier");
        cell->textLabel()->setFont(UIFont::systemFontOfSize(12));
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
        auto selected = alloc<UIView>();
        selected->initWithFrame(cell->bounds());
        if (provinces) {
            // The tapped province stays marked with the arrow.
            selected->setBackgroundColor(grey(240));
            auto arrow = alloc<UIImageView>();
            arrow->initWithImage(UIImage::imageNamed("省份箭头.png"));
            arrow->setFrame(CGRectMake(95, 10, 6, 13));
            selected->addSubview(arrow);
        }
        cell->setSelectedBackgroundView(selected);
    }
    const Value& list = provinces ? m_arrayProvinceInfo : m_arrayCityInfo;
    const std::size_t row = std::size_t(indexPath.row);
    // Province entries keep their name one level down, under "province", while city records hold
    // it directly. A row past the end gives a null record instead of reading outside the list.
    const Value record =
        row < list.size() ? (provinces ? objectForKey_inDictionary("province", list[row]) : list[row]) : Value();
    cell->textLabel()->setText(nameOf(record));
    cell->textLabel()->setTextColor(provinces ? grey(145) : grey(23));
    // The marked province stays readable on its light grey.
    cell->textLabel()->setHighlightedTextColor(provinces ? grey(145) : grey(23));
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    return cell;
}

void CitySeletct::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    if (tableView == m_tableView.get()) {
        if (row >= m_arrayProvinceInfo.size())
            return;
        const Value cities = objectForKey_inDictionary("citys", m_arrayProvinceInfo[row]);
        // A province without a city array empties the second column, which is still shown. The
        // empty list also tells touchesEnded_withEvent to measure from the first column's edge.
        m_arrayCityInfo = cities.is_array() ? cities : Value::array();
        m_tableViewSec->setAlpha(1);
        m_tableViewSec->reloadData();
        return;
    }
    if (row >= m_arrayCityInfo.size())
        return;
    // The record is copied and the view holds itself, because the delegate's calls may replace the
    // list or release the view before removeFromSuperview runs. Without a delegate the view is
    // still removed.
    const Value city = m_arrayCityInfo[row];
    auto keep = selfAs<CitySeletct>();
    if (auto d = delegate_()) {
        d->setNavTile(nameOf(city));
        d->setDicCity(city);
    }
    removeFromSuperview();
}

// A touch to the right of the columns is passed to the delegate as selectTheCity; one exactly on
// the edge or left of it is ignored. Unlike a tap on a city, this does not remove the view itself.
void CitySeletct::touchesEnded_withEvent(const UITouchSet& touches, UIEvent*)
{
    auto touch = touches.anyObject();
    if (!touch)
        return;
    // The right edge of the column on view: the cities' once a province with cities was tapped.
    const double edge = m_arrayCityInfo.empty() ? kColumnWidth : 2 * kColumnWidth;
    if (touch->locationInView(this).x > edge)
        if (auto d = delegate_())
            d->selectTheCity(this);
}
