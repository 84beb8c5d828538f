// The center's side of center-world messaging: one messager per world (its batch buffer toward that world
// and the state the world reported), the round-robin drain of the worlds' rings, the dispatch of every world
// message (batch, named script call, module message), and the script functions SCallWorld and
// SNotiWorldState.
//
// The communication is a member of the center core and runs only on the center runner; nothing is locked.
#pragma once
#include <memory>

#include "core/c2w_messager.h"
#include "platform/base.h"

struct lua_State;
class IRunnerMgr;
class SRingBuffer;
class SCenterModuleMgr;
class SServerCore;
class SCenterCommunication;

// What a world has reported of itself.
enum enW2CFrameStateCode : u32 {
    W2C_STATE_NONE = 0,
    W2C_STATE_STARTED = 1,
    W2C_STATE_STOPPED = 2,
};

// The world id that addresses every world at once.
constexpr u32 SWORLD_ID_ALL = 0xFFFFFFFEu;

// The center's queue toward one world.
class SC2WMessager {
public:
    SC2WMessager() = default;
    SC2WMessager(const SC2WMessager&) = delete;
    SC2WMessager& operator=(const SC2WMessager&) = delete;

    // Empty batch, state 0, last flush now.
    void Init(SCenterCommunication* owner, u32 worldId);
    // Queues one message, flushing a full batch first; 1 when queued. A refusal (longer than 15356 bytes,
    // or a full batch that the ring would not take) is logged "Center to World Buffer SendFailed!".
    i32 SendMsgTo(const void* msg, u32 len);
    // Appends one message to the batch; 0 (nothing changed) when it does not fit the room left.
    i32 CacheOneMsgToWorld(const void* msg, u32 len);
    // CacheOneMsgToWorld, and when the batch is full a flush and one more try; the last try's result. Not logged.
    i32 CacheMsgToWorld(const void* msg, u32 len);
    // Sends the batch (plain up to 99 bytes, else LZO-compressed when shorter); 1 when sent or empty. When
    // the ring refuses it, "Center to World Buffer Overflow!" is logged and the batch stays for the next flush.
    i32 FlushMsgToWorld();

    u32 GetWorldId() const { return m_worldId; }
    u32 GetState() const { return m_state; }
    void SetState(u32 state) { m_state = state; }
    const SMsgBatch& GetBatch() const { return m_batch; }

private:
    friend class SCenterCommunication;
    static i32 SendToRing(void* ctx, const u8* data, u32 len);

    SMsgBatch m_batch;
    u32 m_state = W2C_STATE_NONE;
    u32 m_worldId = 0;
    SCenterCommunication* m_owner = nullptr;
    // The ring from this world, when Init ran on the center runner; else it is found per read.
    SRingBuffer* m_in = nullptr;
};

class SCenterCommunication final : private IC2WMsgSink {
public:
    SCenterCommunication();
    ~SCenterCommunication();
    SCenterCommunication(const SCenterCommunication&) = delete;
    SCenterCommunication& operator=(const SCenterCommunication&) = delete;

    // The parts it works with, none owned: the core (compressor, script state, logger), its module manager,
    // the runner manager whose runners 1..worldCount carry the worlds. Before Init.
    void Bind(SServerCore* core, SCenterModuleMgr* modules, IRunnerMgr* runners, i32 worldCount);
    // 0 for a world count below 1, without a runner manager or script state, or when SCallWorld cannot be
    // registered; else makes the messagers (world ids 1..N) and becomes the calling thread's communication
    // (SGetCenterCommunication). On the center runner.
    u32 Init();
    // Destroys the messagers; the thread has no communication afterwards.
    void Unit();

    // worldId 1..N: that world's SendMsgTo; SWORLD_ID_ALL: every world in order, and 1; any other id: 0.
    i64 SendMsgToWorld(u32 worldId, const void* msg, i32 len);
    // Once per center pass: sweeps the worlds' rings taking at most one packet of each per sweep, until a
    // sweep finds none; then flushes every messager.
    void ProcessWorldMsg();
    // Dispatches one packet of the world at worldIndex (0-based). msg must be writable (a named call unpacks
    // its values in place).
    void ProcessWorldProtocol(u32 worldIndex, u8* msg, u32 len);
    // A named script call of the center's world messages (first byte 1): the function of the path named in
    // it, with its packed values; 1 when it ran without a script error. msg must be writable.
    i32 ProcessRPC(u8* msg, u32 len);
    // The script function SCallWorld(worldId, name, ...): a type-1 call with the values from argument 3 in an
    // 8192-byte buffer, queued for that world (-2: every world). One result, 1 when queued.
    static int SLAPICallWorldScript(lua_State* L);
    // Records a world's state; 1 and 2 tell every center module (OnWorldConnect / OnWorldDisconnect). A world
    // id outside 1..N is ignored.
    void NotifyWorldState(u32 worldId, u32 state);
    // 1 when every world reported 1 (resp. 2), or when there are no messagers.
    i32 IsAllWorldStartupReady() const;
    i32 IsAllWorldShutdownReady() const;

    i32 GetWorldCount() const { return m_worldCount; }
    // The messager of world id 1..N, or null.
    SC2WMessager* GetMessager(u32 worldId);
    const SC2WReader& GetReader() const { return m_reader; }

private:
    friend class SC2WMessager;
    void OnMessage(const u8* msg, u32 len) override;
    i32 AllInState(u32 state) const;

    SServerCore* m_core = nullptr;
    SCenterModuleMgr* m_modules = nullptr;
    IRunnerMgr* m_runners = nullptr;
    i32 m_worldCount = 0;
    std::unique_ptr<SC2WMessager[]> m_messagers;
    u32 m_messagerCount = 0;
    SC2WReader m_reader;
    u32 m_curWorld = 0;  // index of the world whose packet is being dispatched
};

// The calling thread's center communication (set by Init on the center runner), or null.
SCenterCommunication* SGetCenterCommunication();
// Queues a message for world worldId, or for every world with -2 (SWORLD_ID_ALL); see SendMsgToWorld.
// 0 off the center runner. Center runner only.
i64 SSendMsgToWorld(u32 worldId, const void* msg, i32 len);
// The center's script function: NotifyWorldState of the calling center; nothing off the center runner.
void SNotiWorldState(u32 worldId, i32 state);
