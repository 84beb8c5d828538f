/*
 * Decides from the owner's spy level whether an action or a client message is recorded, and hands
 * the record to the database logging calls. The level is read from the live player at each call,
 * so a change takes effect with the next record. Text from the string table is built first and
 * then takes the plain action path; messages are checked for secret calls before they are queued.
 */
#include "world/player/wplayer_spyer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/string_res.h"
#include "logging/logic_procedure.h"
#include "world/player/player.h"

namespace {

// A client script call: [0], the function name in 31 bytes and its end byte, then the values.
constexpr int kCallHead = 33;

// The client-gate functions whose values carry the item protection password.
const char* const kSecretCalls[] = {"ReqResetPwd", "ReqUnlock", "ReqOpenProtectSetting"};

}  // namespace

u32 SWPlayerSpyer::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    return 1;
}

u32 SWPlayerSpyer::IsNeedRecordAction(SPlayerSpyType) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->GetSpyLv() > 0 ? 1 : 0;
}

u32 SWPlayerSpyer::RecordPlayerAction(SPlayerSpyType kind, const char* text) {
    if (!IsNeedRecordAction(kind)) return 0;
    // Needs no null test: IsNeedRecordAction has just returned 1, which it does for a live player
    // alone.
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return SDBRecordPlayerAction(p->GetUUIDStr(), static_cast<i32>(kind), text ? text : "", nullptr, 0,
                                 p->GetDBIndex())
               ? 1
               : 0;
}

u32 SWPlayerSpyer::RecordPlayerActionStr(SPlayerSpyType kind, int stringIdx, const char* arg) {
    if (!IsNeedRecordAction(kind)) return 0;
    SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->PlayerResString(stringIdx) : "";
    if (!fmt) fmt = "";
    char text[64];
    const char* s = std::strstr(fmt, "%s");
    // The first percent sign must start "%s" and no other may follow: "Got %s" with "Sword" gives
    // "Got Sword", while "%d of %s" is kept as it stands. The table string is thus never used as a
    // format.
    if (s && !std::strchr(s + 2, '%') && std::strchr(fmt, '%') == s)
        std::snprintf(text, sizeof text, "%.*s%s%s", static_cast<int>(s - fmt), fmt, arg ? arg : "", s + 2);
    else
        std::snprintf(text, sizeof text, "%s", fmt);
    return RecordPlayerAction(kind, text);
}

u32 SWPlayerSpyer::IsNeedRecordProtocol() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->GetSpyLv() > 1 ? 1 : 0;
}

u32 SWPlayerSpyer::IsSecretMessage(const unsigned char* msg, int len) {
    if (!msg || len < 2 || msg[0] != 0) return 0;
    char name[kCallHead - 1] = {};
    // At most 31 bytes are copied, so the zeroed 32nd byte ends the name for strcmp.
    std::memcpy(name, msg + 1, static_cast<size_t>(len - 1 < kCallHead - 2 ? len - 1 : kCallHead - 2));
    for (const char* s : kSecretCalls)
        if (std::strcmp(name, s) == 0) return 1;
    return 0;
}

void SWPlayerSpyer::RecordC2SProtocol(const unsigned char* msg, int len) {
    if (!msg || len <= 0 || !IsNeedRecordProtocol()) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    u32 sub = len > 1 ? msg[1] : 0;
    std::vector<u8> kept;
    const u8* bytes = msg;
    if (IsSecretMessage(msg, len)) {
        // Zero-filled to the full length before the 33 header bytes are copied: of a 60-byte call
        // the last 27 bytes are stored as zeros.
        kept.assign(static_cast<size_t>(len), 0);
        std::memcpy(kept.data(), msg, static_cast<size_t>(len < kCallHead ? len : kCallHead));
        bytes = kept.data();
    }
    SDBRecordProtocol(p->GetName(), p->GetAccount(), p->GetIP(), msg[0], sub, SBinary{bytes, static_cast<u32>(len)},
                      nullptr, 0, p->GetDBIndex());
}
