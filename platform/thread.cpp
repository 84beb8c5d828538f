/*
 * Runs an object's body on a pthread, and wraps sleeping and thread-local slots. Start raises the
 * running flag and creates the thread, Entry runs the virtual body and clears that flag last, and
 * Close raises the stop flag and joins. The handle and m_started are plain fields changed without
 * a lock, so Start, Join and Close belong on one owner thread.
 */
#include "platform/thread.h"

#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<i32>) == sizeof(i32) && std::atomic<i32>::is_always_lock_free);
static_assert(sizeof(std::atomic<i64>) == sizeof(i64) && std::atomic<i64>::is_always_lock_free);

SThread::SThread(u32 detached, u32 cleanup) : m_handle(SThreadNoHandle), m_detached(detached), m_cleanup(cleanup) {}

SThread::~SThread() { Close(); }

void* SThread::Entry(void* arg) {
    SThread* self = static_cast<SThread*>(arg);
    self->ThreadProc();
    if (self->m_cleanup) self->ThreadClean();
    // Last touch of the object: a detached thread's owner may free it right after this.
    self->m_running.store(0, std::memory_order_release);
    return nullptr;
}

i32 SThread::Start(u32 stackSize) {
    // A finished joinable thread must be joined first, as overwriting its handle would leave no
    // way to reclaim it. A detached one only has to have ended.
    if (m_running.load(std::memory_order_acquire) || (m_started && !m_detached)) return 0;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0;
    i32 ok = 1;
    if (stackSize != 0 && pthread_attr_setstacksize(&attr, stackSize) != 0) ok = 0;
    if (ok && m_detached && pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0) ok = 0;
    if (ok) {
        // Cleared before the running flag goes up: Kill acts only while that flag is 1, so this
        // reset cannot erase its request.
        m_stop.store(0, std::memory_order_relaxed);
        // Running from here, so that a Kill right after Start is never lost before the body begins.
        m_running.store(1, std::memory_order_release);
        pthread_t handle;
        if (pthread_create(&handle, &attr, &SThread::Entry, this) != 0) {
            m_running.store(0, std::memory_order_release);
            ok = 0;
        } else {
            m_handle = handle;
            m_started = 1;
        }
    }
    pthread_attr_destroy(&attr);
    return ok;
}

i32 SThread::Join() {
    if (m_handle == SThreadNoHandle || !m_started || m_detached) return 0;
    if (pthread_join(m_handle, nullptr) != 0) return 0;
    // The handle stays set, so this flag is what stops a second pthread_join on the same thread
    // and lets Start run again.
    m_started = 0;
    return 1;
}

i32 SThread::Kill() {
    if (m_handle == SThreadNoHandle || !m_running.load(std::memory_order_acquire)) return 0;
    m_stop.store(1, std::memory_order_release);
    return 1;
}

// For a detached thread Join returns 0 at once, so Close does not wait for its body.
void SThread::Close() {
    if (m_handle == SThreadNoHandle) return;
    m_stop.store(1, std::memory_order_release);
    Join();
    m_handle = SThreadNoHandle;
    m_started = 0;
}

i32 SThreadSleep(u32 ms) {
    timeval tv;
    tv.tv_sec = ms / 1000;
    // 1500 ms become 1 second and 500000 microseconds.
    tv.tv_usec = (ms % 1000) * 1000;
    return select(0, nullptr, nullptr, nullptr, &tv);
}

i32 SThreadYield() {
    timeval tv;
    tv.tv_sec = 0;
    // With 0 here select would only poll and return without waiting.
    tv.tv_usec = 1;
    return select(0, nullptr, nullptr, nullptr, &tv);
}

i32 SThreadGetCurID() { return static_cast<i32>(syscall(SYS_gettid)); }

void SThreadCancelPoint() {}

i32 SThreadAllocTLS() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) return -1;
    // Key 0 can be valid; only -1 means failure. Without a destructor, a stored pointer is not
    // freed when its thread ends.
    return static_cast<i32>(key);
}

i32 SThreadSetTLSValue(i32 key, void* value) {
    return pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0 ? 1 : 0;
}

void* SThreadGetTLSValue(i32 key) { return pthread_getspecific(static_cast<pthread_key_t>(key)); }

i32 SThreadFreeTLS(i32 key) { return pthread_key_delete(static_cast<pthread_key_t>(key)) == 0 ? 1 : 0; }
