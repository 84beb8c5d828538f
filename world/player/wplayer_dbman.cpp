/*
 * Moves a role's data between the player object and the database through three tables indexed by
 * block number: how to request a block, how to write it and how to take its answer. Requests carry
 * a context, and ProcessDBRet reads the operation and block back from it. LoadAll asks for the
 * base row, whose answer sets off LoadOther. The loaded and dirty masks are shared state: the rate
 * saves and SaveAll refuse to run until the loaded mask is full. Static initialisers register
 * callbacks that let skill, status and talent code reach players by pool index.
 */
#include "world/player/wplayer_dbman.h"

#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/talent.h"
#include "world/player/player_cfgs.h"
#include "world/map/map.h"
#include "world/player/player_cfg.h"
#include "world/player/playerset.h"
#include "world/npc/npc.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/wplayer_owed.h"
#include "world/player/wplayer_stat.h"

namespace {

constexpr u32 kCtxLen = 6;
constexpr u32 kBlockCtxLen = 7;
constexpr int kEventLoad = 4;
constexpr int kLogLevel = 1;

// Save order of the three rates.
constexpr u8 kHighRate[] = {SPDB_ITEM, SPDB_CREATURE, SPDB_ATTRDATA, SPDB_RESERVE};
// SaveRate walks a list from the front and stops at the first failure, so a late block waits for
// those before it. SPDB_BASE is in none of the three lists; SaveAll reaches it.
constexpr u8 kNormalRate[] = {SPDB_SKILL,     SPDB_RIDE,     SPDB_TASK,     SPDB_ACHIEVEMENT, SPDB_TITLE,
                              SPDB_TALENT,    SPDB_INSTLIMIT, SPDB_PRAYDATA, SPDB_TOPDATA,     SPDB_HOUSE};
constexpr u8 kLowRate[] = {SPDB_STATUS, SPDB_CONSTELLATION, SPDB_SHORTCUT, SPDB_TREASUREBOWL};

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

// A blob answer that succeeded (return code set, execution code 0).
bool Succeeded(IProcResult* r) { return r && r->GetRetCode() != 0 && r->GetExeCode() == 0; }

}  // namespace

// Part is a pointer to an SPlayer getter for one component. One instance per getter gives
// functions of a single signature, which lets s_save hold them beside the hand-written saves. With
// no player the result is 0 and SaveSubTask keeps the dirty bit.
template <auto Part>
u32 SWPlayerDBMgr::SavePart(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p ? (p->*Part)().Save(ctx, len) : 0;
}

template <auto Part>
u32 SWPlayerDBMgr::LoadPart(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p ? (p->*Part)().Load(ctx, len) : 0;
}

template <auto Part>
u32 SWPlayerDBMgr::PartRet(IProcResult* r) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p ? (p->*Part)().OnLoadRet(r) : 0;
}

// Indexed by SPlayerDBMasks, so a new block must be added at the same place in all three tables. A
// null entry has no request of its own and LoadSubTask marks the block loaded at once. Only blocks
// 0, 3, 4, 11, 13 and 15 send a call.
const SWPlayerDBMgr::LoadOp SWPlayerDBMgr::s_load[SPDB_COUNT] = {
    &SWPlayerDBMgr::LoadBaseData, nullptr, nullptr,
    &SWPlayerDBMgr::LoadPart<&SPlayer::GetItemList>, &SWPlayerDBMgr::LoadPart<&SPlayer::GetTask>,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &SWPlayerDBMgr::LoadPart<&SPlayer::GetConstellation>, nullptr, &SWPlayerDBMgr::LoadPart<&SPlayer::GetHouse>,
    nullptr, &SWPlayerDBMgr::LoadPart<&SPlayer::GetTreasureBowl>, nullptr, nullptr, nullptr,
};

