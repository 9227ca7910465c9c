#pragma once
// The category tab of the plain family: the same three-level browser as the strip family's
// category tab, in the plain look. The strip lies in the view under the bar, between two arrow
// buttons; the bar shows the section's title; rows are 95 points high on row pictures; an open
// row shows its grid on a light grey ground without a frame; rows and grid entries push the plain
// supply and demand list. The plain family follows no deep links.
#include "screens/catalogue/CategoryViewController_Shop.h"

class UIButton;

class CategoryViewController : public CategoryViewController_Shop {
public:
    static constexpr double kStripHeight = 40;

    // The title of the "supply_demand" section; sent by reloadMenus, not by viewDidLoad.
    void setNavigationItem() override;
    void viewDidLoad() override;
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override { (void)mapping; }
    void buttonClickecdInHorizontedMenu(UIButton* sender);

    const std::shared_ptr<UIButton>& bLeft() const { return m_bLeft; }
    const std::shared_ptr<UIButton>& bRight() const { return m_bRight; }

protected:
    double rowHeight() const override { return CategoryCell::kPlainRowHeight; }
    void showGrid(CategoryCell& cell, bool open, double tableWidth) override;
    UIColor gridBackground() const override;
    bool plainLook() const override { return true; }
    std::shared_ptr<KXViewController> makeList(const Value& category) override;

private:
    std::shared_ptr<UIButton> m_bLeft, m_bRight;
};
