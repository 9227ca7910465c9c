#pragma once
// The plain tab shell's tab roots and the choice of shell.
//
// The plain family's screens live in the screens' folders, above the application shell, so the
// shell does not know them: each screen registers a maker for its tab (registerTabScreens in
// client/TabScreens.cpp does it for the executable; a test may do it for itself). A tab without a
// registered maker gets a simple placeholder screen that shows the tab's caption, so the shell
// always has five working tabs.
//
// What the shell asks of a tab root is optional and found by dynamic_cast:
// - TabRootScreen (app/TabRootScreen.h) or PlainTabRoot: `reloadMenus` after the menus arrive
//   (tabs 0 to 4);
// - PlainAboutPage: the More tab's visible page is refreshed when the menus arrive;
// - PlainMessageCentreOpener: the More tab's root opens the message centre (a launch for a push
//   message asks for it);
// - views tagged kWeiboMarkSinaTag / kWeiboMarkTencentTag in the nearby tab's root view show
//   the bound mark while that Weibo account is bound, whenever the nearby tab is selected.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace plain_tabs {

constexpr int kTabCount = 5;
// Tab order of the plain shell.
enum Tab : int { kHomeTab = 0, kCategoryTab = 1, kShopsTab = 2, kNearbyTab = 3, kMoreTab = 4 };
constexpr int kWeiboMarkSinaTag = 1504;
constexpr int kWeiboMarkTencentTag = 1505;

using TabRootMaker = std::function<std::shared_ptr<UIViewController>()>;

// Registers (or, with an empty maker, removes) the maker of tab `index`; other indexes are ignored.
void setTabRootMaker(int index, TabRootMaker maker);
bool hasTabRootMaker(int index);
// Forgets every maker (tests).
void clearTabRootMakers();
// A new root for tab `index`: the registered maker's screen, else (or when the maker gives
// nothing) the placeholder. Null only for an index outside the tabs.
std::shared_ptr<UIViewController> makeTabRoot(int index);

// The MenuConfiguration key of each tab's caption, and the caption when the key is missing.
const std::array<std::string, kTabCount>& captionKeys();
const std::array<std::string, kTabCount>& builtInCaptions();

// The shell chosen by the "shell" setting (TRADEPORTAL_SHELL): "plain" chooses the plain tab
// shell; "strip", an empty or any other value the navigation strip (another value is logged).
bool plainShellChosen();

}  // namespace plain_tabs

// Optional interfaces of the plain tabs' screens (see above).
struct PlainTabRoot {
    virtual ~PlainTabRoot() = default;
    virtual void reloadMenus() = 0;
};

struct PlainAboutPage {
    virtual ~PlainAboutPage() = default;
    virtual void addOrRefreshTableView() = 0;
};

struct PlainMessageCentreOpener {
    virtual ~PlainMessageCentreOpener() = default;
    // Opens the message centre as the More list's message row does.
    virtual void openMessageCentre() = 0;
};

// The plain home screen's log-in button, which the plain member centre shows (YES) after a
// log-out and hides (NO) after a log-in, reaching the home through the shell's first tab.
struct PlainLoginButtonOwner {
    virtual ~PlainLoginButtonOwner() = default;
    virtual void setShouldShowLoginButton(bool shouldShowLoginButton) = 0;
};

// The placeholder root of a tab whose screen is not registered: the tab's caption in the
// navigation bar and in the middle of a white view.
class PlainPlaceholderScreen : public UIViewController {
public:
    void initWithCaption(const std::string& caption);
    void viewDidLoad() override;
    const std::string& caption() const { return m_caption; }

private:
    std::string m_caption;
};

// The plain family's pages that more than one plain screen opens: the item page (detail type 0
// a news item, 1 a product), the shop page and the log-in page. Their screens register makers
// here; while one is not registered the maker gives null and the opener falls back to the live
// family's page.
namespace plain_pages {

using ItemPageMaker = std::function<std::shared_ptr<UIViewController>(int detailType, const Value& record)>;
using ShopPageMaker = std::function<std::shared_ptr<UIViewController>(const Value& shop)>;
using LogInPageMaker = std::function<std::shared_ptr<UIViewController>()>;
void setItemPageMaker(ItemPageMaker maker);
void setShopPageMaker(ShopPageMaker maker);
void setLogInPageMaker(LogInPageMaker maker);
std::shared_ptr<UIViewController> makeItemPage(int detailType, const Value& record);
std::shared_ptr<UIViewController> makeShopPage(const Value& shop);
std::shared_ptr<UIViewController> makeLogInPage();

}  // namespace plain_pages
