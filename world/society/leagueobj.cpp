/*
 * Holds this world's copy of one league, filled from the center's family-11 messages and passed on
 * to the members' clients as messages starting with byte 0x84. Init puts defaults in place, the
 * full sync replaces them and marks the copy loaded, and the smaller handlers then update single
 * parts; most apply a message before relaying it. Members are kept as player indices and resolved
 * again at each use, so an index whose player is gone is skipped. Figures shared with the center
 * and other worlds go through m_shr, which may be null. Map NPCs are loaded by a database query
 * whose context leads the answer back to the league and the map.
 */
#include "world/society/leagueobj.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/world_core.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "records/league_cfgs.h"
#include "records/league_shrdata.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilllevel.h"
#include "world/map/map_modules.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/society/league_map_arranger.h"
#include "world/society/playerleague.h"
#include "world/task/firstgift_mgr.h"
#include "world/task/task_center_call.h"

namespace {

constexpr i32 kEvSysDebug = 21;
// Power bits by position until the center sends its own masks. The first three hold bit 2, so they
// count as kPowerReplyApply holders; the last two hold no power.
constexpr u32 kDefaultPowers[5] = {4094, 766, 14, 0, 0};
constexpr u32 kSkillSeries = 18, kSOTTask = 5;
constexpr u32 kPowerReplyApply = 2, kPowerMax = 2048;
// The most 5-byte entries a relay buffer holds. A message with more is still applied to the copy
// but not relayed.
constexpr u32 kUnaryRelayMax = 22, kCompoundRelayMax = 6;
// The context size is 2 bytes of category and kind, 50 of league id, and 4 each for map template
// and instance.
constexpr u32 kLandHouseTemplate = 659, kMembNpcCtx = 60;
// Building number to unary attribute: building 0 is attribute 0, and buildings 1 to 5 are
// attributes 3 to 7.
constexpr i32 kBuildAttr[6] = {0, 3, 4, 5, 6, 7};

void DebugLine(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kEvSysDebug, 3);
}

u32 Get16(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8); }
// Message fields sit at unaligned offsets, hence the memcpy instead of a pointer cast.
u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Copies a text field of `field` bytes (or up to the end of the message) keeping at most size - 1 characters.
void CopyField(char* dst, u32 size, const u8* src, u32 field) {
    // The test n + 1 < size keeps room for the NUL: a 9-byte field without one, copied into 9
    // bytes, yields 8 characters.
    u32 n = 0;
    while (n < field && n + 1 < size && src[n]) ++n;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

SPlayer* PlayerAt(i32 index) {
    SPlayer* p = SGetPlayerByIndex(index);
    return p && p->IsValid() ? p : nullptr;
}

// The bytes a NUL-terminated text occupies from `at` in a message of len bytes (its NUL included); 0 when
// the text is not terminated inside the message.
u32 TextSpan(const u8* msg, u32 at, u32 len) {
    // The span counts from `at`, NUL included: "ab" gives 3, an empty text 1, so 0 is free to mean
    // unterminated.
    for (u32 i = at; i < len; ++i)
        if (!msg[i]) return i - at + 1;
    return 0;
}

}  // namespace

