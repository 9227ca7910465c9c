/*
 * Makes shared pictures from decoded images, bytes, files or bundle names, and derives stretchable
 * copies from them. The file, data and name factories all end in imageWithImage, which turns a
 * null image into a null pointer, so callers test the pointer alone. Look-up by name finds nothing
 * until a resolver is installed, and keeps what it finds in one process-wide map until the cache
 * is cleared or the resolver replaced.
 */
#include "platform/uikit/UIImage.h"

#include <atomic>
#include <map>

namespace {
UIImage::NameResolver g_resolver;
std::map<std::string, std::shared_ptr<UIImage>> g_named;
}  // namespace

std::uint64_t UIImage::nextSerial()
{
    // Pictures are made on loader threads too.
    static std::atomic<std::uint64_t> next{1};
    // Only uniqueness matters here, not order against other memory, so relaxed is enough. The
    // first serial is 1.
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<UIImage> UIImage::imageWithImage(gfx::Image image)
{
    if (image.isNull())
        return nullptr;
    return std::make_shared<UIImage>(std::move(image));
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::vector<std::uint8_t>& bytes)
{
    return imageWithImage(gfx::Image::fromData(bytes));
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    return imageWithImage(gfx::Image::fromFile(path));
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    if (name.empty() || !g_resolver)
        return nullptr;
    auto it = g_named.find(name);
    if (it != g_named.end())
        return it->second;
    std::string path = g_resolver(name);
    // Most of the bundle's pictures are not on the first screen, many never drawn at all: each
    // is decoded when first drawn.
    auto image = path.empty() ? nullptr : imageWithImage(gfx::Image::fromFileDecodedWhenDrawn(path));
    // Only successes are stored: a name that gave no picture goes through the resolver again on
    // the next call.
    if (image)
        g_named[name] = image;
    return image;
}

void UIImage::setImageNamedResolver(NameResolver resolver)
{
    g_resolver = std::move(resolver);
    // The cached pictures came from the old resolver's paths and would otherwise hide the new
    // one's.
    g_named.clear();
}

// Views that hold a picture keep it; the next look-up of its name makes a new object with a new
// serial.
void UIImage::clearImageNamedCache() { g_named.clear(); }

CGSize UIImage::size() const { return fromGfx(m_image.size()); }

UIEdgeInsets UIImage::capInsets() const
{
    auto c = m_image.capInsets();
    return {c.top, c.left, c.bottom, c.right};
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth_topCapHeight(long leftCapWidth,
                                                                                long topCapHeight) const
{
    auto out = std::make_shared<UIImage>(m_image.stretchable(double(leftCapWidth), double(topCapHeight)));
    out->m_leftCap = leftCapWidth;
    out->m_topCap = topCapHeight;
    return out;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets insets) const
{
    return std::make_shared<UIImage>(m_image.withCapInsets({insets.top, insets.left, insets.bottom, insets.right}));
}

std::vector<std::uint8_t> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image)
{
    return image ? image->image().encodePNG() : std::vector<std::uint8_t>{};
}
