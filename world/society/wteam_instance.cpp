// The team registry's moves of the whole team: the instance choice led by the captain, the entry request to
// the center, the replay vote, teleport traps and the area effects around a point.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/content_text.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "platform/logic_math.h"
#include "world/combat/npcstatuslist.h"
#include "world/map/instance_choice.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/map/map_template.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/society/wteam_registry.h"

namespace {

constexpr u32 kSysCategoryTeam = 9;
constexpr u32 kChooserUI = 8;
// The last field, the 4-byte source instance id, starts at byte 31, so 31 + 4 gives the length.
constexpr u32 kEnterLen = 35;
constexpr u32 kEntryMask = 1023;
// A squared distance, compared with what Dist2 returns, so no square root is needed.
constexpr i64 kTrapReach2 = 1000000;  // 1000 units
constexpr u32 kAreaMax = 30;

// Low byte first, and only the low 16 bits are kept: 0x1234 is written as 34 12, and 65537 would
// arrive as 1.
void Put16(u8* p, u32 v) { p[0] = static_cast<u8>(v), p[1] = static_cast<u8>(v >> 8); }
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Gives 0 when the string resources are not there, so callers need no check of their own.
u32 TeamString(int idx) {
    const SStringRes* res = SGetStringRes();
    return res ? res->TeamResStringID(idx) : 0;
}

void TellTeamString(SPlayer* p, int idx, u32 msgIndex) {
    if (p) p->GetChater().SysMsgID(TeamString(idx), msgIndex, kSysCategoryTeam, "", "", "", "", 0, 2000, 1, 0);
}

bool InChooser(SPlayer* p) { return p->GetSvrUIState().GetCurUIType() == static_cast<SPlayerSvrUIType>(kChooserUI); }

// Widened to 64 bits before subtracting: a gap of 50000 on one axis already squares to 2500000000,
// more than an i32 holds. Compare the result with squared ranges only.
i64 Dist2(const SNpc* a, const SLogicVector& b) {
    const i64 dx = static_cast<i64>(a->GetX()) - b.x, dy = static_cast<i64>(a->GetY()) - b.y,
              dz = static_cast<i64>(a->GetZ()) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

SLogicVector PosOf(const SNpc* n) { return SLogicVector(n->GetX(), n->GetY(), n->GetZ()); }

}  // namespace

// Calls f for the members whose map is this very map object. The member iterator stays live while
// f runs, so f must not add or remove members. There is no early stop: an f that is finished has
// to return at once on the later calls.
template <class F>
void SWorldTeamRegestry::EachOnMap(const SMap* map, F f) const {
    if (!map) return;
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (SPlayer* p = At(it))
            if (p->GetMap() == map) f(p);
}

// Gives 1 only when each member is found here, is in the chooser and has the same nonzero choice
// on the same map. *choice is written on success only.
u32 SWorldTeamRegestry::IsAllInstanceReady(u32* choice) const {
    i32 here = 0;
    u32 common = 0;
    const SMap* map = nullptr;
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        SPlayer* p = At(it);
        if (!p) return 0;
        const u32 c = p->GetInstanceChoicer().GetCurChoice();
        // The first member has nothing to be compared with (here is 0); its choice and map become
        // the measure for the others.
        if (!InChooser(p) || c == 0 || (here > 0 && (c != common || p->GetMap() != map))) return 0;
        common = c, map = p->GetMap();
        ++here;
    }
    // The count must match the whole team: with 5 members and 4 registered here the team is not
    // ready, even if those 4 agree.
    if (here == 0 || here != m_memberCnt || !map) return 0;
    if (choice) *choice = common;
    return 1;
}

// The player's own chooser opens first, because the ready check reads the chooser state of this
// player too. When this was the last member to pick the common choice, the chooser opens again for
// everyone with the second argument 0.
void SWorldTeamRegestry::ReqChooseInstance(SPlayer* p, u32 choice) {
    if (!p) return;
    p->GetSvrUIState().OpenInstanceChoicer(choice, 1);
    if (!IsAllInstanceReady()) return;
    for (SPlayer* m = BeginIter(); m; m = NextIter()) m->GetSvrUIState().OpenInstanceChoicer(choice, 0);
}

void SWorldTeamRegestry::ReqSelInstance(i32 slot) {
    for (SPlayer* m = BeginIter(); m; m = NextIter()) m->GetInstanceChoicer().SelInstance(slot);
}

