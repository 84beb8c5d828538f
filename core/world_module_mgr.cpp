/*
 * Builds a world's modules, registers them and fans calls out to them. The constructor fills every
 * slot in make order, then registers the slots in table order, which sets both the order of the
 * list and the routing entries. Lifecycle calls walk that list, while messages and results go to a
 * single module picked by their first byte. The factory is shared by all managers and is read only
 * during construction, so it has to be installed earlier.
 */
#include "core/world_module_mgr.h"

#include <new>

#include "db/db_datatable.h"

namespace {

// Marks an absent id in the table below. It has to lie outside 0..255, since RegModule enters
// every id below 256.
constexpr u32 N = SMODULE_NO_ID;

SWorldModuleFactory g_Factory = nullptr;

// Behaves as the base class does by default. Those defaults must report success, or a world with
// an empty slot would never finish starting.
class SIdleWorldModule final : public IWorldLogicModule {};

}  // namespace

// Row i describes slot i, so the rows must keep the enum's order. Client, center and database ids
// are separate number spaces: 16 is SSkillMgr for a client message but SItemMgr for a center
// message.
const SWorldModuleReg g_WorldModuleRegs[SWM_COUNT] = {
    {"SWorldGlobalTaskAgentMgr", N, N, N, N, "GTask"},
    {"SWorldUpdateMgr", N, N, N, N, nullptr},
    {"SSkillMgr", 16, 16, N, N, "SkillMgr"},
    {"SStatusMgr", N, N, N, N, "StatusMgr"},
    {"SWorldDialogueMgr", N, N, N, N, "DlgMgr"},
    {"SItemMgr", 12, 15, 16, 11, "ItemMgr"},
    {"SObjSet", N, N, N, N, nullptr},
    {"SNpcSet", 3, 11, N, 2, "NpcSet"},
    {"SMapSet", 137, 137, 2, N, "MapSet"},
    {"SMissleSet", N, N, N, N, nullptr},
    {"SPlayerSet", 21, 21, 3, 1, "PlayerSet"},
    {"SWorldPlayerTransport", N, N, 4, N, "Trans"},
    {"SWorldChatMgr", 17, 17, 5, N, "ChatMgr"},
    {"SWorldGMCmd", N, N, N, N, "GM"},
    {"SWorldTeamAgentMgr", N, N, 6, N, "TeamMgr"},
    {"SWorldFriendAgentMgr", N, N, 7, 10, "FrdMgr"},
    {"SWorldMailAgentMgr", 19, 19, 8, N, "MailMgr"},
    {"SWorldAucAgentMgr", 20, 20, 9, N, "AucMgr"},
    {"SWorldStatisticMgr", N, N, N, N, "StatMgr"},
    {"STaskMgr", 18, 18, N, N, "TaskMgr"},
    {"SWorldSignupMgr", N, N, N, N, "WSignupMgr"},
    {"SWorldRankingMgr", N, N, 12, 3, "WRankMgr"},
    {"SWorldIBShopMgr", N, N, 10, 4, nullptr},
    {"SLeagueMgr", N, N, 11, 5, "LeagueMgr"},
    {"SWorldGameMasterMgr", N, N, N, 6, "GMMgr"},
    {"SCreatureMgr", N, N, N, 7, "CreatureMgr"},
    {"SSignupMgr", N, N, N, 8, nullptr},
    {"SConstellationMgr", N, N, 13, 9, "ConstellaMgr"},
    {"SAnswerMgr", N, N, 14, N, "AnswerMgr"},
    {"SFightMgr", N, N, N, N, "FightMgr"},
    {"SFirstGiftMgr", N, N, N, N, "FirstGiftMgr"},
    {"SWorldVerifyMgr", N, N, 15, N, "VerifyMgr"},
};

// Must name each slot exactly once: a slot left out would stay null and unregistered, and a
// repeated one would destroy the module made first.
const u32 g_WorldModuleMakeOrder[SWM_COUNT] = {
    SWM_GLOBALTASKAGENT, SWM_UPDATE, SWM_MAPSET, SWM_DIALOGUE, SWM_NPCSET, SWM_SKILL,
    SWM_ITEM, SWM_OBJSET, SWM_PLAYERSET, SWM_PLAYERTRANSPORT, SWM_STATUS, SWM_CHAT,
    SWM_GMCMD, SWM_MISSLESET, SWM_TASK, SWM_TEAMAGENT, SWM_FRIENDAGENT, SWM_MAILAGENT,
    SWM_AUCAGENT, SWM_STATISTIC, SWM_SIGNUP, SWM_RANKING, SWM_IBSHOP, SWM_LEAGUE,
    SWM_GAMEMASTER, SWM_CREATURE, SWM_SIGNUPMGR, SWM_CONSTELLATION, SWM_ANSWER, SWM_FIGHT,
    SWM_FIRSTGIFT, SWM_VERIFY,
};

