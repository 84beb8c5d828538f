#include "core/global_services.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/svr_startup_cfg.h"
#include "db/db_service.h"
#include "logging/logic_procedure.h"
#include "net/net_server.h"
#include "platform/secret_compare.h"
#include "platform/sharememory.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace {

SGlobalServices g_GlobalServices;

// Report periods in ms, by report kind.
const u32 g_BridgeKeepTime[7] = {15000, 60000, 60000, 20000, 1000, 5000, 30000};
enum { kRptPlayers, kRptNet, kRptDB, kRptPayment, kRptProc, kRptShut, kRptCross };

SBridgeSources g_Sources;

constexpr i32 kDbgEventBridge = 1;

i32 SrcCall(i32 (*fn)()) { return fn ? fn() : 0; }

void PutU16(u8* at, u16 v) { std::memcpy(at, &v, 2); }
void PutU32(u8* at, u32 v) { std::memcpy(at, &v, 4); }

// An appended line to a bounded text; false (nothing appended) when it does not fit with its zero.
bool AppendLine(char* buf, u32 cap, u32& used, const char* text) {
    size_t n = std::strlen(text);
    if (used + n + 1 > cap) return false;
    std::memcpy(buf + used, text, n);
    used += static_cast<u32>(n);
    buf[used] = 0;
    return true;
}

// The report texts of every procedure counter; the largest is 512 names and counts.
char g_ReportText[512 * 96 + 64];

// The catalogue's name; an id counted outside the catalogue shows as its number.
void ProcName(i32 id, char* out, size_t cap) {
    if (const char* name = SGetProcName(id)) {
        std::snprintf(out, cap, "%s", name);
    } else {
        std::snprintf(out, cap, "#%d", id);
    }
}

}  // namespace

// ---- documents ----

void SProRespSerializer::BeginGenerate(u32 sid, i32 retCode) {
    m_xml.Erase();
    m_param = 0;
    m_xml.AddElement("SvrMsg");
    m_xml.SetAttribute("SId", sid);
    m_xml.SetAttribute("RetCode", retCode);
}

void SProRespSerializer::OpenParam() {
    std::snprintf(m_name, sizeof m_name, "P%d", m_param++);
    m_xml.AddElement(m_name);
}

void SProRespSerializer::GenerateElem(i32 v) {
    OpenParam();
    m_xml.SetText(v);
    m_xml.EndElement();
}

void SProRespSerializer::GenerateElem(u32 v) {
    OpenParam();
    m_xml.SetText(v);
    m_xml.EndElement();
}

void SProRespSerializer::GenerateElem(i64 v) {
    OpenParam();
    m_xml.SetText(v);
    m_xml.EndElement();
}

void SProRespSerializer::GenerateElem(u64 v) {
    OpenParam();
    m_xml.SetText(v);
    m_xml.EndElement();
}

void SProRespSerializer::GenerateElem(const char* text, const char* codepage) {
    OpenParam();
    if (text && *text) m_xml.SetText(text, codepage);
    m_xml.EndElement();
}

void SProRespSerializer::GenerateElem(const u8* data, u32 len) {
    OpenParam();
    if (data && len) m_xml.SetText(data, len);
    m_xml.EndElement();
}

void SNotifyMsgSerializer::GenNotifyMsg(SSvrEvent event, SEventLevel level, const char* msg1, const char* msg2,
                                        const char* msg3) {
    m_xml.Erase();
    m_xml.AddElement("SvrMsg");
    m_xml.SetAttribute("EvtID", static_cast<i32>(event));
    m_xml.SetAttribute("Level", static_cast<i32>(level));
    const char* names[3] = {"Msg1", "Msg2", "Msg3"};
    const char* texts[3] = {msg1, msg2, msg3};
    for (int i = 0; i < 3; ++i) {
        m_xml.AddElement(names[i]);
        if (texts[i] && *texts[i]) m_xml.SetText(texts[i]);
        m_xml.EndElement();
    }
    m_xml.EndElement();
}

// ---- life cycle ----