u32 SLeagueObj::Init(const SLUUID& id) {
    m_leaderId = SLUUID();
    std::memset(m_name, 0, sizeof m_name);
    std::memset(m_leaderName, 0, sizeof m_leaderName);
    std::memset(m_unary, 0, sizeof m_unary);
    for (auto& c : m_compound) c = SCompoundVar();
    m_bulletin[0] = m_declaration[0] = 0;
    // Attributes 13 and 16 start at -1, so this must follow the memset. Neither index triggers a
    // status in SetUnaryAttr, so the members not yet cleared are unaffected.
    SetUnaryAttr(13, -1);
    SetUnaryAttr(16, -1);
    m_pray.Init();
    m_warLimit[0] = 4, m_warLimit[1] = 0, m_warLimit[2] = 1;
    const SLeagueCfg* cfg = SGetLeagueCfg();
    for (i32 p = 0; p < kPositions; ++p) {
        const char* name = cfg ? cfg->GetStr(SLCS_POSITION, p) : "";
        CopyField(m_posName[p], kPosNameSize, reinterpret_cast<const u8*>(name ? name : ""), kPosNameSize);
        m_power[p] = kDefaultPowers[p];
    }
    m_skills.clear();
    // Each skill of the series is entered at level 0, so the full information lists it before it
    // has been raised; zero skill ids are passed over.
    if (const SMainSeriesRelationSet* series = SGetMainSeriesRelationSet()) {
        const i32 n = series->GetMainSubSkillCnt(kSkillSeries);
        for (i32 i = 0; i < n; ++i)
            if (const u32 skill = series->GetMainSeriesSubs(kSkillSeries, i)) m_skills.emplace(skill, 0);
    }
    m_id = id;
    m_leaderProf = 0;
    // While this is 0, SyncAllInfoTo sends nothing, so no client is shown the defaults.
    m_infoLoaded = 0;
    m_members.clear();
    // Clearing the set invalidates a cursor that stood on an element, so it is set anew after each
    // clear.
    m_cursor = m_members.begin();
    return 1;
}

void SLeagueObj::Unit() {
    m_pray.Unit();
    m_skills.clear();
    m_members.clear();
    m_cursor = m_members.begin();
    m_infoLoaded = 0;
}

// ---- attributes ----

void SLeagueObj::SetUnaryAttr(i32 i, i32 value) {
    // An unchanged value ends here, so a repeated sync does not hand out the status again. Any
    // real change of attribute 0 or 1, up or down, gives it to the members present.
    if (i < 0 || i >= kUnaryAttrs || m_unary[i] == value) return;
    m_unary[i] = value;
    if (i == 0) GiveSOTStatus(PCV_PLAYER_COMMON_SOCIAL_LVUP_BUFFID);
    else if (i == 1) GiveSOTStatus(PCV_PLAYER_COMMON_SOCIAL_MEMBNUM_ADD_BUFFID);
}

void SLeagueObj::SetCompoundAttr(i32 type, u32 member, i32 value) {
    if (type < 0 || type >= kCompounds || member >= compound_memnum) return;
    m_compound[type].Set(member, value);
}

i32 SLeagueObj::GetLeagueBuildLv(i32 building) const {
    // Building 3 reads attribute 5, for example; a number outside 0 to 5 counts as level 0.
    return building >= 0 && building < 6 ? m_unary[kBuildAttr[building]] : 0;
}

u32 SLeagueObj::HavePower(i32 position, u32 bits) const {
    // Attribute 8 must be 1, or no position has any power. The result is the part of the asked
    // bits that is held, so it is nonzero when one of several matches: with the default masks,
    // position 1 (766) asked for 768 answers 512, and asked for 256 answers 0.
    if (m_unary[8] != 1 || position < 0 || position >= kPositions || bits < 1 || bits > kPowerMax) return 0;
    return bits & m_power[position];
}

i32 SLeagueObj::GetSkillLv(u32 skill) const {
    auto it = m_skills.find(skill);
    return it == m_skills.end() ? 0 : it->second;
}

// Without a shared block the count reads as 0, which a caller cannot tell from an empty war map.
i32 SLeagueObj::GetCurEnterWarMapMemCnt() const { return m_shr ? m_shr->GetWorldShrIData(SLWS_WAR_MEMBERS) : 0; }

i32 SLeagueObj::GetBaseMaintainGold() const {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    if (!cfg) return 0;
    // The world's copy keeps 32-bit arithmetic and wraps where it would; the center's upkeep saturates instead,
    // so the two differ only for figures beyond the 32-bit range.
    return static_cast<i32>(static_cast<u32>(cfg->Common(LCV_league_scale_cfg0)) * static_cast<u32>(m_unary[0]) +
                            static_cast<u32>(cfg->Common(LCV_league_scale_cfg1)));
}

