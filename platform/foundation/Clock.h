#pragma once
// Where the main run loop reads the time. The application runs on the system's
// monotonic clock; tests use a ManualClock that only moves when they move it, so
// every timing (timers, delayed performs, animations, time-outs) is testable
// without sleeping.

#include <atomic>
#include <memory>

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary origin; never goes backwards.
    virtual double now() const = 0;
    // True when time only moves through advance calls (tests).
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    double now() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : m_now(start) { }
    double now() const override { return m_now.load(); }
    bool isManual() const override { return true; }
    // Only the run loop's advanceBy should call this while timers are pending,
    // so that work falling due is fired in time order.
    void set(double t) { m_now.store(t); }

private:
    std::atomic<double> m_now;
};
