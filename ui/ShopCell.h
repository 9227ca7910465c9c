#pragma once
// The list row of a shop: logo, name, telephone, address, a member-level mark over the
// logo and, in the nearby-shop list, the distance. The card look also heads a shop page.

#include "ui/HomepageCell.h"

class UITableView;

class ShopCell : public ListThumbnailCell {
public:
    static constexpr const char* kReuseIdentifier = "shopCell";
    static constexpr double kPlainHeight = 95;
    static constexpr const char* kDefaultLogo = "148x148";

    // The card look.
    void initWithStyleForShop_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier);
    // The plain look; the row's background is clear.
    void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    // A row of the plain shop lists: the plain look with the lists' arrow, reused from `table`
    // when it has one.
    static std::shared_ptr<ShopCell> dequeuePlainRow(UITableView& table);

    std::shared_ptr<UIImageView> ivLogo() const { return m_ivLogo; }
    std::shared_ptr<UIImageView> ivAuthenticated() const { return m_ivAuthenticated; }
    std::shared_ptr<UILabel> lName() const { return m_lName; }
    std::shared_ptr<UILabel> lPhone() const { return m_lPhone; }
    std::shared_ptr<UILabel> lAddress() const { return m_lAddress; }
    // Zero height until a screen frames it.
    std::shared_ptr<UILabel> distance() const { return m_distance; }

    // The member-level picture of a "levelid" (or "level"): 4 diamond, 3 gold, else silver.
    static std::string memberLevelImageName(const std::string& level);
    // Shows the mark for `level`: its picture, hidden (alpha 0) for level 1.
    void showMemberLevel(const std::string& level);
    // What the shop lists write into a row for a ShopRecord: name, phone, address, the
    // member level by "levelid", the default logo, then "logoImageUrl" when there is one.
    void showRecord(const Value& shop);
    // A shop found by the plain family's nearby search: name, phone, the member level by
    // "levelid", the default logo, then the first usable picture of "imageUrls" (logged).
    void showSearchResult(const Value& shop);

protected:
    std::shared_ptr<UIImageView> thumbnailView() const override { return m_ivLogo; }

private:
    std::shared_ptr<UIImageView> m_ivLogo, m_ivAuthenticated;
    std::shared_ptr<UILabel> m_lName, m_lPhone, m_lAddress, m_distance;
};
