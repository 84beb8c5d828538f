#include "world/society/wteam_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/content_text.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "platform/time.h"
#include "world/combat/numeric.h"
#include "world/item/item.h"
#include "world/item/itemmgr.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtransfer.h"
#include "world/map/map.h"
#include "world/map/map_template.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/task/task_cfg.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_time.h"

namespace {

constexpr u32 kTeamMsg = 0x7E;
constexpr u32 kSysCategoryTeam = 9;

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

i32 ItemCommon(i32 key) {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, key) : 0;
}

i32 MapIndexOf(SPlayer* p) {
    SMap* m = p ? p->GetMap() : nullptr;
    return m ? m->GetIndex() : -1;
}

const char* PlayerLink(SPlayer* p) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    const char* s = chat && p ? chat->GetPlayerLinkStrOf(p) : "";
    return s ? s : "";
}

// The packed texts of one judge, laid end to end for the members, who each get them all in one call. One per
// world runner, kept between judges so that judging allocates nothing once it has grown.
struct SAnnounceBatch {
    std::vector<u8> bytes;  // its size is the room; used is what holds records
    size_t used = 0;
    std::vector<u32> ends;
    std::vector<SPlayer*> to;  // the members' players, looked up once
    void Clear() {
        if (ends.capacity() == 0) ends.reserve(32), to.reserve(32);
        used = 0;
        ends.clear();
        to.clear();
    }
    // Room for n more bytes at the end.
    u8* Room(size_t n) {
        if (bytes.size() < used + n) bytes.resize(std::max(used + n, 2 * bytes.size() + 32 * 264));
        return bytes.data() + used;
    }
    void Commit(size_t n) {
        used += n;
        ends.push_back(static_cast<u32>(used));
    }
};
thread_local SAnnounceBatch t_batch;

// The members' link texts while one registry's tick judges its rolls: several items timing out together (a
// boss's drop) then look each member's link up once, not once an item. Entries are by member order and hold
// the player they were made for, so a member who changed is made again.
struct SMemberLinks {
    struct Entry {
        const SPlayer* player = nullptr;
        u32 at = 0;
    };
    const void* of = nullptr;
    std::vector<Entry> entries;
    std::vector<char> text;
    // q's link (member k of the registry), valid until the next call.
    const char* Get(SWorldChatMgr* chat, SPlayer* q, size_t k) {
        if (k < entries.size() && entries[k].player == q) return text.data() + entries[k].at;
        const char* s = chat->GetPlayerLinkStrOf(q);
        if (!s) s = "";
        const size_t n = std::strlen(s);
        if (entries.size() <= k) entries.resize(k + 1);
        entries[k] = {q, static_cast<u32>(text.size())};
        text.insert(text.end(), s, s + n + 1);
        return text.data() + entries[k].at;
    }
};
thread_local SMemberLinks t_links;

// Keeps t_links for one registry during its tick.
struct SMemberLinksScope {
    explicit SMemberLinksScope(const void* r) {
        t_links.of = r;
        t_links.entries.clear();
        t_links.text.clear();
    }
    ~SMemberLinksScope() { t_links.of = nullptr; }
};

// The item's link text, copied out: the chat module reuses one link buffer for every link.
void ItemLink(SPlayer* owner, i32 item, char* out, u32 size) {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    const char* s = chat ? chat->GetItemLinkStr(owner, SGetItemByIndex(item)) : nullptr;
    const size_t n = s ? std::min<size_t>(std::strlen(s), size - 1) : 0;
    if (n) std::memcpy(out, s, n);
    out[n] = 0;
}

void Destroy(i32 item) {
    if (SGetItemByIndex(item)) SItemMgr::DestoryItem(item);
}

// An item record of a roll or an assignment: 0x7E, kind, the item's id and its 473-byte transfer record.
u32 PackItemOffer(u8 kind, i32 item, u8 (&msg)[479]) {
    SItem* it = SGetItemByIndex(item);
    if (!it) return 0;
    msg[0] = kTeamMsg, msg[1] = kind;
    Put32(msg + 2, it->GetID());
    SItemTransferDataV2 rec;
    it->GetItemtransfersData(rec);
    std::memcpy(msg + 6, rec.bytes, sizeof rec.bytes);
    return 1;
}

u32 (*g_clock)() = nullptr;

}  // namespace

u32 STeamNow() { return g_clock ? g_clock() : SGetMilliSecondes(); }
void SSetWorldTeamClock(u32 (*msNow)()) { g_clock = msNow; }

