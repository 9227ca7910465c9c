/*
 * Lays out the shop home screen as one table: shortcut tiles in its header, news in its rows and
 * recommended shops in its footer. reloadTopView and reloadButtonView each resize their container,
 * throw away the old tiles, build new ones from their list and hand the container back to the
 * table. Taps on both kinds of tile arrive in one delegate method, which tells them apart by the
 * tile's type. The row methods serve the news while the search is at rest and pass other cases to
 * the base class.
 */
#include "screens/home/HomepageViewController_Shop.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "ui/HomepageCell.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

namespace {

// A row of two tiles takes 61 points, under the top pager (header) or the bottom pager (footer).
constexpr double kHeaderBase = 131, kFooterBase = 53, kTileRowHeight = 61;

// Components run from 0 to 255; colour() divides them to the 0 to 1 range that UIColor takes.
struct Rgb {
    double red, green, blue;
};
// Shortcut tiles by position (mod 4), and shop tiles by index mod 4, of 255.
const Rgb kShortcutColours[4] = {{155, 100, 56}, {77, 75, 65}, {180, 171, 165}, {173, 29, 38}};
const Rgb kShopColours[4] = {{98, 125, 190}, {180, 171, 165}, {62, 62, 76}, {77, 75, 65}};

UIColor colour(const Rgb& c)
{
    return UIColor::colorWithRed_green_blue_alpha(c.red / 255, c.green / 255, c.blue / 255, 1.0);
}

// Each tile is taken out of its superview before the list lets go of it. The superview holds its
// subviews too, so emptying the list alone would leave the old tiles on screen under the new ones.
void clear(std::vector<std::shared_ptr<LinkerView>>& tiles)
{
    for (auto& t : tiles)
        t->removeFromSuperview();
    tiles.clear();
}

}  // namespace

void HomepageViewController_Shop::viewDidLoad()
{
    HomepageViewController_Shop_Template2::viewDidLoad();
    // One table height on every system version.
    const CGRect screen = UIScreen::mainScreen().bounds();
    // Must follow the base call, after which the table is expected to exist. The height is the
    // screen's less 117, so a screen 568 high gives a table of 451.
    m_tableView->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height - 44 - 49 - 20 - 4));
}

void HomepageViewController_Shop::reloadTopView()
{
    const std::size_t n = countOf(m_dataSourceForShortcuts);
    CGRect frame = m_tableHeadView->frame();
    // Adding 1 before the integer division rounds an odd count up to a full row: 3 shortcuts make
    // 2 rows, 2 * 61 + 131 = 253. With none, the base height of 131 remains.
    frame.size.height = double((n + 1) / 2) * kTileRowHeight + kHeaderBase;
    m_tableHeadView->setFrame(frame);

    clear(m_shortcutLinkers);
    auto self = std::static_pointer_cast<LinkerOtherDelegate>(selfAs<HomepageViewController_Shop>());
    for (std::size_t i = 0; i < n; ++i) {
        // From the fifth entry on a tile takes the place, colour and index of entry i mod 4 and
        // lies on top of the tile already there.
        const long p = long(i % 4);
        const Value& entry = m_dataSourceForShortcuts[i];
        auto tile = alloc<LinkerView>();
        // Positions fill column by column: p = 0 and 1 stand at x = 4 with y = 135 and 196, p = 2
        // and 3 at x = 162 with the same heights. The side argument is 1 in the upper row and 0 in
        // the lower.
        tile->initWithFrame_wSide(CGRectMake(4 + 158 * double(p / 2), 135 + 61 * double(p % 2), 154, 57),
                                  p % 2 == 0 ? 1 : 0);
        tile->setDelegate(self);
        tile->setType(kShortcutTile);
        tile->setIndex(p);
        tile->setBackgroundColor(colour(kShortcutColours[p]));
        // The default logo goes in first, ahead of the entry's own picture address.
        tile->imageView()->imageView()->setImage(UIImage::imageNamed(ShopCell::kDefaultLogo));
        tile->imageView()->setImageUrl(recordText(entry, "imageUrl"));
        tile->label()->setText(recordText(entry, "title"));
        m_tableHeadView->addSubview(tile);
        m_shortcutLinkers.push_back(tile);
    }
    // Set again on purpose: a table view takes the header's height when the header is assigned, so
    // the new frame would otherwise not move the rows.
    m_tableView->setTableHeaderView(m_tableHeadView);
}

