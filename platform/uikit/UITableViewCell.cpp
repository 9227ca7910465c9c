/*
 * Builds and runs one table row: a content view holding an image and one or two labels, with
 * optional backgrounds, accessory and delete button as its siblings. Setters store a value and
 * then call a rebuild step, and most positions are settled later in layoutSubviews, which works
 * from whatever subviews exist at that moment. Selection and highlight share one look, which
 * updateSelectionLook derives afresh from the current flags, so it can be called at any time. The
 * cell itself paints just the separator line; the rest is drawn by its subviews.
 */
#include "platform/uikit/UITableViewCell.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/DrawingState.h"

#include <algorithm>
#include <cmath>

namespace {

// The drawn accessories: a grey chevron or a blue check mark.
class CellAccessoryMark : public UIView {
public:
    UITableViewCellAccessoryType type = UITableViewCellAccessoryType::DisclosureIndicator;
    // Points are inset from the bounds by 1 or 2, which keeps most of the thick stroke inside the
    // view.
    void drawRect(CGRect) override
    {
        auto* ctx = UIGraphicsGetCurrentContext();
        if (!ctx)
            return;
        CGRect b = bounds();
        ctx->beginPath();
        if (type == UITableViewCellAccessoryType::Checkmark) {
            ctx->moveTo({b.origin.x + 1, b.origin.y + b.size.height * 0.55});
            ctx->lineTo({b.origin.x + b.size.width * 0.4, b.origin.y + b.size.height - 1});
            ctx->lineTo({b.origin.x + b.size.width - 1, b.origin.y + 1});
            ctx->strokePath(gfx::Color::rgb(0.2, 0.31, 0.52), 2.5);
        } else {
            ctx->moveTo({b.origin.x + 2, b.origin.y + 1});
            ctx->lineTo({b.origin.x + b.size.width - 2, b.origin.y + b.size.height / 2});
            ctx->lineTo({b.origin.x + 2, b.origin.y + b.size.height - 1});
            ctx->strokePath(gfx::Color::white(0.5), 3);
        }
    }
    // Reports the two inputs drawRect depends on; anything new that drawRect reads has to be added
    // here too.
    bool addDrawingState(DrawingState& state) const override
    {
        state.add(bounds()).add(type);
        return true;
    }
};

// The clear background lets the selected look behind the content view show through the text. The
// frame stays zero until the cell's layoutSubviews places the label.
std::shared_ptr<UILabel> makeLabel(const UIFont& font, const UIColor& color)
{
    auto l = alloc<UILabel>();
    l->initWithFrame(CGRectZero);
    l->setBackgroundColor(UIColor::clearColor());
    l->setFont(font);
    l->setTextColor(color);
    return l;
}

}  // namespace

// The frame is set last because the style initializer starts by giving the cell its own 320-wide
// default frame.
void UITableViewCell::initWithFrame(CGRect frame)
{
    initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "");
    setFrame(frame);
}

// The style decides which labels exist, and layoutSubviews later picks its arrangement from the
// same stored value. Default makes no detail label, so m_detailTextLabel stays null there and code
// shared between styles has to check it.
void UITableViewCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    UIView::initWithFrame(CGRectMake(0, 0, 320, kDefaultHeight));
    m_style = style;
    m_reuseIdentifier = reuseIdentifier;
    setBackgroundColor(UIColor::whiteColor());
    m_contentView = alloc<UIView>();
    m_contentView->initWithFrame(bounds());
    m_contentView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(m_contentView);

    m_imageView = alloc<UIImageView>();
    m_imageView->initWithFrame(CGRectZero);
    m_contentView->addSubview(m_imageView);
    switch (style) {
    case UITableViewCellStyle::Default:
        m_textLabel = makeLabel(UIFont::boldSystemFontOfSize(20), UIColor::blackColor());
        break;
    case UITableViewCellStyle::Subtitle:
        m_textLabel = makeLabel(UIFont::boldSystemFontOfSize(18), UIColor::blackColor());
        m_detailTextLabel = makeLabel(UIFont::systemFontOfSize(14), UIColor::grayColor());
        break;
    case UITableViewCellStyle::Value1:
        m_textLabel = makeLabel(UIFont::boldSystemFontOfSize(17), UIColor::blackColor());
        m_detailTextLabel =
            makeLabel(UIFont::systemFontOfSize(17), UIColor::colorWithRed_green_blue_alpha(0.22, 0.33, 0.53, 1));
        m_detailTextLabel->setTextAlignment(NSTextAlignment::Right);
        break;
    case UITableViewCellStyle::Value2:
        m_textLabel =
            makeLabel(UIFont::boldSystemFontOfSize(12), UIColor::colorWithRed_green_blue_alpha(0.32, 0.4, 0.57, 1));
        m_textLabel->setTextAlignment(NSTextAlignment::Right);
        m_detailTextLabel = makeLabel(UIFont::boldSystemFontOfSize(15), UIColor::blackColor());
        break;
    }
    m_contentView->addSubview(m_textLabel);
    if (m_detailTextLabel)
        m_contentView->addSubview(m_detailTextLabel);
}

