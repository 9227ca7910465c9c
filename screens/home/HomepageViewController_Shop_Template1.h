#pragma once
// Home template 1: the home tab with rounded pagers and tiles, four equal icon tiles for the
// shortcuts, and a footer of small shop tiles over a row of up to three hot products (the
// portal's recommended products, each with its name under its picture), the bottom pager below
// them. The hot products are asked for before the recommended shops, which are requested only
// once the hot products have arrived. Search result rows are 66 points high.
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/home/Temp1ShopView.h"

class HomepageViewController_Shop_Template1 : public HomepageViewController_Shop_Template2,
                                              public TempShopViewDelegate {
public:
    void viewDidLoad() override;
    void reloadMenus() override;
    void reloadTopView() override;
    void reloadButtonView() override;
    void sendForHotShopRequest();

    void TempLinkerViewWithType_didSelectItemAtIndex(long type, long index) override;
    void TempShopDidSelectItem(long index) override;
    void hotProductBtnClick(UIButton* sender);

    const Value& dataSourceForHotProduct() const { return m_dataSourceForHotProduct; }
    void setDataSourceForHotProduct(Value products) { m_dataSourceForHotProduct = std::move(products); }

    const std::vector<std::shared_ptr<Temp1ShopView>>& temp1ShopTiles() const { return m_temp1ShopTiles; }
    // The hot products' buttons, in index order (tags 1300 and up).
    const std::vector<std::shared_ptr<UIButton>>& hotProductButtons() const { return m_hotButtons; }

    static constexpr int kHotProductTag = 1300;
    static constexpr std::size_t kHotProductsShown = 3;

protected:
    ListSearch::Rules searchRules() const override;
    void otherReplyArrived(const std::string& operate, const Value& userInfo, const Value& msg) override;

private:
    Value m_dataSourceForHotProduct = Value::array();
    std::vector<std::shared_ptr<Temp1ShopView>> m_temp1ShopTiles;
    std::vector<std::shared_ptr<UIButton>> m_hotButtons;
    // Everything else a footer rebuild adds (pictures and names of the hot products).
    std::vector<std::shared_ptr<UIView>> m_hotViews;
};