void SWorldTeamRegestry::ReqSelInstanceMode(i32 mode) {
    for (SPlayer* m = BeginIter(); m; m = NextIter()) {
        SPlayerInstanceChoicer& c = m->GetInstanceChoicer();
        c.SelMode(mode);
        if (const u32 r = c.ChkEnterCond(0, -1)) BroadcastInstanceChoiceRes(r, m->GetPlayerId());
    }
}

// Ends at the first member who fails: the team is told who and why, and the members after that one
// do not get the new level.
void SWorldTeamRegestry::ReqSelInstanceLv(i32 level) {
    for (SPlayer* m = BeginIter(); m; m = NextIter()) {
        SPlayerInstanceChoicer& c = m->GetInstanceChoicer();
        c.SelLv(level);
        if (const u32 r = c.ChkEnterCond(0, -1)) {
            BroadcastInstanceChoiceRes(r, m->GetPlayerId());
            return;
        }
    }
}

void SWorldTeamRegestry::ReqSelInstanceClose() {
    // A member still in the chooser closes it through the server UI, which closes the choice and frees the
    // UI for the next chooser; the others' choices close directly.
    for (SPlayer* m = BeginIter(); m; m = NextIter()) {
        if (InChooser(m)) m->GetSvrUIState().Close(SPSUI_NONE);
        else m->GetInstanceChoicer().Close(0);
    }
}

// Tells each member here that memberId failed with this result, so the whole team sees who holds
// it up.
void SWorldTeamRegestry::BroadcastInstanceChoiceRes(u32 result, u32 memberId) const {
    for (SPlayer* m = BeginIter(); m; m = NextIter()) m->GetInstanceChoicer().SendFaildCond(result, memberId);
}

// All or nothing: first every member is checked, then OnEnterMap runs for every member, so a
// refusal comes before anyone has been marked as entering. The captain's selection counts for the
// whole team.
void SWorldTeamRegestry::ReqEnterInstance() {
    SPlayer* cap = FindCaptain();
    if (!cap || !IsAllInstanceReady()) return;
    const SPlayerInstanceChoicer& choice = cap->GetInstanceChoicer();
    // The selection is copied out now because choice refers to the captain's live chooser, which
    // is closed before the request is sent.
    const u32 map = choice.GetCurSelInstanceEnterMap();
    const i32 level = choice.GetSelLv(), mode = choice.GetSelMode();
    const u32 pos = choice.GetCurSelInstanceMapEnterPos();
    for (SPlayer* m = BeginIter(); m; m = NextIter())
        if (const u32 r = m->GetInstanceChoicer().ChkEnterCond(map, level)) {
            // The broadcast walks the members with the same registry cursor as this loop, so the
            // loop must not go on after it.
            BroadcastInstanceChoiceRes(r, m->GetPlayerId());
            return;
        }
    for (SPlayer* m = BeginIter(); m; m = NextIter()) m->GetInstanceChoicer().OnEnterMap(map, level);
    ReqSelInstanceClose();
    // Not null: the ready check above refuses a team without a common map.
    const SMap* from = cap->GetMap();
    DoEnterInstance(map, level, mode, 1, pos, from->GetData(0), from->GetData(1), from->GetData(2),
                    from->GetData(3), from);
}

// Answers one player with a row for each map slot and each of the levels 0 to 2; a choice with 2
// maps gives 6 rows. "Cd" is the first nonzero result among the members, or 0 when all of them may
// enter.
void SWorldTeamRegestry::ReqInstanceCanEnter(i32 playerIndex) const {
    SPlayer* p = SGetPlayerByIndex(playerIndex);
    const SInstanceChoice* t = SGetInstanceChoice();
    const u32 choice = p ? p->GetInstanceChoicer().GetCurChoice() : 0;
    if (!p || !t || !t->HasGroup(choice)) return;
    SPlayerClientCall call("InsCanE");
    const i32 n = std::min(t->GetMapCount(choice), ORV_INSTANCE_GROUP_MAXMAP_NUM);
    for (i32 s = 0; s < n; ++s) {
        const i32 v = t->GetSlotInt(choice, s, SICC_MAP_ID);
        // An unset or negative slot value becomes map 0 instead of wrapping to a huge id.
        const u32 map = v > 0 ? static_cast<u32>(v) : 0;
        for (i32 l = 0; l < 3; ++l) {
            u32 r = 0;
            for (SPlayer* m = BeginIter(); m && r == 0; m = NextIter()) r = m->GetInstanceChoicer().ChkEnterCond(map, l);
            call.BeginTable().Val("sl").Val(s).Val("lv").Val(l).Val("Cd").Val(r).EndTable();
        }
    }
    call.SendTo(p);
}

