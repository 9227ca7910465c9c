#include "platform/gfx/PictureCache.h"

#include <climits>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gfx/CairoImage.h"

namespace gfx {
namespace {

struct Entry {
  cairo_surface_t* surface;
  std::size_t bytes;
  std::list<PictureKey>::iterator use;
};

struct Cache {
  std::mutex mutex;
  std::map<PictureKey, Entry> entries;
  std::list<PictureKey> uses;  // most recently drawn first
  std::size_t bytes = 0;
  std::size_t limit = PictureCache::kDefaultByteLimit;

  // Under the lock; the surfaces let go of are handed back, to be destroyed after it.
  void erase(std::map<PictureKey, Entry>::iterator it, std::vector<cairo_surface_t*>& dropped) {
    bytes -= it->second.bytes;
    uses.erase(it->second.use);
    dropped.push_back(it->second.surface);
    entries.erase(it);
  }
  void trim(std::vector<cairo_surface_t*>& dropped) {
    while (bytes > limit && !uses.empty()) erase(entries.find(uses.back()), dropped);
  }
  // Keeps `surface` (adopted) unless the key is held already; answers what is held.
  cairo_surface_t* insert(const PictureKey& key, cairo_surface_t* surface, std::vector<cairo_surface_t*>& dropped) {
    auto found = entries.find(key);
    if (found != entries.end()) {
      dropped.push_back(surface);
      return found->second.surface;
    }
    const std::size_t size =
        std::size_t(cairo_image_surface_get_stride(surface)) * std::size_t(cairo_image_surface_get_height(surface));
    uses.push_front(key);
    entries.emplace(key, Entry{surface, size, uses.begin()});
    bytes += size;
    // Taken before trimming: a picture larger than the whole cache is still drawn once.
    cairo_surface_reference(surface);
    trim(dropped);
    return surface;
  }
};

// Never destroyed: pictures let go of during the program's exit still reach it.
Cache& cache() {
  static Cache* instance = new Cache;
  return *instance;
}

void destroyAll(const std::vector<cairo_surface_t*>& surfaces) {
  for (cairo_surface_t* s : surfaces) cairo_surface_destroy(s);
}

}  // namespace

namespace picture_cache {

SurfaceRef find(const PictureKey& key, const std::function<cairo_surface_t*()>& make) {
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    auto found = c.entries.find(key);
    if (found != c.entries.end()) {
      c.uses.splice(c.uses.begin(), c.uses, found->second.use);
      return SurfaceRef::share(found->second.surface);
    }
  }
  // Decoding takes a while: others draw meanwhile, and whoever finishes second uses the first's.
  cairo_surface_t* made = make();
  if (!made) return {};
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

void keep(const PictureKey& key, cairo_surface_t* surface) {
  if (!surface) return;
  std::vector<cairo_surface_t*> dropped;
  cairo_surface_t* held;
  {
    std::lock_guard lock(cache().mutex);
    held = cache().insert(key, surface, dropped);
  }
  destroyAll(dropped);
  // insert took a reference for the caller, who has none to keep.
  if (held == surface) cairo_surface_destroy(surface);
}

void forget(std::uint64_t picture) {
  Cache& c = cache();
  std::vector<cairo_surface_t*> dropped;
  {
    std::lock_guard lock(c.mutex);
    auto it = c.entries.lower_bound(PictureKey{picture, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN});
    while (it != c.entries.end() && it->first.picture == picture) c.erase(it++, dropped);
  }
  destroyAll(dropped);
}

}  // namespace picture_cache

std::size_t PictureCache::byteLimit() {
  std::lock_guard lock(cache().mutex);
  return cache().limit;
}

void PictureCache::setByteLimit(std::size_t bytes) {
  std::vector<cairo_surface_t*> dropped;
  {
    std::lock_guard lock(cache().mutex);
    cache().limit = bytes;
    cache().trim(dropped);
  }
  destroyAll(dropped);
}

std::size_t PictureCache::bytesHeld() {
  std::lock_guard lock(cache().mutex);
  return cache().bytes;
}

bool PictureCache::holds(const Image& image) {
  const Image::Pixels* pixels = ImageAccess::pixels(image);
  if (!pixels) return false;
  std::lock_guard lock(cache().mutex);
  return cache().entries.count({pixels->id, 0, 0, pixels->width, pixels->height}) != 0;
}

void PictureCache::clear() {
  Cache& c = cache();
  std::vector<cairo_surface_t*> dropped;
  {
    std::lock_guard lock(c.mutex);
    while (!c.entries.empty()) c.erase(c.entries.begin(), dropped);
  }
  destroyAll(dropped);
}

}  // namespace gfx
