/*
 * Works out where over-wide text stands at a given moment of the main loop's clock and draws it
 * there. No position is stored: restartLabel notes the start time, and each drawing derives the
 * offset from the time passed since. Text that fits, or is labelized, is left to UILabel's own
 * drawing.
 */
#include "platform/uikit/MarqueeLabel.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <cmath>

void MarqueeLabel::initWithFrame(CGRect frame)
{
    UILabel::initWithFrame(frame);
    setNumberOfLines(1);
    setClipsToBounds(true);
    restartLabel();
}

void MarqueeLabel::restartLabel()
{
    m_start = RunLoop::main().now();
    setNeedsDisplay();
}

void MarqueeLabel::setText(const std::string& text)
{
    // The same text set again leaves the scroll where it is instead of jumping back to the start.
    if (text == this->text())
        return;
    UILabel::setText(text);
    restartLabel();
}

double MarqueeLabel::scrollDistance() const
{
    double width = UIStringDrawing::sizeWithFont(text(), font()).width;
    return std::max(0.0, width - bounds().size.width);
}

double MarqueeLabel::scrollOffsetAtTime(double time) const
{
    double distance = scrollDistance();
    if (m_labelize || distance <= 0 || m_rate <= 0)
        return 0;
    // One period is rest, travel, rest, travel back. With rate 30, delay 1 and distance 60, travel
    // is 2 s and the period 6 s: the offset is 30 at 2 s, 60 at 3.5 s and 30 again at 5 s. The
    // check above keeps a zero rate from being divided by.
    double travel = distance / m_rate;
    double period = 2 * (m_delay + travel);
    double phase = std::fmod(std::max(0.0, time - m_start), period);
    if (phase < m_delay)
        return 0;
    if (phase < m_delay + travel)
        return (phase - m_delay) * m_rate;
    if (phase < 2 * m_delay + travel)
        return distance;
    return distance - (phase - 2 * m_delay - travel) * m_rate;
}

void MarqueeLabel::drawRect(CGRect rect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || m_labelize || scrollDistance() <= 0) {
        UILabel::drawRect(rect);
        return;
    }
    gfx::TextStyle style;
    style.font = font().fontSpec();
    style.color = toGfx(textColor());
    style.lineBreakMode = gfx::LineBreakMode::Clip;
    if (shadowColor()) {
        style.shadow.color = toGfx(*shadowColor());
        style.shadow.offset = {shadowOffset().width, shadowOffset().height};
    }
    CGRect b = bounds();
    CGSize size = UIStringDrawing::sizeWithFont(text(), font());
    double offset = scrollOffsetAtTime(RunLoop::main().now());
    ctx->save();
    ctx->clipToRect(toGfx(b));
    ctx->drawText(text(),
                  {{b.origin.x - offset, b.origin.y + std::floor((b.size.height - size.height) / 2)},
                   {size.width + 1, size.height}},
                  style);
    ctx->restore();
}

bool MarqueeLabel::addDrawingState(DrawingState& state) const
{
    // Text that moves follows the clock; text that stays still is drawn as a plain label.
    if (!m_labelize && scrollDistance() > 0)
        return false;
    state.add(m_labelize);
    return UILabel::addDrawingState(state);
}