// Layout: kind at 0 and 1, team id at 2, map at 6 (16 bits), level at 8, mode at 9, position at 10
// (16 bits), create at 12, the four values at 13 to 28, source map at 29, source instance at 31.
// Returning 1 means the request was sent, not that the team has entered.
u32 SWorldTeamRegestry::DoEnterInstance(u32 mapTemplateId, i32 level, i32 mode, u32 create, u32 position, i32 v0,
                                        i32 v1, i32 v2, i32 v3, const SMap* from) const {
    u8 msg[kEnterLen] = {};
    msg[0] = 5, msg[1] = 0;
    Put32(msg + 2, m_teamId);
    Put16(msg + 6, mapTemplateId);
    msg[8] = static_cast<u8>(level);
    msg[9] = static_cast<u8>(mode);
    Put16(msg + 10, position);
    msg[12] = static_cast<u8>(create);
    const i32 values[4] = {v0, v1, v2, v3};
    std::memcpy(msg + 13, values, sizeof values);
    // Without a source map the last 6 bytes stay zero from the initializer.
    if (from) {
        Put16(msg + 29, from->GetTemplateID());
        Put32(msg + 31, from->GetInstanceId());
    }
    return SSendMsgToCenter(msg, static_cast<int>(sizeof msg)) ? 1 : 0;
}

// ---- the replay vote ----

u32 SWorldTeamRegestry::FirstFailOnMap(const SMap* map, u32 mapId, i32 level, SPlayer** who) const {
    u32 r = 0;
    EachOnMap(map, [&](SPlayer* p) {
        // EachOnMap cannot be stopped, so this keeps the first failure from being overwritten.
        // *who is left alone when nobody fails.
        if (r != 0) return;
        r = p->GetInstanceChoicer().ChkEnterCond(mapId, level);
        if (r != 0 && who) *who = p;
    });
    return r;
}

// Started in the captain's name, one vote at a time, and only the members on the captain's map are
// asked. A replay is refused at once if one of them could not enter the parent map.
void SWorldTeamRegestry::StartVote(u32 kind, u32 durationMs) {
    SPlayer* cap = FindCaptain();
    if (!cap) return;
    if (m_voteKind != 0) return TellTeamString(cap, 6, 6);
    SMap* map = cap->GetMap();
    if (!map) return;
    if (kind == kVoteReplay) {
        const u32 parent = map->GetParentTemplateId();
        if (!map->IsSameDescent(parent)) return;
        if (FirstFailOnMap(map, parent, map->GetInstanceLv(), nullptr)) return TellTeamString(cap, 43, 4);
    }
    m_voteKind = kind;
    m_voteDeadline = STeamNow() + durationMs;
    // The captain counts as a yes from the start and is skipped below, since StartVoteRecreateInst
    // would set the value back to 0.
    cap->GetTeam().SetVoteValue(1);
    EachOnMap(map, [&](SPlayer* p) {
        if (p != cap) p->GetTeam().StartVoteRecreateInst();
    });
    TellTeamString(cap, 3, 3);
}

// One step of a running vote, in this order: deadline, refusal, full agreement. While there is no
// captain here or the captain has no map, the vote just waits and the deadline is not looked at
// either.
void SWorldTeamRegestry::ProcessVote() {
    if (m_voteKind == 0) return;
    SPlayer* cap = FindCaptain();
    SMap* map = cap ? cap->GetMap() : nullptr;
    if (!map) return;
    // The signed difference survives a wrap of the clock: with the deadline at 100 and the clock
    // at 4294967290 it is -106, not yet over. This holds for durations below 2^31 ms. A clock
    // equal to the deadline still counts as in time.
    if (static_cast<i32>(STeamNow() - m_voteDeadline) > 0) {
        BroadcastSysMsgId(TeamString(41), 41, kSysCategoryTeam);
        return EndVote();
    }
    SPlayer* refused = nullptr;
    bool all = true;
    // Answers 1, 1, 0 keep the vote open, 1, 2, 0 end it without waiting for the third, and 1, 1,
    // 1 carry it. Members who left the captain's map no longer count.
    EachOnMap(map, [&](SPlayer* p) {
        const i32 v = p->GetTeam().GetVoteValue();
        if (v == 2 && !refused) refused = p;
        all = all && v == 1;
    });
    if (refused) {
        if (m_voteKind == kVoteReplay) {
            const SStringRes* res = SGetStringRes();
            const char* fmt = res ? res->TeamResString(42) : nullptr;
            char text[256] = {};
            const SContentArg args[] = {refused->GetName()};
            if (fmt && fmt[0]) SFormatContentText(fmt, args, 1, text, sizeof text);
            BroadcastSysMsg(text, 42, kSysCategoryTeam);
        }
        return EndVote();
    }
    if (all) VoteSucceeded(cap, map);
}

