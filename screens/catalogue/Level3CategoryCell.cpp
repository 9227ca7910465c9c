/*
 * Lays out a list of titles as wrapping buttons and reports taps by position.
 * getHeigthOfCell_width and LoadViewWithTitleArray_width each walk the titles with the same
 * widths, margins and wrap test; change one and the other must follow, or a row is sized
 * differently from the grid drawn in it. A button's tag is its position in the title list, and
 * action hands that tag to the delegate. One overlay button is shared by all titles and moves into
 * whichever was tapped.
 */
#include "screens/catalogue/Level3CategoryCell.h"

#include "platform/foundation/Log.h"
#include "platform/gfx/Image.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"

#include <cmath>
#include <vector>

namespace {

// The left and top margins; a wrapped row starts again at kStartX.
constexpr double kStartX = 2, kStartY = 3;
// What a layout adds under its last row.
constexpr double kBottom = 42;

// A square of opaque white, 50 points at the screen's scale: the grid's backdrop.
std::shared_ptr<UIImage> whiteSquare()
{
    // At scale 2 the side is 100 pixels, which makes 100 * 100 * 4 = 40000 bytes. As every pixel
    // is opaque, its premultiplied value is plain white.
    const double scale = UIScreen::mainScreen().scale();
    const int side = int(std::lround(50 * scale));
    std::vector<std::uint8_t> pixels(std::size_t(side) * std::size_t(side) * 4, 0xFF);
    return UIImage::imageWithImage(gfx::Image::fromPremultipliedPixels(side, side, pixels.data(), side * 4, scale));
}

// An entry that is no text still gets a button, with an empty title, so the tags keep matching the
// positions in the list.
std::string titleText(const Value& title) { return title.is_string() ? title.get<std::string>() : std::string(); }

}  // namespace

double Level3CategoryCell::getStringWidth(const Value& title)
{
    // The padding alone, the same as for a title whose text has no width.
    if (!title.is_string())
        return 20;
    // The 1000 point limit leaves ordinary titles on one line, so this is their unwrapped width.
    const CGSize size = UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
        title.get<std::string>(), UIFont::systemFontOfSize(kFontSize), CGSizeMake(1000, 1000),
        NSLineBreakMode::ByWordWrapping);
    return size.width + 20;
}

double Level3CategoryCell::getHeigthOfCell_width(const Value& titles, int width)
{
    if (!titles.is_array() || titles.empty())
        return kEmptyHeight;
    // Widths 100, 120 and 90 at width 300: x goes 2, 102, 222, then 312, which is too far. The
    // third title wraps, y becomes 3 + 38 = 41, and the height is 41 + 42 = 83.
    double y = kStartY, x = kStartX;
    for (const Value& title : titles) {
        const double w = getStringWidth(title);
        x += w;
        if (x > width) {
            y += kRowStep;
            x = w + kStartX;
        }
    }
    // y is the top of the last row, so kBottom covers that row's 38 points and 4 more. A single
    // row gives 3 + 42 = 45.
    return y + kBottom;
}

void Level3CategoryCell::LoadViewWithTitleArray_width(const Value& titles, int width)
{
    const auto old = subviews();  // a copy: removing changes the list
    for (const auto& v : old)
        v->removeFromSuperview();
    if (!titles.is_array() || titles.empty())
        return;

    // Added before the buttons so that it lies beneath them; its frame has to wait until the loop
    // has found the height.
    auto backdrop = alloc<UIImageView>();
    backdrop->initWithImage(whiteSquare());
    addSubview(backdrop);

    // Not added to the grid here: action gives it the size of the tapped button and puts it
    // inside.
    m_overlay = UIButton::buttonWithType(UIButtonType::Custom);
    m_overlay->setFrame(CGRectMake(0, 10, 10, 0));
    m_overlay->setBackgroundColor(UIColor::blackColor());
    m_overlay->setAlpha(0.2);
    m_overlay->addTarget_action_forControlEvents(selfAs<Level3CategoryCell>(), &Level3CategoryCell::action,
                                                 UIControlEventTouchUpInside);

    double x = kStartX, y = kStartY;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const double w = getStringWidth(titles[i]);
        // The same test as in getHeigthOfCell_width, made before the title is added to x instead
        // of after.
        if (x + w > width) {
            y += kRowStep;
            x = kStartX;
        }
        getBtnWithFrame_title_tag(CGRectMake(x, y, w, kRowStep), titleText(titles[i]), int(i));
        x += w;
    }
    // `width` decides the wrapping only; the content and the backdrop take the grid's own frame,
    // which therefore has to be set before this call.
    const double gridWidth = frame().size.width;
    setContentSize(CGSizeMake(gridWidth, y + kBottom));
    backdrop->setFrame(CGRectMake(0, 0, gridWidth, y + kBottom));
}

std::shared_ptr<UIButton> Level3CategoryCell::getBtnWithFrame_title_tag(CGRect frame, const std::string& title, int tag)
{
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setBackgroundColor(UIColor::clearColor());
    button->setTag(tag);
    // Both states look alike, so pressing a button changes nothing by itself; the overlay is what
    // answers a tap.
    button->setTitleColor_forState(UIColor::grayColor(), UIControlStateNormal);
    button->setTitleColor_forState(UIColor::grayColor(), UIControlStateHighlighted);
    button->setTitle_forState(title, UIControlStateNormal);
    button->setTitle_forState(title, UIControlStateHighlighted);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(kFontSize));
    button->addTarget_action_forControlEvents(selfAs<Level3CategoryCell>(), &Level3CategoryCell::action,
                                              UIControlEventTouchUpInside);
    addSubview(button);
    return button;
}

void Level3CategoryCell::action(UIButton* sender)
{
    if (!sender)
        return;
    logging::debug("%d", sender->tag());
    if (m_overlay) {
        m_overlay->setFrame(CGRectMake(0, 0, sender->frame().size.width, sender->frame().size.height));
        m_overlay->setAlpha(0.2);
    }
    // When the overlay itself was tapped, m_index keeps the title it lies on and the delegate gets
    // that position again.
    if (sender != m_overlay.get()) {
        m_index = sender->tag();
        if (m_overlay) {
            // The animation holds its own reference, so the overlay outlives a new layout that
            // replaces m_overlay in the meantime.
            auto overlay = m_overlay;
            UIView::animateWithDuration_delay_options_animations_completion(
                kFadeDuration, 0, 0, [overlay] { overlay->setAlpha(0); }, nullptr);
            // A view has one parent at a time, so this also takes the overlay out of the title
            // tapped before.
            sender->addSubview(m_overlay);
        }
    }
    // The delegate is held weakly; once it is gone, a tap still dims the title but reports to
    // nobody.
    if (auto d = delegate_())
        d->itemSelectedAtIndex(unsigned(m_index));
}
