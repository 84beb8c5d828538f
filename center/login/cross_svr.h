// The cross-server link: the center module that joins a parent (cross) server and its children. The parent
// listens on WarGatePort for the game servers of its "GNode%d" sections; a child connects, registers with its
// 4-byte SvrId, and both sides ping every 5 s and drop a link that stays silent for more than 30 s. Over the
// links run named script calls, the exchange of players and the league-war data.
//
// Center runner only; the network layer's threads move the bytes.
#pragma once
#include <list>
#include <string>

#include "core/center_core.h"
#include "core/logic_module.h"
#include "core/svr_startup_cfg.h"

class IServer;
class IClient;
class IConnection;
class IScriptEnv;
class ICompressor;

// Message ids of a child to its parent.
enum : u16 { SXC_PING = 0, SXC_RPC = 1, SXC_EXCHG_REQ = 2, SXC_EXCHG_RSP = 3, SXC_STATE_QUERY = 4, SXC_COUNT = 5 };
// Message ids of the parent to a child.
enum : u16 {
    SXP_PING = 0,
    SXP_RPC = 1,
    SXP_KEY_OFFLINE = 2,
    SXP_EXCHG_RSP = 3,
    SXP_EXCHG_REQ = 4,
    SXP_LGWAR_DATA = 5,
    SXP_COUNT = 6,
};
constexpr u32 kCrossExchgReqSize = 85;
constexpr u32 kCrossExchgRspSize = 88;
constexpr u32 kCrossStateQuerySize = 34;
constexpr u32 kCrossKeyOfflineSize = 38;
constexpr u32 kCrossMaxPacket = 32768;
constexpr u32 kCrossLinkTimeoutMs = 30000;
constexpr u32 kCrossPingMs = 5000;

// What the link reads of the start-up file.
struct SCrossCfg {
    struct Node {
        i32 svrId = -1;
        char svrIp[64] = {};
        char resolvedIp[20] = {};  // the dotted address SvrIp names; empty when it does not resolve
        u32 clientPort = 0;
    };
    u32 svrType = 0;
    i32 svrId = 0;
    i32 warSvrId = -1;
    char warSvrIp[64] = {};
    i32 warGatePort = 0;
    i32 warClientPort = 0;
    i32 hostCnt = 0;  // WarHostGameSvrCnt, at most 128 used
    Node nodes[SSC_GNODE_COUNT];

    // From the loaded start-up configuration and the process's server type and id.
    void Load();
    // Fills every node's resolved address.
    void Resolve();
};

// A connection accepted on the gate that has not registered yet.
struct SPrepareConData {
    IConnection* conn;
    u32 acceptedAt;
};

class SGCrossSvr : public ICenterLogicModule, public ICrossSvrLink {
public:
    SGCrossSvr();
    ~SGCrossSvr() override;

    u32 Init() override;
    void Unit() override;
    void Breathe() override;

    i32 SendMsgToChildSvr(i32 childIndex, u8* msg, i32 len) override;
    i32 SendMsgToParentSvr(u8* msg, i32 len) override;

    IConnection* GetChildConnection(i32 index) const;
    i32 IsChildConnected(i32 index) const;
    // Connections accepted that have not registered yet.
    u32 GetPendingCount() const { return static_cast<u32>(m_pending.size()); }
    i32 IsParentConnected() const;

    // The child index whose "GNode%d" SvrId equals svrId; -1 when none.
    i32 FindValidChildSvr(u32 svrId) const override;
    // -2 for the cross server, -1 for this server, else the child index, else -3.
    i32 CrossFindChildSvrIdx(u32 svrId) const;
    // Where players of server svrId connect; "" and port 0 when the id is not configured.
    const char* CrossFindClientGate(u32 svrId, u32& port) const;

    i32 OpenGate();
    void CloseGate() { m_gateOpen = 0; }

    // Sends the named script call (name, then values already packed) to the parent / child i.
    i32 SendRpcToParent(const char* name, const u8* vals, u32 valsLen);
    i32 SendRpcToChild(i32 childIndex, const char* name, const u8* vals, u32 valsLen);

