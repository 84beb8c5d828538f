#include "logging/logic_loger.h"

#include <cstring>

#include "db/db_procedure.h"
#include "platform/log.h"
#include "script/script_helper.h"

const char* const kRunningLogPath = "./svrrunnig.log";

namespace {

constexpr i32 kCoreCenter = 0;
constexpr i32 kCoreWorld = 1;
constexpr u32 kPackedIntSize = 5;
constexpr u32 kPackedStrExtra = 4;  // tag, 16-bit length, terminating zero

i32 PushText(IProcArgs* args, const char* text) {
    return text ? args->Push(text) : args->Push(SNull{});
}

// The longest prefix of text of at most limit bytes that does not split a two-byte character of the
// double-byte code page (a byte of 0x80 or more followed by another one is one character).
u32 CutToFit(const char* text, u32 len, u32 limit) {
    if (len <= limit) return len;
    const u8* p = reinterpret_cast<const u8*>(text);
    u32 i = 0;
    while (i < limit) {
        u32 w = (p[i] >= 0x80 && i + 1 < len && p[i + 1] >= 0x80) ? 2 : 1;
        if (i + w > limit) break;
        i += w;
    }
    return i;
}

}  // namespace

SLogicRunnerLoger::SLogicRunnerLoger(ILogerHost* host) : m_host(host) {}

SLogicRunnerLoger::~SLogicRunnerLoger() { Unit(); }

i32 SLogicRunnerLoger::Init(const char* path) {
    if (m_host && m_host->LogerCurCoreType() == kCoreCenter) {
        m_file.reset();  // the old file closes before the new one empties it
        m_file = std::make_unique<SLog>(path ? path : kRunningLogPath);
    }
    return 1;
}

void SLogicRunnerLoger::Unit() { m_file.reset(); }

i32 SLogicRunnerLoger::CommonLog(SCommonLogEvent event, const SLUUID* first, const SLUUID* second,
                                 const SLUUID* third, long long number, int value, const char* text,
                                 unsigned int extra, int dbIndex) {
    unsigned char ctx[1] = {0};
    return WriteLog(event, first ? first->Text() : nullptr, second ? second->Text() : nullptr,
                    third ? third->Text() : nullptr, text, number, value, extra, ctx, 1, dbIndex);
}

i32 SLogicRunnerLoger::WriteLog(int event, const char* first, const char* second, const char* third,
                                const char* text, long long number, int value, unsigned int extra,
                                unsigned char* ctx, unsigned int ctxLen, int /*dbIndex*/) {
    if (!m_host) return 0;
    m_host->LogerCountProc(kProcIdWriteLog);
    IProcedure* proc = m_host->LogerLogProcedure();
    if (!proc) return 0;
    IProcArgs* args = proc->GetArgsInterface();
    if (!args) return 0;
    args->Begin("WriteLog");
    if (!args->Push(event) || !PushText(args, first) || !PushText(args, second) || !PushText(args, third) ||
        !PushText(args, text) || !args->Push(number) || !args->Push(value) || !args->Push(extra))
        return 0;
    args->End(ctx, ctxLen);
    return proc->CallProcedure();
}

void SLogicRunnerLoger::SysDbgLog(const char* text, SSysDbgLogEvent category, int level) {
    if (!text) text = "";
    i32 type = m_host ? m_host->LogerCurCoreType() : -1;
    if (type == kCoreWorld) {
        SendToCenter(text, category, level);
        return;
    }
    if (type == kCoreCenter && m_host->LogerBridgeSend(category, text, level)) return;
    if (m_file) *m_file << text << SOEndl(0);
}

void SLogicRunnerLoger::SendToCenter(const char* text, i32 category, i32 level) {
    // A line logged while one is being sent is the path's report of its own trouble: drop it.
    if (m_sending) return;
    u8 msg[kDbgLineMsgSize];
    i32 head = m_host->LogerPackCenterCallHeader(msg, sizeof(msg), "GM:SendLog");
    if (head < 0 || static_cast<u32>(head) > sizeof(msg)) return;
    u32 room = sizeof(msg) - static_cast<u32>(head);
    SScriptValPacker packer(msg + head, static_cast<i32>(room));
    if (!packer.PushVal(static_cast<i32>(category))) return;

    // A line too long for the message is cut so that the level still fits behind it.
    u32 len = static_cast<u32>(std::strlen(text));
    u32 need = 2 * kPackedIntSize + kPackedStrExtra;
    u32 limit = room > need ? room - need : 0;
    if (limit > 0xFFFF) limit = 0xFFFF;
    u32 keep = CutToFit(text, len, limit);
    u32 ok;
    if (keep == len) {
        ok = packer.PushVal(text);
    } else {
        char cut[kDbgLineMsgSize];
        std::memcpy(cut, text, keep);
        cut[keep] = 0;
        ok = packer.PushVal(cut);
    }
    if (!ok || !packer.PushVal(static_cast<i32>(level))) return;

    m_sending = 1;
    m_host->LogerSendToCenter(msg, static_cast<u32>(head) + static_cast<u32>(packer.GetPackedSize()));
    m_sending = 0;
}
