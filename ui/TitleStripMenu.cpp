/*
 * Lays out title buttons from the data source and reports the chosen one to the delegate.
 * reloadData discards the old buttons and makes new ones through rebuildButtons, so the data
 * source has to be set before it, or the strip comes out empty. A tap and
 * setSelectedIndex_animated both lead to the virtual buttonTapped, which moves the selected flag
 * first and calls tellDelegate last. The Shop variant replaces the styling and the selection step,
 * and carries a single arrow view from button to button.
 */
#include "ui/TitleStripMenu.h"

#include "platform/uikit/UIStringDrawing.h"
#include "ui/ThemedImage.h"

#include <algorithm>
#include <cmath>

// --- TitleStripMenu ----------------------------------------------------------------------

void TitleStripMenu::initWithFrame(CGRect frame)
{
    UIScrollView::initWithFrame(frame);
    setBounces(true);
    setScrollEnabled(true);
    setAlwaysBounceHorizontal(true);
}

void TitleStripMenu::awakeFromNib()
{
    setAlwaysBounceVertical(false);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    // The call is virtual, so a derived strip builds its own buttons here.
    reloadData();
}

std::shared_ptr<UIButton> TitleStripMenu::buttonAtIndex(long index)
{
    // The count can also be set from outside through setItemCount, so an index that passes this
    // test may still have no button; the search then ends in null.
    if (index < 0 || index >= m_itemCount)
        return nullptr;
    for (auto& view : subviews()) {
        if (view->tag() == kButtonTagBase + index) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(view))
                return button;
        }
    }
    return nullptr;
}

void TitleStripMenu::rebuildButtons(const std::function<void(UIButton&)>& styleButton)
{
    auto strip = selfAs<TitleStripMenu>();
    // The list is fetched again on each turn because every removal changes it. An arrow inside a
    // button leaves with that button, but its owner keeps it alive.
    while (!subviews().empty())
        subviews().back()->removeFromSuperview();

    // Locked once and held for the whole rebuild, so the weakly held source cannot disappear
    // between two titles. With no source the count is 0 and the loop, which uses the pointer
    // unchecked, never runs. A negative count is treated as 0.
    auto source = dataSource();
    m_itemCount = source ? std::max(0L, source->numberOfItemsForMenu(this)) : 0;
    if (source) {
        setBackgroundColor(source->backgroundColorForMenu(this));
        m_selectedImage = source->selectedItemImageForMenu(this);
    }

    const UIFont font = UIFont::systemFontOfSize(kFontSize);
    const double height = frame().size.height;
    double x = 0;
    for (long i = 0; i < m_itemCount; ++i) {
        std::string title = source->titleStripMenu_titleForItemAtIndex(this, static_cast<unsigned long>(i));
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle_forState(title, UIControlStateNormal);
        button->titleLabel()->setFont(font);
        button->setTag(static_cast<int>(kButtonTagBase + i));
        button->addTarget_action_forControlEvents(strip, &TitleStripMenu::buttonTapped, UIControlEventTouchUpInside);
        styleButton(*button);

        // The measured width stops at the box's width, so a long title makes a button of
        // at most kMaximumTitleWidth + kButtonPadding.
        CGSize measured = UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
            title, font, {kMaximumTitleWidth, kMaximumTitleHeight}, NSLineBreakMode::ByClipping);
        // A title measured at 41.6 gives 41 + 25 = 66, and one at the limit of 150 gives 175.
        // Rounding down keeps every button edge on a whole point, so the next button starts
        // exactly at 66.
        double width = std::floor(std::min(measured.width, kMaximumTitleWidth)) + kButtonPadding;
        button->setFrame(CGRectMake(x, 0, width, height));
        addSubview(button);
        x += width;
    }
    // The content is as wide as all buttons together and only as high as the strip, which leaves
    // nothing to scroll vertically.
    setContentSize({x, height});
    setNeedsLayout();
    layoutIfNeeded();
}

void TitleStripMenu::reloadData()
{
    // The picture is read through this when each button is styled, by which time rebuildButtons
    // has stored the data source's current one. No button is selected afterwards.
    rebuildButtons(
        [this](UIButton& button) { button.setBackgroundImage_forState(m_selectedImage, UIControlStateSelected); });
}

