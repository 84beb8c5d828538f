/*
 * Carries stored-procedure calls from the owning core to a worker thread and their answers back.
 * Begin, the Push overloads and End write one record, a fixed head followed by the SQL text, in a
 * private buffer; CallProcedure puts it into the request ring and wakes the worker. ProcessQuery
 * takes records in order, runs each through the connection and passes the table to Deliver, which
 * fills the result ring that GetResult reads. Open places both rings, the record and the worker's
 * table in one block, and Close joins the worker before freeing it.
 */
#include "db/db_procedure.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <mysql.h>

#include "platform/time.h"

namespace {

// At this size 528 - 264 - 128 = 136 bytes remain for the text after the record head and the
// slack.
constexpr u32 kMinPacket = 528;
constexpr u32 kNameMax = 64;
// Room left unused at the end of the record, so a call text always stays below maxPacket - 128.
constexpr u32 kRecordSlack = 128;
constexpr u32 kPingIntervalMs = 20000;
// A lost result is logged at once and then at most once a minute, with the count so far.
constexpr u32 kDropLogIntervalMs = 60000;
// The second statement gives ExeSQL a result after the CALL's own and brings back the return code.
constexpr char kCallClose[] = ");SELECT @result";

u32 LoadU32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void StoreU32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

bool ValidName(const char* name) {
    if (!name) return false;
    u32 n = 0;
    for (; name[n]; ++n) {
        char c = name[n];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        // The name enters the SQL text unquoted and unescaped, so this check alone keeps other SQL
        // out of it. A 65th character, at index 64, ends the scan.
        if (!ok || n >= kNameMax) return false;
    }
    return n > 0;
}

}  // namespace

// ---- building a call (owning core) ----

u32 SProcedure::Space() const {
    // The sum is made in 64 bits so it cannot wrap, and a position inside the slack gives 0
    // instead of a huge unsigned difference.
    u64 used = static_cast<u64>(m_pos) + kRecordSlack;
    return used < m_maxPacket ? static_cast<u32>(m_maxPacket - used) : 0;
}

void SProcedure::Void() {
    if (!m_record) return;
    std::memset(m_record, 0, kRecordHead);
    // A position equal to the head size means "no call": Building, PendingRecord and CallProcedure
    // all require one beyond it.
    m_pos = kRecordHead;
    m_hasArg = 0;
    m_ended = 0;
}

i32 SProcedure::Put(const char* text, u32 n) {
    // One byte more than the text is demanded, so a space of 136 takes at most 135. Because a
    // failure voids the whole call, callers just return 0 and have no partial text to undo.
    if (static_cast<u64>(n) + 1 > Space()) {
        Void();
        return 0;
    }
    std::memcpy(m_record + m_pos, text, n);
    m_pos += n;
    return 1;
}

i32 SProcedure::Begin(const char* name) {
    if (!m_record) return 0;
    // Voiding comes before the name check, so a bad name also discards the previous call instead
    // of leaving it ready to be queued again.
    Void();
    if (!ValidName(name)) return 0;
    if (!Put("CALL ", 5) || !Put(name, static_cast<u32>(std::strlen(name))) || !Put(" (", 2)) return 0;
    return 1;
}

i32 SProcedure::End(const void* context, u32 length) {
    if (!Building()) return 0;
    if (!context) length = 0;
    if (!Put(kCallClose, sizeof(kCallClose) - 1)) return 0;
    if (length > kDBContextMax) length = kDBContextMax;
    // Cleared first so that a shorter context does not carry bytes of the previous call behind it.
    std::memset(m_record + 8, 0, kDBContextMax);
    if (length) std::memcpy(m_record + 8, context, length);
    StoreU32(m_record, length);
    // The worker compares this length with the packet's: procedure "p" without arguments makes 24
    // bytes of text, so m_pos is 288 and 288 - 264 = 24 is stored.
    StoreU32(m_record + 4, m_pos - kRecordHead);
    m_ended = 1;
    return 1;
}

i32 SProcedure::PushNumber(const char* text, u32 n) {
    if (!Building()) return 0;
    if (m_hasArg && !Put(",", 1)) return 0;
    if (!Put("'", 1) || !Put(text, n) || !Put("'", 1)) return 0;
    // Set only after the whole argument is written; from then on each further argument puts a
    // comma before itself.
    m_hasArg = 1;
    return 1;
}

