#include "platform/gfx/PictureCache.h"

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/gfx/CairoImage.h"

namespace gfx {
namespace {

// Scaled copies have a pool of their own: a list's thumbnails, drawn every frame while it moves,
// outlast the big pictures they were made from, which come and go as rows come in.
struct Pool {
    std::list<PictureKey> uses;  // most recently drawn first
    std::size_t bytes = 0;
    std::size_t limit = 0;
};

struct Entry {
    cairo_surface_t* surface;
    std::size_t bytes;
    Pool* pool;
    std::list<PictureKey>::iterator use;
    std::uint64_t screen;  // the screen in front when it was last drawn or made
};

struct Cache {
    std::mutex mutex;
    std::map<PictureKey, Entry> entries;
    Pool pictures{{}, 0, PictureCache::kDefaultByteLimit};
    Pool copies{{}, 0, PictureCache::kScaledCopyByteLimit};
    // Counts the screens brought to the front; the pictures of earlier ones are let go of after
    // the first whole frame of the one in front.
    std::uint64_t screen = 0;
    bool sweepDue = false;
    // The keys being made now, outside the lock, and how many finds wait for one of them.
    std::set<PictureKey> making;
    std::condition_variable doneMaking;
    int waiting = 0;

    Pool& poolFor(const PictureKey& key) { return key.scaledW > 0 ? copies : pictures; }
    // Under the lock; the surfaces let go of are handed back, to be destroyed after it.
    void erase(std::map<PictureKey, Entry>::iterator it, std::vector<cairo_surface_t*>& dropped)
    {
        Pool& pool = *it->second.pool;
        pool.bytes -= it->second.bytes;
        pool.uses.erase(it->second.use);
        dropped.push_back(it->second.surface);
        entries.erase(it);
    }
    void trim(Pool& pool, std::vector<cairo_surface_t*>& dropped)
    {
        while (pool.bytes > pool.limit && !pool.uses.empty())
            erase(entries.find(pool.uses.back()), dropped);
    }
    void touch(Entry& entry)
    {
        entry.pool->uses.splice(entry.pool->uses.begin(), entry.pool->uses, entry.use);
        entry.screen = screen;
    }
    // Keeps `surface` (adopted) unless the key is held already; answers what is held.
    cairo_surface_t* insert(const PictureKey& key, cairo_surface_t* surface, std::vector<cairo_surface_t*>& dropped)
    {
        auto found = entries.find(key);
        if (found != entries.end()) {
            dropped.push_back(surface);
            return found->second.surface;
        }
        const std::size_t size =
            std::size_t(cairo_image_surface_get_stride(surface)) * std::size_t(cairo_image_surface_get_height(surface));
        Pool& pool = poolFor(key);
        pool.uses.push_front(key);
        entries.emplace(key, Entry{surface, size, &pool, pool.uses.begin(), screen});
        pool.bytes += size;
        // Taken before trimming: a picture larger than the whole cache is still drawn once.
        cairo_surface_reference(surface);
        trim(pool, dropped);
        return surface;
    }
};

// Never destroyed: pictures let go of during the program's exit still reach it.
Cache& pictureCache()
{
    static Cache* instance = [] {
        // Decoded pictures are large and come and go (a 600 × 600 one is 1.4 MB): each is handed
        // back to the system when let go of. Left to itself, glibc raises its threshold for that after
        // the first such block freed, and every later picture stays in the free lists of whichever
        // thread decoded it, for good.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        return new Cache;
    }();
    return *instance;
}

void destroyAll(const std::vector<cairo_surface_t*>& surfaces)
{
    for (cairo_surface_t* s : surfaces)
        cairo_surface_destroy(s);
}

// The last pictures made from encoded bytes. A view given the address of a picture it showed before
// (a banner turning back to an advert, a row scrolled back in) reads the same bytes again; they make
// the same picture, whose pixels are often still in the cache, instead of a new one decoded anew.
// Holding a picture here keeps its bytes, and lets its pixels stay in the cache until they are the
// least recently drawn.
struct RecentBytes {
    static constexpr std::size_t kCount = 32;
    static constexpr std::size_t kBytes = 1024 * 1024;

    struct Entry {
        std::size_t hash;
        std::shared_ptr<const Image::Pixels> pixels;
    };
    std::mutex mutex;
    std::list<Entry> entries;  // most recently made or found first
    std::size_t bytes = 0;