// The old view is removed only while it is still a child of this cell; if it has since been put
// elsewhere, it stays there. Index 0 keeps the new view behind everything, and updateSelectionLook
// counts on that when it inserts the selected look at index 1.
void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view)
{
    if (m_backgroundView && m_backgroundView->superview().get() == this)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView)
        insertSubview_atIndex(m_backgroundView, 0);
    setNeedsLayout();
}

// The refresh swaps the looks at once if the cell is selected: a new custom view replaces the
// default one, and passing null brings the default one back.
void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view)
{
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview().get() == this)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    updateSelectionLook();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    m_accessoryType = type;
    rebuildAccessory();
}

// A custom view takes precedence over the accessory type, but the type is kept, so clearing the
// view brings the built-in accessory back.
void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view)
{
    if (m_accessoryView && m_accessoryView->superview().get() == this)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    rebuildAccessory();
}

// Starts from nothing each time: the built-in accessory is dropped first, then made again only if
// no custom view is set and the type asks for one.
void UITableViewCell::rebuildAccessory()
{
    if (m_builtInAccessory) {
        m_builtInAccessory->removeFromSuperview();
        m_builtInAccessory.reset();
    }
    if (m_accessoryView) {
        addSubview(m_accessoryView);
    } else if (m_accessoryType == UITableViewCellAccessoryType::DetailDisclosureButton) {
        auto button = UIButton::buttonWithType(UIButtonType::DetailDisclosure);
        button->setFrame(CGRectMake(0, 0, 29, 31));
        // The cell owns the button and the button owns this handler, so a strong reference would
        // form a cycle and keep the cell alive. The tap callback is looked up when the tap comes,
        // so it may be set or changed after the button is made.
        std::weak_ptr<UITableViewCell> weak = selfAs<UITableViewCell>();
        button->addHandler_forControlEvents(
            [weak](UIControl*) {
                auto self = weak.lock();
                if (self && self->m_accessoryTap)
                    self->m_accessoryTap();
            },
            UIControlEventTouchUpInside);
        m_builtInAccessory = button;
    } else if (m_accessoryType != UITableViewCellAccessoryType::None) {
        auto mark = alloc<CellAccessoryMark>();
        mark->initWithFrame(m_accessoryType == UITableViewCellAccessoryType::Checkmark ? CGRectMake(0, 0, 14, 11)
                                                                                       : CGRectMake(0, 0, 10, 14));
        mark->type = m_accessoryType;
        mark->setOpaque(false);
        // Touches on the mark fall through to the cell, so tapping the chevron acts like tapping
        // the row.
        mark->setUserInteractionEnabled(false);
        m_builtInAccessory = mark;
    }
    if (m_builtInAccessory)
        addSubview(m_builtInAccessory);
    setNeedsLayout();
}