i32 SProcedure::PushBytes(const char* bytes, u32 length) {
    if (!Building()) return 0;
    // Escaping can double every byte; refuse before anything is written so the call stays usable.
    if (Space() < 2ull * length + 2) return 0;
    if (m_hasArg && !Put(",", 1)) return 0;
    if (!Put("'", 1)) return 0;
    // The 128 bytes kept free at the record's end cover the escaper's worst case and its zero.
    u32 space = Space();
    // An empty text skips the escaper and becomes ''. For any other length a result of 0 means
    // failure, since escaping never shortens a text.
    u32 n = length ? m_conn.Escape(reinterpret_cast<char*>(m_record + m_pos), bytes, length) : 0;
    // The 64-bit sum matters when the library reports an error as -1: cast to u32 that is
    // 4294967295, and adding 1 in 32 bits would wrap to 0 and pass.
    if ((length && n == 0) || static_cast<u64>(n) + 1 > space) {
        Void();
        return 0;
    }
    m_pos += n;
    if (!Put("'", 1)) return 0;
    m_hasArg = 1;
    return 1;
}

i32 SProcedure::Push(SNull) {
    if (!Building()) return 0;
    if (m_hasArg && !Put(",", 1)) return 0;
    if (!Put("NULL", 4)) return 0;
    m_hasArg = 1;
    return 1;
}

i32 SProcedure::Push(SBinary value) {
    // A null pointer with a length is refused without touching the call.
    if (!value.data) return value.length ? 0 : Push(SNull{});
    return PushBytes(static_cast<const char*>(value.data), value.length);
}

i32 SProcedure::Push(const char* value) {
    if (!value) return Push(SNull{});
    size_t n = std::strlen(value);
    // Checked before the cast, which would turn a length of 4294967297 into 1.
    if (n > 0xFFFFFFFFu) return 0;
    return PushBytes(value, static_cast<u32>(n));
}

i32 SProcedure::Push(char* value) { return Push(static_cast<const char*>(value)); }

i32 SProcedure::Push(char value) {
    char text[32];
    // Going through signed char gives the same number whether plain char is signed or not: byte
    // 0xFF becomes -1.
    int n = std::snprintf(text, sizeof(text), "%d", static_cast<int>(static_cast<signed char>(value)));
    return PushNumber(text, static_cast<u32>(n));
}

i32 SProcedure::Push(unsigned char value) {
    char text[32];
    int n = std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
    return PushNumber(text, static_cast<u32>(n));
}

i32 SProcedure::Push(short value) {
    char text[32];
    int n = std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return PushNumber(text, static_cast<u32>(n));
}

i32 SProcedure::Push(unsigned short value) {
    char text[32];
    int n = std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
    return PushNumber(text, static_cast<u32>(n));
}

i32 SProcedure::Push(int value) {
    char text[32];
    int n = std::snprintf(text, sizeof(text), "%d", value);
    return PushNumber(text, static_cast<u32>(n));
}

i32 SProcedure::Push(unsigned int value) {
    char text[32];
    int n = std::snprintf(text, sizeof(text), "%u", value);
    return PushNumber(text, static_cast<u32>(n));
}

i32 SProcedure::Push(long long value) {
    char text[32];
    int n = std::snprintf(text, sizeof(text), "%lld", value);
    return PushNumber(text, static_cast<u32>(n));
}

i32 SProcedure::Push(unsigned long long value) {
    char text[32];
    // The longest 64-bit numbers, 18446744073709551615 and -9223372036854775808, take 20
    // characters, so 32 bytes hold either with its zero.
    int n = std::snprintf(text, sizeof(text), "%llu", value);
    return PushNumber(text, static_cast<u32>(n));
}

const u8* SProcedure::PendingRecord(u32& length) const {
    // Also answers before End, when both lengths in the record head are still 0.
    length = m_pos > kRecordHead ? m_pos : 0;
    return length ? m_record : nullptr;
}

// ---- queueing and collecting (owning core) ----