void TitleStripMenu::setSelectedIndex_animated(long index, bool animated)
{
    (void)animated;
    // The tab screens pass only existing items; any other index is dropped here rather
    // than selecting nothing and reporting an item that does not exist.
    if (auto button = buttonAtIndex(index))
        buttonTapped(button.get());
}

void TitleStripMenu::tellDelegate(UIButton* button)
{
    // The tag gives the index back: 10003 - 10000 = 3. The button must therefore be one of this
    // strip's, as a smaller tag would wrap to a huge unsigned index.
    if (auto delegate = itemSelectedDelegate())
        delegate->titleStripMenu_itemSelectedAtIndex(this, static_cast<unsigned long>(button->tag() - kButtonTagBase));
}

void TitleStripMenu::buttonTapped(UIButton* button)
{
    if (!button)
        return;
    const int tag = button->tag();
    UIView::animateWithDuration_animations(kSelectionAnimationDuration, [this, tag] {
        for (long i = 0; i < m_itemCount; ++i) {
            // Setting and clearing happen in one pass by comparing tags, so exactly the tapped
            // button ends up selected, also when it already was.
            if (auto b = buttonAtIndex(i))
                b->setSelected(b->tag() == tag);
        }
    });

    // Centre the chosen title when it lies past the strip's middle; the right end is not
    // limited, and a drag brings an overshooting strip back.
    const double half = frame().size.width / 2;
    const double centreX = button->center().x;
    // In a strip 320 wide, a button centred at 250 scrolls to 250 - 160 = 90, while one centred at
    // 100 scrolls to 0.
    const double x = centreX < half ? 0 : centreX - half;
    UIView::animateWithDuration_animations(kSelectionAnimationDuration, [this, x] { setContentOffset({x, 0}); });

    // Last, so that the delegate finds the new selection in place and may rebuild the strip; the
    // button is not used after this.
    tellDelegate(button);
}

// --- TitleStripMenu_Shop -----------------------------------------------------------------

void TitleStripMenu_Shop::initWithFrame(CGRect frame)
{
    TitleStripMenu::initWithFrame(frame);
    // Created once here and needed by reloadData, which places it in the first button without a
    // null check.
    m_imageView = alloc<UIImageView>();
    m_imageView->initWithImage(UIImage::imageNamed("当前选中_箭头.png"));
}

void TitleStripMenu_Shop::moveArrowInto(UIButton* button)
{
    m_imageView->setFrame(CGRectMake(button->frame().size.width / 2 - 12, 0, kArrowWidth, kArrowHeight));
    // Adding a view to a new parent takes it out of the old one, so only one button has the arrow.
    button->addSubview(m_imageView);
}

void TitleStripMenu_Shop::reloadData()
{
    rebuildButtons([](UIButton& button) {
        button.setTitle_forState(button.titleForState(UIControlStateNormal).value_or(""), UIControlStateSelected);
        button.setTitleColor_forState(UIColor::whiteColor(), UIControlStateSelected);
        button.setTitleColor_forState(UIColor::colorWithWhite_alpha(1, 0.5), UIControlStateNormal);
    });
    // The first item is selected silently: the tab screens choose what to show next with
    // setSelectedIndex_animated, which tells the delegate.
    if (auto first = buttonAtIndex(0)) {
        first->setSelected(true);
        moveArrowInto(first.get());
    }
}

void TitleStripMenu_Shop::buttonTapped(UIButton* button)
{
    if (!button)
        return;
    // Unlike the base version, this neither animates nor scrolls. Choosing the selected item again
    // still tells the delegate.
    for (long i = 0; i < itemCount(); ++i) {
        if (auto b = buttonAtIndex(i))
            b->setSelected(false);
    }
    moveArrowInto(button);
    button->setSelected(true);
    tellDelegate(button);
}

UIColor TitleStripMenu_Shop::stripBackgroundColor()
{
    return UIColor::colorWithPatternImage(themedImageNamed("Shop分类栏 背景@2x"));
}

std::shared_ptr<UIImage> TitleStripMenu_Shop::stripSelectedImage()
{
    auto image = themedImageNamed("分类栏 被选中@2x");
    // The left 5 and right 10 points keep their width and only the part between them grows. A
    // missing picture gives null.
    return image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 5, 0, 10)) : nullptr;
}
