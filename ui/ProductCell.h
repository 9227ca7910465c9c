#pragma once
// The list row of a product, supply or demand item: thumbnail, name, description and
// price; the plain look adds the favourite count and a mark at the top right.

#include "ui/HomepageCell.h"

class ProductCell : public ListThumbnailCell {
public:
    static constexpr const char* kReuseIdentifier = "supplyCell";
    static constexpr double kPlainHeight = 80;

    // The card look.
    void initWithStyleForProduct_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier);
    // The plain look.
    void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    std::shared_ptr<UIImageView> imageView() const { return m_imageView; }
    std::shared_ptr<UILabel> lTitle() const { return m_lTitle; }
    std::shared_ptr<UILabel> lSubtitle() const { return m_lSubtitle; }
    // Card look only: the currency sign before the price.
    std::shared_ptr<UILabel> lRMB() const { return m_lRMB; }
    std::shared_ptr<UILabel> lPrice() const { return m_lPrice; }
    // Plain look only.
    std::shared_ptr<UILabel> lCountOfFavorater() const { return m_lCountOfFavorater; }
    std::shared_ptr<UIImageView> ivMark() const { return m_ivMark; }
    // Card look only: held, never shown; its frame places the thumbnail.
    std::shared_ptr<UIImageView> ivLogo() const { return m_ivLogo; }

    // What the lists write into a row for an ItemRecord: name, description, price,
    // favourite count and recommended mark (where the look has them), the default
    // picture, then the first non-empty URL of "imageUrls" (split at ",").
    void showRecord(const Value& item);
    // The product rows of a shop page: the picture is "video_img" when "media_type" is
    // "2", else "picture".
    void showShopPageRecord(const Value& item);
    // The first part of a comma-separated URL list that is not empty or white space, or "".
    static std::string firstImageUrl(const std::string& imageUrls);

protected:
    std::shared_ptr<UIImageView> thumbnailView() const override { return m_imageView; }

private:
    void showTexts(const Value& item);

    std::shared_ptr<UIImageView> m_imageView, m_ivMark, m_ivLogo;
    std::shared_ptr<UILabel> m_lTitle, m_lSubtitle, m_lRMB, m_lPrice, m_lCountOfFavorater;
};
