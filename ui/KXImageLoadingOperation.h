#pragma once
// One background load of one picture: from the image cache, from the bundle,
// or else downloaded (one download at a time in the whole application) and kept
// in the image cache. The picture reaches its requester on the main thread
// through imageDidLoad.
//
// The creator adds the operation to an NSOperationQueue of its own and lets go
// of it. The operation holds its requester strongly until it is over, so a
// requester is not freed while one of its loads waits or runs; the requester is
// always let go on the main thread.

#include "platform/foundation/NSOperationQueue.h"
#include "ui/ApplicationLocks.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class UIImage;
struct ImageLoadRequester;

// What imageDidLoad receives.
struct ImageDidLoadInfo {
    std::int32_t tag = 0;  // the operation's tag
    std::shared_ptr<UIImage> image;  // the decoded picture
    std::shared_ptr<ImageLoadRequester> object;  // the requester
    std::string savingPath;  // the picture's file name in the image cache (a name, not a path)
};

// Whoever asks for a picture.
struct ImageLoadRequester {
    virtual ~ImageLoadRequester() = default;
    // Main thread; only when a picture was obtained. Hand-overs are asynchronous:
    // a requester may hear of an earlier URL after asking for another one, and
    // tells pictures apart by "tag" or "savingPath".
    virtual void imageDidLoad(const ImageDidLoadInfo& info) = 0;
};

class KXImageLoadingOperation : public NSOperation {
public:
    ~KXImageLoadingOperation() override;

    // Keeps the requester, the URL trimmed of white space and line breaks (""
    // when it is blank) and the tag. Main thread: the application's locks are
    // looked up here.
    void initWithObject_imageUrl_tag(std::shared_ptr<ImageLoadRequester> object, std::string_view imageUrl,
                                     std::int32_t tag);

    const std::shared_ptr<ImageLoadRequester>& object() const { return m_object; }
    const std::string& imageUrl() const { return m_imageUrl; }
    std::int32_t tag() const { return m_tag; }

    void main() override;

    // The file name a URL's picture is kept under in the image cache: the
    // trimmed URL with every "/" turned into "_". Every URL holds a "/", so every
    // cache name holds a "_", which is how cache names are told from bundle names.
    static std::string savingPathForImageUrl(std::string_view imageUrl);

    // The URL with percent escapes added in UTF-8, as the download sends it:
    // spaces, non-ASCII bytes and the characters a URL may not hold are escaped;
    // the URL's own delimiters and existing %XX escapes stay.
    static std::string urlWithPercentEscapes(std::string_view url);

    // Picture loads made and not yet over (waiting in a queue or running), in the whole
    // application.
    static long loadsInFlight();

    // Width and height in pixels from the header of a PNG, GIF, BMP or JPEG
    // picture, without decoding it; nothing for other or broken bytes.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> pictureSize(std::string_view bytes);
    // False for a picture past the byte or (where its header tells) the pixel
    // limit: decoding an 8000 × 8000 advert would take a quarter of a gigabyte.
    static bool withinLimits(std::string_view bytes);

private:
    void load();
    // Reads the named picture from the image cache (a name holding "_") or the bundle.
    static std::optional<std::string> readLocal(const std::string& fileName);
    // Lets go of the requester on the main thread.
    void releaseObject();

    std::shared_ptr<ImageLoadRequester> m_object;
    std::string m_imageUrl;
    std::int32_t m_tag = 0;
    std::shared_ptr<ApplicationLocks> m_locks;
    bool m_inFlight = false;  // counted in loadsInFlight()
};
