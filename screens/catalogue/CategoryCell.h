#pragma once
// One first-level row of the category tab: the category's picture, title and subtitle on a white
// card. A category with children also gets a red down arrow on the card, a grey up arrow that shows
// while the row is selected, a frame picture the tab fades in around the open row, and the grid of
// the children's titles under the card (Level3CategoryCell), which the tab opens and closes by
// changing the row's height. The picture loads in the background as every list row's does.
#include "screens/catalogue/Level3CategoryCell.h"
#include "ui/HomepageCell.h"

#include <memory>
#include <string>

class CategoryCell : public ListThumbnailCell {
public:
    static constexpr const char* kReuseIdentifier = "homepageViewCell";
    static constexpr const char* kReuseIdentifierNoSubView = "homepageViewCellNoSubView";
    static constexpr double kRowHeight = 61;
    static constexpr double kPlainRowHeight = 95;

    // The card row of a category with children: arrows, frame and grid.
    void initWithStyleForShop_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier);
    // The card row of a category without children: the arrows, the frame and the grid stay null.
    void initWithStyleForShop_reuseIdentifierNoSubView(UITableViewCellStyle style, const std::string& reuseIdentifier);
    // The plain rows (the plain category tab): 95 points on the stretched shop-row pictures; the
    // frame view is made but never shown.
    void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void initWithStyle_reuseIdentifierNoSubView(UITableViewCellStyle style, const std::string& reuseIdentifier);

    std::shared_ptr<UIImageView> imageView() const { return m_imageView; }
    std::shared_ptr<UILabel> lTitle() const { return m_labels.title; }
    std::shared_ptr<UILabel> lSubtitle() const { return m_labels.subtitle; }
    std::shared_ptr<UILabel> lDate() const { return m_labels.date; }
    // The red down arrow on the card (the row's `accessoryView`; named apart from the table cell's
    // own accessory view, which the table lays out at the right edge).
    std::shared_ptr<UIImageView> downArrowView() const { return m_downArrow; }
    // The grey up arrow inside the selected background.
    std::shared_ptr<UIImageView> selelctaccessoryView() const { return m_selelctaccessoryView; }
    std::shared_ptr<UIImageView> selelctFrameView() const { return m_selelctFrameView; }
    std::shared_ptr<Level3CategoryCell> level3CategoryView() const { return m_level3CategoryView; }

protected:
    std::shared_ptr<UIImageView> thumbnailView() const override { return m_imageView; }

private:
    // `plain`: the plain row's backgrounds and picture place instead of the card.
    void buildCard(UITableViewCellStyle style, const std::string& reuseIdentifier, bool plain = false);
    // Arrows at `arrowY`, the grid at `grid`, the hidden frame view.
    void addChildrenParts(double arrowY, CGRect grid);

    std::shared_ptr<UIImageView> m_imageView;
    RowLabelStack m_labels;
    std::shared_ptr<UIImageView> m_downArrow, m_selelctaccessoryView, m_selelctFrameView;
    std::shared_ptr<Level3CategoryCell> m_level3CategoryView;
};