// The two null entries, 13 and 15, have nothing to write here: SaveSubTask clears their dirty bit
// and reports success, so they cannot hold up SaveAll.
const SWPlayerDBMgr::SaveOp SWPlayerDBMgr::s_save[SPDB_COUNT] = {
    &SWPlayerDBMgr::SaveBaseData,
    &SWPlayerDBMgr::SaveSkills,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetRideList>,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetItemList>,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetTask>,
    &SWPlayerDBMgr::SaveStatuses,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetAchievement>,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetTitle>,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetCreatureList>,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetTalent>,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetInstanceChoicer>,
    &SWPlayerDBMgr::SavePart<&SPlayer::GetConstellation>,
    &SWPlayerDBMgr::SaveShortcut,
    nullptr,
    &SWPlayerDBMgr::SavePrayData,
    nullptr,
    &SWPlayerDBMgr::SaveCommonData,
    &SWPlayerDBMgr::SaveBaseAttrData,
    &SWPlayerDBMgr::SaveExtraAttrData,
};

const SWPlayerDBMgr::RetOp SWPlayerDBMgr::s_ret[SPDB_COUNT] = {
    &SWPlayerDBMgr::OnBaseRet, nullptr, nullptr, &SWPlayerDBMgr::OnItemsRet,
    &SWPlayerDBMgr::PartRet<&SPlayer::GetTask>, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, &SWPlayerDBMgr::PartRet<&SPlayer::GetConstellation>, nullptr,
    &SWPlayerDBMgr::PartRet<&SPlayer::GetHouse>, nullptr, &SWPlayerDBMgr::PartRet<&SPlayer::GetTreasureBowl>, nullptr,
    nullptr, nullptr,
};

void SWPlayerDBMgr::Init(int poolIndex) {
    m_owner = poolIndex;
    m_loaded = m_failedSaves = m_dirty = 0;
    m_savedLife = m_savedMana = m_savedMinistun = 0;
    m_lastFullSave = Now();
}

void SWPlayerDBMgr::Unit() {
    m_owner = -1;
}

// Writes seven bytes every time, so the buffer must hold kBlockCtxLen even when the caller then
// sends only the first six. On a little-endian host, loading block 3 for player id 0x01020304
// gives 01 01 04 03 02 01 03. Without a player the id is 0.
void SWPlayerDBMgr::MakeCtx(u8* ctx, u8 op, u8 block) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    u32 id = p ? p->GetPlayerId() : 0;
    ctx[0] = 1;
    ctx[1] = op;
    std::memcpy(ctx + 2, &id, 4);
    ctx[6] = block;
}

void SWPlayerDBMgr::LogLine(const char* text, int event) const {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, event, kLogLevel);
}

namespace {

void MarkStatusesDirty(i32 playerIndex) {
    if (SPlayer* p = SGetPlayerByIndex(playerIndex)) p->GetDBMgr().SetDirtyFlag(SPDB_STATUS, 1);
}

// The comma expression serves to run the registration during static initialisation; the 0 merely
// gives the variable a value. The same pattern installs the skill, learning and talent callbacks
// below.
const int s_statusHook = (SSetStatusDirtyHook(&MarkStatusesDirty), 0);

// Each callback takes a pool index and looks the player up again, so no player pointer is kept
// between calls. A missing player gives a neutral answer such as 0 or an empty string instead of
// being dereferenced.
SSkillListPlayerOps SkillListOps() {
    SSkillListPlayerOps o;
    o.markDirty = [](i32 i) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->GetDBMgr().SetDirtyFlag(SPDB_SKILL, 1);
    };
    o.commonCDTime = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        SPlayerSet* set = SGetPlayerSet();
        return p && set ? set->GetCommonCDTime(p->GetProf(), static_cast<i32>(p->GetAttr(SPAA_SERIES))) : 0;
    };
    o.offlineTime = [](i32 i) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetAccOfflineTime() : 0;
    };
    o.setPrayRank = [](i32 i, u32 rank) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->SetPrayRank(rank);
    };
    o.prayLevelP = [] { return SGetPlayerComVar(PCV_PLAYER_COMMON_PRAY_LEVEL_P); };
    o.svrUIType = [](i32 i) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? static_cast<u32>(p->GetSvrUIState().GetCurUIType()) : 0;
    };
    o.roleName = [](i32 i) -> const char* {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetName() : "";
    };
    o.dbIndex = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetDBIndex() : 0;
    };
    return o;
}

