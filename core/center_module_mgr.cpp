/*
 * Owns the center's modules, one per slot, and passes on life-cycle steps, world events, messages
 * and database results. The constructor builds them in make order but registers them in slot
 * order, and every loop over the modules follows the latter. Messages and results go to a single
 * module, found by their first byte in two 256-entry tables.
 */
#include "core/center_module_mgr.h"

#include "db/db_datatable.h"

namespace {

constexpr u32 N = SMODULE_NO_ID;

SCenterModuleFactory g_Factory = nullptr;

// Fills a slot for which the factory gives nothing, so that each slot holds an object with the
// base class's default behaviour.
class SIdleCenterModule final : public ICenterLogicModule {};

}  // namespace

// Row i describes slot i, so the rows must keep the order of the SCM_ values. The numbers are the
// first bytes of world messages and of database contexts: with 3 and 2, SCenterPlayerMgr gets
// messages starting with 3 and results whose context starts with 2. Within a column a number may
// occur once, as a later row would replace the earlier. World id 1 cannot be used: OnMessage takes
// that byte for script calls.
const SCenterModuleReg g_CenterModuleRegs[SCM_COUNT] = {
    {"SGCrossSvr", N, N, nullptr},
    {"SRemoteCenterSignupMgr", N, N, "CCrossSignupMgr"},
    {"SCenterLoginMgr", N, 1, nullptr},
    {"SCenterUpdateMgr", N, N, nullptr},
    {"SCenterSignupMgr", N, N, "CSignupMgr"},
    {"SCenterGlobalTaskMgr", N, 8, "CGTask"},
    {"SCenterPlayerMgr", 3, 2, "CPlayerMgr"},
    {"SCenterPlayerTransport", N, N, "Trans"},
    {"SCenterMapMgr", 2, 7, "CMapMgr"},
    {"SCenterChatMgr", 4, N, "CChatMgr"},
    {"SCenterTeamMgr", 5, N, "CTeamMgr"},
    {"SCenterFriendMgr", 6, 3, "CFrdMgr"},
    {"SCenterMailMgr", 7, 6, "CMailMgr"},
    {"SCenterAucMgr", 8, 5, "CAucMgr"},
    {"SCenterRankingMgr", N, 12, "CRankMgr"},
    {"SCenterItemMgr", 9, N, nullptr},
    {"SCenterIBShop", N, N, "CIBMgr"},
    {"SCLeagueMgr", N, 10, "CLeagueMgr"},
    {"SCenterGMCmd", N, N, "GM"},
    {"SInstanceRanking", N, 11, "InstRank"},
    {"SCenterConstellMgr", N, N, "ConstellaMgr"},
    {"SCenterAnswerMgr", N, N, "CAnswerMgr"},
    {"SCenterFightMgr", N, N, "CFightMgr"},
    {"SCenterFirstGiftMGr", N, N, "CFirstGiftMgr"},
    {"SCenterVerifyMgr", N, N, "CVerifyMgr"},
    {"SCenterCrtAtyMgr", N, 13, "CCrtAtyMgr"},
};

// Must name each slot exactly once: a slot left out would stay null, and one named twice would
// have its first module destroyed and replaced.
const u32 g_CenterModuleMakeOrder[SCM_COUNT] = {
    SCM_CROSSSVR, SCM_UPDATE, SCM_LOGIN, SCM_SIGNUP, SCM_GLOBALTASK, SCM_PLAYER,
    SCM_PLAYERTRANSPORT, SCM_MAP, SCM_CHAT, SCM_TEAM, SCM_FRIEND, SCM_MAIL,
    SCM_AUC, SCM_RANKING, SCM_ITEM, SCM_IBSHOP, SCM_LEAGUE, SCM_GMCMD,
    SCM_INSTRANKING, SCM_CONSTELL, SCM_ANSWER, SCM_FIGHT, SCM_FIRSTGIFT, SCM_VERIFY,
    SCM_CRTATY, SCM_REMOTESIGNUP,
};

// Takes effect only for managers built afterwards.
void SSetCenterModuleFactory(SCenterModuleFactory factory) { g_Factory = factory; }

SCenterModuleMgr::SCenterModuleMgr() {
    for (u32 slot : g_CenterModuleMakeOrder) {
        ICenterLogicModule* m = g_Factory ? g_Factory(slot) : nullptr;
        m_slots[slot].reset(m ? m : new SIdleCenterModule);
    }
    RegAllModules();
}

SCenterModuleMgr::~SCenterModuleMgr() {
    // Destroys in reverse make order, so a module may rely on those made before it until its own
    // end.
    for (u32 i = SCM_COUNT; i-- > 0;) m_slots[g_CenterModuleMakeOrder[i]].reset();
}

void SCenterModuleMgr::RegAllModules() {
    m_count = 0;
    for (auto* table : {m_world, m_db}) {
        for (u32 i = 0; i < 256; ++i) table[i] = nullptr;
    }
    for (u32 i = 0; i < SCM_COUNT; ++i) {
        RegModule(m_slots[i].get(), g_CenterModuleRegs[i].worldMsgId, g_CenterModuleRegs[i].dbId);
    }
}

void SCenterModuleMgr::RegModule(ICenterLogicModule* module, u32 worldMsgId, u32 dbId) {
    if (!module || m_count >= ORV_COUNTOF(m_list)) return;
    m_list[m_count++] = module;
    if (worldMsgId < 256) m_world[worldMsgId] = module;
    if (dbId < 256) m_db[dbId] = module;
}

u32 SCenterModuleMgr::Init() {
    u32 ok = 1;
    // The & does not short-circuit, so every module is initialised even after one fails. The ? 1 :
    // 0 matters: a result of 2 would otherwise turn 1 & 2 into 0.
    for (u32 i = 0; i < m_count; ++i) ok &= m_list[i]->Init() ? 1 : 0;
    return ok;
}

u32 SCenterModuleMgr::StartupLoop() {
    u32 ok = 1;
    // Asks all modules on every pass until all agree in the same one, so a module that is ready
    // must keep answering 1.
    for (u32 i = 0; i < m_count; ++i) ok &= m_list[i]->StartupLoop() ? 1 : 0;
    return ok;
}

u32 SCenterModuleMgr::ShutdownLoop() {
    u32 ok = 1;
    for (u32 i = 0; i < m_count; ++i) ok &= m_list[i]->ShutdownLoop() ? 1 : 0;
    return ok;
}

void SCenterModuleMgr::NotifyShutdown() {
    for (u32 i = 0; i < m_count; ++i) m_list[i]->NotifyShutdown();
}

void SCenterModuleMgr::Unit() {
    for (u32 i = 0; i < m_count; ++i) m_list[i]->Unit();
}

void SCenterModuleMgr::OnWorldConnect(u32 worldId) {
    for (u32 i = 0; i < m_count; ++i) m_list[i]->OnWorldConnect(worldId);
}

void SCenterModuleMgr::OnWorldDisconnect(u32 worldId) {
    for (u32 i = 0; i < m_count; ++i) m_list[i]->OnWorldDisconnect(worldId);
}

void SCenterModuleMgr::ProcessWorldMsg(u32 worldId, const u8* msg, int len) {
    if (!msg || len < 1) return;
    // A message whose first byte no module registered is dropped silently.
    if (ICenterLogicModule* m = m_world[msg[0]]) m->ProcessWorldMsg(worldId, msg, len);
}

void SCenterModuleMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    // Results queued without a context, such as that of CallInitData, end here.
    if (!ctx || len == 0) return;
    if (ICenterLogicModule* m = m_db[ctx[0]]) m->ProcessDbRet(result);
}
