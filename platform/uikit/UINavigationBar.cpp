/*
 * Shows the last item of a stack as a bar with a title and side views, over a picture or a
 * gradient. Changes to the stack, to the top item or to the bar's title attributes go through
 * rebuild, which picks the views to show and has layoutSubviews place them at once. Only the top
 * item is linked back to the bar, so covered items are unlinked as the stack changes. The
 * background is chosen separately, at drawing time.
 */
#include "platform/uikit/UINavigationBar.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>
#include <cmath>

UINavigationBar::Appearance& UINavigationBar::appearance()
{
    // One instance serves all bars. Storing into it notifies none of them: a bar reads the shared
    // picture when it draws, and the shared title attributes when it next rebuilds.
    static Appearance proxy;
    return proxy;
}

void UINavigationBar::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const
{
    if (metrics != UIBarMetrics::Default)
        return nullptr;
    return m_backgroundImage ? m_backgroundImage : appearance().backgroundImage;
}

void UINavigationBar::setBackgroundImage_forBarMetrics(std::shared_ptr<UIImage> image, UIBarMetrics metrics)
{
    if (metrics == UIBarMetrics::Default)
        m_backgroundImage = std::move(image);
    setNeedsDisplay();
}

UITextAttributes UINavigationBar::titleTextAttributes() const
{
    // The bar's own attributes replace the shared ones as a whole. If they hold just a text
    // colour, the font and shadow come from the defaults in rebuild, not from the appearance.
    if (m_titleAttributes)
        return *m_titleAttributes;
    return appearance().titleTextAttributes.value_or(UITextAttributes{});
}

void UINavigationBar::setTitleTextAttributes(const UITextAttributes& attributes)
{
    m_titleAttributes = attributes;
    rebuild();
}

void UINavigationBar::pushNavigationItem_animated(std::shared_ptr<UINavigationItem> item, bool)
{
    if (!item)
        return;
    // The covered item must let go of the bar before the new one goes on top; rebuild links the
    // new one.
    if (auto top = topItem())
        top->setNavigationBarInternal({});
    m_items.push_back(std::move(item));
    rebuild();
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool)
{
    if (m_items.empty())
        return nullptr;
    auto item = m_items.back();
    // The popped item is unlinked while still at hand, then rebuild links the item uncovered
    // beneath it. Popping the last item is allowed and leaves a bar with no views.
    item->setNavigationBarInternal({});
    m_items.pop_back();
    rebuild();
    return item;
}

void UINavigationBar::setItems_animated(std::vector<std::shared_ptr<UINavigationItem>> items, bool)
{
    // Unlinking comes before the swap, so an item present in both lists and ending on top is
    // linked again by rebuild.
    for (auto& i : m_items)
        i->setNavigationBarInternal({});
    m_items = std::move(items);
    rebuild();
}

void UINavigationBar::itemDidChange(UINavigationItem* item)
{
    if (topItem().get() == item)
        rebuild();
}

void UINavigationBar::rebuild()
{
    // The loop goes over pointers so that reset clears the members themselves. A view is removed
    // only while this bar is still its superview: an item's view may have been moved elsewhere
    // since, and must stay there.
    for (auto* v : {&m_shownTitle, &m_shownLeft, &m_shownRight}) {
        if (*v && (*v)->superview().get() == this)
            (*v)->removeFromSuperview();
        v->reset();
    }
    auto top = topItem();
    if (!top) {
        setNeedsLayout();
        return;
    }
    // shared_from_this needs the bar to be owned by a shared_ptr already, so items cannot be set
    // from a constructor.
    top->setNavigationBarInternal(std::static_pointer_cast<UINavigationBar>(shared_from_this()));

    if (auto custom = top->titleView()) {
        m_shownTitle = custom;
    } else if (!top->title().empty()) {
        // The label is made once and reused across items. layoutSubviews compares against this
        // pointer to tell it from an item's own title view.
        if (!m_titleLabel) {
            m_titleLabel = alloc<UILabel>();
            m_titleLabel->initWithFrame(CGRectZero);
            m_titleLabel->setBackgroundColor(UIColor::clearColor());
            m_titleLabel->setTextAlignment(NSTextAlignment::Center);
        }
        UITextAttributes a = titleTextAttributes();
        m_titleLabel->setFont(a.font ? *a.font : UIFont::boldSystemFontOfSize(20));
        // A font with a size of zero or less keeps its face and takes the bar's usual 20 points.
        if (a.font && a.font->pointSize() <= 0)
            m_titleLabel->setFont(a.font->fontWithSize(20));
        m_titleLabel->setTextColor(a.textColor.value_or(UIColor::whiteColor()));
        m_titleLabel->setShadowColor(a.textShadowColor.value_or(UIColor::colorWithWhite_alpha(0, 0.5)));
        m_titleLabel->setShadowOffset(a.textShadowOffset.value_or(CGSize{0, -1}));
        m_titleLabel->setText(top->title());
        m_shownTitle = m_titleLabel;
    }

    if (auto left = top->leftBarButtonItem()) {
        // An explicit left item wins over the back button. Otherwise the button needs a second
        // item in the stack and a top item that does not hide it. Its title comes from the item
        // beneath, not from the top one.
        m_shownLeft = left->view();
    } else if (auto back = backItem(); back && !top->hidesBackButton()) {
        std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
        if (title.empty())
            title = "返回";
        auto button = UIButton::titledButton(title, UIFont::boldSystemFontOfSize(12),
                                             UIColor::colorWithWhite_alpha(1, 0.15), true, {0, 12, 0, 8}, 50, 110, 30);
        // The bar owns the button and the button owns this handler, so a strong pointer here would
        // keep the bar alive for good. The action is looked up at the tap, so setBackAction takes
        // effect without a rebuild.
        std::weak_ptr<UINavigationBar> weak = std::static_pointer_cast<UINavigationBar>(shared_from_this());
        button->addHandler_forControlEvents(
            [weak](UIControl*) {
                auto bar = weak.lock();
                if (bar && bar->m_backAction)
                    bar->m_backAction();
            },
            UIControlEventTouchUpInside);
        m_shownLeft = button;
    }
    if (auto right = top->rightBarButtonItem())
        m_shownRight = right->view();

    for (auto& v : {m_shownTitle, m_shownLeft, m_shownRight}) {
        if (v)
            addSubview(v);
    }
    setNeedsLayout();
    // Laying out now gives the new views their frames before rebuild returns.
    layoutIfNeeded();
    setNeedsDisplay();
}