void SSetWorldModuleFactory(SWorldModuleFactory factory) { g_Factory = factory; }

SWorldModuleMgr::SWorldModuleMgr(u32 worldId) {
    for (u32 slot : g_WorldModuleMakeOrder) {
        IWorldLogicModule* m = g_Factory ? g_Factory(slot, worldId) : nullptr;
        m_slots[slot].reset(m ? m : new SIdleWorldModule);
    }
    RegAllModules();
}

SWorldModuleMgr::~SWorldModuleMgr() {
    // Done by hand because the array itself would be destroyed in reverse slot order. The test
    // precedes the decrement, so the unsigned index runs from 31 down to 0.
    for (u32 i = SWM_COUNT; i-- > 0;) m_slots[g_WorldModuleMakeOrder[i]].reset();
}

void SWorldModuleMgr::RegAllModules() {
    // Starting from zero keeps a second call from listing the modules twice; modules added
    // separately through RegModule are dropped.
    m_count = 0;
    for (auto* table : {m_client, m_center, m_db}) {
        for (u32 i = 0; i < 256; ++i) table[i] = nullptr;
    }
    for (u32 i = 0; i < SWM_COUNT; ++i) {
        const SWorldModuleReg& r = g_WorldModuleRegs[i];
        RegModule(m_slots[i].get(), r.clientFirst, r.clientLast, r.centerId, r.dbId);
    }
}

void SWorldModuleMgr::RegModule(IWorldLogicModule* module, u32 clientFirst, u32 clientLast, u32 centerId,
                                u32 dbId) {
    // A full list, 64 entries, refuses the module before any routing entry is set.
    if (!module || m_count >= ORV_COUNTOF(m_list)) return;
    m_list[m_count++] = module;
    if (clientFirst < 256 && clientLast < 256 && clientFirst <= clientLast) {
        for (u32 i = clientFirst; i <= clientLast; ++i) m_client[i] = module;
    }
    if (centerId < 256) m_center[centerId] = module;
    if (dbId < 256) m_db[dbId] = module;
}

u32 SWorldModuleMgr::Init() {
    u32 ok = 1;
    // The result is reduced to 0 or 1 before the AND, since a plain return of 2 would clear bit 0
    // and read as failure.
    for (u32 i = 0; i < m_count; ++i) ok &= m_list[i]->Init() ? 1 : 0;
    return ok;
}

u32 SWorldModuleMgr::StartupLoop() {
    u32 ok = 1;
    // Called again each turn until all answer nonzero in the same round, so a module that has
    // finished must keep answering nonzero.
    for (u32 i = 0; i < m_count; ++i) ok &= m_list[i]->StartupLoop() ? 1 : 0;
    return ok;
}

u32 SWorldModuleMgr::ShutdownLoop() {
    u32 ok = 1;
    for (u32 i = 0; i < m_count; ++i) ok &= m_list[i]->ShutdownLoop() ? 1 : 0;
    return ok;
}

void SWorldModuleMgr::NotifyShutdown() {
    for (u32 i = 0; i < m_count; ++i) m_list[i]->NotifyShutdown();
}

void SWorldModuleMgr::Unit() {
    // Also runs after a failed Init, so a module must accept Unit when its own Init did not
    // succeed.
    for (u32 i = 0; i < m_count; ++i) m_list[i]->Unit();
}

void SWorldModuleMgr::ProcessClientMsg(int playerIndex, const u8* msg, int len) {
    if (!msg || len < 1) return;
    // The first byte is 0..255 and the table has 256 entries, so no range test is needed. The
    // module receives the message with its id byte.
    if (IWorldLogicModule* m = m_client[msg[0]]) m->ProcessClientMsg(playerIndex, msg, len);
}

void SWorldModuleMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 1) return;
    if (IWorldLogicModule* m = m_center[msg[0]]) m->ProcessCenterMsg(msg, len);
}

void SWorldModuleMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    // Both tests are needed, as a table without a context returns a valid pointer with length 0.
    // Whoever issues a call must put the module's database id first: a context starting with 11
    // comes back to SItemMgr.
    if (!ctx || len == 0) return;
    if (IWorldLogicModule* m = m_db[ctx[0]]) m->ProcessDbRet(result);
}