SGlobalServices::SCmdHandler SGlobalServices::m_M2SProtocolProcess[244] = {};

SGlobalServices::SGlobalServices() {
    m_M2SProtocolProcess[kBridgeCmdScript] = &SGlobalServices::ProcessExcScript;
    m_M2SProtocolProcess[kBridgeCmdStartupCfg] = &SGlobalServices::ProcessStartupCfg;
}

void SBridgeBaseName(const char* cwd, char* out) {
    out[0] = 0;
    if (!cwd) return;
    const char* base = cwd;
    for (const char* p = cwd; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    size_t i = 0;
    for (; base[i] && i < 1023; ++i) {
        char c = base[i];
        out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out[i] = 0;
}

namespace {

// 1 when neither ring of the base name exists, under any owner.
i32 BridgeRingsMissing(const char* baseName) {
    for (const char* suffix : {"_RD", "_WR"}) {
        std::string name = std::string(baseName) + suffix;
        const key_t key = SShmKey(name.c_str());
        if (key == IPC_PRIVATE) continue;
        if (shmget(key, 0, 0) >= 0 || errno != ENOENT) return 0;
    }
    return 1;
}

}  // namespace

i32 SGlobalServices::Init() {
    m_stop.store(0, std::memory_order_release);
    m_onlineAtStop = 0;
    m_connected = 0;
    m_procStat = 0;
    char cwd[1024];
    char base[1024];
    SBridgeBaseName(getcwd(cwd, sizeof cwd) ? cwd : nullptr, base);
    if (!InitBridgeService(base)) {
        // No rings at all is the usual start without a bridge, not a failure of one.
        SWriteStartupLog(BridgeRingsMissing(base) ? "No bridge: running without a management bridge"
                                                  : "Bridge failed");
        return 1;
    }
    // The management service hook of other platforms; nothing here.
    m_service = 0;
    for (auto& c : m_calls) c.store(0, std::memory_order_relaxed);
    for (auto& c : m_failed) c.store(0, std::memory_order_relaxed);
    return 1;
}

i32 SGlobalServices::InitBridgeService(const char* baseName) {
    // Open refuses a segment this user did not create or that others may read or write.
    if (!baseName || !m_bridge.Open(baseName)) return 0;
    for (u32& t : m_lastReport) t = 0;
    m_connected = 1;
    SendSvrStartupPrepare();
    return 1;
}

i32 SGlobalServices::StartupLoop() {
    if (!m_connected || m_startupCfgFailed) return 0;
    BridgeLoop(0);
    return m_startupCfgFailed ? 0 : 1;
}

SIniConfigHelper* SGlobalServices::TakeStartupCfg() {
    SIniConfigHelper* cfg = m_startupCfg;
    m_startupCfg = nullptr;
    return cfg;
}

i32 SGlobalServices::ServiceLoop() {
    BridgeLoop(1);
    return IsStopRequested() ? 0 : 1;
}

void SGlobalServices::Unit() {
    OutputDBFailed();
    if (m_startupCfg) m_startupCfg->Release();
    m_startupCfg = nullptr;
}

// ---- serving ----

void SGlobalServices::BridgeLoop(u32 reports) {
    if (!m_connected) return;
    for (;;) {
        u32 len = 0;
        u8* packet = m_bridge.RecvPak(len);
        if (u32 skipped = m_bridge.TakeSkipped()) {
            char line[128];
            std::snprintf(line, sizeof line, "Bridge packet of %u bytes skipped: longer than the read buffer",
                          skipped);
            if (ILogicLoger* loger = SGetLoger()) {
                loger->SysDbgLog(line, kDbgEventBridge, 1);
            } else {
                SWriteStartupLogFile(line);
            }
        }
        if (!packet) break;
        ProcessCommand(packet, len);
    }
    if (reports) BridgeStateKeep(SGetMilliSecondes());
}

void SGlobalServices::ProcessCommand(const u8* packet, u32 length) {
    if (!packet || length < 8) return;
    u16 id;
    std::memcpy(&id, packet + 6, 2);
    if (id >= 244 || !m_M2SProtocolProcess[id]) return;
    m_M2SProtocolProcess[id](*this, packet, length);
}

void SGlobalServices::BridgeStateKeep(u32 now) {
    for (i32 kind = 0; kind < 7; ++kind) {
        if (now - m_lastReport[kind] <= g_BridgeKeepTime[kind]) continue;
        m_lastReport[kind] = now;
        switch (kind) {
            case kRptPlayers: SendPlayerCnt(); break;
            case kRptNet: SendNetState(); break;
            case kRptDB: SendDBState(); break;
            case kRptPayment: SendPaymentState(); break;
            case kRptProc:
                if (m_procStat) SendProcState();
                break;
            case kRptShut:
                if (IsStopRequested()) SendShutState();
                break;
            case kRptCross: SendCrossState(); break;
        }
    }
}

void SGlobalServices::ProcessExcScript(SGlobalServices& self, const u8* packet, u32 length) {
    self.RunScript(packet, length);
}

void SGlobalServices::ProcessStartupCfg(SGlobalServices& self, const u8* packet, u32 length) {
    self.TakeStartupText(packet, length);
}

void SGlobalServices::RunScript(const u8* packet, u32 length) {
    if (length < kBridgeScriptPacketSize) return;
    i32 request;
    std::memcpy(&request, packet + 4104, 4);
    m_curRequest = request;
    // The ring hands out its own memory; run a private copy of the text.
    char text[4096];
    std::memcpy(text, packet + 8, 4095);
    text[4095] = 0;
    m_replied = 0;
    if (IScriptEnv* env = SGetScriptEnv()) {
        if (!env->DoString(text)) {
            m_resp.BeginGenerate(0, 1);
            m_resp.EndGenerate();
            SendReply();
        } else if (!m_replied) {
            // A text that ran without calling a replying method is answered too, so the bridge never waits
            // for a reply that cannot come.
            ReplyEmpty();
        }
    }
    m_curRequest = -1;
}

void SGlobalServices::TakeStartupText(const u8* packet, u32 length) {
    if (m_startupCfgSeen || m_startupCfg || GetGlobalServerStartupCfg()) return;
    m_startupCfgSeen = 1;
    // The text ends at its first zero or at the packet's end.
    std::string text(reinterpret_cast<const char*>(packet) + 8, length - 8);
    text.resize(std::strlen(text.c_str()));
    SIniConfigHelper* cfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
    if (!cfg || !cfg->ReloadMem(text.c_str(), nullptr)) {
        if (cfg) cfg->Release();
        SWriteStartupLogFile("Svr Startup cfg failed.");
        m_startupCfgFailed = 1;
        return;
    }
    m_startupCfg = cfg;
}

// ---- sending ----

i32 SGlobalServices::SendResultToBridge(const u8* data, u32 length, u32 reply) {
    if (!m_connected) return 0;
    if (length == 0) return 1;
    if (!data) return 0;
    u8 packet[kBridgePacketSize];
    u32 request = reply ? static_cast<u32>(m_curRequest) : 0;
    for (u32 off = 0; off < length;) {
        u32 n = length - off > kBridgePieceSize ? kBridgePieceSize : length - off;
        std::memset(packet, 0, sizeof packet);
        PutU16(packet + 6, kBridgePacketId);
        PutU32(packet + 8, n);
        std::memcpy(packet + 12, data + off, n);
        off += n;
        PutU32(packet + 2060, off < length ? kBridgeMoreFollows : 0);
        PutU32(packet + 2064, request);
        if (!m_bridge.SendPak(packet, sizeof packet)) return 0;
    }
    return 1;
}

i32 SGlobalServices::SendNotice(SSvrEvent event, SEventLevel level, const char* m1, const char* m2,
                                const char* m3) {
    if (!m_connected) return 0;
    m_notify.GenNotifyMsg(event, level, m1, m2, m3);
    return SendResultToBridge(reinterpret_cast<const u8*>(m_notify.GetText()), m_notify.GetLength(), 0);
}

i32 SGlobalServices::SendReply() {
    m_replied = 1;
    return SendResultToBridge(reinterpret_cast<const u8*>(m_resp.GetText()), m_resp.GetLength(), 1);
}

void SGlobalServices::ReplyEmpty() {
    m_resp.BeginGenerate(0, 0);
    m_resp.EndGenerate();
    SendReply();
}

void SGlobalServices::SendSvrStartupReady() { SendNotice(SSE_STARTUP_READY, 1, nullptr, nullptr, nullptr); }

void SGlobalServices::SendSvrStartupPrepare() {
    char pid[16];
    std::snprintf(pid, sizeof pid, "%u", static_cast<u32>(getpid()));
    SendNotice(SSE_STARTUP_PREPARE, 1, pid, nullptr, nullptr);
}

void SGlobalServices::SendShutState() {
    if (!m_connected) return;
    char m1[16], m2[16];
    // The players who have left since the stop; wraps like the counts it is taken from.
    u32 left = static_cast<u32>(m_onlineAtStop) - static_cast<u32>(SrcCall(g_Sources.onlineCount));
    std::snprintf(m1, sizeof m1, "%d", m_onlineAtStop);
    std::snprintf(m2, sizeof m2, "%d", static_cast<i32>(left));
    SendNotice(SSE_SHUT_STATE, 1, m1, m2, nullptr);
}

i32 SGlobalServices::SendLog(i32 type, const char* text, i32 level) {
    return SendNotice(static_cast<SSvrEvent>(SSE_LOG + type), level, text, nullptr, nullptr);
}

void SGlobalServices::SendCommon(i32, const char* msg1, const char* msg2, const char* msg3, i32 level) {
    SendNotice(SSE_COMMON, level, msg1, msg2, msg3);
}

void SGlobalServices::SendPlayerCnt() {
    if (!m_connected) return;
    char m1[16], m2[16], m3[32];
    std::snprintf(m1, sizeof m1, "%d", SrcCall(g_Sources.onlineCount));
    std::snprintf(m2, sizeof m2, "%d", SrcCall(g_Sources.queueCount));
    i32 l1 = g_Sources.lineOnlineCount ? g_Sources.lineOnlineCount(1) : 0;
    i32 l2 = g_Sources.lineOnlineCount ? g_Sources.lineOnlineCount(2) : 0;
    std::snprintf(m3, sizeof m3, "%d %d", l1, l2);
    SendNotice(SSE_PLAYER_CNT, 0, m1, m2, m3);
}

void SGlobalServices::SendNetState() {
    if (!m_connected) return;
    u32 sends = 0, recvs = 0, hangups = 0;
    u64 sent = 0, recvd = 0;
    if (IServer* net = SGetNetServer()) net->GetStatInfo(sends, recvs, sent, recvd, hangups);
    char m1[64];
    std::snprintf(m1, sizeof m1, "%u %u %u %u %u", sends, recvs, static_cast<u32>(sent), static_cast<u32>(recvd),
                  hangups);
    SendNotice(SSE_NET_STATE, 0, m1, nullptr, nullptr);
}

void SGlobalServices::SendDBState() {
    if (!m_connected) return;
    u32 calls = 0, delivered = 0, replaced = 0;
    if (IDBService* db = SGetDBService()) db->GetStatInfo(calls, delivered, replaced);
    char m1[48];
    std::snprintf(m1, sizeof m1, "%u %u %u", calls, delivered, replaced);
    SendNotice(SSE_DB_STATE, 0, m1, nullptr, nullptr);
}

void SGlobalServices::SendPaymentState() {
    if (!m_connected || !g_Sources.paymentInfo) return;
    u32 w[10] = {};
    if (!g_Sources.paymentInfo(w)) return;
    char m1[160], m2[16];
    std::snprintf(m1, sizeof m1, "%u %d %u %u %u %u %d %u %u %u", w[0], static_cast<i32>(w[1]), w[2], w[3], w[4],
                  w[5], static_cast<i32>(w[6]), w[7], w[8], w[9]);
    std::snprintf(m2, sizeof m2, "%d", static_cast<i32>(w[1]));
    SendNotice(SSE_PAYMENT_STATE, 0, m1, m2, nullptr);
}

void SGlobalServices::SendProcState() {
    u32 used = 0;
    g_ReportText[0] = 0;
    AppendLine(g_ReportText, sizeof g_ReportText, used, " DBOp:\n");
    for (i32 id = 0; id < 512; ++id) {
        i32 n = m_calls[id].exchange(0, std::memory_order_relaxed);
        if (n == 0) continue;
        char name[64], line[96];
        ProcName(id, name, sizeof name);
        std::snprintf(line, sizeof line, "%s %u\n", name, static_cast<u32>(n));
        AppendLine(g_ReportText, sizeof g_ReportText, used, line);
    }
    if (ILogicLoger* loger = SGetLoger()) {
        loger->SysDbgLog(g_ReportText, kDbgEventBridge, 1);
    } else {
        SendLog(kDbgEventBridge, g_ReportText, 1);
    }
}

void SGlobalServices::SendCrossState() {
    if (!m_connected) return;
    const SIniConfigHelper* cfg = GetGlobalServerStartupCfg();
    if (SGetSvrType() != 0) {
        char text[4096];
        u32 used = 0;
        text[0] = 0;
        i32 count = cfg ? static_cast<i32>(cfg->GetInt(SSC_CROSS, SSC_WARHOSTGAMESVRCNT)) : 0;
        if (count > SSC_GNODE_COUNT) count = SSC_GNODE_COUNT;
        for (i32 i = 0; i < count; ++i) {
            i32 id = static_cast<i32>(cfg->GetInt(SSC_GNODE0 + i, SSC_GN_SVRID));
            if (id <= 0) continue;
            char group[32];
            i32 linked = g_Sources.isChildConnected && g_Sources.isChildConnected(i) ? 1 : 0;
            std::snprintf(group, sizeof group, "%u-%d ", static_cast<u32>(id), linked);
            // The text stays under 4095 characters; the group that would reach it and all after are left out.
            if (used + std::strlen(group) >= 4095) break;
            AppendLine(text, sizeof text, used, group);
        }
        SendNotice(SSE_CROSS_CHILDS, 0, text, nullptr, nullptr);
    } else {
        char m1[8];
        std::snprintf(m1, sizeof m1, "%d", SrcCall(g_Sources.isParentConnected) ? 1 : 0);
        SendNotice(SSE_CROSS_PARENT, 0, m1, nullptr, nullptr);
    }
}

// ---- script methods ----

void SGlobalServices::StopGame() {
    m_stop.store(1, std::memory_order_release);
    m_onlineAtStop = SrcCall(g_Sources.onlineCount);
    SendShutState();
    ReplyEmpty();
}

void SGlobalServices::GetPid() {
    m_resp.BeginGenerate(0, 0);
    m_resp.GenerateElem(static_cast<u32>(getpid()));
    m_resp.EndGenerate();
    SendReply();
}

void SGlobalServices::EnableGlobalGM(u32 on) {
    g_CShrData.ChgComData(SCSD_GLOBAL_GM_ON, static_cast<i32>(on));
    ReplyEmpty();
}

void SGlobalServices::CommonOP(const char* text) {
    m_printUsed = 0;
    m_print[0] = 0;
    IScriptEnv* env = SGetScriptEnv();
    if (env && text) env->DoString(text);
    m_resp.BeginGenerate(0, 0);
    m_resp.GenerateElem(m_print);
    m_resp.EndGenerate();
    SendReply();
}

void SGlobalServices::AppendPrint(const char* text) {
    if (!text || !*text) return;
    // Every line that fits stays readable: the text and its line feed are each kept whole or dropped, and a
    // zero always follows the last one kept.
    AppendLine(m_print, sizeof m_print, m_printUsed, text);
    AppendLine(m_print, sizeof m_print, m_printUsed, "\n");
}

void SGlobalServices::GetVersion() {
    if (!m_connected) return;
    SVERSION v;
    SGetCurVersion(v);
    m_resp.BeginGenerate(0, 0);
    m_resp.GenerateElem(static_cast<i32>(v.major));
    m_resp.GenerateElem(static_cast<i32>(v.minor));
    m_resp.GenerateElem(static_cast<i32>(v.revision));
    m_resp.GenerateElem(static_cast<i32>(v.build));
    m_resp.EndGenerate();
    SendReply();
}

void SGlobalServices::GetSvrState() {
    if (!m_connected) return;
    m_resp.BeginGenerate(0, 0);
    m_resp.GenerateElem(static_cast<i32>(1));
    m_resp.EndGenerate();
    SendReply();
}

void SGlobalServices::GetStartedTime() {
    if (!m_connected) return;
    m_resp.BeginGenerate(0, 0);
    m_resp.GenerateElem(static_cast<i64>(std::time(nullptr)) - m_started);
    m_resp.EndGenerate();
    SendReply();
}

void SGlobalServices::EnableDBStat(u32 on) { m_procStat = on; }

void SGlobalServices::OutputDBFailed() {
    if (!m_connected) return;
    u32 used = 0;
    g_ReportText[0] = 0;
    AppendLine(g_ReportText, sizeof g_ReportText, used, "DBFailedOp:\n");
    for (i32 id = 0; id < 512; ++id) {
        i32 n = m_failed[id].load(std::memory_order_relaxed);
        if (n == 0) continue;
        char name[64], line[96];
        ProcName(id, name, sizeof name);
        std::snprintf(line, sizeof line, "%s %d\n", name, n);
        AppendLine(g_ReportText, sizeof g_ReportText, used, line);
    }
    SendLog(kDbgEventBridge, g_ReportText, 1);
}

// ---- debugger accounts ----

u32 SCheckDbgAccount(const char* path, const char* account, const char* password) {
    if (!path || !*path || !account || !password) return 0;
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    // A file others may read could have leaked its digests; one others may write could hold theirs.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
        st.st_size > 1048576) {
        close(fd);
        return 0;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    ssize_t got = text.empty() ? 0 : read(fd, text.data(), text.size());
    close(fd);
    if (got < 0) return 0;
    text.resize(static_cast<size_t>(got));

    std::string digest;
    size_t alen = std::strlen(account);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (colon == alen && line.compare(0, colon, account) == 0 && digest.empty()) digest = line.substr(colon + 1);
    }
    // An unknown account still costs one digest, so the answer's time does not tell which accounts exist.
    static const char kDummy[] = "$6$rounds=5000$orvanedummysalt$";
    const char* setting = digest.empty() ? kDummy : digest.c_str();
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char* out = crypt_r(password, setting, &data);
    if (!out || out[0] == '*' || digest.empty()) return 0;
    return SSecretTextEqual(out, digest.c_str());
}

u32 SGlobalServices::IsAccountValid(const char* account, const char* password) {
    const SIniConfigHelper* cfg = GetGlobalServerStartupCfg();
    if (!cfg) return 0;
    return SCheckDbgAccount(cfg->GetStr(SSC_BASESETTING, SSC_SCRIPTDBGACCOUNTS), account, password);
}

// ---- counters ----

void SGlobalServices::StatProc(i32 id) {
    if (id >= 0 && id < 512) m_calls[id].fetch_add(1, std::memory_order_relaxed);
}

void SGlobalServices::StatDBFailed(i32 id) {
    if (id >= 0 && id < 512) m_failed[id].fetch_add(1, std::memory_order_relaxed);
}

i32 SGlobalServices::GetProcCount(i32 id) const {
    return id >= 0 && id < 512 ? m_calls[id].load(std::memory_order_relaxed) : 0;
}

i32 SGlobalServices::GetDBFailedCount(i32 id) const {
    return id >= 0 && id < 512 ? m_failed[id].load(std::memory_order_relaxed) : 0;
}

SGlobalServices* SGetGlobalService() { return &g_GlobalServices; }

void SLogProcedure(i32 id) { g_GlobalServices.StatProc(id); }

void SLogDBFailed(i32 id) { g_GlobalServices.StatDBFailed(id); }

void SSetBridgeSources(const SBridgeSources& sources) { g_Sources = sources; }