void SWorldTeamRegestry::VoteSucceeded(SPlayer* cap, SMap* map) {
    if (m_voteKind != kVoteReplay) return EndVote();
    const u32 parent = map->GetParentTemplateId();
    const i32 level = map->GetInstanceLv();
    // A failing member keeps the vote running: the next second checks again until the deadline.
    if (FirstFailOnMap(map, parent, level, nullptr)) {
        BroadcastSysMsgId(TeamString(43), 4, kSysCategoryTeam);
        return;
    }
    // Reached only when every member on the map has passed. The dead are revived before life and
    // mana are filled.
    EachOnMap(map, [&](SPlayer* p) {
        if (p->IsDead()) p->ExcRevive(player_revive_local, 0);
        if (SNpc* avatar = p->GetNpc()) {
            avatar->SetLifePercent(100);
            avatar->SetManaPercent(100);
        }
        p->GetInstanceChoicer().OnEnterMap(parent, level);
    });
    // The entry position stays 0 when the parent map belongs to no instance choice or its slot
    // holds no positive value.
    u32 pos = 0;
    u32 choice = 0, slot = 0;
    const SInstanceChoice* t = SGetInstanceChoice();
    if (t && t->GetChoice(parent, choice, slot) && choice != 0 && t->HasGroup(choice)) {
        const i32 v = t->GetSlotInt(choice, static_cast<i32>(slot), SICC_MAP_ENTERPOS);
        pos = v > 0 ? static_cast<u32>(v) : 0;
    }
    cap->GetTeam().ReqRstInst(parent);
    // The new instance gets the four data values and the level of the one being left, with mode 0.
    DoEnterInstance(parent, level, 0, 1, pos, map->GetData(0), map->GetData(1), map->GetData(2), map->GetData(3),
                    map);
    EndVote();
}

// Clears the vote in the members' agents as well as here. Kind 0 is what StartVote and ProcessVote
// take as no vote running, so each way out of a vote must come through here.
void SWorldTeamRegestry::EndVote() {
    for (SPlayer* m = BeginIter(); m; m = NextIter()) m->GetTeam().EndVote();
    m_voteKind = 0;
    m_voteDeadline = 0;
}

// ---- traps ----

u32 SWorldTeamRegestry::TrapTo(u32 mapTemplateId, u32 position, SPlayer* trigger, u32 mode, i32 level,
                               u32 status) {
    if (!SMapTemplateQueryer(mapTemplateId).IsValid()) return 0;
    SMap* from = nullptr;
    if (trigger) {
        SNpc* me = trigger->GetNpc();
        from = me ? me->GetMap() : nullptr;
        if (trigger->GetTeamId() != m_teamId || !from) return 0;
        const SLogicVector at = PosOf(me);
        bool far = false;
        // One living member more than 1000 units away holds back the whole move: exactly 1000
        // passes, 1001 gives 1002001 and fails. A member without avatar counts as far, a dead one
        // does not hinder, and members on other maps are not looked at.
        EachOnMap(from, [&](SPlayer* p) {
            SNpc* a = p->GetNpc();
            if (!a) far = true;
            else if (p->IsAlive() && Dist2(a, at) > kTrapReach2) far = true;
        });
        if (far) {
            TellTeamString(trigger, 40, 40);
            return 0;
        }
        // A target with the same template is a move within the current instance: nothing goes to
        // the center, and neither the entry conditions nor the status are checked.
        if (from->GetTemplateID() == mapTemplateId) {
            const u32 inst = from->GetInstanceId();
            m_scratch.clear();
            EachOnMap(from, [&](SPlayer* p) { m_scratch.push_back(p->GetPlayerId()); });
            // Each move takes its player off the map: walk the ids gathered first.
            for (u32 id : m_scratch)
                if (SPlayer* p = FindLocalMemb(id)) p->ChangeMapToPos(mapTemplateId, position, inst, mode);
            return 1;
        }
    }
    const i32 entryLv = trigger ? level : 0;
    // from is set whenever trigger is, since a trigger without a map was refused above.
    const i32 entryMode = trigger ? from->GetInstanceMode() : 0;
    const SMapSet* set = SGetMapSet();
    // Without a map set ok starts false, so check returns before it touches the null pointer.
    bool ok = set != nullptr;
    auto check = [&](SPlayer* p) {
        if (!ok) return;
        if (set->BasicChkCanEnter(mapTemplateId, p->GetPoolIndex(), entryLv, kEntryMask) != 0) ok = false;
        SNpc* a = p->GetNpc();
        // Status 0 asks for nothing; otherwise one avatar lacking the status refuses the whole
        // team.
        if (status != 0 && a && !a->GetStatusList()->IsHaveStatusByTemplateID(status)) ok = false;
    };
    if (trigger) EachOnMap(from, check);
    else
        for (SPlayer* m = BeginIter(); m; m = NextIter()) check(m);
    if (!ok) return 0;
    const i32 zero = 0;
    if (!from) return DoEnterInstance(mapTemplateId, entryLv, entryMode, 1, position, zero, zero, zero, zero, nullptr);
    return DoEnterInstance(mapTemplateId, entryLv, entryMode, 1, position, from->GetData(0), from->GetData(1),
                           from->GetData(2), from->GetData(3), from);
}

