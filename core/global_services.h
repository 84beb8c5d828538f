// The process-wide link to the management bridge and the per-procedure call counters.
//
// The bridge is a separate local process that creates a pair of shared-memory rings named after the run folder
// ("<base>_RD", which the server writes, and "<base>_WR", which it reads; base: the last component of the
// working directory, A-Z lower-cased). The server only attaches, and only to segments its own user owns and
// created with no group or other access; without them it runs on and every bridge operation does nothing.
// Over the link go XML notices and replies in 2068-byte packets; the bridge sends script texts (command 240)
// and the start-up configuration (command 243).
//
// Threads: the counters take atomic adds from any thread. Everything else is used by one thread at a time:
// the main thread during start-up and shut-down, the center runner while the runners run.
#pragma once
#include <atomic>

#include "platform/base.h"
#include "platform/ipcstream.h"
#include "platform/xmlserializer.h"
#include "script/script_dbg_svr.h"

class SIniConfigHelper;

// Notice event ids (EvtID).
enum SSvrEvent : i32 {
    SSE_STARTUP_READY = 1000,
    SSE_STARTUP_PREPARE = 1004,
    SSE_SHUT_STATE = 1014,
    SSE_LOG = 1100,  // + the log type
    SSE_COMMON = 1300,
    SSE_PLAYER_CNT = 4000,
    SSE_NET_STATE = 4001,
    SSE_DB_STATE = 4002,
    SSE_PAYMENT_STATE = 4003,
    SSE_CROSS_CHILDS = 5000,
    SSE_CROSS_PARENT = 5001,
};
typedef i32 SEventLevel;

// Bridge packet layout, both directions.
constexpr u32 kBridgePacketSize = 2068;
constexpr u32 kBridgePieceSize = 2048;
constexpr u16 kBridgePacketId = 241;
constexpr u16 kBridgeCmdScript = 240;
constexpr u16 kBridgeCmdStartupCfg = 243;
constexpr u32 kBridgeScriptPacketSize = 4108;
constexpr u32 kBridgeMoreFollows = 5;

// A reply document: <SvrMsg SId=".." RetCode=".."> with children P0, P1, ... The writer's buffer is taken once.
class SProRespSerializer {
public:
    SProRespSerializer() : m_xml(1048576) {}
    // Erases the writer and opens SvrMsg.
    void BeginGenerate(u32 sid, i32 retCode);
    void GenerateElem(i32 v);
    void GenerateElem(u32 v);
    void GenerateElem(i64 v);
    void GenerateElem(u64 v);
    void GenerateElem(const char* text, const char* codepage = nullptr);
    void GenerateElem(const u8* data, u32 len);  // Base64
    void EndGenerate() { m_xml.EndElement(); }
    const char* GetText() const { return m_xml.GetText(); }
    u32 GetLength() const { return m_xml.GetLength(); }

private:
    void OpenParam();

    SXmlSerialize m_xml;
    i32 m_param = 0;
    char m_name[256] = {};
};

// A notice document: <SvrMsg EvtID=".." Level=".."><Msg1/><Msg2/><Msg3/></SvrMsg> (end tags always written).
class SNotifyMsgSerializer {
public:
    SNotifyMsgSerializer() : m_xml(1048576) {}
    void GenNotifyMsg(SSvrEvent event, SEventLevel level, const char* msg1, const char* msg2, const char* msg3);
    const char* GetText() const { return m_xml.GetText(); }
    u32 GetLength() const { return m_xml.GetLength(); }

private:
    SXmlSerialize m_xml;
};

// What the state reports read from the modules above the core. A null entry reads as 0 (no billing report
// without paymentInfo). The center's modules install it; read on the center runner.
struct SBridgeSources {
    i32 (*onlineCount)() = nullptr;
    i32 (*lineOnlineCount)(i32 line) = nullptr;  // client line 1 or 2
    i32 (*queueCount)() = nullptr;
    // Fills the ten status words of the billing link; 0 when the login manager holds no billing link.
    i32 (*paymentInfo)(u32 words[10]) = nullptr;
    i32 (*isChildConnected)(i32 node) = nullptr;
    i32 (*isParentConnected)() = nullptr;
};

class SGlobalServices : public IScriptRemoteDbgAccountValidator {
public:
    SGlobalServices();
    ~SGlobalServices() = default;
    SGlobalServices(const SGlobalServices&) = delete;
    SGlobalServices& operator=(const SGlobalServices&) = delete;

    // Clears the stop request, the counters and the switches and tries to attach the bridge (sending the 1004
    // notice with the process id); without one it writes "Bridge failed" to the start-up log file. → 1
    // either way. Main thread, start-up step 2.
    i32 Init();
    // The same attach on the rings of an explicit base name (Init takes it from the working directory).
    i32 InitBridgeService(const char* baseName);
    // Start-up with a bridge: serves the waiting commands. 0 without a bridge or after a start-up
    // configuration that did not parse, else 1. Main thread.
    i32 StartupLoop();
    // The start-up configuration that command 243 delivered, handed over once (the caller owns it); null
    // until then. Main thread.
    SIniConfigHelper* TakeStartupCfg();
    // Once per center pass: serves the bridge and sends the due reports; 0 once a stop has been requested,
    // else 1. Center runner.
    i32 ServiceLoop();
    // Shut-down step 6: the failure report. The rings stay attached until the process ends. Main thread.
    void Unit();

