// The shops tab's search bar, driven through its buttons: the search button beside the strip
// brings in the 88-point bar over the list and slides the navigation strip away; cancel puts the
// bar back beyond the right edge, the list back in place and the strip back into view.
#include "CatalogueTabsFixture.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISearchDisplayController.h"

namespace {

class ShopsSearchTest : public CatalogueTabsTest {
protected:
    void tapSearchButton()
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(*shops()->searchButton()));
        driver.advance(1);
        headless.renderFrame();
    }
};

TEST_F(ShopsSearchTest, TheSearchButtonBringsInTheTallBarAndCancelPutsEverythingBack)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    auto bar = s->searchBar();
    ASSERT_TRUE(bar);
    // At rest the bar waits, transparent, beyond the right edge.
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(bar->frame().origin.x, 320);
    EXPECT_EQ(bar->frame().size.height, 88);
    EXPECT_EQ(s->searchState(), Shops::kResting);
    EXPECT_EQ(s->searchButton()->frame().origin.x, 271);

    tapSearchButton();
    EXPECT_EQ(s->searchState(), Shops::kHistory);
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(bar->frame().origin.x, 0);
    EXPECT_EQ(bar->frame().size.height, 88);
    EXPECT_EQ(s->tableView()->frame().origin.x, 320);
    EXPECT_TRUE(s->searchDisplayController()->isActive());
    EXPECT_EQ(stripY(), 480);
    screenshot("shops_search");

    ASSERT_TRUE(bar->cancelButton());
    driver.tap(host::ScriptedDriver::centerOnScreen(*bar->cancelButton()));
    driver.advance(1);
    EXPECT_EQ(s->searchState(), Shops::kResting);
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(bar->frame().origin.x, 320);
    EXPECT_EQ(s->tableView()->frame().origin.x, 0);
    EXPECT_EQ(stripY(), 427);
    // The list is as it was.
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 10);
}

}  // namespace
