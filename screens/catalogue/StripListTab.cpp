/*
 * Holds what list tabs with a category strip have in common: the selected item, its page requests,
 * the offline copy and the way from a deep link to its page. A subclass supplies the rows, the
 * requests and the page to open. The selected item decides what is asked for, and the reply or
 * failure then replaces, extends or restores rows() and reloads the table. A link goes from
 * loadLinkerView to a request, then through takeLinkerReply and a timer to showLinkerView.
 */
#include "screens/catalogue/StripListTab.h"

#include "data/NSObjectAdditions.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/catalogue/CatalogueLists.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;
using namespace catalogue_lists;

}  // namespace

StripListTab::StripListTab(const char* tabKey, const char* listOperate) : m_tabKey(tabKey), m_listOperate(listOperate)
{
}

StripListTab::~StripListTab()
{
    // A linked page may still be waiting on its timer when the tab goes away.
    if (m_linkerTimer && m_linkerTimer->isValid())
        m_linkerTimer->invalidate();
}

void StripListTab::setNavigationItem()
{
    // Every call makes a new title view, so a second call would drop the strip already added to
    // the first.
    m_navView = alloc<UIView>();
    m_navView->initWithFrame(CGRectMake(0, 0, 320, 44));
    m_navView->setBackgroundColor(UIColor::clearColor());
    navigationItem()->setTitleView(m_navView);
}

// ---- the selected category ----------------------------------------------------------------------

const Value* StripListTab::selectedMenuItem() const
{
    // The pointer leads into m_dataSourceForMenu and holds only until the menus are replaced.
    // Callers must allow for null.
    return itemAt(m_dataSourceForMenu, m_selectedIndexForHorizontedMenu);
}

void StripListTab::selectMenuItem(unsigned long index)
{
    // Set before the lookup, since selectedMenuItem reads this index.
    m_selectedIndexForHorizontedMenu = int(index);
    if (const Value* item = selectedMenuItem())
        recordVisit(m_tabKey, *item);
}

std::string StripListTab::offlineCopyPath() const
{
    // The path follows the category selected at the time of the call, not the one a reply belongs
    // to, so callers must match the two first.
    const Value* item = selectedMenuItem();
    return catalogue_lists::offlineCopyPath(m_tabKey, item ? menuTitle(*item) : std::string());
}

// ---- requests and replies --------------------------------------------------------------------------

void StripListTab::sendRequestThatIsMore(bool more)
{
    const Value* item = selectedMenuItem();
    // With no category there is nothing to ask for; the table is only reloaded.
    if (!item) {
        if (m_tableView)
            m_tableView->reloadData();
        return;
    }
    // Only a first page or a refresh shows the loading view; a next page loads without it.
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointMake(0, 0), "", "");
    // With m_page at 1, a request for more asks for page 2 and leaves m_page at 1.
    PortalOperations::send(*dataCenter(),
                           pageRequest(objectForKey_inDictionary("id", *item), more ? m_page + 1 : m_page, more,
                                       m_selectedIndexForHorizontedMenu));
}

void StripListTab::takePage(Value msg, const Value& userInfo)
{
    // The caller must have checked that the reply belongs to the selected category, or its rows
    // would be saved under another category's title.
    Value& list = rows();
    if (isNextPage(userInfo)) {
        // Later pages are added to the rows but not written out, so the offline copy holds the
        // first page alone.
        appendNextPage(list, m_page, recordsOf(msg));
    } else if (msg.is_array()) {
        // After the move msg is spent, so the copy is written from the list.
        list = std::move(msg);
        writeCopy(list, offlineCopyPath());
    } else {
        // A msg that is no list is no page: the last good copy stays.
        list = Value::array();
    }
    m_tableView->reloadData();
}