    // 1 once the bridge rings are attached; never cleared.
    u32 IsConnected() const { return m_connected; }
    // Cuts a document into pieces and sends them; with reply set the packets carry the current request id,
    // else 0. 0 without a bridge or when a piece does not fit the ring (the rest is dropped); 1 when every
    // piece went, also for length 0 (nothing sent).
    i32 SendResultToBridge(const u8* data, u32 length, u32 reply);

    // Notices; nothing without a bridge.
    void SendSvrStartupReady();
    void SendSvrStartupPrepare();
    void SendShutState();
    // Event 1100 + type; the send result.
    i32 SendLog(i32 type, const char* text, i32 level);
    void SendCommon(i32 unused, const char* msg1, const char* msg2, const char* msg3, i32 level);
    void SendPlayerCnt();
    void SendNetState();
    void SendDBState();
    void SendPaymentState();
    void SendProcState();
    void SendCrossState();
    // Sends the reports whose period has passed (strictly) since their last report at clock now (ms).
    void BridgeStateKeep(u32 now);

    // Script methods (center script state). Each replies under the current request id (-1 outside one).
    void StopGame();
    void GetPid();
    void EnableGlobalGM(u32 on);
    void CommonOP(const char* text);
    void AppendPrint(const char* text);
    void GetVersion();
    void GetSvrState();
    void GetStartedTime();
    void EnableDBStat(u32 on);
    void OutputDBFailed();

    // The remote script debugger's login check: the account's salted digest in the account file named by the
    // start-up configuration; every login fails without the file. Debug server's thread.
    u32 IsAccountValid(const char* account, const char* password) override;

    u32 IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }
    u32 IsDBStatOn() const { return m_procStat; }
    i32 GetCurRequest() const { return m_curRequest; }

    // Counts one call / one failed call of the stored procedure id (0..511; others ignored). Any thread.
    void StatProc(i32 id);
    void StatDBFailed(i32 id);
    i32 GetProcCount(i32 id) const;
    i32 GetDBFailedCount(i32 id) const;

    // The start time (Unix seconds) noted by the start-up; main thread before the runners start.
    void SetStartedTime(i64 seconds) { m_started = seconds; }

    // The handler of one command packet (length at least 8); unknown ids and short packets are ignored.
    void ProcessCommand(const u8* packet, u32 length);

private:
    typedef void (*SCmdHandler)(SGlobalServices& self, const u8* packet, u32 length);

    void BridgeLoop(u32 reports);
    static void ProcessExcScript(SGlobalServices& self, const u8* packet, u32 length);
    static void ProcessStartupCfg(SGlobalServices& self, const u8* packet, u32 length);
    void RunScript(const u8* packet, u32 length);
    void TakeStartupText(const u8* packet, u32 length);
    i32 SendNotice(SSvrEvent event, SEventLevel level, const char* m1, const char* m2, const char* m3);
    i32 SendReply();
    void ReplyEmpty();

    static SCmdHandler m_M2SProtocolProcess[244];

    SIPCStream m_bridge;
    u32 m_connected = 0;
    SProRespSerializer m_resp;
    SNotifyMsgSerializer m_notify;
    i32 m_curRequest = -1;
    u32 m_replied = 0;  // a reply went out since the current request began
    u32 m_lastReport[7] = {};
    std::atomic<i32> m_calls[512] = {};
    std::atomic<i32> m_failed[512] = {};
    u32 m_procStat = 0;
    u64 m_service = 0;
    std::atomic<u32> m_stop{0};
    i32 m_onlineAtStop = 0;
    char m_print[1024] = {};
    u32 m_printUsed = 0;  // bytes before the terminating zero

    i64 m_started = 0;
    SIniConfigHelper* m_startupCfg = nullptr;
    u32 m_startupCfgSeen = 0;
    u32 m_startupCfgFailed = 0;
};

// The one global services object; lives for the whole process.
SGlobalServices* SGetGlobalService();
// Counters of the stored-procedure catalogue.
void SLogProcedure(i32 id);
void SLogDBFailed(i32 id);

// The report sources (copied). Before the runners start.
void SSetBridgeSources(const SBridgeSources& sources);

// The ring base name of a working directory: the part after the last '/' or '\', A-Z lower-cased, at most
// 1023 bytes. out holds 1024 bytes.
void SBridgeBaseName(const char* cwd, char* out);

// A debugger account file line check: the file must be a regular file of this user with no group or other
// access; each line "account:digest" (crypt(3) form; '#' lines and blank lines skipped). 1 when the pair
// matches. Any thread.
u32 SCheckDbgAccount(const char* path, const char* account, const char* password);
