/*
 * Finds the locks through the application's delegate, giving null unless it is an
 * ApplicationLocksOwner.
 */
#include "ui/ApplicationLocks.h"

#include "platform/uikit/UIApplication.h"

std::shared_ptr<ApplicationLocks> ApplicationLocks::ofApplication()
{
    auto owner = std::dynamic_pointer_cast<ApplicationLocksOwner>(UIApplication::sharedApplication()->delegate());
    return owner ? owner->applicationLocks() : nullptr;
}
