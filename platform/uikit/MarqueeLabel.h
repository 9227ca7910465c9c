#pragma once
// A one-line label whose text, when wider than the label, scrolls to its end and
// back: it rests `animationDelay` seconds at each end and moves at `rate` points
// per second. The position is read from the main loop's clock when drawn, so a
// test can look at any moment; it restarts from the start whenever the text
// changes. Text that fits stays still, drawn as a plain label would.

#include "platform/uikit/UILabel.h"

class MarqueeLabel : public UILabel {
public:
    void initWithFrame(CGRect frame) override;

    double rate() const { return m_rate; }
    void setRate(double pointsPerSecond) { m_rate = pointsPerSecond; }
    double animationDelay() const { return m_delay; }
    void setAnimationDelay(double seconds) { m_delay = seconds; }
    // Stops scrolling (the label shows the start of the text, truncated).
    bool labelize() const { return m_labelize; }
    void setLabelize(bool labelize)
    {
        m_labelize = labelize;
        setNeedsDisplay();
    }
    void restartLabel();

    // How far the text is moved left at `time` (the main loop's clock).
    double scrollOffsetAtTime(double time) const;
    // How far the text can move: its width less the label's, or 0 when it fits.
    double scrollDistance() const;

    void setText(const std::string& text);
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

private:
    double m_rate = 30;
    double m_delay = 1;
    bool m_labelize = false;
    double m_start = 0;
};
