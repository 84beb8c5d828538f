// A world's side of center-world messaging and its client router: the batch buffer toward the center, the
// drain of the center's ring with the dispatch of every message (batch, named script call, module message),
// the script functions SCallCenter, SCallClient and SCallCenterCB, and the routing of each client packet of
// the world's players (size checks, the client script call through "C2SGate", the echo, module dispatch).
//
// The communication is a member of its world core and runs only on that world's runner; nothing is locked.
#pragma once
#include "core/c2w_messager.h"
#include "platform/base.h"

struct lua_State;
class IRunnerMgr;
class SRingBuffer;
class SServerCore;
class SWorldModuleMgr;

// What the router and the sender need of a world player object (subsystem 7 installs them). The object is
// at SPlayerPoolObject of the player's pool index; its first field (i32) is that index, its second (u32)
// its player id, 0 when the slot holds no valid player.
struct SWorldPlayerOps {
    // Hands a message for the client to the player's messager; 1 when taken.
    i32 (*sendToClient)(void* player, const u8* msg, int len, u32 flag) = nullptr;
    // 1 when the player's watch recorder records client messages (watch level above 1).
    u32 (*isNeedRecordProtocol)(void* player) = nullptr;
    void (*recordC2SProtocol)(void* player, const u8* msg, int len) = nullptr;
};
// Installs the operations (copied). Main thread, before the world runners start.
void SSetWorldPlayerOps(const SWorldPlayerOps& ops);

// Where the player object of pool index playerIndex sits: the first 8-aligned address of its g_Players
// block (the pool's blocks are only 4-aligned, so a player block is 4 bytes longer than the object); null
// outside the pool. Any thread.
void* SPlayerPoolObject(int playerIndex);
// The player object of pool index playerIndex when the index lies in g_Players, the block exists, the
// object's first field is that index and its player id is not 0 (the player set clears the id when it lets a
// player go); else null. World runners.
void* SGetValidPlayer(int playerIndex);
// 1 while the calling world runs a named script call that came from the center; the objects the center
// calls by name check it, so that a script started by a client cannot reach them.
u32 SIsInCenterCall();
// 1 while the calling world runs a client's script call (a C2SGate function); what only content scripts may do
// refuses then.
u32 SIsInClientCall();

class SWorldCommunication final : private IC2WMsgSink {
public:
    SWorldCommunication();
    SWorldCommunication(const SWorldCommunication&) = delete;
    SWorldCommunication& operator=(const SWorldCommunication&) = delete;

    // The parts it works with, none owned: the core (compressor, script state, logger), its module manager,
    // the runner manager (runner 0 is the center), and the world's id. Before Init.
    void Bind(SServerCore* core, SWorldModuleMgr* modules, IRunnerMgr* runners, u32 worldId);
    // Runs "./scripts/c2srpc.lua" in the world's script state and registers SCallCenter and SCallClient;
    // 0 when either fails. Then an empty batch, last flush now, and the calling thread's communication
    // (SGetWorldCommunication). On the world runner.
    i32 Init();
    // The thread has no communication afterwards.
    void Unit();

    // Queues one message toward the center, flushing a full batch first; 1 when queued. A refusal is logged
    // "World to Center Buffer SendFailed!" (category 2, level 1).
    u32 SendMsgToCenter(const void* msg, u32 len);
    // Appends one message to the batch; 0 (nothing changed) when it does not fit the room left.
    i32 CacheOneMsgToCenter(const void* msg, u32 len);
    // CacheOneMsgToCenter, and when the batch is full a flush and one more try; the last try's result. Not
    // logged.
    i32 CacheMsgToCenter(const void* msg, u32 len);
    // Sends the batch; 1 when sent or empty. When the ring refuses it, "World to Center Buffer Overflow!" is
    // logged and the batch stays for the next flush.
    u32 FlushMsgToCenter();
    // Flushes when the batch holds anything and the millisecond clock moved since the last flush.
    void ChkCache();
    // Once per world pass: dispatches every packet waiting from the center, then ChkCache.
    void ProcessCenterMsg();
    // Dispatches one packet from the center; msg must be writable (a named call unpacks in place).
    void ProcessCenterProtocol(u8* msg, u32 len);

    // A named script call from the center (first byte 1): the function of the path named in it, with its
    // packed values; 1 when it ran without a script error. msg must be writable.
    i32 ProcessCenterRPC(u8* msg, u32 len);
    // The script function SCallCenter(name, ...): a type-1 call with the values from argument 2 in a
    // 10240-byte buffer, queued for the center. One result, 1 when queued.
    static int SLAPICallCenterScript(lua_State* L);
    // The script function SCallClient(player, name, ...): player a bound SPlayer of this world; a type-2 call
    // with the values from argument 3 in a 4096-byte buffer, sent to that player. One result, 1 when sent.
    static int SLAPICallClientScript(lua_State* L);

    // 0 for an index outside the player pool, an empty slot or an invalid player; else the player's
    // sendToClient result.
    i64 SendMsgToPlayer(int playerIndex, const u8* msg, int len, u32 flag);
    // One client packet of the player: 1 when accepted and dispatched, 0 when refused (the caller kicks).
    i64 ProcessPlayerMsg(int playerIndex, const u8* msg, int len);
    // Client message 0: the function of "C2SGate" named in bytes 1..31, with the player and the packed values
    // from byte 33; 1 when it ran without a script error.
    i32 ProcessClientRPC(int playerIndex, const u8* msg, int len);
    // Client message 1: answers the same five bytes; always 1.
    i32 ProcessPing(int playerIndex, const u8* msg, int len);

    u32 GetWorldId() const { return m_worldId; }
    const SMsgBatch& GetBatch() const { return m_batch; }
    const SC2WReader& GetReader() const { return m_reader; }

private:
    static i32 SendToRing(void* ctx, const u8* data, u32 len);
    void OnMessage(const u8* msg, u32 len) override;

    SServerCore* m_core = nullptr;
    SWorldModuleMgr* m_modules = nullptr;
    IRunnerMgr* m_runners = nullptr;
    // The ring from the center, when Init ran on the world's runner; else it is found per read.
    SRingBuffer* m_fromCenter = nullptr;
    u32 m_worldId = 0;
    SMsgBatch m_batch;
    SC2WReader m_reader;
};

// The calling thread's world communication (set by Init on a world runner), or null.
SWorldCommunication* SGetWorldCommunication();
// The calling world's SendMsgToCenter / SendMsgToPlayer / ProcessPlayerMsg; 0 off a world runner.
u32 SSendMsgToCenter(const void* msg, int len);
i64 SSendMsgToPlayer(int playerIndex, const u8* msg, int len, u32 flag);
i64 SProcessPlayerMsg(int playerIndex, const u8* msg, int len);
// Queues the call "SWCallBack" with the calling world's id and the two texts for the center; 1 when queued.
// (A null text is sent as an empty one.)
u32 SCallCenterCB(const char* a, const char* b);
