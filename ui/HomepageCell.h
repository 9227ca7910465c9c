#pragma once
// The shared list rows of news items (HomepageCell) and, through the common base
// below, of products (ProductCell) and shops (ShopCell). Each row builds its whole
// look in a builder, exposes its views for the screen to fill, and loads its
// thumbnail in the background on an operation queue of its own.
//
// Two looks: the card look (a white card on the grey list background, 61 points
// high) that every screen of the tab strip uses, and the plain look (a full-width
// row over stretchable pictures with an arrow) of the plain family of screens.

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/KXImageLoadingOperation.h"

#include <memory>
#include <string>

// A row's background and selected background: 320 points wide, `height` high, each picture
// stretched with cap insets 5 at top and bottom (the plain rows' look; the comment and demand rows
// of the pages use it too).
void setStretchedRowBackgrounds(UITableViewCell& cell, const std::shared_ptr<UIImage>& normal,
                                const std::shared_ptr<UIImage>& selected, double height);

// The texts of a news or category row: its title, its summary one point below and its date one
// point below that, in the summary's font and colour.
struct RowLabelStack {
    std::shared_ptr<UILabel> title, subtitle, date;
};
// Their sizes; the defaults are the plain news rows' and the category rows'.
struct RowLabelStackLook {
    double titleY = 10, titleWidth = 200, titleHeight = 22, titleFontSize = 16;
    double subtitleWidth = 200, subtitleHeight = 20, subtitleFontSize = 12;
    double dateHeight = 17.5;
};

// What the three rows share: the thumbnail load and the card background.
//
// A row is reused for record after record, and loads of earlier records stay queued,
// so a picture is shown only when it belongs to the row's current URL; and a row
// given a URL again after its picture was reset to the default loads again, so it
// always ends with the picture of the URL it was given last.
class ListThumbnailCell : public UITableViewCell, public ImageLoadRequester {
public:
    ~ListThumbnailCell() override;

    static constexpr double kCardHeight = 61;

    const std::string& imageUrl() const { return m_imageUrl; }
    // Queues one load (tag 0, requester this row) unless the URL's picture already shows.
    // An empty URL still queues a load, which delivers nothing.
    void setImageUrl(const std::string& imageUrl);
    void imageDidLoad(const ImageDidLoadInfo& info) override;

    NSOperationQueue& operationQueue() { return *m_operationQueue; }

    // The rows' ItemRecord and ShopRecord texts: "" for a missing or null value.
    static std::string recordText(const Value& record, std::string_view key);

protected:
    // Builds the queue; the builders call it first.
    void prepareThumbnailLoading();
    // The view that shows the loaded picture.
    virtual std::shared_ptr<UIImageView> thumbnailView() const = 0;
    // The card: a clear row-sized view holding a white (selected: grey) card inset by 4.
    // `selectedLooksAlike`: the selected card is white too (the category rows).
    void setCardBackgrounds(bool selectedLooksAlike = false);
    // The plain look's stretchable backgrounds (cap height 5 at top and bottom).
    void setPlainBackgrounds(const std::shared_ptr<UIImage>& normal, const std::shared_ptr<UIImage>& selected,
                             double height);
    // The plain look's start that news and product rows share: the row, its news-row
    // backgrounds and arrow, the (empty) mark at the top right and the framed thumbnail.
    struct PlainItemLook {
        std::shared_ptr<UIImageView> mark, thumbnail;
    };
    PlainItemLook buildPlainItemLook(UITableViewCellStyle style, const std::string& reuseIdentifier, double height);
    static std::shared_ptr<UILabel> makeLabel(CGRect frame, const UIFont& font, const UIColor& textColor);
    // Adds the stack at `x` (black title, light grey summary and date) and returns it.
    RowLabelStack addLabelStack(double x, const RowLabelStackLook& look = {});
    // An image view of a bundle picture at `frame` (or the picture's own size at frame's origin
    // when `frame`'s size is zero).
    static std::shared_ptr<UIImageView> makeImageView(CGRect frame, const std::shared_ptr<UIImage>& image);

private:
    std::string m_imageUrl;
    bool m_hasUrl = false;
    // The picture that the current URL's load put up, to tell it from a reset.
    std::shared_ptr<UIImage> m_loadedImage;
    std::unique_ptr<NSOperationQueue> m_operationQueue;
};

class HomepageCell : public ListThumbnailCell {
public:
    static constexpr const char* kReuseIdentifier = "homepageViewCell";
    static constexpr double kPlainHeight = 80;

    // The card look.
    void initWithStyleForShop_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier);
    // The plain look.
    void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    std::shared_ptr<UIImageView> imageView() const { return m_imageView; }
    std::shared_ptr<UILabel> lTitle() const { return m_labels.title; }
    std::shared_ptr<UILabel> lSubtitle() const { return m_labels.subtitle; }
    std::shared_ptr<UILabel> lDate() const { return m_labels.date; }
    // Plain look only: the mark at the top right.
    std::shared_ptr<UIImageView> ivMark() const { return m_ivMark; }
    // Card look only: the headline mark at the top right.
    std::shared_ptr<UIImageView> iVIcon() const { return m_iVIcon; }

    // What the news and favourites lists write into a row for an ItemRecord: title,
    // summary and date, the headline mark by "headed", the default picture, then the
    // record's "imageUrl" when there is one.
    void showRecord(const Value& item);

protected:
    std::shared_ptr<UIImageView> thumbnailView() const override { return m_imageView; }

private:
    std::shared_ptr<UIImageView> m_imageView;
    RowLabelStack m_labels;
    std::shared_ptr<UIImageView> m_ivMark, m_iVIcon;
};

// The pictures the rows share.
namespace ListCellPictures {
inline constexpr const char* kDefaultThumbnail = "资讯单元格-默认图片";
inline constexpr const char* kThumbnailFrame = "资讯单元格-图片底框";
}  // namespace ListCellPictures
