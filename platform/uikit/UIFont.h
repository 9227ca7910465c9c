#pragma once
// Fonts as values: a family name (empty for the system font), a point size and a
// bold flag. The drawing layer maps the system font and the named bold faces
// ("Helvetica-Bold", "Arial-Bold") onto the CJK face it ships, so Chinese shows.

#include <string>

#include "platform/gfx/Font.h"

class UIFont {
public:
    UIFont() = default;

    static UIFont systemFontOfSize(double size);
    static UIFont boldSystemFontOfSize(double size);
    // A name ending in "-Bold" (or "Bold") is bold. A size of 0 or less means the
    // default size of the place that shows it (17 in a label, 20 in a navigation bar's title).
    static UIFont fontWithName_size(const std::string& name, double size);
    // The size labels use when none is given.
    static constexpr double systemFontSize() { return 17; }

    UIFont fontWithSize(double size) const;

    const std::string& fontName() const { return m_name; }
    // Empty for the system font, else the name given.
    const std::string& familyName() const { return m_family; }
    double pointSize() const { return m_size; }
    // The size to draw with: pointSize, or `fallback` where the font asks for the default size.
    double effectiveSize(double fallback = systemFontSize()) const { return m_size > 0 ? m_size : fallback; }
    bool isBold() const { return m_bold; }
    bool isSystemFont() const { return m_family.empty(); }

    // The drawing layer's description of this font.
    gfx::FontSpec fontSpec(double fallbackSize = systemFontSize()) const;

    friend bool operator==(const UIFont&, const UIFont&) = default;

private:
    std::string m_name = ".SystemFont";
    std::string m_family;
    double m_size = 17;
    bool m_bold = false;
};