    static std::size_t hashOf(std::span<const std::uint8_t> encoded)
    {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
    }
    // Under the lock; what is let go of is handed back, to be freed after it.
    void trim(std::vector<std::shared_ptr<const Image::Pixels>>& dropped)
    {
        while (!entries.empty() && (entries.size() > kCount || bytes > kBytes)) {
            bytes -= entries.back().pixels->encoded().size();
            dropped.push_back(std::move(entries.back().pixels));
            entries.pop_back();
        }
    }
};

RecentBytes& recentBytes()
{
    static RecentBytes* instance = new RecentBytes;
    return *instance;
}

}  // namespace

namespace picture_cache {

SurfaceRef find(const PictureKey& key, const std::function<cairo_surface_t*()>& make)
{
    Cache& c = pictureCache();
    {
        std::unique_lock lock(c.mutex);
        for (;;) {
            auto found = c.entries.find(key);
            if (found != c.entries.end()) {
                c.touch(found->second);
                return SurfaceRef::share(found->second.surface);
            }
            // Another thread making the same pixels (a worker decoding the launch cover ahead of
            // the first frame) finishes sooner than a second decoding from the start would, and
            // spends no second core on it: wait for it, then take what it made.
            if (!c.making.count(key))
                break;
            ++c.waiting;
            c.doneMaking.wait(lock);
            --c.waiting;
        }
        c.making.insert(key);
    }
    // Made outside the lock: others draw meanwhile. When the making ends, however it ends, those
    // waiting for it look again (and make it themselves if nothing was kept).
    struct Making {
        Cache& c;
        const PictureKey& key;
        ~Making()
        {
            {
                std::lock_guard lock(c.mutex);
                c.making.erase(key);
            }
            c.doneMaking.notify_all();
        }
    };
    Making making{c, key};
    cairo_surface_t* made = make();
    if (!made)
        return {};
    std::vector<cairo_surface_t*> dropped;
    SurfaceRef out;
    {
        std::lock_guard lock(c.mutex);
        cairo_surface_t* held = c.insert(key, made, dropped);
        out = held == made ? SurfaceRef::adopt(made) : SurfaceRef::share(held);
    }
    destroyAll(dropped);
    return out;
}

int waitingForTesting()
{
    std::lock_guard lock(pictureCache().mutex);
    return pictureCache().waiting;
}

void decodeIfRoom(const Image::Pixels& pixels)
{
    const PictureKey key{pixels.id, 0, 0, pixels.width, pixels.height};
    Cache& c = pictureCache();
    {
        std::lock_guard lock(c.mutex);
        const std::size_t size = std::size_t(pixels.width) * std::size_t(pixels.height) * 4;
        if (c.entries.count(key) || c.pictures.bytes + size > c.pictures.limit)
            return;
    }
    pixels.surface();
}

SurfaceRef held(const PictureKey& key)
{
    Cache& c = pictureCache();
    std::lock_guard lock(c.mutex);
    auto found = c.entries.find(key);
    if (found == c.entries.end())
        return {};
    c.touch(found->second);
    return SurfaceRef::share(found->second.surface);
}

void keep(const PictureKey& key, cairo_surface_t* surface)
{
    if (!surface)
        return;
    std::vector<cairo_surface_t*> dropped;
    cairo_surface_t* held;
    {
        std::lock_guard lock(pictureCache().mutex);
        held = pictureCache().insert(key, surface, dropped);
    }
    destroyAll(dropped);
    // insert took a reference for the caller, who has none to keep.
    if (held == surface)
        cairo_surface_destroy(surface);
}

void forget(std::uint64_t picture)
{
    Cache& c = pictureCache();
    std::vector<cairo_surface_t*> dropped;
    {
        std::lock_guard lock(c.mutex);
        auto it = c.entries.lower_bound(PictureKey{picture, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN});
        while (it != c.entries.end() && it->first.picture == picture)
            c.erase(it++, dropped);
    }
    destroyAll(dropped);
}

std::shared_ptr<const Image::Pixels> sameBytes(std::span<const std::uint8_t> encoded)
{
    if (encoded.empty())
        return nullptr;
    RecentBytes& r = recentBytes();
    const std::size_t hash = RecentBytes::hashOf(encoded);
    std::lock_guard lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end(); ++it) {
        const std::vector<std::uint8_t>& held = it->pixels->encoded();
        if (it->hash != hash || held.size() != encoded.size() || !std::equal(held.begin(), held.end(), encoded.begin()))
            continue;
        r.entries.splice(r.entries.begin(), r.entries, it);
        return it->pixels;
    }
    return nullptr;
}

void rememberBytes(std::shared_ptr<const Image::Pixels> pixels)
{
    if (!pixels || pixels->encoded().empty() || pixels->encoded().size() > RecentBytes::kBytes / 4)
        return;
    RecentBytes& r = recentBytes();
    const std::size_t hash = RecentBytes::hashOf(pixels->encoded());
    std::vector<std::shared_ptr<const Image::Pixels>> dropped;
    std::lock_guard lock(r.mutex);
    r.bytes += pixels->encoded().size();
    r.entries.push_front({hash, std::move(pixels)});
    r.trim(dropped);
}

}  // namespace picture_cache

