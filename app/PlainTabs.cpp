/*
 * Holds replaceable makers for the tab root screens and for the item, shop and log-in pages, so
 * that callers can create screens without knowing their classes. Makers are registered first and
 * called on each request. A tab that gets no screen from its maker falls back to a captioned
 * placeholder, whereas the page functions answer null. The choice between the plain shell and the
 * navigation strip is read from the settings.
 */
#include "app/PlainTabs.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

namespace plain_tabs {

namespace {

std::array<TabRootMaker, kTabCount>& makers()
{
    // Created on first use, so a maker can be registered at any time, even during static
    // initialisation. Entries start empty.
    static std::array<TabRootMaker, kTabCount> table;
    return table;
}

bool inRange(int index) { return index >= 0 && index < kTabCount; }

}  // namespace

void setTabRootMaker(int index, TabRootMaker maker)
{
    // An index outside the tabs is ignored silently. Setting an empty maker takes the registration
    // away again.
    if (inRange(index))
        makers()[std::size_t(index)] = std::move(maker);
}

bool hasTabRootMaker(int index) { return inRange(index) && bool(makers()[std::size_t(index)]); }

void clearTabRootMakers()
{
    for (auto& maker : makers())
        maker = nullptr;
}

std::shared_ptr<UIViewController> makeTabRoot(int index)
{
    if (!inRange(index))
        return nullptr;
    std::shared_ptr<UIViewController> root;
    // The maker is tested before the call because calling an empty std::function throws.
    if (auto& maker = makers()[std::size_t(index)])
        root = maker();
    // Reached both when no maker is registered and when the maker returned null, so a valid index
    // does not end without a screen.
    if (!root) {
        auto placeholder = alloc<PlainPlaceholderScreen>();
        placeholder->initWithCaption(builtInCaptions()[std::size_t(index)]);
        root = placeholder;
    }
    return root;
}

const std::array<std::string, kTabCount>& captionKeys()
{
    // The position is the tab index and must stay in step with builtInCaptions: index 2 is "shop"
    // here and "商铺" there.
    static const std::array<std::string, kTabCount> keys{"news", "supply_demand", "shop", "lbs", "more"};
    return keys;
}

const std::array<std::string, kTabCount>& builtInCaptions()
{
    static const std::array<std::string, kTabCount> captions{"资讯", "供求", "商铺", "用户", "更多"};
    return captions;
}

bool plainShellChosen()
{
    const std::string shell = settings::text("shell");
    if (shell == "plain")
        return true;
    // An empty setting or "strip" selects the strip quietly; other unknown values do the same but
    // leave a warning in the log.
    if (!shell.empty() && shell != "strip")
        logging::warning("unknown shell [%@]: the navigation strip is used (choose \"strip\" or \"plain\")", shell);
    return false;
}

}  // namespace plain_tabs

void PlainPlaceholderScreen::initWithCaption(const std::string& caption)
{
    init();
    // Kept in a field because the label that shows it is not made until viewDidLoad.
    m_caption = caption;
    setTitle(caption);
}

void PlainPlaceholderScreen::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(UIColor::whiteColor());
    auto label = alloc<UILabel>();
    // Centres a label 40 high: in a view 480 high it starts at 480 / 2 - 20 = 220 and ends at 260.
    // The flexible top and bottom margins keep it centred when the view is resized.
    label->initWithFrame(CGRectMake(0, v->bounds().size.height / 2 - 20, v->bounds().size.width, 40));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
                               UIViewAutoresizingFlexibleBottomMargin);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setTextColor(UIColor::grayColor());
    label->setFont(UIFont::systemFontOfSize(17));
    label->setText(m_caption);
    v->addSubview(label);
}

namespace plain_pages {

namespace {

struct Makers {
    ItemPageMaker item;
    ShopPageMaker shop;
    LogInPageMaker logIn;
};

Makers& makers()
{
    static Makers table;
    return table;
}

}  // namespace

void setItemPageMaker(ItemPageMaker maker) { makers().item = std::move(maker); }
void setShopPageMaker(ShopPageMaker maker) { makers().shop = std::move(maker); }
void setLogInPageMaker(LogInPageMaker maker) { makers().logIn = std::move(maker); }

// Null when no maker is registered, so callers must check before pushing the page; the shop and
// log-in pages behave alike.
std::shared_ptr<UIViewController> makeItemPage(int detailType, const Value& record)
{
    return makers().item ? makers().item(detailType, record) : nullptr;
}

std::shared_ptr<UIViewController> makeShopPage(const Value& shop)
{
    return makers().shop ? makers().shop(shop) : nullptr;
}

std::shared_ptr<UIViewController> makeLogInPage() { return makers().logIn ? makers().logIn() : nullptr; }

}  // namespace plain_pages
