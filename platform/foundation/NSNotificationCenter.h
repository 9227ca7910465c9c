#pragma once
// NSNotificationCenter: named notifications from a sender to any observers.
//
// The keyboard posts its will-show and will-hide notifications (end frame,
// animation duration and curve in userInfo) and the movie player its finish.
// Observers are held weakly and called on the main thread: a post from the
// main thread reaches them before it returns, a post from another thread is
// handed to the main loop. An observer removed, or freed, before a delivery
// reaches it is not called.

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// A sender as observers match it: any pointer or shared_ptr (keyed by
// objectIdentity), or nullptr for none / any.
struct NotificationSender {
    const void* id = nullptr;
    NotificationSender(std::nullptr_t = nullptr) { }
    template <class T> NotificationSender(const T* object) : id(objectIdentity(object)) { }
    template <class T> NotificationSender(const std::shared_ptr<T>& object) : id(objectIdentity(object.get())) { }
};

class NSNotification {
public:
    std::string name;
    // The sender's identity (objectIdentity), or nullptr when it has none.
    const void* object = nullptr;
    Value userInfo;
};

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
inline constexpr const char* MPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";

class NSNotificationCenter {
public:
    static NSNotificationCenter& defaultCenter();

    // addObserver:selector:name:object: `selector` is a member function of T
    // (or a callable taking T&) taking `const NSNotification&` or nothing.
    // An empty name matches every name; a null object matches every sender.
    template <class T, class Selector>
    void addObserver_selector_name_object(const std::shared_ptr<T>& observer, Selector selector, std::string name,
                                          NotificationSender object = nullptr)
    {
        std::weak_ptr<T> weak = observer;
        Callback callback = [weak, selector](const NSNotification& note) {
            auto strong = weak.lock();
            if (!strong)
                return false;
            if constexpr (std::is_invocable_v<Selector&, T&, const NSNotification&>) {
                std::invoke(selector, *strong, note);
            } else {
                std::invoke(selector, *strong);
            }
            return true;
        };
        add(objectIdentity(observer.get()), std::move(name), object.id, std::move(callback));
    }

    // removeObserver: every registration of the observer. Takes a plain
    // pointer so that an observer can remove itself while it is being freed.
    template <class T> void removeObserver(const T* observer) { remove(objectIdentity(observer), {}, nullptr, true); }
    // removeObserver:name:object: the observer's registrations for that name
    // (empty: any) and that sender (null: any).
    template <class T>
    void removeObserver_name_object(const T* observer, std::string_view name, NotificationSender object = nullptr)
    {
        remove(objectIdentity(observer), name, object.id, false);
    }

    // postNotificationName:object:userInfo:
    void postNotificationName_object_userInfo(std::string name, NotificationSender object = nullptr,
                                              Value userInfo = Value())
    {
        postNotification(NSNotification{std::move(name), object.id, std::move(userInfo)});
    }
    void postNotification(NSNotification notification);

    std::size_t observerCount() const;

private:
    using Callback = std::function<bool(const NSNotification&)>;
    struct Observer {
        std::uint64_t id;
        const void* observer;
        std::string name;
        const void* object;
        Callback callback;
    };

    void add(const void* observer, std::string name, const void* object, Callback callback);
    void remove(const void* observer, std::string_view name, const void* object, bool all);
    void deliver(const NSNotification& notification);
    bool isRegistered(std::uint64_t id) const;

    mutable std::mutex m_mutex;
    std::vector<Observer> m_observers;
    std::uint64_t m_nextId = 1;
};