std::size_t PictureCache::byteLimit()
{
    std::lock_guard lock(pictureCache().mutex);
    return pictureCache().pictures.limit;
}

void PictureCache::setByteLimit(std::size_t bytes)
{
    std::vector<cairo_surface_t*> dropped;
    {
        std::lock_guard lock(pictureCache().mutex);
        pictureCache().pictures.limit = bytes;
        pictureCache().trim(pictureCache().pictures, dropped);
    }
    destroyAll(dropped);
}

std::size_t PictureCache::bytesHeld()
{
    std::lock_guard lock(pictureCache().mutex);
    return pictureCache().pictures.bytes + pictureCache().copies.bytes;
}

bool PictureCache::holds(const Image& image)
{
    const Image::Pixels* pixels = ImageAccess::pixels(image);
    if (!pixels)
        return false;
    std::lock_guard lock(pictureCache().mutex);
    return pictureCache().entries.count({pixels->id, 0, 0, pixels->width, pixels->height}) != 0;
}

void PictureCache::decode(const Image& image)
{
    if (const Image::Pixels* pixels = ImageAccess::pixels(image))
        pixels->surface();
}

bool PictureCache::keepDecoded(const Image& image, const std::function<bool(std::uint8_t* rows, int stride)>& fill)
{
    const Image::Pixels* pixels = ImageAccess::pixels(image);
    // Bytes without transparency decode to pixels without alpha, as a frame's are.
    if (!pixels || pixels->encoded().empty() || !pixels->opaque)
        return false;
    // Made as find makes pixels: a thread about to draw the picture meanwhile waits for them.
    bool kept = false;
    picture_cache::find({pixels->id, 0, 0, pixels->width, pixels->height}, [&]() -> cairo_surface_t* {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels->width, pixels->height);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(surface);
            kept = fill(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
        }
        if (!kept) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_surface_mark_dirty(surface);
        return surface;
    });
    return kept;
}

void PictureCache::screenChanged()
{
    Cache& c = pictureCache();
    std::lock_guard lock(c.mutex);
    ++c.screen;
    c.sweepDue = true;
}

void PictureCache::wholeScreenDrawn()
{
    Cache& c = pictureCache();
    std::vector<cairo_surface_t*> dropped;
    {
        std::lock_guard lock(c.mutex);
        if (!c.sweepDue)
            return;
        c.sweepDue = false;
        for (auto it = c.entries.begin(); it != c.entries.end();) {
            if (it->second.screen == c.screen)
                ++it;
            else
                c.erase(it++, dropped);
        }
    }
    if (dropped.empty())
        return;
    destroyAll(dropped);
    // The pictures were mapped blocks of their own, back to the system already; the rows,
    // replies and views of the screen behind that were freed meanwhile lie in the free lists of
    // the threads that made them, which keep them otherwise.
    malloc_trim(0);
}

void PictureCache::clear()
{
    {
        RecentBytes& r = recentBytes();
        std::list<RecentBytes::Entry> forgotten;
        {
            std::lock_guard lock(r.mutex);
            forgotten.swap(r.entries);
            r.bytes = 0;
        }
    }
    Cache& c = pictureCache();
    std::vector<cairo_surface_t*> dropped;
    {
        std::lock_guard lock(c.mutex);
        while (!c.entries.empty())
            c.erase(c.entries.begin(), dropped);
    }
    destroyAll(dropped);
}

}  // namespace gfx
