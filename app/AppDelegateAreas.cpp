// The area tree of the application delegate: "PcdJson", its offline copy outtimed/areas, and
// the background build of `areas` from `availableAreas`.
#include "app/AppDelegate.h"

#include "app/AreaTree.h"
#include "data/NSFileManagerAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Threads.h"
#include "platform/net/HttpTransport.h"

AppDelegate::~AppDelegate()
{
    for (auto& builder : m_areaBuilders)
        if (builder.thread.joinable())
            builder.thread.join();
}

void AppDelegate::applicationWillTerminate(UIApplication*)
{
    // Nothing in flight is awaited: picture loads still waiting never start, the download under
    // way (and any a worker asks for after it) ends at once, so the workers are joined at once.
    NSOperationQueue::cancelEveryQueue();
    HttpTransport::shutDownShared();
    Executor::shutDownShared();
    if (m_menuRetryTimer)
        m_menuRetryTimer->invalidate();
    if (m_dataCenter) {
        m_dataCenter->setDelegate({});
        if (auto queue = m_dataCenter->networkQueue())
            queue->cancelAll();
    }
    if (m_networkQueue)
        m_networkQueue->cancelAll();
    for (auto& builder : m_areaBuilders)
        if (builder.thread.joinable())
            builder.thread.join();
}

void AppDelegate::sendAreasRequest()
{
    if (m_dataCenter)
        PortalOperations::send(*m_dataCenter, PortalOperations::pcdJson());
}

void AppDelegate::areasReplyArrived(const Value& tree)
{
    // A msg that is no array (a dictionary, text that is no JSON) is no tree: nothing is written.
    if (!tree.is_array())
        return;
    NSFileManagerAdditions::writeInfo_toFileAtPath(tree, AreaTree::cachedTreePath());
    categorifyAreas();
}

void AppDelegate::categorifyAreas()
{
    joinFinishedAreaBuilders();
    const std::uint64_t build = ++m_areaBuildsStarted;
    // The build works on copies: the product-attribute screen may refill `availableAreas` while
    // it runs, and the worker must never touch the delegate itself.
    Value snapshot = m_availableAreas;
    std::string cachedPath = AreaTree::cachedTreePath();
    std::weak_ptr<AppDelegate> weak = selfAs<AppDelegate>();
    std::shared_ptr<RunLoop> loop = RunLoop::mainPtr();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([snapshot = std::move(snapshot), cachedPath = std::move(cachedPath), weak, loop, finished, build,
                        counted = OffLoopJob()]() mutable {
        Value tree = AreaTree::categorify(snapshot, AreaTree::readCachedTree(cachedPath));
        loop->post([weak, build, tree = std::move(tree)]() mutable {
            if (auto self = weak.lock())
                self->publishAreas(build, std::move(tree));
        });
        finished->store(true);
    });
    m_areaBuilders.push_back({std::move(worker), std::move(finished)});
}

void AppDelegate::publishAreas(std::uint64_t build, Value tree)
{
    if (build <= m_areaBuildPublished)
        return;
    m_areaBuildPublished = build;
    m_areas = std::move(tree);
    ++m_areaTreesPublished;
}

void AppDelegate::setAreas(Value areas)
{
    // Set directly, the tree is newer than every build already under way.
    m_areaBuildPublished = m_areaBuildsStarted;
    m_areas = std::move(areas);
}

void AppDelegate::joinFinishedAreaBuilders()
{
    for (auto it = m_areaBuilders.begin(); it != m_areaBuilders.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = m_areaBuilders.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t AppDelegate::areaBuildsRunning() const
{
    std::size_t running = 0;
    for (const auto& builder : m_areaBuilders)
        running += builder.finished->load() ? 0 : 1;
    return running;
}
