#include "world/player/player_title.h"

#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_cfgs.h"

namespace {

constexpr u8 kAllMsg = 18;
constexpr u32 kMsgTitlesMax = 682;
constexpr u32 kHeadLen = 3 + 2 * kTitleSlots;
constexpr u32 kEntryLen = 10;

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

}  // namespace

void SPlayerTitle::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_titles.clear();
    m_cursor = 0;
}

void SPlayerTitle::Unit() {
    m_titles.clear();
    m_cursor = 0;
    m_owner = -1;
}

i64 SPlayerTitle::GetExpiry(unsigned int id) const {
    auto it = m_titles.find(id);
    return it == m_titles.end() ? 0 : it->second;
}

void SPlayerTitle::AddTitle(unsigned int id) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    if (HaveTitle(id)) RmvTitle(id);
    SPlayerTitleQueryer row(id);
    if (!row.IsValid() || row.GetInt(STC_VALID) != 1) return;
    i64 expiry = -1;
    i32 persist = row.GetInt(STC_PERSIST);
    if (persist != -1) expiry = static_cast<u32>(Now() + static_cast<u32>(persist));
    m_titles[id] = expiry;
    SPlayerCompCall(*p, "AddTitle", static_cast<u32>(id));
    SetDirty();
}

void SPlayerTitle::RmvTitle(unsigned int id) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    SPlayerTitleSet* set = SGetPlayerTitleSet();
    i32 slot = set ? set->GetColor(id) : -1;
    if (slot >= 0 && slot < static_cast<i32>(kTitleSlots) && GetTitleByColor(slot) == id) SwitchTitle(slot, 0);
    auto it = m_titles.find(id);
    if (it == m_titles.end()) return;
    m_titles.erase(it);
    SetDirty();
    SPlayerCompCall(*p, "RmvTitle", static_cast<u32>(id));
}

void SPlayerTitle::SwitchTitle(int slot, unsigned int id) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc || slot < 0 || slot >= static_cast<int>(kTitleSlots)) return;
    if (npc->GetTitle(slot) != 0) npc->ChgTitle(slot, 0);
    if (id != 0) npc->ChgTitle(slot, id);
    SPlayerCompCall(*p, "SwtTitle", static_cast<i32>(slot), static_cast<u32>(id));
}

void SPlayerTitle::ReqSwitchTitle(int slot, unsigned int id) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc || npc->GetTitle(slot) == id || (id != 0 && !HaveTitle(id))) return;
    SwitchTitle(slot, id);
}

u32 SPlayerTitle::GetTitleByColor(int slot) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    return npc && slot >= 0 && slot < static_cast<int>(kTitleSlots) ? npc->GetTitle(slot) : 0;
}

void SPlayerTitle::Active() {
    if (!SGetPlayerByIndex(m_owner)) return;
    i64 now = Now();
    for (int i = 0; i < 3; ++i) {
        auto it = m_titles.lower_bound(m_cursor);
        if (it == m_titles.end()) {
            m_cursor = 0;
            return;
        }
        u32 id = it->first;
        i64 expiry = it->second;
        ++it;
        m_cursor = it == m_titles.end() ? 0 : it->first;
        if (expiry >= 0 && expiry < now) RmvTitle(id);
        if (m_cursor == 0) return;
    }
}

// ---- block 7 ----

u32 SPlayerTitle::Load(unsigned char* ctx, unsigned int len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    char key[] = "Title";
    return p && SDBGetRoleData(p->GetName(), key, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

std::vector<u8> SPlayerTitle::SaveToBuff() const {
    std::vector<u8> out;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc) return out;
    out.resize(kHeadLen + kEntryLen * m_titles.size());
    u16 version = 1;
    std::memcpy(&out[0], &version, 2);
    out[2] = static_cast<u8>(m_titles.size() < 255 ? m_titles.size() : 255);
    for (u32 s = 0; s < kTitleSlots; ++s) {
        u16 worn = static_cast<u16>(npc->GetTitle(static_cast<int>(s)));
        std::memcpy(&out[3 + 2 * s], &worn, 2);
    }
    u32 at = kHeadLen;
    for (const auto& t : m_titles) {
        u16 id = static_cast<u16>(t.first);
        std::memcpy(&out[at], &id, 2);
        std::memcpy(&out[at + 2], &t.second, 8);
        at += kEntryLen;
    }
    return out;
}

u32 SPlayerTitle::Save(unsigned char* ctx, unsigned int len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !p->GetNpc()) return 0;
    std::vector<u8> rec = SaveToBuff();
    char key[] = "Title";
    return SDBSetRoleData(p->GetName(), key, SBinary{rec.data(), static_cast<u32>(rec.size())}, ctx, len,
                          p->GetDBIndex())
               ? 1
               : 0;
}

u32 SPlayerTitle::OnLoadRet(IProcResult* r) {
    if (!r || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    const unsigned char* data = nullptr;
    u32 len = r->GetRowCount() ? r->GetData(0, 0, data) : 0;
    return LoadFromBuff(data, len);
}

u32 SPlayerTitle::LoadFromBuff(const unsigned char* buf, unsigned int len) {
    if (len == 0 || !buf) return 1;
    u32 held = len > kHeadLen ? (len - kHeadLen) / kEntryLen : 0;
    u32 count = len >= 3 ? buf[2] : 0;
    // A count above 255 does not fit its byte: the record's length tells how many titles follow.
    u32 n = held > count ? held : count;
    if (n > held) n = held;
    for (u32 i = 0; i < n; ++i) {
        const unsigned char* e = buf + kHeadLen + kEntryLen * i;
        u16 id;
        i64 expiry;
        std::memcpy(&id, e, 2);
        std::memcpy(&expiry, e + 2, 8);
        m_titles[id] = expiry;
    }
    SendAllTitle();
    for (u32 s = 0; s < kTitleSlots; ++s) {
        u16 worn = 0;
        if (len >= 5 + 2 * s) std::memcpy(&worn, buf + 3 + 2 * s, 2);
        SwitchTitle(static_cast<int>(s), worn);
    }
    return 1;
}

u32 SPlayerTitle::SendAllTitle() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 msg[1 + 6 * kMsgTitlesMax];
    msg[0] = kAllMsg;
    u32 at = 1;
    u32 now = Now();
    for (const auto& t : m_titles) {
        if (at + 6 > sizeof msg) break;
        u16 id = static_cast<u16>(t.first);
        i32 left = t.second < 0 ? -1 : static_cast<i32>(static_cast<u32>(t.second) - now);
        std::memcpy(msg + at, &id, 2);
        std::memcpy(msg + at + 2, &left, 4);
        at += 6;
    }
    return p->SendMsgToClient(msg, at, 0);
}

void SPlayerTitle::SetDirty() {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetDBMgr().SetDirtyFlag(SPDB_TITLE, 1);
}
