#include "platform/foundation/NSOperationQueue.h"

#include <algorithm>
#include <stdexcept>

void NSOperation::start()
{
    State expected = State::Ready;
    if (!m_state.compare_exchange_strong(expected, State::Executing))
        return;
    if (!isCancelled())
        main();
    m_state.store(State::Finished);
}

std::shared_ptr<NSBlockOperation> NSBlockOperation::blockOperationWithBlock(std::function<void()> block)
{
    auto operation = std::make_shared<NSBlockOperation>();
    operation->m_block = std::move(block);
    return operation;
}

void NSBlockOperation::main()
{
    if (m_block)
        m_block();
}

// Shared with the jobs on the executor, so that a queue freed while its
// operations run is no harm to them.
struct NSOperationQueue::State {
    std::shared_ptr<Executor> executor;
    mutable std::mutex mutex;
    std::deque<std::shared_ptr<NSOperation>> waiting;
    std::vector<std::shared_ptr<NSOperation>> running;
    std::size_t jobs = 0;  // jobs handed to the executor and not yet over
    int maxConcurrent = NSOperationQueueDefaultMaxConcurrentOperationCount;
};

namespace {
std::mutex g_queuesMutex;
}  // namespace

// Never destroyed: a queue may be made as late as a static goes.
std::vector<std::weak_ptr<NSOperationQueue::State>>& NSOperationQueue::everyQueue()
{
    static auto* const list = new std::vector<std::weak_ptr<State>>;
    return *list;
}

NSOperationQueue::NSOperationQueue() : NSOperationQueue(Executor::shared()) { }

NSOperationQueue::NSOperationQueue(std::shared_ptr<Executor> executor) : m_state(std::make_shared<State>())
{
    if (!executor)
        throw std::invalid_argument("NSOperationQueue needs an executor");
    m_state->executor = std::move(executor);
    std::lock_guard lock(g_queuesMutex);
    std::erase_if(everyQueue(), [](const auto& queue) { return queue.expired(); });
    everyQueue().push_back(m_state);
}

NSOperationQueue::~NSOperationQueue() = default;

// Hands the executor one job per waiting operation that may start now. A job
// takes the oldest waiting operation when it begins, so FIFO order holds
// whichever job a worker picks up first.
void NSOperationQueue::pump(const std::shared_ptr<State>& state)
{
    std::size_t toSubmit = 0;
    {
        std::lock_guard lock(state->mutex);
        const std::size_t idleJobs = state->jobs - state->running.size();
        std::size_t wanted = state->waiting.size() > idleJobs ? state->waiting.size() - idleJobs : 0;
        if (state->maxConcurrent >= 0) {
            const auto limit = static_cast<std::size_t>(state->maxConcurrent);
            wanted = std::min(wanted, state->jobs < limit ? limit - state->jobs : 0);
        }
        state->jobs += wanted;
        toSubmit = wanted;
    }
    for (std::size_t i = 0; i < toSubmit; ++i)
        state->executor->submit([state] { runOne(state); });
}

void NSOperationQueue::runOne(const std::shared_ptr<State>& state)
{
    std::shared_ptr<NSOperation> operation;
    {
        std::lock_guard lock(state->mutex);
        if (state->waiting.empty()) {
            // Its operation was cancelled before a worker got to it.
            --state->jobs;
            return;
        }
        operation = std::move(state->waiting.front());
        state->waiting.pop_front();
        state->running.push_back(operation);
    }
    operation->start();
    {
        std::lock_guard lock(state->mutex);
        state->running.erase(std::find(state->running.begin(), state->running.end(), operation));
        --state->jobs;
    }
    pump(state);
}

void NSOperationQueue::addOperation(std::shared_ptr<NSOperation> operation)
{
    if (!operation)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->waiting.push_back(std::move(operation));
    }
    pump(m_state);
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    addOperation(NSBlockOperation::blockOperationWithBlock(std::move(block)));
}

void NSOperationQueue::cancelAllOperations() { cancelAll(m_state); }

void NSOperationQueue::cancelAll(const std::shared_ptr<State>& state)
{
    std::deque<std::shared_ptr<NSOperation>> dropped;
    {
        std::lock_guard lock(state->mutex);
        dropped.swap(state->waiting);
        for (auto& operation : state->running)
            operation->cancel();
    }
    // Waiting operations never start: they end cancelled and finished.
    for (auto& operation : dropped) {
        operation->cancel();
        operation->start();
    }
}

void NSOperationQueue::cancelEveryQueue()
{
    std::vector<std::shared_ptr<State>> all;
    {
        std::lock_guard lock(g_queuesMutex);
        for (auto& queue : everyQueue())
            if (auto state = queue.lock())
                all.push_back(std::move(state));
    }
    // Outside the registry's lock: letting go of an operation may free its owner and its queue.
    for (auto& state : all)
        cancelAll(state);
}

std::size_t NSOperationQueue::operationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waiting.size() + m_state->running.size();
}

std::vector<std::shared_ptr<NSOperation>> NSOperationQueue::operations() const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<std::shared_ptr<NSOperation>> all(m_state->running.begin(), m_state->running.end());
    all.insert(all.end(), m_state->waiting.begin(), m_state->waiting.end());
    return all;
}

void NSOperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->maxConcurrent = count < 0 ? NSOperationQueueDefaultMaxConcurrentOperationCount : count;
    }
    pump(m_state);
}

int NSOperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->maxConcurrent;
}