void SWorldTeamRegestry::Init(u32 teamId) {
    m_members.clear();
    m_gambles.clear();
    m_assigns.clear();
    m_iter = m_members.end();
    m_picker = m_members.end();
    m_teamId = teamId;
    m_memberCnt = m_pickMode = m_teamMode = m_levelSum = m_searchDirty = 0;
    m_pickLine = 2;
    m_desc[0] = m_search[0] = 0;
    m_destKind = -1;
    m_destId = m_destLv = 0;
    m_settings[0] = m_settings[1] = m_settings[2] = 0;
    m_voteKind = 0;
    m_voteDeadline = 0;
    m_scratch.reserve(32);
}

void SWorldTeamRegestry::Unit() {
    m_teamId = 0;
    m_members.clear();
    m_iter = m_members.end();
    m_picker = m_members.end();
    for (auto& [id, g] : m_gambles) Destroy(g.item);
    for (auto& [id, a] : m_assigns) Destroy(a.item);
    m_gambles.clear();
    m_assigns.clear();
}

SPlayer* SWorldTeamRegestry::FindOwner(u32 playerId) const {
    if (SPlayer* p = FindLocalMemb(playerId)) return p;
    SPlayerSet* set = m_settling ? SGetPlayerSet() : nullptr;
    return set ? set->FindPlayer(playerId) : nullptr;
}

void SWorldTeamRegestry::SettleAll() {
    // The center tells the members that the team ended before it ends the registry, so the owners may have
    // left it already: while settling, an owner still on this world counts.
    m_settling = 1;
    while (!m_gambles.empty()) {
        auto it = m_gambles.begin();
        SWTeamGambleData g = std::move(it->second);
        m_gambles.erase(it);
        DoGambleJurge(g);
    }
    while (!m_assigns.empty()) {
        auto it = m_assigns.begin();
        const SWTeamAssignData a = it->second;
        const u32 id = it->first;
        m_assigns.erase(it);
        DoAssignJurge(a, id);
    }
    m_settling = 0;
}

u32 SWorldTeamRegestry::Reg(i32 playerIndex) {
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    if (!p) return 0;
    m_members[p->GetPlayerId()] = playerIndex;
    return 1;
}

u32 SWorldTeamRegestry::Unreg(i32 playerIndex) {
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    if (!p) return 0;
    auto it = m_members.find(p->GetPlayerId());
    if (it == m_members.end()) return 0;
    if (m_iter == it) ++m_iter;
    if (m_picker == it) ++m_picker;
    m_members.erase(it);
    return 1;
}

void SWorldTeamRegestry::Update(i32 memberCnt, i32 levelSum, i32 teamMode, i32 pickMode, i32 pickLine) {
    m_memberCnt = memberCnt, m_levelSum = levelSum, m_teamMode = teamMode, m_pickMode = pickMode,
    m_pickLine = pickLine;
}

void SWorldTeamRegestry::Edit(i32 destKind, i32 destId, i32 destLv, const char* desc, i32 s1, i32 s2, i32 s3) {
    m_destKind = destKind, m_destId = destId, m_destLv = destLv;
    std::snprintf(m_desc, sizeof m_desc, "%s", desc ? desc : "");
    m_settings[0] = s1, m_settings[1] = s2, m_settings[2] = s3;
    if (SPlayer* cap = FindCaptain()) {
        cap->GetTeam().SendEditInfo();
        m_searchDirty = 1;
    }
}

SPlayer* SWorldTeamRegestry::At(Members::const_iterator it) const { return SGetPlayerByIndex(it->second); }

SPlayer* SWorldTeamRegestry::BeginIter() const {
    m_iter = m_members.begin();
    return NextIter();
}

SPlayer* SWorldTeamRegestry::NextIter() const {
    while (m_iter != m_members.end()) {
        SPlayer* p = At(m_iter++);
        if (p) return p;
    }
    return nullptr;
}

SPlayer* SWorldTeamRegestry::NextPicker() {
    for (size_t tries = 0; tries <= m_members.size(); ++tries) {
        if (m_picker == m_members.end()) m_picker = m_members.begin();
        if (m_picker == m_members.end()) return nullptr;
        if (SPlayer* p = At(m_picker++)) return p;
    }
    return nullptr;
}

SPlayer* SWorldTeamRegestry::FindLocalMemb(u32 playerId) const {
    auto it = m_members.find(playerId);
    return it == m_members.end() ? nullptr : At(it);
}