const int s_skillHooks = (SSetSkillListPlayerOps(SkillListOps()), 0);

SSkillLearnPlayerOps SkillLearnOps() {
    SSkillLearnPlayerOps o;
    o.uiParam = [](i32 i, i32 k) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetSvrUIState().GetCurUIParam(k) : 0;
    };
    o.level = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetLevel() : 0;
    };
    // A missing player answers -1 here, unlike the 0 of the level and series callbacks, so a
    // caller can tell it from profession 0.
    o.prof = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetProf() : -1;
    };
    o.series = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? static_cast<i32>(p->GetAttr(SPAA_SERIES)) : 0;
    };
    o.money = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? static_cast<i32>(p->GetMoneyInBox()) : 0;
    };
    o.bindMoney = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? static_cast<i32>(p->GetBindMoneyInBox()) : 0;
    };
    o.exp = [](i32 i) -> i64 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? static_cast<i64>(p->GetExp()) : 0;
    };
    o.costExp = [](i32 i, i32 amount) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->CostExp(amount) : 0;
    };
    o.energy = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetEnergyPoint() : 0;
    };
    o.modEnergy = [](i32 i, i32 d) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->ModEnergyPoint(d);
    };
    o.pay = [](i32 i, i32 amount, i32 reason, u32 sub) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->Pay(amount, reason, sub) : 0;
    };
    o.unionPay = [](i32 i, i32 amount, i32 bindReason, u32 bindSub, i32 reason, u32 sub, u32* money, u32* bind) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->UnionPay(amount, bindReason, bindSub, reason, sub, money, bind) : 0;
    };
    o.history = [](i32 i, i64 a, i64 b) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->GMModHistry(a, b);
    };
    o.league = [](i32 i) -> SPlayerLeague* {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? &p->GetLeague() : nullptr;
    };
    o.canPray = [](i32 i, u32 skill) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetPrayer().IsSkillCanPray(skill) : 0;
    };
    o.chgPrayable = [](i32 i, u32 skill, u32 on) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->GetPrayer().ChgSkillPrayable(skill, on);
    };
    o.lvUpEvent = [] { return SGetPlayerComVar(PCV_PLAYER_SKILLLVUP_EVENT); };
    return o;
}

const int s_learnHooks = (SSetSkillLearnPlayerOps(SkillLearnOps()), 0);