i32 SLeagueObj::GetNormalMaintainGold() const {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    if (!cfg) return 0;
    u32 sum = 0;
    // Building 0 is attribute 0, which the base upkeep already multiplies, so that level enters
    // the total twice. With a base of 1000, build figures 50 and 200 and levels adding up to 7,
    // the upkeep is 1000 + 350 + 200 = 1550.
    for (i32 b = 0; b < 6; ++b) sum += static_cast<u32>(GetLeagueBuildLv(b));
    return static_cast<i32>(static_cast<u32>(GetBaseMaintainGold()) +
                            static_cast<u32>(cfg->Common(LCV_league_build_cfg0)) * sum +
                            static_cast<u32>(cfg->Common(LCV_league_build_cfg1)));
}

void SLeagueObj::GiveSOTStatus(i32 pcvKey) {
    // Gives the status configured under pcvKey to the members here, and just while the time window
    // of task kSOTTask is open; a configured value of 0 or less turns it off.
    if (m_members.empty() || !SFirstGiftMgr::IsInSOTTime(kSOTTask)) return;
    const i32 status = SGetPlayerComVar(pcvKey);
    if (status <= 0) return;
    for (i32 idx : m_members) {
        SPlayer* p = PlayerAt(idx);
        SNpc* avatar = p ? p->GetNpc() : nullptr;
        // The member's own NPC is both giver and receiver; a player who has none at the moment
        // goes without.
        if (avatar) avatar->AddStatusTo(avatar, static_cast<u32>(status), 0, 0, -2, 0, 0);
    }
}

void SLeagueObj::ModWorldRegCnt(i32 n) {
    if (m_shr) m_shr->ModWorldShrIData(SLWS_REG_WORLDS, n);
}

void SLeagueObj::ChkShrDataFlag() {
    // Acts when the lowest bit of the change word is set: the shop counts are restored from the
    // center's part of the block before the change word is written.
    if (!m_shr || !(m_shr->GetCWShrIData(SLCW_CHANGES) & 1)) return;
    m_shr->ResumeShopItemCnt(m_shr->GetCenterShrIData());
    m_shr->ChgCWShrIData(SLCW_CHANGES, 0);
}

void SLeagueObj::ChgActiveLmtCnt(i32 n) {
    if (m_shr) m_shr->ChgCWShrIData(SLCW_ACTIVITIES, n);
}

void SLeagueObj::AddStatus(u32 statusTemplate, i32 number) {
    // The copy itself is not touched; the request goes to the center under the text of the league
    // id.
    STaskCallCenter("CLeagueMgr:AddStatus", GetUUIDStr(), statusTemplate, number);
}

void SLeagueObj::RmvStatus(u32 statusTemplate) { STaskCallCenter("CLeagueMgr:RmvStatus", GetUUIDStr(), statusTemplate); }

// ---- members ----

void SLeagueObj::MemberLine(const char* what, i32 playerIndex) const {
    // The line is written even when the index no longer resolves, with an empty player name.
    SPlayer* p = PlayerAt(playerIndex);
    char line[192];
    std::snprintf(line, sizeof line, "%s,LgName=%s,WorldID=%d,PlyName=%s\n", what, m_name,
                  static_cast<i32>(SGetCurWorldId()), p ? p->GetName() : "");
    DebugLine(line);
}

void SLeagueObj::RegMemb(i32 playerIndex) {
    // A second registration is logged but not refused: the full information goes out again, which
    // refreshes that client.
    if (!m_members.insert(playerIndex).second) MemberLine("RegMemb failed, player is already in this world", playerIndex);
    SyncAllInfoTo(playerIndex);
}

void SLeagueObj::OnlyRegMemb(i32 playerIndex) {
    // Same as RegMemb without the message, for callers that do not want the client to receive the
    // full information here.
    if (!m_members.insert(playerIndex).second)
        MemberLine("OnlyRegMemb failed, player is already in this world", playerIndex);
}

void SLeagueObj::UnregMemb(i32 playerIndex) {
    auto it = m_members.find(playerIndex);
    if (it == m_members.end()) return MemberLine("UnregMemb failed, player is not in this world", playerIndex);
    // Erasing the element under the cursor would leave it dangling, so it steps on first and a
    // walk by IterPlayer continues with the next member.
    if (it == m_cursor) ++m_cursor;
    m_members.erase(it);
}

