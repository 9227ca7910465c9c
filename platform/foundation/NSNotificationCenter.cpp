#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    // Never destroyed: observers remove themselves in their destructors, and the centre must
    // outlive every one of them, whenever and however late it goes.
    static NSNotificationCenter* const center = new NSNotificationCenter;
    return *center;
}

void NSNotificationCenter::add(const void* observer, std::string name, const void* object, Callback callback)
{
    std::lock_guard lock(m_mutex);
    m_observers.push_back(Observer{m_nextId++, observer, std::move(name), object, std::move(callback)});
}

void NSNotificationCenter::remove(const void* observer, std::string_view name, const void* object, bool all)
{
    std::vector<Observer> removed;
    {
        std::lock_guard lock(m_mutex);
        auto matches = [&](const Observer& o) {
            if (o.observer != observer)
                return false;
            if (all)
                return true;
            return (name.empty() || o.name == name) && (object == nullptr || o.object == object);
        };
        auto keep = std::stable_partition(m_observers.begin(), m_observers.end(),
                                          [&](const Observer& o) { return !matches(o); });
        removed.assign(std::make_move_iterator(keep), std::make_move_iterator(m_observers.end()));
        m_observers.erase(keep, m_observers.end());
    }
    // The callbacks' captures go outside the lock.
}

bool NSNotificationCenter::isRegistered(std::uint64_t id) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_observers.begin(), m_observers.end(), [id](const Observer& o) { return o.id == id; });
}

std::size_t NSNotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_observers.size();
}

void NSNotificationCenter::postNotification(NSNotification notification)
{
    auto main = RunLoop::mainPtr();
    if (main->isLoopThread()) {
        deliver(notification);
    } else {
        main->post([this, notification = std::move(notification)] { deliver(notification); });
    }
}

void NSNotificationCenter::deliver(const NSNotification& notification)
{
    // Observers registered when the post began, in registration order. Each is
    // looked up again before its call: an earlier observer may remove it.
    std::vector<std::pair<std::uint64_t, Callback>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : m_observers) {
            if ((o.name.empty() || o.name == notification.name) &&
                (o.object == nullptr || o.object == notification.object)) {
                targets.emplace_back(o.id, o.callback);
            }
        }
    }
    std::vector<std::uint64_t> gone;
    for (auto& [id, callback] : targets) {
        if (!isRegistered(id))
            continue;
        if (!callback(notification))
            gone.push_back(id);
    }
    if (gone.empty())
        return;
    // Observers freed without removing themselves are forgotten.
    std::vector<Observer> removed;
    std::lock_guard lock(m_mutex);
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        if (std::find(gone.begin(), gone.end(), it->id) != gone.end()) {
            removed.push_back(std::move(*it));
            it = m_observers.erase(it);
        } else {
            ++it;
        }
    }
}
