/*
 * Builds font values and turns them into the drawing layer's description. An empty family marks
 * the system font, which decides the branch fontSpec() takes.
 */
#include "platform/uikit/UIFont.h"

UIFont UIFont::systemFontOfSize(double size)
{
    UIFont f;
    f.m_size = size > 0 ? size : systemFontSize();
    return f;
}

UIFont UIFont::boldSystemFontOfSize(double size)
{
    UIFont f = systemFontOfSize(size);
    f.m_name = ".SystemFont-Bold";
    f.m_bold = true;
    return f;
}

UIFont UIFont::fontWithName_size(const std::string& name, double size)
{
    UIFont f;
    f.m_name = name;
    f.m_family = name;
    // Zero is kept as a mark for the default size, which effectiveSize() fills in later:
    // fontSpec(20) then gives 20.
    f.m_size = size > 0 ? size : 0;
    auto endsWith = [&](const std::string& suffix) {
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    f.m_bold = endsWith("-Bold") || endsWith("Bold") || endsWith("-BoldMT");
    auto dash = name.find('-');
    // "Helvetica-Bold" gives the family "Helvetica"; a name without a dash is its own family.
    if (dash != std::string::npos)
        f.m_family = name.substr(0, dash);
    return f;
}

UIFont UIFont::fontWithSize(double size) const
{
    UIFont f = *this;
    // Unlike fontWithName_size, this settles a size of 0 at 17 at once.
    f.m_size = size > 0 ? size : systemFontSize();
    return f;
}

gfx::FontSpec UIFont::fontSpec(double fallbackSize) const
{
    double size = effectiveSize(fallbackSize);
    if (isSystemFont())
        return m_bold ? gfx::FontSpec::boldSystem(size) : gfx::FontSpec::system(size);
    return gfx::FontSpec::named(m_name, size);
}