STalentPlayerOps TalentOps() {
    STalentPlayerOps o;
    o.valid = [](i32 i) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p && p->IsValid() ? 1 : 0;
    };
    o.level = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetLevel() : 0;
    };
    o.prof = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetProf() : -1;
    };
    o.avatar = [](i32 i) -> SNpc* {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetNpc() : nullptr;
    };
    o.money = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? static_cast<i32>(p->GetMoneyInBox()) : 0;
    };
    o.pay = [](i32 i, i32 amount, i32 reason, u32 sub) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->Pay(amount, reason, sub) : 0;
    };
    o.switchSuit = [](i32 i, i32 suit) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->GetItemList().ReqSwitchSuit(suit);
    };
    o.taskVal = [](i32 i, u32 id) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetTask().GetTaskVal(id) : 0;
    };
    o.setTaskVal = [](i32 i, u32 id, u32 v) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->GetTask().ChgTaskVal(id, static_cast<i32>(v));
    };
    o.mapIsCate = [](i32 i, i32 cate) -> u32 {
        SPlayer* p = SGetPlayerByIndex(i);
        SMap* m = p ? p->GetMap() : nullptr;
        return m ? m->IsCate(cate) : 0;
    };
    o.shareMainTalent = [](i32 i, u32 talent) {
        SPlayer* p = SGetPlayerByIndex(i);
        if (p && p->GetShrData()) p->GetShrData()->ChgWorldShrIData(SPSW_TALENT_STYLE, static_cast<i32>(talent));
    };
    o.markDirty = [](i32 i) {
        if (SPlayer* p = SGetPlayerByIndex(i)) p->GetDBMgr().SetDirtyFlag(SPDB_TALENT, 1);
    };
    o.levelTalentPoints = [](i32 i, i32 level) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        if (!p) return 0;
        SPlayerLvCfgQueyer row = SGetPlayerLvCfg(p->GetProf(), 0, level);
        return row.IsValid() ? row.GetTalent() : 0;
    };
    o.roleName = [](i32 i) -> const char* {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetName() : "";
    };
    o.dbIndex = [](i32 i) -> i32 {
        SPlayer* p = SGetPlayerByIndex(i);
        return p ? p->GetDBIndex() : 0;
    };
    o.send = [](i32 i, const u8* msg, u32 len, u32 flags) -> u32 {
        return SSendMsgToPlayer(i, msg, static_cast<int>(len), flags) > 0 ? 1 : 0;
    };
    return o;
}

// Handed over as a function rather than as values, so the common variables are read whenever it is
// called. Reading them in the static initialiser below would fix them at whatever they were at
// program start.
STalentSettings TalentSettings() {
    STalentSettings s;
    s.firstStyleLv = SGetPlayerComVar(PCV_PLAYER_TALENT_GAINFIRTGROUP_LV);
    s.secondStyleLv = SGetPlayerComVar(PCV_PLAYER_TALENT_GAINSCDGROUP_LV);
    s.secondStyleMoney = SGetPlayerComVar(PCV_PLAYER_TALENT_GAINEXTRATALENT_MONEY);
    s.mainTalentP = SGetPlayerComVar(PCV_PLAYER_TALENT_MAINTALENT_P);
    s.switchCDTime = SGetPlayerComVar(PCV_PLAYER_COMMON_TALENT_CD_TIME);
    return s;
}

const int s_talentHooks = (SSetTalentPlayerOps(TalentOps()), SSetTalentSettingsFn(&TalentSettings), 0);

}  // namespace

// ---- loading ----

u32 SWPlayerDBMgr::LoadAll() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || m_loaded != 0) return 0;
    if (!LoadBasic()) return 0;
    // Counted only after the request went out; ProcessDBRet takes it back when the loaded mask
    // fills. Counting before a failed request would leave the counter raised with no answer to
    // lower it.
    p->IncCounter(SPC_LOADING, 1);
    return 1;
}

u32 SWPlayerDBMgr::LoadBasic() {
    u8 ctx[kBlockCtxLen];
    MakeCtx(ctx, SPDBOP_LOAD, SPDB_BASE);
    return LoadBaseData(ctx, sizeof ctx);
}

u32 SWPlayerDBMgr::LoadOther() {
    // Starts at 1 because ProcessDBRet calls this once the base row, block 0, has been handled.
    // When it returns 1 and none of the five answers is in yet, the loaded mask is 0x757E7: the
    // full 0x7FFFF less bits 3, 4, 11, 13 and 15 (0xA818).
    for (u32 b = 1; b < SPDB_COUNT; ++b)
        if (!LoadSubTask(static_cast<SPlayerDBMasks>(b))) return 0;
    return 1;
}

