#pragma once
// Colours as values: red, green, blue and alpha in 0…1, or a pattern image that
// tiles the area it fills. A default colour is clear.

#include <memory>

class UIImage;

class UIColor {
public:
    UIColor() = default;

    static UIColor colorWithRed_green_blue_alpha(double red, double green, double blue, double alpha);
    static UIColor colorWithWhite_alpha(double white, double alpha);
    static UIColor colorWithPatternImage(std::shared_ptr<UIImage> image);

    static UIColor clearColor() { return {}; }
    static UIColor blackColor() { return colorWithWhite_alpha(0, 1); }
    static UIColor whiteColor() { return colorWithWhite_alpha(1, 1); }
    static UIColor grayColor() { return colorWithWhite_alpha(0.5, 1); }
    static UIColor lightGrayColor() { return colorWithWhite_alpha(2.0 / 3.0, 1); }
    static UIColor darkGrayColor() { return colorWithWhite_alpha(1.0 / 3.0, 1); }
    static UIColor redColor() { return colorWithRed_green_blue_alpha(1, 0, 0, 1); }
    static UIColor greenColor() { return colorWithRed_green_blue_alpha(0, 1, 0, 1); }
    static UIColor blueColor() { return colorWithRed_green_blue_alpha(0, 0, 1, 1); }
    static UIColor orangeColor() { return colorWithRed_green_blue_alpha(1, 0.5, 0, 1); }
    static UIColor yellowColor() { return colorWithRed_green_blue_alpha(1, 1, 0, 1); }

    UIColor colorWithAlphaComponent(double alpha) const;

    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double alpha() const { return m_alpha; }
    // Pattern colours draw their image; the components then are white at full alpha.
    const std::shared_ptr<UIImage>& patternImage() const { return m_pattern; }
    bool isClear() const { return m_alpha == 0 && !m_pattern; }

    friend bool operator==(const UIColor&, const UIColor&) = default;

private:
    double m_red = 0, m_green = 0, m_blue = 0, m_alpha = 0;
    std::shared_ptr<UIImage> m_pattern;
};
