#include "world/society/wteam_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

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
    void Clear() {
        if (ends.capacity() == 0) ends.reserve(32);
        used = 0;
        ends.clear();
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

// The members of one registry while its tick judges its rolls: several items timing out together (a boss's
// drop) then look each member's player up, and make its link and its id as item links write it, once, not once
// an item. Kept while the registry's members stay as they were; emptied at the end of the tick.
struct STickMembers {
    struct Entry {
        u32 id = 0;
        SPlayer* player = nullptr;  // null for a member without a valid player
        u32 linkAt = 0, linkLen = 0;
        u32 idAt = 0, idLen = 0;
        u32 linked = 0, idMade = 0;
    };
    const void* of = nullptr;
    u32 gen = 0;
    u32 made = 0;
    std::vector<Entry> entries;
    std::vector<SPlayer*> players;  // the valid ones, in member order
    std::vector<char> text;
    char spec[8] = {};  // the id conversion the entries' ids were written by

    void Reset(const void* r) {
        of = r;
        made = 0;
        entries.clear();
        players.clear();
        text.clear();
        spec[0] = 0;
    }
    // Makes e's link (kept with its NUL) and e's id by the cut's conversion when not made yet; they stay at
    // linkAt and idAt of text, which may move when more are made.
    void MakeLink(SWorldChatMgr* chat, Entry& e) {
        if (e.linked) return;
        const char* s = e.player ? chat->GetPlayerLinkStrOf(e.player) : "";
        if (!s) s = "";
        e.linkLen = static_cast<u32>(std::strlen(s));
        e.linkAt = static_cast<u32>(text.size());
        text.insert(text.end(), s, s + e.linkLen + 1);
        e.linked = 1;
    }
    // The ids are made by that conversion from now on.
    void UseSpec(const SItemLinkCut& cut) {
        if (std::strcmp(spec, cut.spec) == 0) return;
        std::memcpy(spec, cut.spec, sizeof spec);
        for (Entry& x : entries) x.idMade = 0;
    }
    void MakeId(const SItemLinkCut& cut, Entry& e) {
        if (e.idMade) return;
        char buf[SItemLinkCut::kIdRoom];
        e.idLen = cut.Id(e.id, buf);
        e.idAt = static_cast<u32>(text.size());
        text.insert(text.end(), buf, buf + e.idLen);
        e.idMade = 1;
    }
};
thread_local STickMembers t_members;

// The cut link of the item being judged, made by its automatic rolls and used again for its gain text.
thread_local SItemLinkCut t_cut;
thread_local i32 t_cutItem = -1;

// Keeps t_members for one registry during its tick.
struct STickMembersScope {
    explicit STickMembersScope(const void* r) { t_members.Reset(r); }
    ~STickMembersScope() { t_members.Reset(nullptr); }
};

// The cut item link with id (n bytes) between its head and its tail, cut to the 255 characters a link holds.
void JoinCutLink(const SItemLinkCut& cut, const char* id, u32 n, char (&link)[256]) {
    u32 at = 0;
    for (const auto& [t, len] : {std::pair<const char*, u32>{cut.head, cut.headLen}, {id, n}, {cut.tail, cut.tailLen}}) {
        const u32 k = std::min<u32>(len, sizeof link - 1 - at);
        std::memcpy(link + at, t, k);
        at += k;
    }
    link[at] = 0;
}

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
    ++m_memberGen;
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
    ++m_memberGen;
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
    ++m_memberGen;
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
    ++m_memberGen;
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

void SWorldTeamRegestry::GainLink(SPlayer* p, i32 item, char (&link)[256]) const {
    if (item != t_cutItem || !p) return ItemLink(p, item, link, sizeof link);
    // The item's automatic rolls cut its link already: only the id is written.
    char id[SItemLinkCut::kIdRoom];
    JoinCutLink(t_cut, id, t_cut.Id(p->GetPlayerId(), id), link);
}

void SWorldTeamRegestry::AnnounceGain(SPlayer* p, const char* link) const {
    const SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->TeamResString(39) : nullptr;
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!fmt || !fmt[0] || !chat) return;
    char text[256];
    const SContentArg args[] = {PlayerLink(p), link};
    SFormatContentText(fmt, args, 2, text, sizeof text);
    int len = 0;
    const u8* m = chat->PackSysMsg(text, 39, kSysCategoryTeam, len, 0, 4);
    if (!m) return;
    if (t_members.of != this) return BroadcastPack(m, len);
    KeepTickMembers();
    for (SPlayer* q : t_members.players) q->SendMsgToClient(m, static_cast<u32>(len), 0);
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

void SWorldTeamRegestry::KeepTickMembers() const {
    STickMembers& t = t_members;
    if (t.of == this && t.made && t.gen == m_memberGen) return;
    t.Reset(this);
    t.gen = m_memberGen;
    t.made = 1;
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        STickMembers::Entry e;
        e.id = it->first;
        e.player = At(it);
        t.entries.push_back(e);
        if (e.player) t.players.push_back(e.player);
    }
}