SPlayer* SWorldTeamRegestry::FindCaptain() const {
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (SPlayer* p = At(it))
            if (p->GetTeam().GetMemberType() == 2) return p;
    return nullptr;
}

i32 SWorldTeamRegestry::CalcMembNumInMap(i32 mapIndex) const {
    i32 n = 0;
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (SPlayer* p = At(it))
            if (mapIndex >= 0 && MapIndexOf(p) == mapIndex) ++n;
    return n;
}

i32 SWorldTeamRegestry::GetMinLvInWorld() const {
    i32 lv = 2147483647;
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (SPlayer* p = At(it))
            if (p->GetLevel() < lv) lv = p->GetLevel();
    return lv;
}

void SWorldTeamRegestry::Foreach(void (*fn)(i32, void*), void* ctx) const {
    if (!fn) return;
    for (const auto& [id, index] : m_members) fn(index, ctx);
}

void SWorldTeamRegestry::BroadcastPack(const u8* msg, i32 len) const {
    if (!msg || len <= 0) return;
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (SPlayer* p = At(it)) p->SendMsgToClient(msg, static_cast<u32>(len), 0);
}

void SWorldTeamRegestry::BroadcastSysMsgId(u32 stringId, u32 a, u32 b) const {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    int len = 0;
    const u8* m = chat ? chat->PackSysMsgID(stringId, a, b, len, "", "", "", "", 0, 2000, 1, 0) : nullptr;
    if (m) BroadcastPack(m, len);
}

void SWorldTeamRegestry::BroadcastSysMsg(const char* text, u32 a, u32 b) const {
    SWorldChatMgr* chat = SGetWorldChatMgr();
    int len = 0;
    const u8* m = chat ? chat->PackSysMsg(text, a, b, len, 0, 4) : nullptr;
    if (m) BroadcastPack(m, len);
}

void SWorldTeamRegestry::BroadcastRuntimeInfo(i32 playerIndex) const {
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    SMap* map = npc ? npc->GetMap() : nullptr;
    if (!map) return;
    u8 msg[37] = {};
    msg[0] = kTeamMsg, msg[1] = 0x02;
    Put32(msg + 2, p->GetPlayerId());
    u8* r = msg + 6;
    r[0] = static_cast<u8>(npc->GetLevel());
    r[1] = static_cast<u8>(npc->GetLifePercent());
    r[2] = static_cast<u8>(npc->GetManaPercent());
    r[3] = static_cast<u8>(map->GetTemplateID());
    r[4] = map->IsInstance() ? 0 : static_cast<u8>(map->GetInstanceId());
    Put32(r + 5, static_cast<u32>(npc->GetX()));
    Put32(r + 9, static_cast<u32>(npc->GetY()));
    Put32(r + 13, static_cast<u32>(npc->GetZ()));
    Put32(r + 17, static_cast<u32>(npc->GetNumeric()->CalcCombatVal()));
    r[21] = static_cast<u8>((p->IsAlive() ? 0 : 2) | (p->GetInstanceChoicer().GetWindowState() != 0 ? 1 : 0));
    const SWPlayerTeamAgent& t = p->GetTeam();
    r[22] = static_cast<u8>(t.GetFlagKind());
    Put32(r + 23, static_cast<u32>(t.GetFlagValue(0)));
    Put32(r + 27, static_cast<u32>(t.GetFlagValue(1)));
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (SPlayer* q = At(it))
            if (q->GetNpc()) q->SendMsgToClient(msg, sizeof msg, 0);
}

// ---- loot ----

u32 SWorldTeamRegestry::ShareItem(i32 item, i32 picker) {
    SPlayer* p = SGetPlayerByIndex(picker);
    if (!p || !SGetItemByIndex(item)) return 0;
    switch (m_pickMode) {
        case 0:
            return p->DoPickupItem(item);
        case 1:
            return GambleItem(p, item);
        case 2: {
            SPlayer* next = NextPicker();
            return next ? next->DoPickupItem(item) : 0;
        }
        case 3:
            return AssignItem(p, item);
        default:
            return 0;
    }
}

u32 SWorldTeamRegestry::SharePickupMoney(i32 amount, i32 picker, u32 bound) {
    SPlayer* p = SGetPlayerByIndex(picker);
    if (!p || m_memberCnt <= 0) return 0;
    const i32 share = amount / m_memberCnt;
    SMap* map = p->GetMap();
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        SPlayer* q = At(it);
        if (!q || !map || q->GetMap() != map || share <= 0) continue;
        if (bound == 1) q->DropBindEarn(share);
        else q->DropEarn(share);
    }
    return 1;
}

