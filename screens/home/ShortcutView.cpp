/*
 * Shows a fixed grid of shortcut cells that a data source fills and a delegate hears taps from.
 * Cells are built once and found again by tag: the base plus the item's index. That one number
 * ties together filling a cell, delivering its downloaded picture and reporting its tap, so the
 * tags must stay consecutive. Set up the frame before reloading, since that creates both the cells
 * and the queue the downloads run on.
 */
#include "screens/home/ShortcutView.h"

#include "platform/uikit/EffectsLabel.h"
#include "platform/uikit/UIImageView.h"
#include "ui/ThemedImage.h"

ShortcutView::~ShortcutView()
{
    m_delegate.reset();
    m_dataSource.reset();
    // The queue exists only after initWithFrame, so a view destroyed before that has nothing to
    // cancel.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

void ShortcutView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    const double c = (frame.size.width - 12) / 2;
    double x = 4, y = 4;
    auto self = selfAs<ShortcutView>();
    for (int i = 0; i < kCellCount; ++i) {
        auto cell = alloc<UIView>();
        cell->initWithFrame(CGRectMake(x, y, c, kCellHeight));
        cell->setTag(kCellTagBase + i);
        cell->setBackgroundColor(UIColor::clearColor());
        addSubview(cell);

        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(cell->bounds());
        button->setTag(kButtonTag);
        button->setBackgroundImage_forState(themedImageNamed("首页按钮底色@2x"), UIControlStateNormal);
        button->addTarget_action_forControlEvents(self, &ShortcutView::buttonClickedInShortcutKeysView,
                                                  UIControlEventTouchUpInside);
        cell->addSubview(button);

        auto picture = alloc<UIImageView>();
        picture->initWithFrame(CGRectMake(10, 10, 32.5, 32.5));
        picture->setTag(kImageTag);
        picture->setClipsToBounds(true);
        cell->addSubview(picture);

        auto title = alloc<EffectsLabel>();
        const CGRect p = picture->frame();
        title->initWithFrame(CGRectMake(p.origin.x + p.size.width + 5, p.origin.y, 80, 33));
        title->setBackgroundColor(UIColor::clearColor());
        title->setTextColor(UIColor::orangeColor());
        title->setShadowOffset(CGSizeMake(-0.2, -0.35));
        title->setShadowColor(UIColor::lightGrayColor());
        title->setTag(kTitleTag);
        cell->addSubview(title);

        x += c + 4;
        // After two cells x equals the frame's width. At 320 a cell is 154 wide, x runs 4, 162,
        // 320, and the third cell wraps to the second row. Two columns therefore need a width
        // above 300 and at most 596.
        if (x > 300) {
            x = 4;
            y = 60.5;
        }
    }
    m_countOfItems = 0;
    m_operationQueue = std::make_unique<NSOperationQueue>();
}

void ShortcutView::reloadData()
{
    auto source = dataSource();
    if (source) {
        const long count = source->numberOfItemsInShortcutView(this);
        // A negative count leaves the previous one in force.
        if (count >= 0)
            m_countOfItems = count;
    }
    // With no items or no source the cells keep what they last showed; nothing is blanked.
    if (m_countOfItems < 1 || !source)
        return;
    auto self = selfAs<ShortcutView>();
    for (long i = 0; i < m_countOfItems; ++i) {
        auto cell = viewWithTag(kCellTagBase + int(i));
        if (!cell)
            continue;  // items past the fourth find no cell
        // A missing title or default picture likewise leaves the cell's present one.
        if (auto title = source->shortcutView_titleForItemAtIndex(this, i))
            if (auto label = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kTitleTag)))
                label->setText(*title);
        auto picture = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kImageTag));
        if (auto image = source->shortcutView_defaultImageForItemAtIndex(this, i); image && picture)
            picture->setImage(image);
        // The default picture is set before the download is queued, so it cannot overwrite the
        // downloaded one. The index travels as the operation's tag and leads imageDidLoad back to
        // the cell.
        auto url = source->shortcutView_imageUrlForItemAtIndex(this, i);
        if (url && !url->empty()) {
            auto operation = alloc<KXImageLoadingOperation>();
            operation->initWithObject_imageUrl_tag(self, *url, std::int32_t(i));
            m_operationQueue->addOperation(operation);
        }
    }
}

void ShortcutView::imageDidLoad(const ImageDidLoadInfo& info)
{
    auto cell = viewWithTag(kCellTagBase + info.tag);
    // A result without an image leaves the default picture in place.
    if (!cell || !info.image)
        return;
    if (auto picture = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kImageTag)))
        picture->setImage(info.image);
}

void ShortcutView::buttonClickedInShortcutKeysView(UIButton* sender)
{
    if (!sender)
        return;
    // All the buttons share one tag, so the index comes from the enclosing cell: base plus 2
    // reports item 2. The button must stay a direct child of its cell.
    auto cell = sender->superview();
    if (!cell)
        return;
    if (auto d = delegate())
        d->shortcutView_didSelectItemAtIndex(this, cell->tag() - kCellTagBase);
}
