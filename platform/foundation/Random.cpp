/*
 * Draws 32-bit numbers from an installed source when there is one, otherwise from OpenSSL, with
 * std::random_device as the fallback.
 */
#include "platform/foundation/Random.h"

#include <mutex>
#include <openssl/rand.h>
#include <random>

namespace {

std::mutex& sourceMutex()
{
    static std::mutex m;
    return m;
}

std::function<std::uint32_t()>& sourceSlot()
{
    static std::function<std::uint32_t()> source;
    return source;
}

std::uint32_t systemRandom()
{
    std::uint32_t n = 0;
    // Only a return of 1 means the bytes were filled in.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&n), sizeof n) == 1)
        return n;
    static thread_local std::random_device device;
    return device();
}

}  // namespace

std::uint32_t randomUInt32()
{
    std::function<std::uint32_t()> source;
    {
        std::lock_guard lock(sourceMutex());
        // Copied so that the source runs unlocked; one that calls setRandomSource would otherwise
        // deadlock on this mutex.
        source = sourceSlot();
    }
    return source ? source() : systemRandom();
}

std::function<std::uint32_t()> setRandomSource(std::function<std::uint32_t()> source)
{
    std::lock_guard lock(sourceMutex());
    auto previous = std::move(sourceSlot());
    sourceSlot() = std::move(source);
    return previous;
}