// Removes just as UnregMemb does, cursor step included; the two differ in the logged text.
void SLeagueObj::OnUnregMemb(i32 playerIndex) {
    auto it = m_members.find(playerIndex);
    if (it == m_members.end()) return MemberLine("OnUnregMemb failed, player not in this world", playerIndex);
    if (it == m_cursor) ++m_cursor;
    m_members.erase(it);
}

void SLeagueObj::DettachAllMember() {
    // The parts only forget the copy; the set is emptied once after the walk.
    for (i32 idx : m_members)
        if (SPlayer* p = PlayerAt(idx)) p->GetLeague().LeagueUnRegOp();
    m_members.clear();
    m_cursor = m_members.begin();
}

SPlayer* SLeagueObj::IterPlayer() {
    while (m_cursor != m_members.end()) {
        // The cursor moves past the member before he is returned, so the caller may unregister him
        // without disturbing the walk. Null means the end was reached, and further calls stay
        // there.
        SPlayer* p = PlayerAt(*m_cursor++);
        if (p) return p;
    }
    return nullptr;
}

void SLeagueObj::Broadcast(const u8* msg, u32 len) {
    for (i32 idx : m_members)
        if (SPlayer* p = PlayerAt(idx)) p->SendMsgToClient(msg, len, 0);
}

void SLeagueObj::BroadcastPower(u32 bits, const u8* msg, u32 len, u32 skipPlayerId) {
    for (i32 idx : m_members) {
        SPlayer* p = PlayerAt(idx);
        // A skipPlayerId of 0 leaves nobody out. The power is asked of the player's own league
        // part, since the member set knows indices but no positions.
        if (!p || (skipPlayerId && p->GetID() == skipPlayerId) || !p->GetLeague().HavePower(bits)) continue;
        p->SendMsgToClient(msg, len, 0);
    }
}

// Returns the bytes written, or 0 when something does not fit, so a cut message is not sent. The
// layout must equal the one ProcessC2WLgSyncAllInfo relays: names at 2 and 19, attributes from 36,
// positions from 79, counts at 144. A change here has to be made there too.
u32 SLeagueObj::BuildFullInfo(u8* out, u32 cap) const {
    if (cap < kFullInfoFixed) return 0;
    u8* w = out;
    *w++ = 0x84, *w++ = 0;
    std::memcpy(w, m_name, kNameSize), w += kNameSize;
    std::memcpy(w, m_leaderName, kNameSize), w += kNameSize;
    auto u8at = [&](i32 i) { *w++ = static_cast<u8>(m_unary[i]); };
    auto u32at = [&](i32 i) { Put32(w, static_cast<u32>(m_unary[i])), w += 4; };
    u8at(0), u8at(8);
    *w++ = static_cast<u8>(m_unary[1]), *w++ = static_cast<u8>(m_unary[1] >> 8);
    for (i32 i = 3; i <= 7; ++i) u8at(i);
    u32at(2), u32at(10), u32at(11), u32at(12);
    u8at(13);
    for (i32 i = 14; i <= 17; ++i) u32at(i);
    u8at(18);
    for (i32 p = 0; p < kPositions; ++p) {
        std::memcpy(w, m_posName[p], kPosNameSize), w += kPosNameSize;
        Put32(w, m_power[p]), w += 4;
    }
    // The five count bytes are skipped now and filled at the end, because the skill count and
    // prayer size are known only after those parts are written.
    u8* counts = w;
    w += 5;
    u32 at = kFullInfoFixed, skills = 0;
    for (const auto& [id, lv] : m_skills) {
        // The count travels in one byte, so a 256th skill fails the whole build. Each entry takes
        // 6 bytes: a 4-byte id and the low 16 bits of the level.
        if (skills == 255 || at + 6 > cap) return 0;
        Put32(out + at, id);
        out[at + 4] = static_cast<u8>(lv), out[at + 5] = static_cast<u8>(lv >> 8);
        at += 6, ++skills;
    }
    const u32 pray = m_pray.SaveToBuff(out + at, static_cast<int>(cap - at));
    if (!pray) return 0;
    at += pray;
    // Each text goes out with its NUL, which is what separates the bulletin from the declaration.
    for (const char* text : {m_bulletin, m_declaration}) {
        const u32 n = static_cast<u32>(std::strlen(text)) + 1;
        if (at + n > cap) return 0;
        std::memcpy(out + at, text, n);
        at += n;
    }
    counts[0] = static_cast<u8>(skills);
    Put32(counts + 1, pray);
    return at;
}

