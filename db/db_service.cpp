/*
 * Hands out database connections from one array of slots that the constructor allocates whole, so
 * a returned pointer stays valid while the service lives. AllocateProcedure claims an index by
 * raising an atomic count and then opens that slot; Close and GetStatInfo walk the indices below
 * the count. The last error is kept beside the count for a caller that got null.
 */
#include "db/db_service.h"

SMySQLService::SMySQLService() : m_slots(new SProcedure[kMaxProcedures]) { SMySQLLibraryInit(); }

SMySQLService::~SMySQLService() { Close(); }

void SMySQLService::Close() {
    u32 n = m_count.load(std::memory_order_acquire);
    for (u32 i = 0; i < n; ++i) m_slots[i].Close();
    m_count.store(0, std::memory_order_release);
    m_lastError.store(0, std::memory_order_relaxed);
}

IProcedure* SMySQLService::AllocateProcedure(const char* host, const char* user, const char* password,
                                             const char* database, u32 port, u32 maxPacket, u32 queueLength,
                                             u32 compress, const char* sslKey, const char* sslCert,
                                             const char* sslCa, const char* sslCaPath, const char* sslCipher) {
    u32 k = m_count.load(std::memory_order_acquire);
    // A failed exchange reloads k, so the limit is tested again on each try and two threads cannot
    // claim one index. With k = 799 the last slot is taken and the count becomes 800; the next
    // call returns null before the last error is touched.
    do {
        if (k >= kMaxProcedures) return nullptr;
    } while (!m_count.compare_exchange_weak(k, k + 1, std::memory_order_acq_rel));
    m_lastError.store(0, std::memory_order_relaxed);
    SProcedure& slot = m_slots[k];
    u32 error = 0;
    if (!slot.Open(host, user, password, database, port, maxPacket, queueLength, compress, sslKey, sslCert,
                   sslCa, sslCaPath, sslCipher, error)) {
        m_lastError.store(error, std::memory_order_relaxed);
        return nullptr;  // the slot stays counted and is never reused
    }
    return &slot;
}

void SMySQLService::GetStatInfo(u32& calls, u32& delivered, u32& replaced, u32* dropped) {
    u32 lost = 0;
    u32 n = m_count.load(std::memory_order_acquire);
    for (u32 i = 0; i < n; ++i) m_slots[i].AddStatInfo(calls, delivered, replaced, lost);
    if (dropped) *dropped += lost;
}

u32 SMySQLService::GetCnnError(u32& code) {
    code = m_lastError.load(std::memory_order_relaxed);
    return code;
}

IDBService* SCreateDBService(OrvDBType type) {
    if (type != kOrvDBMySQL) return nullptr;
    static SMySQLService service;  // made on first use, thread-safe; destroyed at exit
    return &service;
}