void SWorldTeamRegestry::SendInsResult(u32 playerId, u32 exp, i32 rank, i32 total) const {
    for (SPlayer* m = BeginIter(); m; m = NextIter()) m->GetInstanceAgent().SendGameResult(playerId, exp, rank, total);
}

// ---- area effects ----

u32 SWorldTeamRegestry::AreaAvatars(const SMap* map, const SLogicVector& at, i32 range, SNpc** out, u32 max) const {
    if (!map || !out) return 0;
    const i64 r2 = static_cast<i64>(range) * range;
    u32 n = 0;
    for (auto it = m_members.begin(); it != m_members.end() && n < max; ++it) {
        SPlayer* p = At(it);
        SNpc* a = p ? p->GetNpc() : nullptr;
        SMap* m = a ? a->GetMap() : nullptr;
        if (!m || m->GetTemplateID() != map->GetTemplateID() || m->GetInstanceId() != map->GetInstanceId()) continue;
        // -1 means no limit and must be tested apart, because its square, 1, would pass as a tiny
        // range.
        if (range != -1 && Dist2(a, at) >= r2) continue;
        out[n++] = a;
    }
    return n;
}

void SWorldTeamRegestry::AddStatusByTplId(const SMap* map, const SLogicVector& at, u32 status, i32 range, i32 p3,
                                          i32 p4, i32 p5, i32 p6) const {
    SNpc* all[kAreaMax];
    // The avatars are gathered before the first effect is applied, so an effect cannot change who
    // is reached.
    const u32 n = AreaAvatars(map, at, range, all, kAreaMax);
    for (u32 i = 0; i < n; ++i) all[i]->AddStatusTo(all[i], status, p3, p4, p5, p6, 0);
}

void SWorldTeamRegestry::RmvStatusByTplId(const SMap* map, const SLogicVector& at, u32 status, i32 range) const {
    SNpc* all[kAreaMax];
    const u32 n = AreaAvatars(map, at, range, all, kAreaMax);
    for (u32 i = 0; i < n; ++i) all[i]->GetStatusList()->RmvStatusByTemplateID(status);
}

void SWorldTeamRegestry::RmvStatusByCate(const SMap* map, const SLogicVector& at, u32 category, i32 range) const {
    SNpc* all[kAreaMax];
    const u32 n = AreaAvatars(map, at, range, all, kAreaMax);
    for (u32 i = 0; i < n; ++i) all[i]->GetStatusList()->RmvStatusByCate(category);
}

// Levels the life of the avatars in range to their average, rounded down. Lives of 100, 50 and 31
// give 181 / 3 = 60, so the changes are -40, +10 and +29.
void SWorldTeamRegestry::AvgBlood(const SMap* map, const SLogicVector& at, i32 range, u32 effect, u32 p3,
                                  i32 p4) const {
    SNpc* all[kAreaMax];
    const u32 n = AreaAvatars(map, at, range, all, kAreaMax);
    // Also keeps the division below from dividing by zero.
    if (n == 0) return;
    i64 sum = 0;
    // The sum is complete before any life changes, so every avatar is moved to the same average.
    for (u32 i = 0; i < n; ++i) sum += all[i]->GetLife();
    const i32 average = static_cast<i32>(sum / n);
    for (u32 i = 0; i < n; ++i) {
        all[i]->CombatModLifeV(average - all[i]->GetLife(), nullptr, p3, p4, 0);
        if (effect != 0) all[i]->CastEF(effect, 1, nullptr);
    }
}