void SLeagueObj::SyncAllInfoTo(i32 playerIndex) {
    // Before the first full sync there is nothing to show; a member registered by then is reached
    // by the broadcast that sync makes.
    if (!m_infoLoaded) return;
    SPlayer* p = PlayerAt(playerIndex);
    if (!p) return;
    u8 buf[kFullInfoMax];
    if (const u32 n = BuildFullInfo(buf, sizeof buf)) p->SendMsgToClient(buf, n, 0);
}

// ---- family 11 ----

u32 SLeagueObj::ProcessC2WLgSyncAllInfo(const u8* msg, u32 len) {
    if (len < kSyncAllFixed) return 0;
    // Both lengths are checked before the first write, so a malformed message leaves the copy as
    // it was. With 2 skills and 20 bytes after the fixed part, 12 belong to the skills and prayLen
    // may be at most 8. The skill test comes first so that the subtraction after it cannot wrap.
    const u32 skills = msg[252], prayLen = Get32(msg + 253);
    // A longer message carries the skills it counts, and the prayer data after them.
    if (len > kSyncAllFixed && (len - kSyncAllFixed < 6 * skills || prayLen > len - kSyncAllFixed - 6 * skills))
        return 0;
    std::memcpy(m_id.m_text, msg + 2, SLUUID::kSize);
    m_id.m_text[SLUUID::kSize - 1] = 0;
    CopyField(m_name, kNameSize, msg + 52, kNameSize);
    std::memcpy(m_leaderId.m_text, msg + 69, SLUUID::kSize);
    m_leaderId.m_text[SLUUID::kSize - 1] = 0;
    CopyField(m_leaderName, kNameSize, msg + 119, kNameSize);
    m_leaderProf = msg[136];
    // Going through SetUnaryAttr lets a changed attribute 0 or 1 give its status; on the first
    // sync after Init any nonzero value counts as a change from 0.
    SetUnaryAttr(0, msg[137]);
    SetUnaryAttr(8, msg[138]);
    SetUnaryAttr(1, static_cast<i32>(Get16(msg + 139)));
    SetUnaryAttr(2, static_cast<i32>(Get32(msg + 146)));
    SetUnaryAttr(10, static_cast<i32>(Get32(msg + 150)));
    SetUnaryAttr(11, static_cast<i32>(Get32(msg + 154)));
    SetUnaryAttr(12, static_cast<i32>(Get32(msg + 158)));
    // Read as a signed byte, so 0xFF arrives as -1, the value Init sets.
    SetUnaryAttr(13, static_cast<i8>(msg[162]));
    SetUnaryAttr(14, static_cast<i32>(Get32(msg + 163)));
    SetUnaryAttr(15, static_cast<i32>(Get32(msg + 167)));
    SetUnaryAttr(16, static_cast<i32>(Get32(msg + 171)));
    SetUnaryAttr(17, static_cast<i32>(Get32(msg + 175)));
    SetUnaryAttr(18, msg[179]);
    for (i32 i = 3; i <= 7; ++i) SetUnaryAttr(i, msg[141 + (i - 3)]);
    m_warLimit[0] = msg[180];
    m_warLimit[1] = static_cast<i32>(Get32(msg + 181));
    m_warLimit[2] = static_cast<i32>(Get16(msg + 185));
    for (i32 p = 0; p < kPositions; ++p) {
        const u8* at = msg + 187 + 13 * p;
        CopyField(m_posName[p], kPosNameSize, at, kPosNameSize);
        m_power[p] = Get32(at + 9);
    }
    u32 at = kSyncAllFixed;
    // A message of just the fixed part keeps the skills, prayer data and texts already held. A
    // longer one replaces the skill list, so skills it does not name disappear, the level 0
    // entries of Init included.
    if (len > kSyncAllFixed) {
        m_skills.clear();
        for (u32 i = 0; i < skills; ++i, at += 6) m_skills[Get32(msg + at)] = static_cast<i32>(Get16(msg + at + 4));
    }
    // Skill levels are not compared with the old ones, so each accepted full sync gives this
    // status while the window is open.
    GiveSOTStatus(PCV_PLAYER_COMMON_SOCIAL_SKILLLVUP_BUFFID);
    if (at < len) {
        m_pray.LoadFromBuff(msg + at, static_cast<int>(prayLen));
        at += prayLen;
    }
    if (at < len) {
        // For "Hi", NUL, "Yo", NUL the span is 3: the bulletin becomes "Hi" and the declaration is
        // read 3 bytes further on. An unterminated bulletin takes all the rest, and the old
        // declaration stays.
        const u32 span = TextSpan(msg, at, len);
        CopyField(m_bulletin, kTextSize, msg + at, span ? span : len - at);
        at = span ? at + span : len;
        if (at < len) CopyField(m_declaration, kTextSize, msg + at, len - at);
    }
    m_infoLoaded = 1;
    // The relay buffer is sized for kSyncAllMax; a longer message has been applied by now and
    // counts as handled, but is not relayed.
    if (len > kSyncAllMax) return 1;
    u8 out[kFullInfoFixed + kSyncAllMax - kSyncAllFixed];
    out[0] = 0x84, out[1] = 0;
    std::memcpy(out + 2, msg + 52, kNameSize);
    std::memcpy(out + 19, msg + 119, kNameSize);
    // Bytes 137 to 179 already lie in the order the client message uses and are copied as one
    // block. The war limits in bytes 180 to 186 are left out.
    std::memcpy(out + 36, msg + 137, 43);
    std::memcpy(out + 79, msg + 187, 65);
    std::memcpy(out + 144, msg + 252, 5);
    std::memcpy(out + kFullInfoFixed, msg + kSyncAllFixed, len - kSyncAllFixed);
    const u32 n = kFullInfoFixed + (len - kSyncAllFixed);
    if (n <= kFullInfoMax) Broadcast(out, n);
    return 1;
}

