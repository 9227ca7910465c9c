/*
 * Holds the one process-wide transport behind a mutex and creates it when first asked for.
 * Replacing it or shutting it down happens in two steps, the pointer under the lock and the slow
 * work after it.
 */
#include "platform/net/HttpTransport.h"

#include "platform/net/CurlTransport.h"

#include <mutex>

namespace {
std::mutex s_sharedMutex;
std::shared_ptr<HttpTransport> s_shared;
}  // namespace

std::shared_ptr<HttpTransport> HttpTransport::shared()
{
    std::lock_guard lock(s_sharedMutex);
    // Also true after setShared(nullptr): the next call then builds a new transport.
    if (!s_shared)
        s_shared = std::make_shared<CurlTransport>();
    return s_shared;
}

void HttpTransport::setShared(std::shared_ptr<HttpTransport> transport)
{
    std::shared_ptr<HttpTransport> previous;
    {
        std::lock_guard lock(s_sharedMutex);
        previous = std::move(s_shared);
        s_shared = std::move(transport);
    }
    // `previous` goes here, outside the lock: a libcurl transport joins its worker.
}

void HttpTransport::shutDownShared()
{
    std::shared_ptr<HttpTransport> transport;
    {
        std::lock_guard lock(s_sharedMutex);
        // Copied, not moved: the transport stays installed after its shutdown.
        transport = s_shared;
    }
    if (transport)
        transport->shutDown();
}