u32 SWPlayerDBMgr::LoadSubTask(SPlayerDBMasks block) {
    if (block >= SPDB_COUNT) return 0;
    const LoadOp load = s_load[block];
    // No request means no answer will come to set the bit, so it is set here; otherwise the mask
    // could not fill and IsDataLoadReady would stay 0.
    if (!load) {
        m_loaded |= 1u << block;
        return 1;
    }
    u8 ctx[kBlockCtxLen];
    MakeCtx(ctx, SPDBOP_LOAD, static_cast<u8>(block));
    return (this->*load)(ctx, sizeof ctx);
}

u32 SWPlayerDBMgr::LoadBaseData(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && SDBGetRoleBaseData(p->GetName(), ctx, len, p->GetDBIndex()) ? 1 : 0;
}

// Items need the avatar as well as the player, so this block has its own handler instead of
// PartRet. The avatar is built from the base row, so that answer must have been handled before
// this one.
u32 SWPlayerDBMgr::OnItemsRet(IProcResult* r) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->GetNpc() ? p->GetItemList().OnLoadRet(r) : 0;
}


// ---- saving ----

u32 SWPlayerDBMgr::SaveSubTask(SPlayerDBMasks block) {
    if (block >= SPDB_COUNT) return 0;
    const SaveOp save = s_save[block];
    if (!save) {
        SetDirtyFlag(block, 0);
        return 1;
    }
    u8 ctx[kBlockCtxLen];
    MakeCtx(ctx, SPDBOP_SAVE, static_cast<u8>(block));
    // A failed call leaves before the bit is cleared, so the block stays dirty for the next save.
    // The bit falls when the call is accepted, not when the database answers; ProcessDBRet does
    // nothing with save results.
    if (!(this->*save)(ctx, sizeof ctx)) return 0;
    SetDirtyFlag(block, 0);
    return 1;
}

// Refusing while blocks are missing keeps half-loaded components from being written over stored
// rows. Example: items, creatures and attributes are dirty and the creature save fails. Items are
// then clean, the other two stay dirty, the failure count rises by one and the next call begins at
// creatures.
u32 SWPlayerDBMgr::SaveRate(const u8* blocks, u32 count) {
    if (!IsDataLoadReady()) return 0;
    for (u32 i = 0; i < count; ++i) {
        SPlayerDBMasks b = static_cast<SPlayerDBMasks>(blocks[i]);
        if (!IsDirty(b)) continue;
        if (!SaveSubTask(b)) {
            ++m_failedSaves;
            return 0;
        }
    }
    return 1;
}

u32 SWPlayerDBMgr::SaveHirate() { return SaveRate(kHighRate, sizeof kHighRate); }
u32 SWPlayerDBMgr::SaveNormalrate() { return SaveRate(kNormalRate, sizeof kNormalRate); }
u32 SWPlayerDBMgr::SaveLowrate() { return SaveRate(kLowRate, sizeof kLowRate); }

u32 SWPlayerDBMgr::SaveAll(u32 final) {
    if (!IsDataLoadReady()) return 0;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (final && p) p->GetStat().Save();
    u32 failed = 0;
    for (u32 b = 0; b < SPDB_COUNT; ++b) {
        SPlayerDBMasks block = static_cast<SPlayerDBMasks>(b);
        if (!final && !IsDirty(block)) continue;
        if (SaveSubTask(block)) continue;
        // A failed block stays dirty; the final save goes on so that the others are written now.
        if (final) SetDirtyFlag(block, 1);
        failed = 1;
        if (!final) break;
    }
    if (failed) {
        ++m_failedSaves;
        return 0;
    }
    // Offline goes out only after every block save was accepted. If it fails the blocks are
    // already clean, but a repeated final save writes them all again because final ignores the
    // dirty mask.
    if (final && !Offline()) {
        ++m_failedSaves;
        return 0;
    }
    m_lastFullSave = Now();
    return 1;
}

