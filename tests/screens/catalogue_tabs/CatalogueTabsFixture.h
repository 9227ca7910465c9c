#pragma once
// The whole client against peers/ (or against nobody), with helpers for the news and shops tabs:
// their screens, their offline copies, what the portal received, a pull on a list and the tap on
// the navigation bar's back button.
#include "CatalogueTabsSupport.h"
#include "tests/app/OnlineShellFixture.h"
#include "tests/app/PagedListRecovery.h"
#include "ui/KXTableView.h"

#include <string>
#include <vector>

class CatalogueTabsTest : public OnlineShellTest {
protected:
    using News = InformationViewController_Shop;
    using Shops = ShopsViewController_Shop;

    std::shared_ptr<News> news() const { return root<News>(4); }
    std::shared_ptr<Shops> shops() const { return root<Shops>(3); }

    // Shows tab 4 (news) or 3 (shops) and waits for the first page of its first category, laid
    // out as the first frame on screen would be.
    void showTab(int tab)
    {
        tapTab(tab);
        ASSERT_TRUE(driver.waitFor([&] { return rowsOf(tab) == 10; }, 20));
        ASSERT_TRUE(driver.settle(10, 0.2));
        headless.renderFrame();
    }
    std::size_t rowsOf(int tab) const
    {
        return tab == 4 ? news()->dataSourceForTable().size() : shops()->dataSourceForShops().size();
    }

    // Peers answers `operate` (with the args `when` holds) only after a second and a half.
    void holdBack(const std::string& operate, const Value& when = Value::object())
    {
        peers::Fault slow;
        slow.target = operate;
        slow.kind = peers::FaultKind::Normal;
        slow.delayMs = 1500;
        slow.when = when;
        server->faults().add(slow);
    }

    std::string copyPath(const std::string& tab, const std::string& folder) const
    {
        return outtimed() + "/" + tab + "/" + folder + "/info";
    }

    // The "args" of every portal request of one operation, in arrival order.
    std::vector<Value> argsOf(const std::string& operate) const
    {
        std::vector<Value> out;
        for (const auto& r : requestsFor(operate))
            out.push_back(r.args);
        return out;
    }

    // Drags the list up past its end far enough for the footer to ask for the next page. The
    // finger rests before it lifts, so nothing decelerates afterwards.
    void pullUp(KXTableView& table)
    {
        // The header and footer close a moment after the last page came (on the main loop's clock).
        driver.advance(0.5);
        host::ScriptedDriver::DragOptions still;
        still.fling = false;
        const CGPoint middle = host::ScriptedDriver::centerOnScreen(table);
        for (int i = 0; i < 10; ++i) {
            const double end = table.contentSize().height - table.frame().size.height;
            if (table.contentOffset().y >= end - 1)
                break;
            driver.drag(middle, 0, -std::min(150.0, end - table.contentOffset().y), still);
        }
        driver.drag(middle, 0, -160, still);
    }
    // Drags the list down from its top far enough for the header to ask for page 1 again.
    void pullDown(KXTableView& table)
    {
        driver.advance(0.5);
        host::ScriptedDriver::DragOptions still;
        still.fling = false;
        table.setContentOffset({0, 0});
        driver.drag(host::ScriptedDriver::centerOnScreen(table), 0, 180, still);
    }

    // Taps the back button of the bar over `screen`'s top page.
    void tapBarBack(UIViewController& screen)
    {
        auto button = catalogue_tabs::backButtonOf(screen);
        ASSERT_TRUE(button) << "no back button";
        driver.tap(host::ScriptedDriver::centerOnScreen(*button));
        driver.advance(1);
    }

    double stripY() const { return app->splashMenu()->frame().origin.y; }

    // The recovery cases' walker, leaving its pictures with the other screenshots.
    paged_list::Walker walker()
    {
        return {driver, *server, [this](const std::string& name) { screenshot(name); }};
    }

    // The titles of a title strip's buttons, in order.
    static std::vector<std::string> stripTitles(TitleStripMenu& strip)
    {
        std::vector<std::string> out;
        for (long i = 0; i < strip.itemCount(); ++i)
            if (auto b = strip.buttonAtIndex(i))
                out.push_back(b->titleForState(UIControlStateNormal).value_or(""));
        return out;
    }
};
