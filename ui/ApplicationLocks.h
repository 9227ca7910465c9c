#pragma once
// The two application-wide locks of picture loading. The application delegate
// owns one ApplicationLocks and exposes it as its `lock` and `reqLock`; every
// picture load of the application, on whatever operation queue, takes `reqLock`
// around its download, so that one picture is fetched at a time, and `lock`
// around reading the image cache and handing the picture over.

#include "platform/foundation/NSLock.h"

#include <memory>

class ApplicationLocks {
public:
    NSLock& lock() { return m_lock; }
    NSLock& reqLock() { return m_reqLock; }

    // The locks of the running application: those its delegate exposes through
    // ApplicationLocksOwner. Null while no such delegate is installed (before
    // launch, or in a test without one). Main thread.
    static std::shared_ptr<ApplicationLocks> ofApplication();

private:
    NSLock m_lock;
    NSLock m_reqLock;
};

// Adopted by the application delegate, which holds the locks for the life of
// the application.
struct ApplicationLocksOwner {
    virtual ~ApplicationLocksOwner() = default;
    virtual std::shared_ptr<ApplicationLocks> applicationLocks() const = 0;
};