// The flag changes at once, even when the look fades. The fade is skipped while the cell is still
// highlighted, because the same look must then stay up.
void UITableViewCell::setSelected_animated(bool selected, bool animated)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (!selected && animated && m_selectionStyle != UITableViewCellSelectionStyle::None && !m_highlighted) {
        // The selected look fades out; the cell is deselected at once in the model.
        auto shown = m_selectedBackgroundView ? m_selectedBackgroundView : m_defaultSelectedBackground;
        // With no look on display in this cell there is nothing to fade, and control drops to the
        // plain update below.
        if (shown && shown->superview().get() == this) {
            std::weak_ptr<UITableViewCell> weak = selfAs<UITableViewCell>();
            // Alpha goes back to 1 at the end because the same view serves the next selection. The
            // completion then reads the flags as they are by that time, so a cell selected again
            // during the fade keeps its look.
            UIView::animateWithDuration_animations_completion(
                kDeselectDuration, [&] { shown->setAlpha(0); },
                [weak, shown](bool) {
                    shown->setAlpha(1);
                    if (auto self = weak.lock())
                        self->updateSelectionLook();
                });
            // The labels return to their normal colour right away, since updateSelectionLook does
            // not run on this path until the fade ends.
            for (auto& l : {m_textLabel, m_detailTextLabel}) {
                if (l)
                    l->setHighlighted(false);
            }
            return;
        }
    }
    updateSelectionLook();
}

// The animated argument is ignored; highlighting takes effect immediately.
void UITableViewCell::setHighlighted_animated(bool highlighted, bool)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    updateSelectionLook();
}

// Brings the views in line with the flags. A custom selected view wins; otherwise a plain coloured
// one is made on first need and kept for later.
void UITableViewCell::updateSelectionLook()
{
    bool on = (m_selected || m_highlighted) && m_selectionStyle != UITableViewCellSelectionStyle::None;
    std::shared_ptr<UIView> look = m_selectedBackgroundView;
    if (!look && on) {
        if (!m_defaultSelectedBackground) {
            m_defaultSelectedBackground = alloc<UIView>();
            m_defaultSelectedBackground->initWithFrame(bounds());
        }
        // Set on every pass, so a changed selection style shows up although the view is reused.
        m_defaultSelectedBackground->setBackgroundColor(
            m_selectionStyle == UITableViewCellSelectionStyle::Gray
                ? UIColor::colorWithWhite_alpha(0.75, 1)
                : UIColor::colorWithRed_green_blue_alpha(0.02, 0.55, 0.96, 1));
        look = m_defaultSelectedBackground;
    }
    // Takes out the look that lost, or both when the cell is neither selected nor highlighted.
    // Setting a custom view on a selected cell, for instance, removes the default one here.
    for (auto& v : {m_selectedBackgroundView, m_defaultSelectedBackground}) {
        if (v && (v != look || !on) && v->superview().get() == this)
            v->removeFromSuperview();
    }
    // Goes just above the background view if there is one, and in either case below the content
    // view, so text and image stay visible.
    if (on && look && look->superview().get() != this) {
        look->setFrame(bounds());
        insertSubview_atIndex(look, m_backgroundView ? 1 : 0);
    }
    // The background view steps aside while the selected one shows.
    if (m_backgroundView)
        m_backgroundView->setHidden(on && look);
    for (auto& l : {m_textLabel, m_detailTextLabel}) {
        if (l)
            l->setHighlighted(on);
    }
}

// Clears only the transient state. Text, image and accessory carry over to the next row unless
// they are set again.
void UITableViewCell::prepareForReuse()
{
    setHighlighted(false);
    setSelected(false);
    hideDeleteConfirmation();
}