i32 SProcedure::CallProcedure() {
    // Counted before the checks, so refused calls are included.
    m_calls.fetch_add(1, std::memory_order_relaxed);
    if (m_pos <= kRecordHead || !m_ended) return 0;
    if (!m_requests.SendPak(m_record, m_pos)) return 0;
    // Notified after the record is in the ring, so the woken worker finds it.
    if (m_workerWake) m_workerWake->Notify();
    return 1;
}

IProcResult* SProcedure::GetResult() {
    u32 length = 0;
    const u8* packet = m_results.RecvPak(length);
    // Null stands for an empty ring and also for a packet that FromBytes rejects.
    if (!packet || !m_result.FromBytes(packet, length)) return nullptr;
    return &m_result;
}

// ---- opening and closing ----

i32 SProcedure::Open(const char* host, const char* user, const char* password, const char* database, u32 port,
                     u32 maxPacket, u32 queueLength, u32 compress, const char* sslKey, const char* sslCert,
                     const char* sslCa, const char* sslCaPath, const char* sslCipher, u32& error) {
    error = 0;
    if (!host || !user || !password || maxPacket < kMinPacket || queueLength < 1 ||
        m_running.load(std::memory_order_acquire) || m_block) {
        return 0;
    }
    u64 ring = static_cast<u64>(queueLength) * maxPacket;
    // The rings take 32-bit sizes. With 4 packets of 65536 bytes each ring has 262144 bytes and
    // the block 2 * 262144 + 2 * 65536 = 655360.
    if (ring > 0xFFFFFFFFull) return 0;
    // Both rings, the record under construction and the worker's table, made once.
    u64 total = 2 * ring + 2ull * maxPacket;
    m_block = new (std::nothrow) u8[total];
    if (!m_block) return 0;
    m_maxPacket = maxPacket;
    m_queueLength = queueLength;
    m_record = m_block + 2 * ring;
    m_workTable = m_record + maxPacket;
    std::memset(m_record, 0, maxPacket);
    m_pos = 0;
    m_hasArg = m_ended = 0;
    if (!m_requests.Init(m_block, static_cast<u32>(ring), maxPacket) ||
        !m_results.Init(m_block + ring, static_cast<u32>(ring), maxPacket)) {
        Close();
        return 0;
    }
    if (sslKey && !m_conn.SetSSL(sslKey, sslCert, sslCa, sslCaPath, sslCipher)) {
        Close();
        return 0;
    }
    if (!m_conn.Connect(host, user, password, compress, database, port)) {
        // Number and message are taken before Close, which frees the handle that holds them.
        error = m_conn.GetErrno();
        std::string why = SHideCredentials(m_conn.GetError(), user, password);
        std::fprintf(stderr, "db: connect failed, error %u: %s\n", error, why.c_str());
        Close();
        return 0;
    }
    m_workerWake = SAcquireWakeup();
    if (!m_workerWake) {
        Close();
        return 0;
    }
    m_ownerWake = SGetThreadWakeup();
    // Set before the thread starts; otherwise ProcessQuery could see 0 and leave at once.
    m_running.store(1, std::memory_order_release);
    m_worker.SetTarget(this, &SProcedure::ProcessQuery);
    if (!m_worker.Start()) {
        m_running.store(0, std::memory_order_release);
        std::fprintf(stderr, "db: worker thread did not start\n");
        Close();
        return 0;
    }
    return 1;
}

void SProcedure::Close() {
    // The order matters: clear the flag, wake a sleeping worker so it sees that, and join it. Only
    // then may the wake-up, rings, connection and block go, since the worker uses them all.
    // Requests still queued are dropped unrun. Open also calls this after a failure at any stage.
    m_running.store(0, std::memory_order_release);
    if (m_workerWake) m_workerWake->Notify();
    m_worker.Close();
    SReleaseWakeup(m_workerWake);
    m_workerWake = nullptr;
    m_ownerWake = nullptr;
    m_requests.Clear();
    m_results.Clear();
    m_result.FromBytes(nullptr, 0);
    m_conn.Close();
    delete[] m_block;
    m_block = m_record = m_workTable = nullptr;
    m_maxPacket = m_queueLength = 0;
    m_pos = m_hasArg = m_ended = 0;
    m_calls.store(0, std::memory_order_relaxed);
    m_delivered.store(0, std::memory_order_relaxed);
    m_replaced.store(0, std::memory_order_relaxed);
    m_dropped.store(0, std::memory_order_relaxed);
    m_lastDropLog = m_dropsLogged = 0;
}