u32 SLeagueObj::SyncText(char* field, u32 size, u8 sub, const u8* msg, u32 len) {
    // A 52-byte head and at least one byte of text are needed; a single NUL empties the field.
    if (len < 53) return 0;
    CopyField(field, size, msg + 52, len - 52);
    // The stored field is relayed rather than the message bytes, so clients get the same shortened
    // and terminated text the copy holds.
    RelayText(sub, field);
    return 1;
}

void SLeagueObj::RelayText(u8 sub, const char* text) {
    // The text with its NUL must fit in kTextSize bytes; the length is not checked here.
    u8 out[3 + kTextSize];
    const u32 n = static_cast<u32>(std::strlen(text)) + 1;
    out[0] = 0x84, out[1] = sub;
    std::memcpy(out + 2, text, n);
    Broadcast(out, 2 + n);
}

u32 SLeagueObj::ProcessC2WLgSyncInfoBulletin(const u8* msg, u32 len) { return SyncText(m_bulletin, kTextSize, 4, msg, len); }

u32 SLeagueObj::ProcessC2WLgSyncInfoDeclaration(const u8* msg, u32 len) { return SyncText(m_declaration, kTextSize, 5, msg, len); }

u32 SLeagueObj::ProcessC2WLgSyncInfoBase(const u8* msg, u32 len) {
    if (len < 137) return 0;
    std::memcpy(m_leaderId.m_text, msg + 52, SLUUID::kSize);
    m_leaderId.m_text[SLUUID::kSize - 1] = 0;
    CopyField(m_name, kNameSize, msg + 102, kNameSize);
    CopyField(m_leaderName, kNameSize, msg + 119, kNameSize);
    m_leaderProf = msg[136];
    u8 out[36] = {0x84, 1};
    // The league and leader names are adjacent, 17 bytes each, so one copy of 34 takes both. The
    // leader's id and profession stay in the copy and are not relayed.
    std::memcpy(out + 2, msg + 102, 34);
    Broadcast(out, sizeof out);
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoUnary(const u8* msg, u32 len) {
    // Entries are an index byte and a 4-byte value, and a partial entry drops the whole message:
    // length 62 is two entries, 63 is refused.
    if (len < 52 || (len - 52) % 5) return 0;
    const u32 k = (len - 52) / 5;
    for (u32 i = 0; i < k; ++i) SetUnaryAttr(msg[52 + 5 * i], static_cast<i32>(Get32(msg + 53 + 5 * i)));
    if (k > kUnaryRelayMax) return 1;
    u8 out[2 + 5 * kUnaryRelayMax] = {0x84, 2};
    std::memcpy(out + 2, msg + 52, 5 * k);
    Broadcast(out, 2 + 5 * k);
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoCompound(const u8* msg, u32 len) {
    if (len < 52 || (len - 52) % 5) return 0;
    const u32 k = (len - 52) / 5;
    // An entry names the compound type, and its value goes into the current-value member; the
    // other members are not changed by this message.
    for (u32 i = 0; i < k; ++i)
        SetCompoundAttr(msg[52 + 5 * i], compound_current_idx, static_cast<i32>(Get32(msg + 53 + 5 * i)));
    if (k > kCompoundRelayMax) return 1;
    u8 out[2 + 5 * kCompoundRelayMax] = {0x84, 3};
    std::memcpy(out + 2, msg + 52, 5 * k);
    Broadcast(out, 2 + 5 * k);
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoLgName(const u8* msg, u32 len) { return SyncText(m_name, kNameSize, 6, msg, len); }

u32 SLeagueObj::ProcessC2WLgSyncInfoPosName(const u8* msg, u32 len) {
    if (len < 97) return 0;
    u8 out[47] = {0x84, 7};
    for (i32 p = 0; p < kPositions; ++p) {
        CopyField(m_posName[p], kPosNameSize, msg + 52 + 9 * p, kPosNameSize);
        // Names are relayed after CopyField has terminated them, so each 9-byte slot ends its text
        // inside the slot.
        std::memcpy(out + 2 + 9 * p, m_posName[p], kPosNameSize);
    }
    Broadcast(out, sizeof out);
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoPosPower(const u8* msg, u32 len) {
    if (len < 57) return 0;
    // A position outside the table changes nothing in the copy; the five bytes are relayed as they
    // came.
    if (msg[52] < kPositions) m_power[msg[52]] = Get32(msg + 53);
    u8 out[7] = {0x84, 8};
    std::memcpy(out + 2, msg + 52, 5);
    Broadcast(out, sizeof out);
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoSkill(const u8* msg, u32 len) {
    if (len < 60) return 0;
    // The level takes 4 bytes here but 2 in the full sync. A skill not yet held is added.
    m_skills[Get32(msg + 52)] = static_cast<i32>(Get32(msg + 56));
    u8 out[10] = {0x84, 9};
    std::memcpy(out + 2, msg + 52, 8);
    Broadcast(out, sizeof out);
    GiveSOTStatus(PCV_PLAYER_COMMON_SOCIAL_SKILLLVUP_BUFFID);
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoPray(const u8* msg, u32 len) {
    if (len < 56) return 0;
    const i32 p = static_cast<i32>(Get32(msg + 52));
    // The sign is tested first, because a negative length would become a huge unsigned number in
    // the comparison with the bytes left.
    if (p < 0 || static_cast<u32>(p) > len - 56) return 0;
    // The prayer data is reset before loading, so the message replaces the old state instead of
    // adding to it.
    m_pray.Init();
    m_pray.LoadFromBuff(msg + 56, p);
    // The 6 bytes are the two leading ones and the prayer length; data too long for one client
    // message is kept here without a relay.
    if (6 + static_cast<u32>(p) > kMsgMax) return 1;
    u8 out[kMsgMax];
    out[0] = 0x84, out[1] = 10;
    std::memcpy(out + 2, msg + 52, 4 + static_cast<u32>(p));
    Broadcast(out, 6 + static_cast<u32>(p));
    return 1;
}

u32 SLeagueObj::RelayToRepliers(const u8* msg, u32 len, u32 need, u8 sub, u32 bytes) {
    // Callers pass need as 52 + bytes (105 for 53, 88 for 36, 61 for 9), which covers the read
    // below; bytes may not exceed the 53 the buffer holds. Nothing is stored in the copy: the
    // message just goes to members who may answer applications.
    if (len < need) return 0;
    u8 out[2 + 53] = {0x84, sub};
    std::memcpy(out + 2, msg + 52, bytes);
    BroadcastPower(kPowerReplyApply, out, 2 + bytes, 0);
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoAddApplyInOflOp(const u8* msg, u32 len) { return RelayToRepliers(msg, len, 105, 11, 53); }
u32 SLeagueObj::ProcessC2WLgSyncInfoAddApplyLandOflOp(const u8* msg, u32 len) {
    return RelayToRepliers(msg, len, 88, 12, 36);
}
u32 SLeagueObj::ProcessC2WLgSyncInfoOflOpRes(const u8* msg, u32 len) { return RelayToRepliers(msg, len, 61, 13, 9); }

u32 SLeagueObj::ProcessC2WLgSyncInfoBaseEvent(const u8* msg, u32 len) {
    if (len < 68) return 0;
    u8 out[10] = {0x84, 14};
    std::memcpy(out + 2, msg + 52, 4);
    std::memcpy(out + 6, msg + 64, 4);
    // Bytes 56 to 59 are the power mask a receiver must match and bytes 60 to 63 the player id to
    // leave out. Both steer the relay and are not sent to clients.
    BroadcastPower(Get32(msg + 56), out, sizeof out, Get32(msg + 60));
    return 1;
}

u32 SLeagueObj::ProcessC2WLgSyncInfoWarLimit(const u8* msg, u32 len) {
    if (len < 64) return 0;
    // Three 4-byte values here, against 1, 4 and 2 bytes in the full sync; they are kept for this
    // world and not relayed.
    for (i32 i = 0; i < 3; ++i) m_warLimit[i] = static_cast<i32>(Get32(msg + 52 + 4 * i));
    return 1;
}

// ---- league map ----

u32 SLeagueObj::LoadMembNpcs(i32, const char* text, u32 mapTemplate, u32 mapInstance) {
    // Under the data limit no query is made, yet the answer is 1, so the caller sees no failure.
    if (SIsCurSvrDataLimit()) return 1;
    // The context returns with the result: category 5 and kind 0 pick the handler, the league id
    // finds the copy again, and the last 8 bytes name the map.
    u8 ctx[kMembNpcCtx] = {5, 0};
    std::memcpy(ctx + 2, m_id.m_text, SLUUID::kSize);
    Put32(ctx + 52, mapTemplate);
    Put32(ctx + 56, mapInstance);
    return SDBQueryLandAndHouse(m_id.m_text, text ? text : "", static_cast<i32>(kLandHouseTemplate), ctx, sizeof ctx,
                                -1)
               ? 1
               : 0;
}

void SLeagueObj::ProcessDBRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    // Kind 0, the NPC load, is the one handled here; a missing or shorter context is ignored.
    if (ctx && len >= 2 && ctx[1] == 0) ProcessLoadMembNpcs(result);
}

void SLeagueObj::ProcessLoadMembNpcs(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (len < kMembNpcCtx) return;
    SMapSet* maps = SGetMapSet();
    // The map is looked up again by template and instance, since it may have closed while the
    // query ran; the rows are then dropped.
    const i32 idx = maps ? static_cast<i32>(maps->FindMapIdx(Get32(ctx + 52), Get32(ctx + 56))) : -1;
    if (idx >= 0) SLeagueMapArranger::OnNpcsLoaded(result, idx);
}
