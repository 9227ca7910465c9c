#include "payment/AlipayClientKit.h"

namespace {
// Main thread only, like every caller of the adapter.
std::shared_ptr<AlipayClientKit>& sharedKit()
{
    static std::shared_ptr<AlipayClientKit> kit;
    return kit;
}
}  // namespace

std::shared_ptr<AlipayClientKit> AlipayClientKit::shared() { return sharedKit(); }

void AlipayClientKit::setShared(std::shared_ptr<AlipayClientKit> kit) { sharedKit() = std::move(kit); }