void SProcedure::AddStatInfo(u32& calls, u32& delivered, u32& replaced, u32& dropped) const {
    // Adds to the caller's values, so several slots can be summed from zero; the four counters are
    // read one by one, not as a single snapshot.
    calls += m_calls.load(std::memory_order_relaxed);
    delivered += m_delivered.load(std::memory_order_relaxed);
    replaced += m_replaced.load(std::memory_order_relaxed);
    dropped += m_dropped.load(std::memory_order_relaxed);
}

// ---- the worker ----

void SProcedure::Deliver(SDataTable& table) {
    // The 4 extra bytes are the packet's length field: a table of 100 bytes needs 104.
    if (m_results.CanFill(table.UsedLength() + 4)) {
        m_results.SendPak(table.Bytes(), table.UsedLength());
        m_delivered.fetch_add(1, std::memory_order_relaxed);
        if (m_ownerWake) m_ownerWake->Notify();
        return;
    }
    // No room: tell the caller its call ran but the answer was lost, keeping the context so it reaches the
    // module that asked.
    table.ClearRows();
    table.SetExeCode(kDBExeRingFull);
    if (m_results.SendPak(table.Bytes(), kDBTableHeadSize)) {
        m_replaced.fetch_add(1, std::memory_order_relaxed);
        if (m_ownerWake) m_ownerWake->Notify();
        return;
    }
    u32 dropped = m_dropped.fetch_add(1, std::memory_order_relaxed) + 1;
    u32 now = SGetMilliSecondes();
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967290 to 5
    // it gives 11. The flag lets the first loss through whatever the clock says.
    if (m_dropsLogged == 0 || now - m_lastDropLog >= kDropLogIntervalMs) {
        std::fprintf(stderr, "db: result ring full, %u result(s) lost on this connection so far\n", dropped);
        m_lastDropLog = now;
        m_dropsLogged = 1;
    }
}

void SProcedure::ProcessQuery() {
    mysql_thread_init();
    u32 lastPing = SGetMilliSecondes();
    while (m_running.load(std::memory_order_acquire)) {
        u32 now = SGetMilliSecondes();
        if (now - lastPing > kPingIntervalMs) {
            if (m_conn.IsConnected()) m_conn.Ping();
            // Updated whether or not the ping succeeded, so an unreachable server is tried once
            // per interval and not on every pass.
            lastPing = now;
        }
        // Taken before the ring is checked, so a call queued between the check and Wait pokes
        // after this mark and is not slept through.
        u32 mark = m_workerWake->Mark();
        u32 length = 0;
        const u8* record = m_requests.RecvPak(length);
        if (!record) {
            // Nothing queued: sleep until the owner queues a call (or stops the worker), which pokes the
            // wake-up, or the next ping is due; there is nothing else to look at in between.
            u32 sincePing = SGetMilliSecondes() - lastPing;
            u32 untilPing = sincePing < kPingIntervalMs ? kPingIntervalMs - sincePing : 0;
            // The extra 1000 is one more millisecond, needed because the ping test is a strict
            // "greater than". At 5000 ms since the last ping this waits 15000 * 1000 + 1000.
            m_workerWake->Wait(mark, untilPing * 1000 + 1000);
            continue;
        }
        u32 ctxLen = length >= kRecordHead ? LoadU32(record) : 0;
        u32 textLen = length >= kRecordHead ? LoadU32(record + 4) : 0;
        // A skipped record delivers no result, so its caller gets no answer.
        if (length < kRecordHead || ctxLen > kDBContextMax || textLen != length - kRecordHead) {
            std::fprintf(stderr, "db: malformed request record of %u bytes skipped\n", length);
            continue;
        }
        SDataTable table;
        // The table must fit one packet of the result ring together with its 4-byte length.
        table.Init(m_workTable, m_maxPacket - 4);
        // The context is set before the query runs, so error answers carry it too; ExeSQL's return
        // value is not needed, as the table holds the execution code.
        table.SetArg(record + 8, ctxLen);
        m_conn.ExeSQL(reinterpret_cast<const char*>(record + kRecordHead), textLen, table);
        Deliver(table);
    }
    mysql_thread_end();
}