u32 SWPlayerDBMgr::SaveSkills(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    return npc ? npc->GetSkillList()->Save(ctx, len) : 0;
}
u32 SWPlayerDBMgr::SaveStatuses(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc) return 0;
    // One buffer per thread keeps the array off the stack and stops saves on different threads
    // from overwriting each other. size starts as the capacity and is taken as the blob's length
    // after SaveToBuff. Bytes of an earlier save may remain in the buffer.
    static thread_local u8 buf[SNpcStatusList::kSaveBuffer];
    i32 size = sizeof buf;
    npc->GetStatusList()->SaveToBuff(buf, size);
    SBinary bin{buf, static_cast<u32>(size)};
    return SDBSetRoleData(p->GetName(), "StatusList", bin, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SWPlayerDBMgr::SaveShortcut(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 buf[kShortcutSize] = {};
    p->GetShortCut().Save(buf, sizeof buf);
    char key[] = "CommonList";
    return SDBSetRoleData(p->GetName(), key, SBinary{buf, sizeof buf}, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SWPlayerDBMgr::SavePrayData(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 buf[4096];
    u32 n = p->GetPrayer().Save(buf, sizeof buf);
    // An empty result counts as a failure: no call is made, the stored row is not replaced by an
    // empty one and the dirty bit is left alone.
    if (n == 0) return 0;
    char key[] = "PrayData";
    return SDBSetRoleData(p->GetName(), key, SBinary{buf, n}, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

// ---- single calls ----

u32 SWPlayerDBMgr::Call(u8 op) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 ctx[kBlockCtxLen];
    MakeCtx(ctx, op, 0);
    switch (op) {
        case SPDBOP_ONLINE:
            return SDBOnline(p->GetName(), ctx, kCtxLen, p->GetDBIndex()) ? 1 : 0;
        case SPDBOP_FINAL:
            return SDBOffline(p->GetName(), ctx, kCtxLen, p->GetDBIndex()) ? 1 : 0;
        case SPDBOP_BATTLE:
            return SDBQueryPlayerLostBattleResult(p->GetUUIDStr(), ctx, kCtxLen, p->GetDBIndex()) ? 1 : 0;
        default:
            return 0;
    }
}

u32 SWPlayerDBMgr::Online() { return Call(SPDBOP_ONLINE); }
u32 SWPlayerDBMgr::Offline() { return Call(SPDBOP_FINAL); }
u32 SWPlayerDBMgr::QueryBattle() { return Call(SPDBOP_BATTLE); }

void SWPlayerDBMgr::OnEnterGame() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc) return;
    // A new role has nothing saved to come back to: it starts whole, not at what its avatar was made with
    // before the base row raised its limits.
    if (p->IsFirstLogin()) {
        npc->SetLifePercent(100);
        npc->SetManaPercent(100);
        npc->SetMinistunLinePercent(100);
        return;
    }
    // The avatar takes changes, not values, so the difference is passed. The unsigned subtraction
    // wraps and the cast turns it back into a signed step: stored 300 against a present 1000 gives
    // 4294966596, which becomes -700.
    npc->ModLife(static_cast<i32>(m_savedLife - static_cast<u32>(npc->GetLife())));
    npc->ModMana(static_cast<i32>(m_savedMana - static_cast<u32>(npc->GetMana())));
    npc->ModMinistun(static_cast<i32>(m_savedMinistun - static_cast<u32>(npc->GetMinistun())));
}

// ---- results ----

void SWPlayerDBMgr::ProcessDBRet(IProcResult* result) {
    if (!result) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    u8 op = ctx && len >= 2 ? ctx[1] : 0xFF;
    // The order of the tests matters: ctx[6] is read only once len is known to reach 7. Six bytes
    // are enough for the other operations but not for a load. Block 18 passes and 19 is dropped,
    // which keeps the index into s_ret in range.
    if (!ctx || len < kCtxLen || op > SPDBOP_MAX || (op == SPDBOP_LOAD && (len < kBlockCtxLen || ctx[6] >= SPDB_COUNT))) {
        char line[96];
        std::snprintf(line, sizeof line, "%s DB result dropped: context %u bytes op %u\n", p ? p->GetName() : "",
                      len, static_cast<unsigned>(op));
        LogLine(line, kEventLoad);
        return;
    }
    if (!p) return;
    switch (op) {
        case SPDBOP_LOAD: {
            SPlayerDBMasks block = static_cast<SPlayerDBMasks>(ctx[6]);
            const RetOp cb = s_ret[block];
            if (cb) {
                u32 ok = (this->*cb)(result);
                // Should filling the component mark its block dirty, the mark is dropped here,
                // after the handler, because the contents have just come from the database.
                SetDirtyFlag(block, 0);
                m_loaded |= 1u << block;
                if (!ok) {
                    char line[80];
                    std::snprintf(line, sizeof line, "%s Data Load failed DataId:%d\n", p->GetName(),
                                  static_cast<int>(block));
                    LogLine(line, kEventLoad);
                    p->OnLoadFailed();
                    return;
                }
            } else {
                SetDirtyFlag(block, 0);
                m_loaded |= 1u << block;
            }
            // Still false for the base answer, as only bit 0 is set by then; LoadOther below sets
            // the bits of the blocks without a request. The last of the five block answers fills
            // the mask, lowers the counter raised by LoadAll and reports the player ready.
            if (IsDataLoadReady()) {
                p->DecCounter(SPC_LOADING, 1);
                p->OnDBLoadReady();
            }
            if (block == SPDB_BASE && !LoadOther()) {
                char line[64];
                std::snprintf(line, sizeof line, "%s DataLoadOther Failed \n", p->GetName());
                LogLine(line, kEventLoad);
                p->OnLoadFailed();
            }
            return;
        }
        case SPDBOP_FINAL:
            p->OnDBFinalSaveReady();
            return;
        case SPDBOP_ONLINESTATE:
            OnLoadOnlineStatusRet(result);
            return;
        case SPDBOP_BATTLE:
            p->GetBattleMan().ProcessBattleResult(result);
            return;
        case SPDBOP_IBUPDATE:
            p->GetIBAgent().ProcessIBUpdateResult(result);
            return;
        case SPDBOP_CASHEXCHANGE:
            p->GetIBAgent().ProcessCashExchangeResult(result);
            return;
        case SPDBOP_IBPAY:
            p->GetIBAgent().ProcessIBPay(result);
            return;
        case SPDBOP_IBSHOP:
            p->GetIBAgent().ProcessIBShop(result);
            return;
        case SPDBOP_VIPSCORE:
            p->GetIBAgent().ProcessVIPScoreCostResult(result);
            return;
        case SPDBOP_OWED:
            SWorldDeliverOwed(p, result);
            return;
        case SPDBOP_MAILGUARD:
            p->GetMails().OnSendGuardRet(result);
            return;
        default:
            // Online and saves.
            return;
    }
}

void SWPlayerDBMgr::OnLoadOnlineStatusRet(IProcResult* result) {
    if (!Succeeded(result)) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    // Each row adds the status id in its first column; a repeated id is passed on twice, and an
    // empty answer adds nothing.
    for (u32 r = 0; r < result->GetRowCount(); ++r) {
        unsigned int id = 0;
        result->GetData(r, 0, id);
        p->AddStatus(id);
    }
}

// Blocks out of range are ignored, which also keeps the shift below the width of the mask. From an
// empty mask, setting blocks 3 and 5 gives 0x28; clearing 3 then leaves 0x20.
void SWPlayerDBMgr::SetDirtyFlag(SPlayerDBMasks block, u32 set) {
    if (block >= SPDB_COUNT) return;
    if (set) m_dirty |= 1u << block;
    else m_dirty &= ~(1u << block);
}

u32 SWPlayerDBMgr::IsDirty(SPlayerDBMasks block) const { return block < SPDB_COUNT ? (m_dirty >> block) & 1u : 0; }