u32 SWorldTeamRegestry::GambleItem(SPlayer* picker, i32 item) {
    SItem* it = SGetItemByIndex(item);
    SMap* map = picker ? picker->GetMap() : nullptr;
    if (!it || !map) return 0;
    if (static_cast<i64>(m_gambles.size()) > ItemCommon(SICK_TEAM_GAMBLE_LS_MAXLONG)) return 0;
    u8 msg[479];
    if (!PackItemOffer(0x03, item, msg)) return 0;
    SWTeamGambleData& g = m_gambles[it->GetID()];
    g.item = item;
    g.owner = picker->GetPlayerId();
    g.recs.clear();
    // Room for every member's answer up front: answering and judging add no allocation.
    g.recs.reserve(m_members.size());
    g.mapIndex = map->GetIndex();
    g.start = STeamNow();
    for (auto m = m_members.begin(); m != m_members.end(); ++m) {
        SPlayer* q = At(m);
        SMap* qm = q ? q->GetMap() : nullptr;
        if (qm && qm->GetTemplateID() == map->GetTemplateID()) q->SendMsgToClient(msg, sizeof msg, 0);
        else g.recs.push_back({m->first, 0});
    }
    return 1;
}

const SWTeamGambleData* SWorldTeamRegestry::FindGamble(u32 itemId) const {
    auto it = m_gambles.find(itemId);
    return it == m_gambles.end() ? nullptr : &it->second;
}

void SWorldTeamRegestry::AnnounceRoll(SPlayer* p, i32 item, i32 roll) const {
    char link[256];
    ItemLink(p, item, link, sizeof link);
    AnnounceRoll(p, link, roll);
}

u32 SWorldTeamRegestry::FormatRoll(SPlayer* p, const char* link, i32 roll, char (&text)[256]) {
    const SStringRes* res = SGetStringRes();
    const u32 which = roll > 0 ? 37 : 38;
    const char* fmt = res ? res->TeamResString(static_cast<int>(which)) : nullptr;
    if (!fmt || !fmt[0]) return 0;
    const SContentArg args[] = {PlayerLink(p), link, roll};
    SFormatContentText(fmt, args, roll > 0 ? 3 : 2, text, sizeof text);
    return which;
}

void SWorldTeamRegestry::AnnounceRoll(SPlayer* p, const char* link, i32 roll) const {
    char text[256];
    if (const u32 which = FormatRoll(p, link, roll, text)) BroadcastSysMsg(text, which, kSysCategoryTeam);
}

void SWorldTeamRegestry::AnnounceGain(SPlayer* p, i32 item) const {
    const SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->TeamResString(39) : nullptr;
    if (!fmt || !fmt[0]) return;
    char link[256], text[256];
    ItemLink(p, item, link, sizeof link);
    const SContentArg args[] = {PlayerLink(p), link};
    SFormatContentText(fmt, args, 2, text, sizeof text);
    BroadcastSysMsg(text, 39, kSysCategoryTeam);
}

void SWorldTeamRegestry::RplyGamble(i32 playerIndex, u32 itemId, i32 choice) {
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    auto it = m_gambles.find(itemId);
    if (!p || it == m_gambles.end()) return;
    SWTeamGambleData& g = it->second;
    for (const SGambleRec& r : g.recs)
        if (r.playerId == p->GetPlayerId()) return;
    const i32 roll = choice == 2 ? 0 : static_cast<i32>(SLogicRand(100)) + 1;
    g.recs.push_back({p->GetPlayerId(), roll});
    AnnounceRoll(p, g.item, roll);
    if (g.recs.size() >= m_members.size()) {
        SWTeamGambleData done = std::move(g);
        m_gambles.erase(it);
        DoGambleJurge(done);
    }
}

SPlayer* SWorldTeamRegestry::FindRollMaxMemb(const SWTeamGambleData& g) {
    i32 best = 0;
    for (const SGambleRec& r : g.recs)
        if (r.roll > best) best = r.roll;
    if (best == 0) return nullptr;
    m_scratch.clear();
    for (const SGambleRec& r : g.recs)
        if (r.roll == best) m_scratch.push_back(r.playerId);
    const u32 drawn = SLogicRand(static_cast<i32>(m_scratch.size()));
    return drawn < m_scratch.size() ? FindLocalMemb(m_scratch[drawn]) : nullptr;
}

