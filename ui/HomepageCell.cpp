/*
 * Builds the list rows in a card look and a plain look, fills them from a record and loads their
 * thumbnails. A builder must run before showRecord, which writes to the labels and the thumbnail
 * view without testing them. showRecord puts up the default picture and hands the record's URL to
 * setImageUrl, which queues a load; the picture comes back through imageDidLoad. The current URL
 * and the last picture shown for it tie these steps together.
 */
#include "ui/HomepageCell.h"

#include "data/NSObjectAdditions.h"
#include "platform/uikit/UIScreen.h"
#include "ui/RowText.h"

// --- ListThumbnailCell ------------------------------------------------------------------

ListThumbnailCell::~ListThumbnailCell()
{
    // A row on which neither a builder nor setImageUrl ever ran has no queue.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

void ListThumbnailCell::prepareThumbnailLoading()
{
    // setImageUrl calls this again for each load; the first queue is kept, together with the loads
    // waiting in it.
    if (!m_operationQueue)
        m_operationQueue = std::make_unique<NSOperationQueue>();
}

void ListThumbnailCell::setImageUrl(const std::string& imageUrl)
{
    auto shown = thumbnailView();
    // Skipping needs the same URL, a picture that arrived for it, and that same picture object
    // still in the view. After showRecord has put the default picture back, the last test fails
    // and the same URL loads again.
    if (m_hasUrl && imageUrl == m_imageUrl && m_loadedImage && shown && shown->image() == m_loadedImage)
        return;
    m_imageUrl = imageUrl;
    m_hasUrl = true;
    // If the old picture stayed remembered, a second call for the new URL would find it still in
    // the view, take it for the new URL's own and return.
    m_loadedImage = nullptr;
    prepareThumbnailLoading();
    auto operation = alloc<KXImageLoadingOperation>();
    operation->initWithObject_imageUrl_tag(selfAs<ListThumbnailCell>(), imageUrl, 0);
    m_operationQueue->addOperation(operation);
}

void ListThumbnailCell::imageDidLoad(const ImageDidLoadInfo& info)
{
    // A load that failed brings no image, and the view keeps what it shows.
    if (!info.image || !m_hasUrl)
        return;
    // A late picture of the record this row showed before is not this record's picture.
    if (info.savingPath != KXImageLoadingOperation::savingPathForImageUrl(m_imageUrl))
        return;
    if (auto view = thumbnailView()) {
        view->setImage(info.image);
        // Remembered as the same object the view holds, because setImageUrl compares the pointers.
        m_loadedImage = info.image;
    }
}

std::string ListThumbnailCell::recordText(const Value& record, std::string_view key)
{
    Value v = NSObjectAdditions::objectForKey_inDictionary(key, record);
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

void ListThumbnailCell::setCardBackgrounds(bool selectedLooksAlike)
{
    const double W = UIScreen::mainScreen().bounds().size.width;
    auto card = [W](const UIColor& color) {
        auto outer = alloc<UIView>();
        outer->initWithFrame(CGRectMake(0, 0, W, kCardHeight));
        outer->setBackgroundColor(UIColor::clearColor());
        auto inner = alloc<UIView>();
        // On a screen 320 wide the card is 312 by 57 at (4, 4). It ends at y 61, the row's own
        // bottom edge, so the gap between two rows is the 4 points at the top of the lower one.
        inner->initWithFrame(CGRectMake(4, 4, W - 8, kCardHeight - 4));
        inner->setBackgroundColor(color);
        outer->addSubview(inner);
        return outer;
    };
    setBackgroundView(card(UIColor::whiteColor()));
    setSelectedBackgroundView(card(selectedLooksAlike ? UIColor::whiteColor() : UIColor::grayColor()));
}

void setStretchedRowBackgrounds(UITableViewCell& cell, const std::shared_ptr<UIImage>& normal,
                                const std::shared_ptr<UIImage>& selected, double height)
{
    auto background = [height](const std::shared_ptr<UIImage>& picture) {
        auto view = alloc<UIImageView>();
        view->initWithFrame(CGRectMake(0, 0, 320, height));
        // The 5 points at top and bottom keep their height: a row 80 high stretches the picture's
        // middle over the other 70. Without a picture the image view stays empty.
        if (picture)
            view->setImage(picture->resizableImageWithCapInsets(UIEdgeInsetsMake(5, 0, 5, 0)));
        return view;
    };
    cell.setBackgroundView(background(normal));
    cell.setSelectedBackgroundView(background(selected));
}

void ListThumbnailCell::setPlainBackgrounds(const std::shared_ptr<UIImage>& normal,
                                            const std::shared_ptr<UIImage>& selected, double height)
{
    setStretchedRowBackgrounds(*this, normal, selected, height);
}

ListThumbnailCell::PlainItemLook
ListThumbnailCell::buildPlainItemLook(UITableViewCellStyle style, const std::string& reuseIdentifier, double height)
{
    // The class name in the call matters: HomepageCell overrides this initialiser and calls
    // buildPlainItemLook from it, so a virtual call here would recurse without end.
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    prepareThumbnailLoading();
    setPlainBackgrounds(UIImage::imageNamed("资讯单元格背景"), UIImage::imageNamed("资讯单元格背景-被选中"), height);
    setAccessoryView(makeImageView(CGRectZero, UIImage::imageNamed("推荐商铺-右箭头")));

    PlainItemLook look;
    look.mark = makeImageView(CGRectMake(292, 0, 23, 18), nullptr);
    addSubview(look.mark);
    auto frame = makeImageView(CGRectMake(10, 10, 80, 60), UIImage::imageNamed(ListCellPictures::kThumbnailFrame));
    addSubview(frame);
    // Inset by 2, the thumbnail is 76 by 56 at (12, 12). It is added after the frame picture so
    // that it lies on top and leaves a 2 point border of it showing.
    look.thumbnail =
        makeImageView(CGRectInset(frame->frame(), 2, 2), UIImage::imageNamed(ListCellPictures::kDefaultThumbnail));
    addSubview(look.thumbnail);
    return look;
}

std::shared_ptr<UILabel> ListThumbnailCell::makeLabel(CGRect frame, const UIFont& font, const UIColor& textColor)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(font);
    label->setTextColor(textColor);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// Each label is placed from the frame of the one above, so they must be made in this order. With
// the default look the title spans y 10 to 32, the subtitle 33 to 53 and the date 54 to 71.5,
// which fits a row 80 high.
RowLabelStack ListThumbnailCell::addLabelStack(double x, const RowLabelStackLook& look)
{
    RowLabelStack stack;
    stack.title = makeLabel(CGRectMake(x, look.titleY, look.titleWidth, look.titleHeight),
                            UIFont::systemFontOfSize(look.titleFontSize), UIColor::blackColor());
    addSubview(stack.title);
    stack.subtitle =
        makeLabel(CGRectMake(x, CGRectGetMaxY(stack.title->frame()) + 1, look.subtitleWidth, look.subtitleHeight),
                  UIFont::systemFontOfSize(look.subtitleFontSize), UIColor::lightGrayColor());
    addSubview(stack.subtitle);
    stack.date =
        makeLabel(CGRectMake(x, CGRectGetMaxY(stack.subtitle->frame()) + 1, look.subtitleWidth, look.dateHeight),
                  stack.subtitle->font(), stack.subtitle->textColor());
    stack.date->setBackgroundColor(stack.subtitle->backgroundColor());
    addSubview(stack.date);
    return stack;
}

std::shared_ptr<UIImageView> ListThumbnailCell::makeImageView(CGRect frame, const std::shared_ptr<UIImage>& image)
{
    auto view = alloc<UIImageView>();
    // Both sides must be zero for the picture to set the size; a frame with one zero side is used
    // as given.
    if (frame.size.width == 0 && frame.size.height == 0) {
        view->initWithImage(image);
        CGRect f = view->frame();
        f.origin = frame.origin;
        view->setFrame(f);
    } else {
        view->initWithFrame(frame);
        view->setImage(image);
    }
    return view;
}

// --- HomepageCell -----------------------------------------------------------------------

void HomepageCell::initWithStyleForShop_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    // Called on the base class by name, since the override in this class would build the plain
    // look as well.
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    prepareThumbnailLoading();
    setCardBackgrounds();
    const double W = UIScreen::mainScreen().bounds().size.width;

    m_iVIcon = makeImageView(CGRectMake(W - 30, 4, 26, 14), UIImage::imageNamed("资讯头条.png"));
    addSubview(m_iVIcon);
    addSubview(makeImageView(CGRectMake(4, 4, 77, 57), UIImage::imageNamed(ListCellPictures::kThumbnailFrame)));
    // The same frame as the picture below it, which it covers. Its 57 points fill the white card's
    // height exactly.
    m_imageView = makeImageView(CGRectMake(4, 4, 77, 57), UIImage::imageNamed(ListCellPictures::kDefaultThumbnail));
    addSubview(m_imageView);

    // The card's texts are smaller, and its summary and date 20 points wider than its title.
    constexpr RowLabelStackLook card{.titleY = 5,
                                     .titleHeight = 20,
                                     .titleFontSize = 13,
                                     .subtitleWidth = 220,
                                     .subtitleHeight = 14,
                                     .subtitleFontSize = 10,
                                     .dateHeight = 14};
    // The thumbnail ends at x 81, so the texts start at 91. The rows span y 5 to 25, 26 to 40 and
    // 41 to 55, inside the card's 61.
    m_labels = addLabelStack(CGRectGetMaxX(m_imageView->frame()) + 10, card);
}

void HomepageCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto look = buildPlainItemLook(style, reuseIdentifier, kPlainHeight);
    m_ivMark = look.mark;
    m_imageView = look.thumbnail;

    // Reads the thumbnail's frame, so m_imageView must be set first: 12 + 76 + 10 puts the texts
    // at x 98.
    m_labels = addLabelStack(CGRectGetMaxX(m_imageView->frame()) + 10);
}

void HomepageCell::showRecord(const Value& item)
{
    setBackgroundColor(UIColor::clearColor());
    m_labels.title->setText(recordText(item, "title"));
    m_labels.subtitle->setText(row_text::decodedDescription(recordText(item, "subtitle")));
    m_labels.date->setText(recordText(item, "date"));
    const bool headed = recordText(item, "headed") == "1";
    // Each builder makes one of the two marks and leaves the other null. The card's mark keeps its
    // picture and is hidden by alpha, while the plain one gains or loses its picture.
    if (m_iVIcon)
        m_iVIcon->setAlpha(headed ? 1 : 0);
    if (m_ivMark)
        m_ivMark->setImage(headed ? UIImage::imageNamed("头条@2x") : nullptr);
    // Must come before setImageUrl: a reused row still holds an earlier picture, and the reset
    // also makes setImageUrl load again when the URL is unchanged.
    m_imageView->setImage(UIImage::imageNamed(ListCellPictures::kDefaultThumbnail));
    std::string url = recordText(item, "imageUrl");
    if (!url.empty())
        setImageUrl(url);
}
