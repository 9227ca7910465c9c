#include "platform/foundation/PerformRequests.h"

namespace perform_detail {

void postAndWait(RunLoop::Task task)
{
    auto completion = std::make_shared<Completion>();
    {
        // Signals when its last copy goes, whether or not the task ran.
        std::shared_ptr<void> guard(nullptr, [completion](void*) { completion->signal(); });
        RunLoop::mainPtr()->post([guard, task = std::move(task)] { task(); });
    }
    // The guard's last copy lives in the posted task: it signals once the loop
    // has run the task and let go of it, or dropped it unrun.
    completion->wait();
}

}  // namespace perform_detail
