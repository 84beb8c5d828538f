// The database service: a fixed pool of 800 procedure slots, each its own MySQL connection with its own
// worker thread. Every core takes its slots at start-up and queues stored-procedure calls into them without
// ever waiting for the database.
#pragma once
#include <atomic>
#include <memory>

#include "db/db_procedure.h"

typedef i32 OrvDBType;
constexpr OrvDBType kOrvDBMySQL = 0;

// Not reference counted: AddRef and GetRef give 1, Release does nothing.
class IDBService : public IOrvane {
public:
    // Nothing to start; 1.
    virtual i32 Start() = 0;
    // Closes every slot handed out (joining each worker); the count and the last error go to 0. Call it when no
    // core uses its procedures any more.
    virtual void Close() = 0;
    // A new connection, or null: when all 800 slots were handed out (the last error stays), on bad arguments
    // (last error 0) or when the connection failed (last error = the MySQL error number). host, user and
    // password must not be null; maxPacket >= 528; queueLength >= 3 in practice (each ring holds
    // queueLength x maxPacket bytes). The SSL settings are used only when sslKey is not null. The procedure
    // belongs to the service and lives until Close. Any thread.
    virtual IProcedure* AllocateProcedure(const char* host, const char* user, const char* password,
                                          const char* database, u32 port, u32 maxPacket, u32 queueLength,
                                          u32 compress, const char* sslKey, const char* sslCert,
                                          const char* sslCa, const char* sslCaPath, const char* sslCipher) = 0;
    // Adds the sums over the slots handed out to the caller's counters (set them to 0 first): calls, results
    // delivered, results replaced by execution code 668, and (when given) results lost because the result
    // ring could not take even the replacement. Any thread.
    virtual void GetStatInfo(u32& calls, u32& delivered, u32& replaced, u32* dropped = nullptr) = 0;
    // The MySQL error number of the last allocation that got a slot (0 when it succeeded or failed before
    // reaching MySQL); also stored in `code`.
    virtual u32 GetCnnError(u32& code) = 0;
};

class SMySQLService : public IDBService {
public:
    static constexpr u32 kMaxProcedures = 800;

    SMySQLService();
    // Closes every connection still open.
    ~SMySQLService();
    SMySQLService(const SMySQLService&) = delete;
    SMySQLService& operator=(const SMySQLService&) = delete;

    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }

    i32 Start() override { return 1; }
    void Close() override;
    IProcedure* AllocateProcedure(const char* host, const char* user, const char* password, const char* database,
                                  u32 port, u32 maxPacket, u32 queueLength, u32 compress, const char* sslKey,
                                  const char* sslCert, const char* sslCa, const char* sslCaPath,
                                  const char* sslCipher) override;
    void GetStatInfo(u32& calls, u32& delivered, u32& replaced, u32* dropped = nullptr) override;
    u32 GetCnnError(u32& code) override;

    // Slots handed out so far (never above 800).
    u32 GetAllocated() const { return m_count.load(std::memory_order_acquire); }

private:
    std::atomic<u32> m_count{0};
    std::atomic<u32> m_lastError{0};
    std::unique_ptr<SProcedure[]> m_slots;
};

// Type 0 (kOrvDBMySQL): the process-wide service, made on the first call and destroyed at process exit. Any
// other type: null. Any thread.
IDBService* SCreateDBService(OrvDBType type);
