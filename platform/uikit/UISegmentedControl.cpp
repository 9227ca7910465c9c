#include "platform/uikit/UISegmentedControl.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <algorithm>

void UISegmentedControl::initWithFrame(CGRect frame)
{
    UIControl::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
}

void UISegmentedControl::initWithItems(const std::vector<std::string>& items)
{
    initWithFrame(CGRectMake(0, 0, 60.0 * double(items.size()), 44));
    m_titles = items;
    m_enabled.assign(items.size(), true);
}

std::string UISegmentedControl::titleForSegmentAtIndex(long index) const
{
    return index >= 0 && index < numberOfSegments() ? m_titles[size_t(index)] : std::string();
}

void UISegmentedControl::setTitle_forSegmentAtIndex(const std::string& title, long index)
{
    if (index >= 0 && index < numberOfSegments())
        m_titles[size_t(index)] = title;
    setNeedsDisplay();
}

void UISegmentedControl::insertSegmentWithTitle_atIndex_animated(const std::string& title, long index, bool)
{
    index = std::clamp(index, 0L, numberOfSegments());
    m_titles.insert(m_titles.begin() + index, title);
    m_enabled.insert(m_enabled.begin() + index, true);
    if (m_selected >= index)
        ++m_selected;
    setNeedsDisplay();
}

void UISegmentedControl::removeSegmentAtIndex_animated(long index, bool)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_titles.erase(m_titles.begin() + index);
    m_enabled.erase(m_enabled.begin() + index);
    if (m_selected == index)
        m_selected = UISegmentedControlNoSegment;
    else if (m_selected > index)
        --m_selected;
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments()
{
    m_titles.clear();
    m_enabled.clear();
    m_selected = UISegmentedControlNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setEnabled_forSegmentAtIndex(bool enabled, long index)
{
    if (index >= 0 && index < numberOfSegments())
        m_enabled[size_t(index)] = enabled;
    setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(long index) const
{
    return index >= 0 && index < numberOfSegments() && m_enabled[size_t(index)];
}

void UISegmentedControl::setSelectedSegmentIndex(long index)
{
    m_selected = index >= 0 && index < numberOfSegments() ? index : UISegmentedControlNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setBackgroundImage_forState_barMetrics(std::shared_ptr<UIImage> image, unsigned state,
                                                                UIBarMetrics)
{
    m_backgrounds[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UISegmentedControl::backgroundImageForState_barMetrics(unsigned state, UIBarMetrics) const
{
    auto it = m_backgrounds.find(state);
    return it == m_backgrounds.end() ? nullptr : it->second;
}

CGRect UISegmentedControl::rectForSegmentAtIndex(long index) const
{
    CGRect b = bounds();
    double w = numberOfSegments() > 0 ? b.size.width / double(numberOfSegments()) : 0;
    return {{w * double(index), 0}, {w, b.size.height}};
}

long UISegmentedControl::segmentAtX(double x) const
{
    if (numberOfSegments() == 0 || x < 0 || x >= bounds().size.width)
        return -1;
    double w = bounds().size.width / double(numberOfSegments());
    return std::min(numberOfSegments() - 1, long(x / w));
}

void UISegmentedControl::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    auto self = selfAs<UISegmentedControl>();
    auto touch = touches.anyObject();
    CGPoint p = touch ? touch->locationInView(this) : CGPoint{-1, -1};
    bool inside = touch && pointInside_withEvent(p, event);
    UIControl::touchesEnded_withEvent(touches, event);
    if (!inside || !isEnabled())
        return;
    long segment = segmentAtX(p.x);
    if (segment < 0 || !isEnabledForSegmentAtIndex(segment))
        return;
    if (m_momentary) {
        sendActionsForControlEvents(UIControlEventValueChanged);
        return;
    }
    if (segment == m_selected)
        return;
    m_selected = segment;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISegmentedControl::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    UIColor tint = m_tint.isClear() ? UIColor::colorWithRed_green_blue_alpha(0.2, 0.4, 0.8, 1) : m_tint;
    for (long i = 0; i < numberOfSegments(); ++i) {
        CGRect r = rectForSegmentAtIndex(i);
        bool selected = i == m_selected;
        unsigned state = selected ? UIControlStateSelected : UIControlStateNormal;
        auto image = backgroundImageForState_barMetrics(state, UIBarMetrics::Default);
        if (!image)
            image = backgroundImageForState_barMetrics(UIControlStateNormal, UIBarMetrics::Default);
        if (image)
            ctx->drawImage(image->image(), toGfx(r));
        else
            ctx->fillRect(toGfx(CGRectInset(r, 0.5, 0.5)), selected ? toGfx(tint) : gfx::Color::white(0.97));
        auto color = m_titleColors.count(state) ? m_titleColors.at(state)
            : m_titleColors.count(UIControlStateNormal)
            ? m_titleColors.at(UIControlStateNormal)
            : (selected && !image ? UIColor::whiteColor() : UIColor::darkGrayColor());
        drawTextLine(*ctx, m_titles[size_t(i)], CGRectInset(r, 4, 0), m_font, color);
    }
    if (m_backgrounds.empty())
        ctx->strokeRoundedRect(toGfx(CGRectInset(bounds(), 0.5, 0.5)), 4, toGfx(tint), 1);
}

bool UISegmentedControl::addDrawingState(DrawingState& state) const
{
    state.add(bounds()).add(m_selected).add(m_tint).add(m_font).add(m_titles.size());
    for (const auto& title : m_titles)
        state.add(std::string_view(title));
    // Every entry, an empty one too: any entry at all leaves the outline off.
    state.add(m_backgrounds.size());
    for (const auto& [forState, image] : m_backgrounds)
        state.add(forState).add(image);
    state.add(m_titleColors.size());
    for (const auto& [forState, colour] : m_titleColors)
        state.add(forState).add(colour);
    return true;
}