void HomepageViewController_Shop::reloadButtonView()
{
    const std::size_t n = countOf(m_dataSourceForRecommendedShops);
    logging::debug("%d", long(n));
    CGRect frame = m_tableFootView->frame();
    // Rounds up as the header does: 5 shops make 3 rows, 3 * 61 + 53 = 236.
    frame.size.height = double((n + 1) / 2) * kTileRowHeight + kFooterBase;
    m_tableFootView->setFrame(frame);

    clear(m_shopLinkers);
    auto self = std::static_pointer_cast<LinkerOtherDelegate>(selfAs<HomepageViewController_Shop>());
    for (std::size_t i = 0; i < n; ++i) {
        const Value& shop = m_dataSourceForRecommendedShops[i];
        auto tile = alloc<LinkerView>();
        // The picture is on the left in the first, third, fifth ... row of tiles.
        tile->initWithFrame_wSide(CGRectMake(4 + 158 * double(i % 2), 57 + 61 * double(i / 2), 154, 57),
                                  i % 4 < 2 ? 1 : 0);
        tile->setDelegate(self);
        tile->setType(kShopTile);
        // The full index and not its remainder, since openRecommendedShop receives it to pick the
        // shop; the remainder is used for the colour alone.
        tile->setIndex(long(i));
        tile->imageView()->imageView()->setImage(UIImage::imageNamed(ShopCell::kDefaultLogo));
        tile->label()->setText(recordText(shop, "name"));
        tile->setBackgroundColor(colour(kShopColours[i % 4]));
        const std::string logo = recordText(shop, "logoImageUrl");
        // A shop without a logo address keeps the default logo set above.
        if (!logo.empty())
            tile->imageView()->setImageUrl(logo);
        tile->ivAuthenticated()->setImage(levelMark(shop));
        // Level 1 hides the mark; other levels show it.
        tile->ivAuthenticated()->setAlpha(levelOf(shop) == 1 ? 0.0 : 1.0);
        m_tableFootView->addSubview(tile);
        m_shopLinkers.push_back(tile);
    }
    m_tableView->setTableFooterView(m_tableFootView);
}

void HomepageViewController_Shop::LinkerViewWithType_didSelectItemAtIndex(long type, long index)
{
    // Any type other than the shortcut's is treated as a shop, so a third kind of tile would need
    // its own branch here.
    if (type == kShortcutTile)
        followShortcut(index);
    else
        openRecommendedShop(index);
    logging::debug("%d  ---", index);
}

// ---- J. rows: the news at rest ---------------------------------------------------------------

bool HomepageViewController_Shop::showsNews(const UITableView* tableView) const
{
    // Decides for all four row methods, so count, height, cell and tap stay in step. The check on
    // m_tableView also keeps a null argument from matching a table that does not exist yet.
    return searchState() == kResting && m_tableView && tableView == m_tableView.get();
}

long HomepageViewController_Shop::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    if (showsNews(tableView))
        return long(countOf(m_dataSourceForTable));
    return HomepageViewController_Shop_Template2::tableView_numberOfRowsInSection(tableView, section);
}

std::optional<double> HomepageViewController_Shop::tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath)
{
    if (showsNews(tableView))
        return ListThumbnailCell::kCardHeight;
    return HomepageViewController_Shop_Template2::tableView_heightForRowAtIndexPath(tableView, indexPath);
}

std::shared_ptr<UITableViewCell>
HomepageViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (!showsNews(tableView))
        return HomepageViewController_Shop_Template2::tableView_cellForRowAtIndexPath(tableView, indexPath);
    // The cast gives null both when no cell is waiting and when the waiting one is of another
    // class; either way a new cell is made below.
    auto cell = std::dynamic_pointer_cast<HomepageCell>(
        tableView->dequeueReusableCellWithIdentifier(HomepageCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<HomepageCell>();
        cell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, HomepageCell::kReuseIdentifier);
    }
    const std::size_t row = std::size_t(indexPath.row);
    // A row past the end of the list is shown as an empty record. The result of the choice is a
    // temporary, which the const reference keeps alive to the end of the method.
    const Value& item = row < countOf(m_dataSourceForTable) ? m_dataSourceForTable[row] : Value::object();
    cell->showRecord(item);
    logging::debug("%@", recordText(item, "imageUrl"));
    // This template leaves the card's headline mark as the card builds it: every news row shows it.
    if (cell->iVIcon())
        cell->iVIcon()->setAlpha(1);
    return cell;
}

void HomepageViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath)
{
    if (!showsNews(tableView)) {
        HomepageViewController_Shop_Template2::tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    // Checked again at the tap, so a row the list no longer holds is deselected and opens nothing.
    if (row < countOf(m_dataSourceForTable))
        openItem(DetailTypeNews, m_dataSourceForTable[row]);
}
