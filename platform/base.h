// Fixed-width names used everywhere, and the root of every engine interface.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

typedef std::int8_t i8;
typedef std::uint8_t u8;
typedef std::int16_t i16;
typedef std::uint16_t u16;
typedef std::int32_t i32;
typedef std::uint32_t u32;
typedef std::int64_t i64;
typedef std::uint64_t u64;

#define ORV_COUNTOF(a) (sizeof(a) / sizeof((a)[0]))

// Root of every engine interface. Objects made by SCreate... start with one reference;
// Release destroys the object when the count reaches zero. Callable from any thread.
class IOrvane {
public:
    // Adds a reference; returns the new count.
    virtual i32 AddRef() = 0;
    // Drops a reference; returns the new count. The object is gone when it returns 0.
    virtual i32 Release() = 0;
    // The current count.
    virtual i32 GetRef() = 0;

protected:
    // Not virtual: an outside tool that drives an interface by its table finds the interface's own operations
    // right after these three. Implementations destroy themselves in Release, with their own virtual destructor.
    ~IOrvane() = default;
};

// The counting implementation shared by the engine's interfaces: derive from SOrvaneImpl<IYours>.
template <class I>
class SOrvaneImpl : public I {
public:
    i32 AddRef() override { return m_ref.fetch_add(1, std::memory_order_relaxed) + 1; }
    i32 Release() override {
        i32 prev = m_ref.fetch_sub(1, std::memory_order_acq_rel);
        if (prev == 1) delete this;
        return prev - 1;
    }
    i32 GetRef() override { return m_ref.load(std::memory_order_relaxed); }

protected:
    SOrvaneImpl() = default;
    virtual ~SOrvaneImpl() = default;

private:
    std::atomic<i32> m_ref{1};
};