void SWorldTeamRegestry::AutoRoll(SWTeamGambleData& g) {
    // The members who answered, sorted, so that one walk over the members (by id) finds the silent ones.
    m_scratch.clear();
    for (const SGambleRec& r : g.recs) m_scratch.push_back(r.playerId);
    std::sort(m_scratch.begin(), m_scratch.end());
    auto answered = m_scratch.cbegin();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    // Every automatic roll is 1..100: one text (37) for them all, split once; the item's link is cut once
    // around the owner's id, so that each member's link of it only writes the member's id.
    const SStringRes* res = chat ? SGetStringRes() : nullptr;
    const char* fmt = res ? res->TeamResString(37) : nullptr;
    const bool announce = fmt && fmt[0];
    char link[256] = {};
    SContentArg args[] = {"", link, 1};
    SContentForm form;
    if (announce) form.Prepare(fmt, args, 3);
    SItem* item = SGetItemByIndex(g.item);
    const bool cut = announce && item && chat->CutItemLink(item, t_cut);
    if (cut) t_cutItem = g.item;
    u8 head[SWorldChatMgr::kSysMsgHead];
    if (announce) SWorldChatMgr::PackSysMsgHead(head, 37, kSysCategoryTeam, 0, 4);
    KeepTickMembers();
    STickMembers& t = t_members;
    if (cut) t.UseSpec(t_cut);
    t_batch.Clear();
    // Each announcement is formatted once, straight behind its record head (a text cut to 255 characters
    // always packs), and every member gets them all, in member order, after the last roll.
    for (STickMembers::Entry& e : t.entries) {
        while (answered != m_scratch.cend() && *answered < e.id) ++answered;
        if (answered != m_scratch.cend() && *answered == e.id) continue;
        const i32 roll = static_cast<i32>(SLogicRand(100)) + 1;
        g.recs.push_back({e.id, roll});
        if (!e.player || !announce) continue;
        u8* rec = t_batch.Room(sizeof head + SWorldChatMgr::kMaxText + 1);
        std::memcpy(rec, head, sizeof head);
        char* text = reinterpret_cast<char*>(rec + sizeof head);
        t.MakeLink(chat, e);
        if (cut) {
            t.MakeId(t_cut, e);
            JoinCutLink(t_cut, t.text.data() + e.idAt, e.idLen, link);
        } else {
            ItemLink(e.player, g.item, link, sizeof link);
        }
        args[0] = SContentArg(t.text.data() + e.linkAt);
        args[2] = SContentArg(roll);
        u32 len = 0;
        form.Format(args, 3, text, SWorldChatMgr::kMaxText + 1, &len);
        t_batch.Commit(sizeof head + len + 1);
    }
    if (t_batch.ends.empty()) return;
    const u32 n = static_cast<u32>(t_batch.ends.size());
    for (SPlayer* q : t.players) q->SendMsgsToClient(t_batch.bytes.data(), t_batch.ends.data(), n, 0);
}

void SWorldTeamRegestry::DoGambleJurge(SWTeamGambleData& g) {
    // Outside the tick (the last answer, the team's end) the members are kept for this judge alone.
    std::optional<STickMembersScope> alone;
    if (t_members.of != this) alone.emplace(this);
    t_cutItem = -1;
    if (g.recs.size() < m_members.size()) AutoRoll(g);
    SPlayer* winner = FindRollMaxMemb(g);
    // Links are made before the pick-up, which may stack the item onto one in the bag and so end it.
    char link[256];
    if (winner && MapIndexOf(winner) == g.mapIndex) {
        GainLink(winner, g.item, link);
        t_cutItem = -1;
        // DoPickupItem drops the item around the winner when the bags refuse it.
        if (winner->DoPickupItem(g.item)) AnnounceGain(winner, link);
        else Destroy(g.item);
        return;
    }
    SPlayer* owner = FindOwner(g.owner);
    if (!owner) {
        t_cutItem = -1;
        Destroy(g.item);
        return;
    }
    bool allZero = !g.recs.empty();
    for (const SGambleRec& r : g.recs) allZero = allZero && r.roll == 0;
    if (allZero) {
        t_cutItem = -1;
        if (!owner->DropItemAround(g.item, 0, -1)) Destroy(g.item);
        return;
    }
    const bool here = m_settling || MapIndexOf(owner) == g.mapIndex;
    if (here) GainLink(owner, g.item, link);
    t_cutItem = -1;
    if (here && owner->DoPickupItem(g.item)) AnnounceGain(owner, link);
    else Destroy(g.item);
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
    // The link before the pick-up, which may stack the item onto one in the bag and so end it.
    char link[256];
    ItemLink(p, a.item, link, sizeof link);
    // DoPickupItem already drops the item around the player when the bags refuse it.
    if (!p->DoPickupItem(a.item) && !p->DropItemAround(a.item, 1, -1)) return 0;
    AnnounceGain(p, link);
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
    const STickMembersScope members(this);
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