void SWorldTeamRegestry::AutoRoll(SWTeamGambleData& g) {
    // The members who answered, sorted, so that one walk over the members (by id) finds the silent ones.
    m_scratch.clear();
    for (const SGambleRec& r : g.recs) m_scratch.push_back(r.playerId);
    std::sort(m_scratch.begin(), m_scratch.end());
    auto answered = m_scratch.cbegin();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    // Every automatic roll is 1..100: one text (37) for them all, looked up and split once.
    const SStringRes* res = chat ? SGetStringRes() : nullptr;
    const char* fmt = res ? res->TeamResString(37) : nullptr;
    const bool announce = fmt && fmt[0];
    char link[256] = {};
    SContentArg args[] = {"", link, 1};
    SContentForm form;
    if (announce) form.Prepare(fmt, args, 3);
    u8 head[SWorldChatMgr::kSysMsgHead];
    if (announce) SWorldChatMgr::PackSysMsgHead(head, 37, kSysCategoryTeam, 0, 4);
    t_batch.Clear();
    // One link text of the item for every silent member's announcement; each announcement is formatted once,
    // straight behind its record head (a text cut to 255 characters always packs), and every member gets them
    // all, in member order, after the last roll.
    bool linked = false;
    const bool cached = t_links.of == this;
    size_t k = 0;
    for (auto m = m_members.begin(); m != m_members.end(); ++m, ++k) {
        SPlayer* q = At(m);
        if (q) t_batch.to.push_back(q);
        while (answered != m_scratch.cend() && *answered < m->first) ++answered;
        if (answered != m_scratch.cend() && *answered == m->first) continue;
        const i32 roll = static_cast<i32>(SLogicRand(100)) + 1;
        g.recs.push_back({m->first, roll});
        if (!q || !announce) continue;
        if (!linked) ItemLink(q, g.item, link, sizeof link), linked = true;
        args[0] = SContentArg(cached ? t_links.Get(chat, q, k) : chat->GetPlayerLinkStrOf(q));
        args[2] = SContentArg(roll);
        u8* rec = t_batch.Room(sizeof head + SWorldChatMgr::kMaxText + 1);
        std::memcpy(rec, head, sizeof head);
        char* text = reinterpret_cast<char*>(rec + sizeof head);
        u32 len = 0;
        form.Format(args, 3, text, SWorldChatMgr::kMaxText + 1, &len);
        t_batch.Commit(sizeof head + len + 1);
    }
    if (t_batch.ends.empty()) return;
    const u32 n = static_cast<u32>(t_batch.ends.size());
    for (SPlayer* q : t_batch.to) q->SendMsgsToClient(t_batch.bytes.data(), t_batch.ends.data(), n, 0);
}

void SWorldTeamRegestry::DoGambleJurge(SWTeamGambleData& g) {
    if (g.recs.size() < m_members.size()) AutoRoll(g);
    SPlayer* winner = FindRollMaxMemb(g);
    if (winner && MapIndexOf(winner) == g.mapIndex) {
        // DoPickupItem drops the item around the winner when the bags refuse it.
        if (winner->DoPickupItem(g.item)) AnnounceGain(winner, g.item);
        else Destroy(g.item);
        return;
    }
    SPlayer* owner = FindOwner(g.owner);
    if (!owner) {
        Destroy(g.item);
        return;
    }
    bool allZero = !g.recs.empty();
    for (const SGambleRec& r : g.recs) allZero = allZero && r.roll == 0;
    if (allZero) {
        if (!owner->DropItemAround(g.item, 0, -1)) Destroy(g.item);
    } else if ((m_settling || MapIndexOf(owner) == g.mapIndex) && owner->DoPickupItem(g.item)) {
        AnnounceGain(owner, g.item);
    } else {
        Destroy(g.item);
    }
}

u32 SWorldTeamRegestry::AssignItem(SPlayer* picker, i32 item) {
    SItem* it = SGetItemByIndex(item);
    SMap* map = picker ? picker->GetMap() : nullptr;
    if (!it || !map) return 0;
    SPlayer* cap = FindCaptain();
    if (!cap || cap->GetMap() != map) return picker->DoPickupItem(item);
    u8 msg[479];
    if (!PackItemOffer(0x04, item, msg)) return 0;
    m_assigns[it->GetID()] = SWTeamAssignData{item, picker->GetPlayerId(), STeamNow(), map->GetIndex()};
    cap->SendMsgToClient(msg, sizeof msg, 0);
    return 1;
}