bool StripListTab::takeFailedPage(const Value& userInfo)
{
    // False tells the caller that the failure is not this list's, or belongs to another category;
    // nothing has been changed then.
    if (operateOf(userInfo) != m_listOperate || stripIndexOf(userInfo) != m_selectedIndexForHorizontedMenu)
        return false;
    // The copy steps in only when a first page could not be fetched. After a refusal by the
    // server, a failed next page or a missing copy, the rows stay as they are.
    if (!isNextPage(userInfo) && isTransportFailure(userInfo))
        if (auto copy = readCopy(offlineCopyPath()))
            rows() = *copy;
    if (m_tableView)
        m_tableView->reloadData();
    return true;
}

// ---- the deep link ------------------------------------------------------------------------------------

void StripListTab::loadLinkerView(const Value& mapping)
{
    // Kept before the walk starts, because the callback at its end reads the link's title from
    // here.
    m_linkerDic = mapping;
    view();  // the strip the walk selects on
    followLink(mapping, m_dataSourceForMenu, *m_horizontedMenu, *this,
               [this] { kxViewControllerWillLinkerNewViewData(this); });
}

void StripListTab::kxViewControllerWillLinkerNewViewData(KXViewController* requester)
{
    const Value* item = selectedMenuItem();
    if (requester && item && m_linkerDic.is_object()) {
        // A link without a title is still sent, with an empty one.
        const Value title = m_linkerDic.contains("title") ? m_linkerDic["title"] : Value("");
        PortalOperations::send(*requester->dataCenter(), linkerRequest(objectForKey_inDictionary("id", *item), title));
    }
    // A link is used once: it is forgotten even when no request could be made.
    m_linkerDic = Value();
}

bool StripListTab::takeLinkerReply(KXDataCenter* center, const std::string& dataString, const Value& userInfo,
                                   const Value& msg)
{
    if (!isLinkerRequest(userInfo))
        return false;
    // The class is named so that the call does not go back to the subclass's handler, which called
    // this method and would call it again.
    KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
    scheduleLinkedPage(msg, m_array_Linker, m_linkerTimer, selfAs<StripListTab>(), &StripListTab::autoslideLeftwards);
    return true;
}

void StripListTab::autoslideLeftwards(NSTimer*) { showLinkerView(); }

void StripListTab::pushPage(const std::shared_ptr<KXViewController>& page)
{
    // As the page's delegate the tab hears when the page is popped and can bring its strip back.
    page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<StripListTab>()));
    // The qualifier is needed, since this method's own name hides the helper's.
    catalogue_lists::pushPage(*this, page);
}

// ---- strip ---------------------------------------------------------------------------------------------

long StripListTab::numberOfItemsForMenu(TitleStripMenu*) { return long(count(m_dataSourceForMenu)); }

std::string StripListTab::titleStripMenu_titleForItemAtIndex(TitleStripMenu*, unsigned long index)
{
    return index < count(m_dataSourceForMenu) ? menuTitle(m_dataSourceForMenu[index]) : std::string();
}

UIColor StripListTab::backgroundColorForMenu(TitleStripMenu*) { return TitleStripMenu_Shop::stripBackgroundColor(); }

std::shared_ptr<UIImage> StripListTab::selectedItemImageForMenu(TitleStripMenu*)
{
    return TitleStripMenu_Shop::stripSelectedImage();
}

// ---- the list ------------------------------------------------------------------------------------------

long StripListTab::tableView_numberOfRowsInSection(UITableView*, long) { return long(count(rows())); }

std::optional<double> StripListTab::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return kRowHeight;
}

// Noted when coasting begins as well as when a drag does, so m_point is the offset at the latest
// of the two.
void StripListTab::scrollViewWillBeginDecelerating(UIScrollView* scrollView) { m_point = scrollView->contentOffset(); }

void StripListTab::scrollViewWillBeginDragging(UIScrollView* scrollView) { m_point = scrollView->contentOffset(); }

void StripListTab::scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool)
{
    if (m_tableView && scrollView)
        scrollDidEndDragging(*m_tableView, m_point, *scrollView);
}

// ---- the navigation strip ---------------------------------------------------------------------------------

void StripListTab::kxViewControllerWillBePopped(KXViewController*) { setBarHided(false); }
