#pragma once
// NSLock, its scope, and once-only creation of shared instances.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A plain, non-recursive lock: taking it twice on one thread deadlocks, and
// only the thread that took it may release it. Meets Lockable, so
// std::lock_guard and std::unique_lock work on it as well.
class NSLock {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    bool try_lock() { return tryLock(); }

    // Holds the lock from construction to the end of the scope.
    class [[nodiscard]] Scope {
    public:
        explicit Scope(NSLock& lock) : m_lock(lock) { m_lock.lock(); }
        ~Scope() { m_lock.unlock(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        NSLock& m_lock;
    };

private:
    std::mutex m_mutex;
};

// The shared instance of T, created exactly once by `make` even when first
// asked for on several threads at once (the others wait for it). `make` may
// create in two phases (alloc, then init), which a constructor cannot.
// reset() forgets the instance, for tests that start from a fresh home.
template <class T> class SharedInstance {
public:
    template <class Make> static std::shared_ptr<T> get(Make&& make)
    {
        std::lock_guard lock(mutex());
        auto& instance = slot();
        if (!instance)
            instance = std::forward<Make>(make)();
        return instance;
    }
    static void reset()
    {
        std::shared_ptr<T> previous;
        {
            std::lock_guard lock(mutex());
            previous.swap(slot());
        }
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<T>& slot()
    {
        static std::shared_ptr<T> instance;
        return instance;
    }
};
