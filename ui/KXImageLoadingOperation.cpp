#include "ui/KXImageLoadingOperation.h"

#include "data/InputLimits.h"
#include "data/KXCache.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/gfx/PictureCache.h"
#include "platform/uikit/UIView.h"
#include "platform/net/HttpRequest.h"
#include "platform/uikit/UIImage.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

// One of the application's locks, taken and released explicitly; whatever is
// still held when the scope ends (an exception) is released then. Without the
// application's locks (no delegate holds them) nothing is taken.
class HeldLock {
public:
    explicit HeldLock(NSLock* lock) : m_lock(lock) { }
    ~HeldLock() { unlock(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void lock()
    {
        if (m_lock && !m_held) {
            m_lock->lock();
            m_held = true;
        }
    }
    void unlock()
    {
        if (m_held) {
            m_held = false;
            m_lock->unlock();
        }
    }

private:
    NSLock* m_lock;
    bool m_held = false;
};

std::uint32_t bigEndian(std::string_view b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::uint32_t littleEndian(std::string_view b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::atomic<long> g_loadsInFlight{0};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

KXImageLoadingOperation::~KXImageLoadingOperation()
{
    if (m_inFlight)
        --g_loadsInFlight;
    cancelPreviousPerformRequests(this);
    // An operation cancelled before it ran still holds its requester.
    releaseObject();
}

void KXImageLoadingOperation::initWithObject_imageUrl_tag(std::shared_ptr<ImageLoadRequester> object,
                                                          std::string_view imageUrl, std::int32_t tag)
{
    m_object = std::move(object);
    m_imageUrl = text::trim(imageUrl);
    m_tag = tag;
    m_locks = ApplicationLocks::ofApplication();
    if (!m_inFlight) {
        m_inFlight = true;
        ++g_loadsInFlight;
    }
}

long KXImageLoadingOperation::loadsInFlight() { return g_loadsInFlight.load(); }

std::string KXImageLoadingOperation::savingPathForImageUrl(std::string_view imageUrl)
{
    return text::replaceAll(text::trim(imageUrl), "/", "_");
}

std::string KXImageLoadingOperation::urlWithPercentEscapes(std::string_view url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kIllegal = " \"<>\\^`{|}";
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto byte = static_cast<unsigned char>(url[i]);
        bool escape = byte < 0x21 || byte >= 0x7F || kIllegal.find(char(byte)) != std::string_view::npos;
        // A "%" that starts an escape is kept, so an address that arrives
        // already escaped is not escaped twice.
        if (byte == '%')
            escape = !(i + 2 < url.size() && isHexDigit(url[i + 1]) && isHexDigit(url[i + 2]));
        if (escape) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += char(byte);
        }
    }
    return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> KXImageLoadingOperation::pictureSize(std::string_view b)
{
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
        return Size{bigEndian(b, 16, 4), bigEndian(b, 20, 4)};
    if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
        return Size{littleEndian(b, 6, 2), littleEndian(b, 8, 2)};
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        // Rows stored top-down carry a negative height.
        const auto height = static_cast<std::int32_t>(littleEndian(b, 22, 4));
        return Size{littleEndian(b, 18, 4), static_cast<std::uint32_t>(height < 0 ? -std::int64_t(height) : height)};
    }
    if (b.size() >= 4 && b.substr(0, 2) == "\xff\xd8") {
        // The frame header (any SOF marker but DHT, JPG and DAC) holds height, then width.
        std::size_t at = 2;
        while (at + 4 <= b.size()) {
            if (static_cast<unsigned char>(b[at]) != 0xFF)
                return std::nullopt;
            const auto marker = static_cast<unsigned char>(b[at + 1]);
            if (marker == 0xFF) {  // fill byte
                ++at;
                continue;
            }
            const std::uint32_t length = bigEndian(b, at + 2, 2);
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (at + 9 > b.size())
                    return std::nullopt;
                return Size{bigEndian(b, at + 7, 2), bigEndian(b, at + 5, 2)};
            }
            if (length < 2)
                return std::nullopt;
            at += 2 + length;
        }
    }
    return std::nullopt;
}

bool KXImageLoadingOperation::withinLimits(std::string_view bytes)
{
    if (bytes.size() > input_limits::pictureBytes())
        return false;
    const auto size = pictureSize(bytes);
    return !size || std::uint64_t(size->first) * size->second <= input_limits::picturePixels();
}

std::optional<std::string> KXImageLoadingOperation::readLocal(const std::string& fileName)
{
    if (text::contains(fileName, "_"))
        return KXCache::sharedCache()->readDataByFileName_fromDirectory(fileName, KXCacheFolderCacheImages);
    // A bundle picture: "name.jpg" is the resource "name" of type "jpg", a name
    // without extension is of type "png".
    std::string name = fileName, type = "png";
    if (const auto dot = fileName.rfind('.'); dot != std::string::npos) {
        name = fileName.substr(0, dot);
        type = fileName.substr(dot + 1);
    }
    const auto path = NSBundle::mainBundle()->pathForResource_ofType(name, type);
    if (!path)
        return std::nullopt;
    return files::readWhole(*path);
}

void KXImageLoadingOperation::main()
{
    load();
    releaseObject();
    if (m_inFlight) {
        m_inFlight = false;
        --g_loadsInFlight;
    }
}

void KXImageLoadingOperation::load()
{
    if (!m_object || NSObjectAdditions::isEmpty(Value(m_imageUrl)))
        return;
    HeldLock lock(m_locks ? &m_locks->lock() : nullptr);
    HeldLock reqLock(m_locks ? &m_locks->reqLock() : nullptr);
    try {
        const std::string fileName = text::replaceAll(m_imageUrl, "/", "_");

        lock.lock();
        std::optional<std::string> data = readLocal(fileName);
        lock.unlock();

        std::shared_ptr<UIImage> image;
        bool decoded = false;
        if (!data) {
            reqLock.lock();
            // Cancelled while it waited for its turn (its view has gone, or the application is
            // ending): nothing is fetched for nobody.
            if (isCancelled())
                return;
            auto request = HttpRequest::requestWithURL(urlWithPercentEscapes(m_imageUrl));
            request->setRequestMethod("GET");
            request->setMaxBodyBytes(input_limits::pictureBytes());
            request->startSynchronous();
            // A body past the limits is neither decoded nor kept: the load has failed.
            if (!request->responseData().empty() && withinLimits(request->responseData())) {
                data = request->responseData();
                image = UIImage::imageWithData(std::vector<std::uint8_t>(data->begin(), data->end()));
                decoded = true;
                // Only a picture is kept: an error page or a broken body in the
                // cache would stand for the picture from then on.
                const int status = request->responseStatusCode();
                if (status >= 200 && status < 300 && image)
                    KXCache::sharedCache()->writeData_toDirectory_withFileName(*data, KXCacheFolderCacheImages,
                                                                               fileName);
            }
            reqLock.unlock();
        }
        if (data && !decoded && withinLimits(*data))
            image = UIImage::imageWithData(std::vector<std::uint8_t>(data->begin(), data->end()));
        // The picture is shown as soon as it arrives: its pixels are made here, not by the main
        // thread drawing it. A picture made from bytes seen before (an advert the banner turns back
        // to) shares their pixels, which the picture cache may have let go of meanwhile.
        if (image)
            gfx::PictureCache::decode(image->image());

        lock.lock();
        if (image) {
            ImageDidLoadInfo info{m_tag, image, m_object, fileName};
            RunLoop::mainPtr()->post([info = std::move(info)] { info.object->imageDidLoad(info); });
        }
        char line[160];
        std::snprintf(line, sizeof line, "data%p--object%p--image%p--nativeFileName%p",
                      data ? static_cast<const void*>(data->data()) : nullptr, static_cast<const void*>(m_object.get()),
                      static_cast<const void*>(image.get()), static_cast<const void*>(fileName.c_str()));
        logging::debug("%@", std::string(line));
        lock.unlock();
    } catch (const std::exception& exception) {
        logging::debug("Exception: %@", std::string(exception.what()));
    }
}

void KXImageLoadingOperation::releaseObject()
{
    if (!m_object)
        return;
    // Views are freed on the main thread only. A view let go of here is on no screen (one on
    // screen is held by its superview): the task changes nothing the window shows.
    RunLoop::mainPtr()->post([object = std::move(m_object)] { UIView::noteTaskConfinedTo({}); });
    m_object.reset();
}