void UINavigationBar::layoutSubviews()
{
    CGRect b = bounds();
    // These edges bound the room for the title. In a bar 320 wide, a left view of 50 moves
    // leftEdge to 5 + 50 + 5 = 60, and a right view of 40 moves rightEdge to 320 - 5 - 40 - 5 =
    // 270.
    double leftEdge = kSideMargin, rightEdge = b.size.width - kSideMargin;
    auto centreY = [&](CGSize s) { return std::floor((b.size.height - s.height) / 2); };
    if (m_shownLeft) {
        CGSize s = m_shownLeft->bounds().size;
        m_shownLeft->setFrame({{kSideMargin, centreY(s)}, s});
        leftEdge = kSideMargin + s.width + kSideMargin;
    }
    if (m_shownRight) {
        CGSize s = m_shownRight->bounds().size;
        m_shownRight->setFrame({{b.size.width - kSideMargin - s.width, centreY(s)}, s});
        rightEdge = b.size.width - kSideMargin - s.width - kSideMargin;
    }
    if (m_shownTitle) {
        // The label is measured unconstrained and then cut to the room; a custom view keeps its
        // own size. With edges 60 and 270, a label 240 wide shrinks to 210; centring gives x = 55,
        // which the left edge pushes to 60.
        CGSize s = m_shownTitle == m_titleLabel ? m_titleLabel->sizeThatFits(CGSizeZero) : m_shownTitle->bounds().size;
        if (m_shownTitle == m_titleLabel)
            s.width = std::min(s.width, std::max(0.0, rightEdge - leftEdge));
        // Centred in the bar, then pushed clear of the side items.
        double x = std::floor((b.size.width - s.width) / 2);
        x = std::max(x, leftEdge);
        x = std::min(x, rightEdge - s.width);
        m_shownTitle->setFrame({{x, centreY(s)}, s});
    }
}

std::optional<std::pair<gfx::Image, gfx::Rect>> UINavigationBar::drawnPicture() const
{
    // drawRect paints from this same answer, so the picture reported and the one drawn agree. No
    // value means the gradient is used.
    if (auto image = backgroundImageForBarMetrics(UIBarMetrics::Default))
        return std::pair{image->image(), toGfx(bounds())};
    return std::nullopt;
}

void UINavigationBar::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    if (auto drawn = drawnPicture()) {
        ctx->drawImage(drawn->first, drawn->second);
        return;
    }
    CGRect b = bounds();
    // A clear tint stands for the default blue-grey. The gradient runs from the tint lightened by
    // 0.15 at the top to the tint itself at the bottom: red goes from 0.58 to 0.43 by default, and
    // a channel of 0.9 is capped at 1.
    UIColor tint = m_tintColor.isClear() ? UIColor::colorWithRed_green_blue_alpha(0.43, 0.52, 0.64, 1) : m_tintColor;
    gfx::GradientStop stops[2] = {{0,
                                   gfx::Color::rgb(std::min(1.0, tint.red() + 0.15), std::min(1.0, tint.green() + 0.15),
                                                   std::min(1.0, tint.blue() + 0.15))},
                                  {1, gfx::Color::rgb(tint.red(), tint.green(), tint.blue())}};
    ctx->fillLinearGradient(toGfx(b), {0, 0}, {0, b.size.height}, stops);
}

bool UINavigationBar::addDrawingState(DrawingState& state) const
{
    // The picture may come from the shared look (the skin every bar takes at launch), so it is
    // asked for rather than read from the bar's own.
    state.add(bounds()).add(backgroundImageForBarMetrics(UIBarMetrics::Default)).add(m_tintColor);
    return true;
}