// Replaces any button already showing. The layout is forced so that the button is in place on
// return. onTap is called without a check, so it must hold a function.
void UITableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onTap)
{
    hideDeleteConfirmation();
    auto button = UIButton::titledButton(title, UIFont::boldSystemFontOfSize(14),
                                         UIColor::colorWithRed_green_blue_alpha(0.8, 0.1, 0.1, 1), false,
                                         {0, 10, 0, 10}, 60, 1000, 30);
    button->addHandler_forControlEvents([onTap](UIControl*) { onTap(); }, UIControlEventTouchUpInside);
    m_deleteButton = button;
    addSubview(button);
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableViewCell::hideDeleteConfirmation()
{
    if (!m_deleteButton)
        return;
    m_deleteButton->removeFromSuperview();
    m_deleteButton.reset();
    setNeedsLayout();
}

// Works from the right edge inward: accessory and delete button first, then the content view gets
// the remaining width, then image and labels share that. In a cell 320 by 44, a 10 by 14 chevron
// lands at x 300, y 15 and leaves a content width of 290.
void UITableViewCell::layoutSubviews()
{
    CGRect b = bounds();
    if (m_backgroundView)
        m_backgroundView->setFrame(b);
    for (auto& v : {m_selectedBackgroundView, m_defaultSelectedBackground}) {
        if (v)
            v->setFrame(b);
    }
    auto accessory = m_accessoryView ? m_accessoryView : m_builtInAccessory;
    double contentWidth = b.size.width;
    if (accessory) {
        CGSize s = accessory->bounds().size;
        accessory->setFrame({{b.size.width - 10 - s.width, std::floor((b.size.height - s.height) / 2)}, s});
        // The accessory is hidden rather than removed, so it reappears at the first layout after
        // the confirmation goes.
        accessory->setHidden(m_deleteButton != nullptr);
        contentWidth = b.size.width - (s.width + 20);
    }
    if (m_deleteButton) {
        CGSize s = m_deleteButton->bounds().size;
        m_deleteButton->setFrame({{b.size.width - 10 - s.width, std::floor((b.size.height - s.height) / 2)}, s});
        // Both share the right edge, so the wider one sets the limit: a 60-wide button allows 240,
        // which beats the chevron's 290.
        contentWidth = std::min(contentWidth, b.size.width - (s.width + 20));
    }
    m_contentView->setFrame({{0, 0}, {std::max(0.0, contentWidth), b.size.height}});

    CGRect cb = m_contentView->bounds();
    double x = 10;
    // A 30-wide image moves the text start from 10 to 50. It keeps its own size and is centred
    // vertically.
    if (auto image = m_imageView->image()) {
        CGSize s = image->size();
        m_imageView->setFrame({{10, std::floor((cb.size.height - s.height) / 2)}, s});
        x = 10 + s.width + 10;
    } else {
        m_imageView->setFrame(CGRectZero);
    }
    double width = std::max(0.0, cb.size.width - x - 10);
    // Empty text counts as no height, so in the subtitle style the remaining line is centred by
    // itself.
    auto lineHeight = [](const std::shared_ptr<UILabel>& l) {
        return l->text().empty() ? 0.0 : l->sizeThatFits(CGSizeZero).height;
    };
    switch (m_style) {
    case UITableViewCellStyle::Default: m_textLabel->setFrame({{x, 0}, {width, cb.size.height}}); break;
    case UITableViewCellStyle::Subtitle: {
        // The two lines are centred as one block: heights 22 and 18 in a 44-high cell put the
        // title at 2 and the detail at 24.
        double th = lineHeight(m_textLabel), dh = lineHeight(m_detailTextLabel);
        double y = std::floor((cb.size.height - th - dh) / 2);
        m_textLabel->setFrame({{x, y}, {width, th}});
        m_detailTextLabel->setFrame({{x, y + th}, {width, dh}});
        break;
    }
    // Splits the text width evenly. With 290 of content and no image, 270 remains, so each label
    // gets 135 and the detail starts at 145.
    case UITableViewCellStyle::Value1:
        m_textLabel->setFrame({{x, 0}, {width / 2, cb.size.height}});
        m_detailTextLabel->setFrame({{x + width / 2, 0}, {width / 2, cb.size.height}});
        break;
    // Fixed columns that ignore the image offset: the title ends at 77, the detail starts 6
    // further on, and 93 is that start plus a right margin of 10.
    case UITableViewCellStyle::Value2:
        m_textLabel->setFrame({{10, 0}, {67, cb.size.height}});
        m_detailTextLabel->setFrame({{83, 0}, {std::max(0.0, cb.size.width - 93), cb.size.height}});
        break;
    }
}

// Fills the bottom 1-point strip. Subviews are drawn over it, so an opaque selected look covers
// the line.
void UITableViewCell::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || !m_separatorShown)
        return;
    CGRect b = bounds();
    const UIColor& c = m_separatorColor;
    ctx->fillRect(toGfx({{0, b.size.height - 1}, {b.size.width, 1}}),
                  gfx::Color::rgb(c.red(), c.green(), c.blue(), c.alpha()));
}

bool UITableViewCell::addDrawingState(DrawingState& state) const
{
    // The selection look, labels and accessories are subviews; the cell itself draws only the
    // separator the table gives it.
    state.add(bounds()).add(m_separatorShown);
    // The colour counts only while the line is shown, so recolouring a hidden separator leaves the
    // state the same.
    if (m_separatorShown)
        state.add(m_separatorColor);
    return true;
}
