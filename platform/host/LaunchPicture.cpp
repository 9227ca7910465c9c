#include "platform/host/LaunchPicture.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Files.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PictureCache.h"
#include "platform/uikit/BundleImages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace host {

namespace {

using CopyHeader = LaunchPicture::CopyHeader;
// Compared and written as bytes: nothing may lie between its fields.
static_assert(sizeof(CopyHeader) == 48);

// Exactly `length` bytes, or false (the file ended, or an error).
bool readFully(int fd, std::uint8_t* into, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::read(fd, into, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        length -= std::size_t(n);
    }
    return true;
}

// The header a copy of `picture` (a regular file) for a frame of `width` × `height` pixels has;
// none when the file is gone.
std::optional<CopyHeader> headerFor(const std::string& picture, int width, int height)
{
    struct stat status { };
    if (::stat(picture.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    CopyHeader header;
    std::memcpy(header.magic, LaunchPicture::kMagic, sizeof header.magic);
    header.version = LaunchPicture::kVersion;
    header.width = std::uint32_t(width);
    header.height = std::uint32_t(height);
    header.stride = header.width * 4;
    header.pictureBytes = std::uint64_t(status.st_size);
    header.pictureSeconds = status.st_mtim.tv_sec;
    header.pictureNanoseconds = status.st_mtim.tv_nsec;
    return header;
}

// Reads the pixels of the copy at `path` into `pixels` (rows of `stride` bytes) when its header is
// `expected`, byte for byte, and the file is exactly as long as that header says. Only then is
// anything past the header read, so what is read is bounded by the header expected, whatever the
// file claims. False otherwise; `pixels` may then hold part of the copy (a file cut short while it
// was read).
bool readCopy(const std::string& path, const CopyHeader& expected, std::uint8_t* pixels, std::size_t stride)
{
    // Read, never mapped: a file cut short under a mapping ends the process at the first touch of
    // what is no longer there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const std::size_t rowBytes = expected.stride;
    const std::uint64_t length = sizeof(CopyHeader) + std::uint64_t(rowBytes) * expected.height;
    struct stat status { };
    CopyHeader found;
    bool read = false;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && std::uint64_t(status.st_size) == length &&
        readFully(fd, reinterpret_cast<std::uint8_t*>(&found), sizeof found) &&
        std::memcmp(&found, &expected, sizeof found) == 0) {
        if (stride == rowBytes) {
            read = readFully(fd, pixels, rowBytes * expected.height);
        } else {
            read = true;
            for (std::uint32_t row = 0; read && row < expected.height; ++row)
                read = readFully(fd, pixels + std::size_t(row) * stride, rowBytes);
        }
    }
    ::close(fd);
    return read;
}

}  // namespace

std::string LaunchPicture::copyFolder() { return files::joinPath(appHome::caches(), "Snapshots"); }

std::string LaunchPicture::copyPath(const std::string& folder, int pixelWidth, int pixelHeight)
{
    return files::joinPath(folder,
                           "launch-" + std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) + ".pixels");
}

LaunchPicture::Shown LaunchPicture::draw(gfx::BitmapContext& frame, const std::string& folder, Executor& writer)
{
    const gfx::Size screen = frame.size();
    const std::string picture = BundleImages::pathForImageNamed(BundleImages::launchImageName(screen.height));
    if (picture.empty())
        return Shown::Nothing;
    const auto header = headerFor(picture, frame.pixelWidth(), frame.pixelHeight());
    if (!header)
        return Shown::Nothing;
    const std::string copy = copyPath(folder, frame.pixelWidth(), frame.pixelHeight());
    bool read = false;
    frame.writePixels(
        [&](std::uint8_t* pixels, int stride) { read = readCopy(copy, *header, pixels, std::size_t(stride)); });
    if (read)
        return Shown::FromCopy;

    const gfx::Image image = gfx::Image::fromFile(picture);
    if (image.isNull())
        return Shown::Nothing;
    // As the application's launch cover draws it: a white view the size of the screen, and the
    // picture filling it.
    frame.restart();
    gfx::GraphicsContext& context = frame.context();
    const gfx::Rect bounds{{0, 0}, screen};
    context.fillRect(bounds, gfx::Color::white(1));
    context.drawImage(image, gfx::contentRect(image.size(), bounds, gfx::ContentMode::ScaleToFill));

    // The copy: the header and the rows as the frame holds them, without what pads a row.
    const std::size_t rowBytes = header->stride;
    std::string bytes(sizeof(CopyHeader) + rowBytes * header->height, '\0');
    std::memcpy(bytes.data(), &*header, sizeof(CopyHeader));
    const std::uint8_t* pixels = frame.pixelData();
    for (std::uint32_t row = 0; row < header->height; ++row)
        std::memcpy(bytes.data() + sizeof(CopyHeader) + row * rowBytes,
                    pixels + std::size_t(row) * std::size_t(frame.stride()), rowBytes);
    writer.submit([folder, copy, bytes = std::move(bytes)] {
        // A run ended between writing the temporary file and renaming it left that file behind.
        files::removeLeftoverTemporaries(copy);
        // A folder that cannot be made fails the write, which says so once.
        files::makeFolders(folder, 0700);
        files::writeAtomically(copy, bytes, 0600);
    });
    return Shown::Decoded;
}

bool LaunchPicture::keepCopyAsDecoded(const gfx::Image& picture, const std::string& folder, double screenHeight,
                                      int pixelWidth, int pixelHeight)
{
    // The frame showed the picture filling the screen: at the frame's size, pixel for pixel.
    if (picture.isNull() || picture.pixelWidth() != pixelWidth || picture.pixelHeight() != pixelHeight)
        return false;
    const std::string file = BundleImages::pathForImageNamed(BundleImages::launchImageName(screenHeight));
    const auto header = file.empty() ? std::nullopt : headerFor(file, pixelWidth, pixelHeight);
    if (!header)
        return false;
    const std::string copy = copyPath(folder, pixelWidth, pixelHeight);
    // keepDecoded takes only a picture without transparency, which covered the white beneath it.
    return gfx::PictureCache::keepDecoded(
        picture, [&](std::uint8_t* rows, int stride) { return readCopy(copy, *header, rows, std::size_t(stride)); });
}

}  // namespace host