    // On the parent: the league-war data, compressed, to child i. 1 when sent.
    i32 SendLgWarSaveData(i32 childIndex, const u8* data, u32 len);

    // Test seams: the configuration used instead of the start-up file, a clock in milliseconds, the script
    // state named calls run in (default: the center's).
    void UseCfg(const SCrossCfg& cfg);
    void SetClock(u32 (*now)()) { m_clock = now; }
    void SetScriptEnv(IScriptEnv* env) { m_env = env; }
    // Also hands every system debug line to sink.
    void SetLogSink(void (*sink)(const char*)) { m_logSink = sink; }
    void SetCompressor(ICompressor* z) { m_compressor = z; }
    // Takes the decompressed league-war blocks a child receives.
    void SetLgWarSink(void (*sink)(const u8*, u32)) { m_lgWarSink = sink; }
    const SCrossCfg& Cfg() const { return m_cfg; }
    u32 ChildCount() const { return m_childCount; }

private:
    struct ChildSlot {
        IConnection* conn = nullptr;
        u32 lastMsg = 0;
    };
    typedef void (SGCrossSvr::*ParentHandler)(u8* msg, u32 len);
    typedef void (SGCrossSvr::*ChildHandler)(i32 index, u8* msg, u32 len);

    u32 Now() const;
    void Log(const char* text) const;
    i32 IsCross() const { return m_cfg.svrType == 1; }

    void ProcessParentConnection();
    void ProcessParentSvrMsg();
    void OrderReconnectParentSvr();
    void OnParentConnected();
    void OnParentDisconnect();
    void ShutParentLink();

    void ProcessChildSvrConnection();
    void ProcessChildSvrMsg();
    void RegChild(i32 index, IConnection* conn);
    void UnregChild(i32 index);
    void OnChildConnected(i32 index);
    void OnChildDisconnected(i32 index);
    // 1 when the peer's address is one configured for some child slot (index -1) or for slot index.
    i32 PeerAllowed(IConnection* conn, i32 index) const;

    void ChkSendPing();
    void RunRpc(u8* msg, u32 len, const char* from);

    void ProcessParentPing(u8* msg, u32 len);
    void ProcessParentRPC(u8* msg, u32 len);
    void ProcessExchgKeyOffline(u8* msg, u32 len);
    void ProcessExchgRsp(u8* msg, u32 len);
    void ProcessParentExchgReq(u8* msg, u32 len);
    void ProcessLgWarSaveRsp(u8* msg, u32 len);

    void ProcessChildPing(i32 index, u8* msg, u32 len);
    void ProcessChildRpc(i32 index, u8* msg, u32 len);
    void ProcessChildExchgReq(i32 index, u8* msg, u32 len);
    void ProcessChildExchgRsp(i32 index, u8* msg, u32 len);
    void PrpcessExcheStateQuery(i32 index, u8* msg, u32 len);

    static const ParentHandler m_ParentProtocolProcess[SXP_COUNT];
    static const ChildHandler m_ChildProtocolProcess[SXC_COUNT];

    SCrossCfg m_cfg;
    u32 m_cfgInjected = 0;
    u32 (*m_clock)() = nullptr;
    IScriptEnv* m_env = nullptr;
    void (*m_logSink)(const char*) = nullptr;
    ICompressor* m_compressor = nullptr;
    void (*m_lgWarSink)(const u8*, u32) = nullptr;

    // parent role
    IServer* m_server = nullptr;
    u32 m_gateOpen = 0;
    std::list<SPrepareConData> m_pending;
    ChildSlot* m_children = nullptr;
    u32 m_slotCount = 0;
    u32 m_childCount = 0;

    // child role
    IClient* m_client = nullptr;
    IConnection* m_parent = nullptr;
    u32 m_parentLastMsg = 0;
    u32 m_connectAt = 0;  // stamp of the attempt under way
    u32 m_attempting = 0;
    u32 m_hasParent = 0;

    u32 m_lastPing = 0;
};

// The center's cross-server link; null off the center or when its slot holds another module.
SGCrossSvr* SGetCrossSvr();
