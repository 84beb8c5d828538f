// The stored-procedure catalogue: one typed call SDB<Name> per procedure of the data database, generated at
// build time from logging/logic_procedure.table, and the name table g_ProcType.
//
// Every call: counts itself (SLogProcedure), takes the calling core's data-database handle for dbIndex (-1
// its own database, 0..n-1 a cross-server child's), builds "CALL <Name> (...)" with one push per argument,
// ends it with the context and queues it. It returns 1 when queued, 0 otherwise, and never waits: the result
// comes back later to the same core, which routes it by byte 0 of the context to one of its modules.
//   - str: a null pointer is sent as NULL, an empty text as ''.
//   - mstr: a null pointer refuses the call (counted as a call, not as a failure).
//   - bin: length 0 is sent as NULL whatever the pointer; a length with a null pointer refuses the call
//     (counted as a call, not as a failure).
//   - no handle (no core on this thread, or an index that names no database): 0, not counted as a failure.
//   - a push the builder refuses (it does not fit) or a full request ring: 0, counted as a failure.
// Texts and blobs reach the database only as escaped, quoted arguments of the call text.
//
// Threads: call on the thread of a core (center or world), which owns the handle. g_ProcType is constant.
//
// The numbering: the first kFixedProcCount procedures are numbered by the case-insensitive order of their
// names (kProcAckCashExchange 0 .. kProcWriteSystemLog 232); procedures added later take the numbers after
// them. kProc<Name> is each one's number, which indexes the global services' call and failure counters.
#pragma once
#include "db/db_procedure.h"
#include "platform/base.h"

// The database-result context: byte 0 is the database-result id of the module that receives the result
// (the core's dispatch hands a result without context to no module); the bytes after it are the caller's
// own. At most kProcContextSize bytes travel with the call; longer contexts are cut to that.
constexpr u32 kProcContextSize = 256;

// A context under construction, in the caller's storage. Put refuses (returns 0, leaves the context as it
// was) what would pass kProcContextSize. Any thread; not shared.
class SProcContext {
public:
    explicit SProcContext(u8 dbId) { m_bytes[0] = dbId; }
    i32 Put(const void* bytes, u32 length);
    template <typename T>
    i32 Put(const T& value) {
        return Put(&value, static_cast<u32>(sizeof value));
    }
    unsigned char* Data() { return m_bytes; }
    unsigned int Size() const { return m_size; }

private:
    unsigned char m_bytes[kProcContextSize] = {};
    u32 m_size = 1;
};

// Reads the caller's bytes back from a result's context (after byte 0). Get returns 0 (and leaves the value)
// when fewer bytes remain than asked for.
class SProcContextReader {
public:
    SProcContextReader(const u8* context, u32 length) : m_p(context), m_left(context ? length : 0) { Skip(1); }
    u8 DbId() const { return m_id; }
    i32 Get(void* out, u32 length);
    template <typename T>
    i32 Get(T& value) {
        return Get(&value, static_cast<u32>(sizeof value));
    }
    u32 Left() const { return m_left; }

private:
    void Skip(u32 n);
    const u8* m_p;
    u32 m_left;
    u8 m_id = 0;
};

#include "logging/logic_procedure_calls.h"

// The procedure names in number order: entry n is what call n sends to the database.
extern const char* const g_ProcType[kProcCount];

// The name of procedure id, or null outside 0..kProcCount-1.
const char* SGetProcName(i32 id);

// The steps the generated calls share; nothing else uses them.
namespace orv_proccall {
// Counts the call, takes the handle and its builder and begins the call; null when there is no handle.
IProcArgs* Start(i32 id, int dbIndex, IProcedure*& proc);
// Counts a failure; returns 0.
int Failed(i32 id);
// Ends the call with the context and queues it: 1, or 0 with the failure counted.
int Finish(i32 id, IProcedure* proc, IProcArgs* args, unsigned char* ctx, unsigned int ctxLen);
inline i32 PushText(IProcArgs* args, const char* text) { return text ? args->Push(text) : args->Push(SNull{}); }
inline i32 PushBlob(IProcArgs* args, const SBinary& blob) {
    return blob.length ? args->Push(blob) : args->Push(SNull{});
}
}  // namespace orv_proccall