u32 SWorldTeamRegestry::TryAssignJurge(const SWTeamAssignData& a, u32 playerId) {
    SPlayer* p = playerId == a.owner ? FindOwner(playerId) : FindLocalMemb(playerId);
    if (!p || (!m_settling && MapIndexOf(p) != a.mapIndex)) return 0;
    // DoPickupItem already drops the item around the player when the bags refuse it.
    if (!p->DoPickupItem(a.item) && !p->DropItemAround(a.item, 1, -1)) return 0;
    AnnounceGain(p, a.item);
    return 1;
}

void SWorldTeamRegestry::DoAssignJurge(const SWTeamAssignData& a, u32 itemId) {
    if (!TryAssignJurge(a, a.owner)) Destroy(a.item);
    if (SPlayer* cap = FindCaptain()) cap->GetTeam().Event(6, itemId);
}

void SWorldTeamRegestry::RplyAssign(i32 captainIndex, u32 itemId, u32 targetId) {
    SPlayer* cap = SGetPlayerByIndex(captainIndex);
    if (!cap) return;
    const SStringRes* res = SGetStringRes();
    const u32 failId = res ? res->TeamResStringID(4) : 0;
    auto it = m_assigns.find(itemId);
    if (it == m_assigns.end()) {
        cap->GetChater().SysMsgID(failId, 4, kSysCategoryTeam, "", "", "", "", 0, 2000, 1, 0);
        return;
    }
    const SWTeamAssignData a = it->second;
    if (targetId == 0) {
        m_assigns.erase(it);
        DoAssignJurge(a, itemId);
        return;
    }
    if (TryAssignJurge(a, targetId)) {
        m_assigns.erase(it);
        cap->GetTeam().Event(6, itemId);
    } else {
        cap->GetChater().SysMsgID(failId, 4, kSysCategoryTeam, "", "", "", "", 0, 2000, 1, 0);
    }
}

void SWorldTeamRegestry::Active() {
    const u32 now = STeamNow();
    const SMemberLinksScope links(this);
    const i32 gambleLimit = ItemCommon(SICK_TEAM_GAMBLE_INTERVAL);
    for (auto it = m_gambles.begin(); it != m_gambles.end();) {
        const i32 waited = static_cast<i32>(now - it->second.start);
        if (it->second.recs.size() >= m_members.size() || waited > gambleLimit) {
            SWTeamGambleData g = std::move(it->second);
            it = m_gambles.erase(it);
            DoGambleJurge(g);
        } else {
            ++it;
        }
    }
    const i32 assignLimit = ItemCommon(SICK_TEAM_ASSIGN_INTERVAL);
    for (auto it = m_assigns.begin(); it != m_assigns.end();) {
        if (static_cast<i32>(now - it->second.start) > assignLimit) {
            const SWTeamAssignData a = it->second;
            const u32 id = it->first;
            it = m_assigns.erase(it);
            DoAssignJurge(a, id);
        } else {
            ++it;
        }
    }
    ProcessVote();
    if (m_searchDirty) {
        RebuildSearchText();
        m_searchDirty = 0;
    }
}

void SWorldTeamRegestry::RebuildSearchText() {
    char label[256] = {};
    if (m_destKind == 0) {
        SMapTemplateQueryer q(static_cast<u32>(m_destId));
        const char* name = q.IsValid() ? q.GetStr(1) : "";
        if (m_destLv >= 0 && m_destLv <= 2)
            std::snprintf(label, sizeof label, "%s(Lv%d)", name ? name : "", m_destLv);
        else
            std::snprintf(label, sizeof label, "%s", name ? name : "");
    } else if (m_destKind == 1) {
        const STaskCfgSet* tasks = SGetTaskCfgSet();
        const char* name = tasks && m_destId >= 1 ? tasks->GetStr(m_destId - 1, 1) : "";
        std::snprintf(label, sizeof label, "%s", name ? name : "");
    } else if (m_destKind == 2) {
        const STaskSeriesCfg* series = SGetTaskSeriesCfg();
        const char* name = series ? series->GetStrAttr(static_cast<u32>(m_destId), task_series_name) : "";
        std::snprintf(label, sizeof label, "%s", name ? name : "");
    }
    std::snprintf(m_search, sizeof m_search, "%s %s", m_desc, label);
}
