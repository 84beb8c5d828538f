// A stored-procedure slot: one MySQL connection, the call builder, a request ring the owning core queues
// calls into, a worker thread that runs them in order, and a result ring the core collects answers from.
//
// Call text: "CALL name (" + arguments separated by "," + ");SELECT @result". NULL is written bare; numbers
// are quoted ('5'); texts and blobs are escaped for the connection and quoted. The request record that
// carries a call to the worker: context length u32, text length u32, 256 context bytes, the text.
//
// Threads: the owning core alone builds calls (Begin .. CallProcedure) and collects results (GetResult); the
// worker alone uses the connection after Open. Open and Close run while the core does not use the slot.
#pragma once
#include <atomic>

#include "db/db_datatable.h"
#include "db/db_mysql.h"
#include "platform/ringbuffer.h"
#include "platform/thread.h"
#include "platform/wakeup.h"

// SQL NULL as an argument.
struct SNull {};
// A blob argument: `length` bytes at `data`. A null `data` with length 0 is written as NULL.
struct SBinary {
    const void* data;
    u32 length;
};

// Builds one call. Every operation returns 1 on success, 0 on failure. Owning core's thread only.
class IProcArgs : public IOrvane {
public:
    // Starts a call of procedure `name`, which must be 1 to 64 of A-Z a-z 0-9 _; any other name (or null)
    // voids the call so that nothing of it can be queued.
    virtual i32 Begin(const char* name) = 0;
    // Closes the text and stores the first min(length, 256) context bytes, which come back unchanged with the
    // result. 0 when no call is under construction. The builder keeps the call: CallProcedure may queue it
    // again, and the next Begin starts afresh.
    virtual i32 End(const void* context, u32 length) = 0;
    // Appends one argument. 0 when no call is under construction (or it was ended). A text or blob that does
    // not fit leaves the call as it was; any other piece that does not fit voids the call.
    virtual i32 Push(SNull value) = 0;
    virtual i32 Push(SBinary value) = 0;
    virtual i32 Push(char value) = 0;  // a signed 8-bit number
    virtual i32 Push(unsigned char value) = 0;
    virtual i32 Push(short value) = 0;
    virtual i32 Push(unsigned short value) = 0;
    virtual i32 Push(int value) = 0;
    virtual i32 Push(unsigned int value) = 0;
    virtual i32 Push(long long value) = 0;
    virtual i32 Push(unsigned long long value) = 0;
    // A zero-terminated text; a null pointer is written as NULL.
    virtual i32 Push(const char* value) = 0;
    virtual i32 Push(char* value) = 0;

    // i64 and u64 are long and unsigned long here; without these they would be ambiguous.
    i32 Push(long value) { return Push(static_cast<long long>(value)); }
    i32 Push(unsigned long value) { return Push(static_cast<unsigned long long>(value)); }
};

// The queue side of a slot. Not reference counted (AddRef and GetRef give 1, Release does nothing).
class IProcedure : public IOrvane {
public:
    // The builder of this procedure; lives as long as the procedure.
    virtual IProcArgs* GetArgsInterface() = 0;
    // Queues the call built since Begin and ended with End. 0 when there is none or the request ring is full
    // (nothing queued). Every call of it is counted.
    virtual i32 CallProcedure() = 0;
    // The next answer, or null when none is waiting. The result (owned by the procedure) stays valid until
    // the next GetResult on this procedure.
    virtual IProcResult* GetResult() = 0;
};

class SProcedure : public IProcedure, public IProcArgs {
public:
    SProcedure() = default;
    ~SProcedure() { Close(); }
    SProcedure(const SProcedure&) = delete;
    SProcedure& operator=(const SProcedure&) = delete;

    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }

    IProcArgs* GetArgsInterface() override { return this; }
    i32 CallProcedure() override;
    IProcResult* GetResult() override;

    using IProcArgs::Push;
    i32 Begin(const char* name) override;
    i32 End(const void* context, u32 length) override;
    i32 Push(SNull value) override;
    i32 Push(SBinary value) override;
    i32 Push(char value) override;
    i32 Push(unsigned char value) override;
    i32 Push(short value) override;
    i32 Push(unsigned short value) override;
    i32 Push(int value) override;
    i32 Push(unsigned int value) override;
    i32 Push(long long value) override;
    i32 Push(unsigned long long value) override;
    i32 Push(const char* value) override;
    i32 Push(char* value) override;

    // Connects and starts the worker. host, user and password must not be null, maxPacket at least 528,
    // queueLength at least 1 (the rings need 3 or more); the SSL settings are used when sslKey is not null.
    // 0 on failure, with `error` the MySQL error number (0 when MySQL was not reached); the slot is then closed.
    // A failed connection is reported on standard error with the number and the client library's message;
    // credentials are never logged. Results poke the calling thread's wake-up (SGetThreadWakeup), if any.
    i32 Open(const char* host, const char* user, const char* password, const char* database, u32 port,
             u32 maxPacket, u32 queueLength, u32 compress, const char* sslKey, const char* sslCert,
             const char* sslCa, const char* sslCaPath, const char* sslCipher, u32& error);
    // Stops and joins the worker (after the call it is running, if any), closes the connection and frees the
    // memory; the statistics go back to 0.
    void Close();
    // Adds this slot's statistics: every CallProcedure, results delivered, results replaced by execution code
    // 668, and results lost because not even the replacement fitted. Any thread.
    void AddStatInfo(u32& calls, u32& delivered, u32& replaced, u32& dropped) const;

    // The request record under construction (head and text) and its length; null and 0 when no call is.
    // For diagnostics and tests; owning core's thread.
    const u8* PendingRecord(u32& length) const;

private:
    // The worker thread's body.
    void ProcessQuery();
    // Queues nothing; resets the record so the call cannot be queued.
    void Void();
    // Appends n bytes of text when they and a zero fit the space; otherwise voids the call.
    i32 Put(const char* text, u32 n);
    i32 PushNumber(const char* text, u32 n);
    i32 PushBytes(const char* bytes, u32 length);
    u32 Space() const;
    u32 Building() const { return m_pos > kRecordHead && !m_ended; }
    void Deliver(SDataTable& table);

    static constexpr u32 kRecordHead = 264;

    SDataTable m_result;
    SRingBuffer m_requests;
    SRingBuffer m_results;
    u8* m_record = nullptr;
    u32 m_pos = 0;
    u32 m_hasArg = 0;
    u32 m_ended = 0;
    u32 m_maxPacket = 0;
    u32 m_queueLength = 0;
    u8* m_block = nullptr;  // both rings, the record and the worker's table
    u8* m_workTable = nullptr;
    SMySQLConnection m_conn;
    std::atomic<u32> m_running{0};
    std::atomic<u32> m_calls{0};
    std::atomic<u32> m_delivered{0};
    std::atomic<u32> m_replaced{0};
    std::atomic<u32> m_dropped{0};
    u32 m_lastDropLog = 0;
    u32 m_dropsLogged = 0;
    SThreadHelper<SProcedure> m_worker;
    // The worker sleeps on its own wake-up while no request waits; the opener's loop (when it sleeps on one)
    // is poked for every result.
    SWakeup* m_workerWake = nullptr;
    SWakeup* m_ownerWake = nullptr;
};
