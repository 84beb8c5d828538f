// The league registry: its pool, its map by league id, the 11/0 and 11/1 announcements and the routing of the
// database results that come back to module 10.
#include "center/society/center_leaguemgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/center_communication.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_procedure.h"
#include "platform/time.h"

namespace {

void Put32(u8* p, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u32 Get32(const u8* p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}
SLUUID IdAt(const u8* p) {
    char text[SLUUID::kSize + 1] = {};
    std::memcpy(text, p, SLUUID::kSize);
    return SLUUID(text);
}

}  // namespace

u32 SCLeagueMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCLeagueMgr", "CLeagueMgr")) return 0;
    if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCLeagueMgr*>(self)->TimeTrigger1FPS(); }, this))
        return 0;
    // A core started without a player limit holds no leagues; it still starts.
    const u32 maxCon = SGetMaxPlayerNum();
    return maxCon == 0 ? 1 : InitPool(maxCon);
}

u32 SCLeagueMgr::InitPool(u32 count) {
    Unit();
    if (count == 0) return 0;
    m_pool.reset(new (std::nothrow) SCLeagueObj[count]);
    if (!m_pool) return 0;
    m_poolSize = count;
    m_gen.assign(count, 0);
    m_free.clear();
    m_free.reserve(count);
    // Taken from the back: index 0 first.
    for (u32 i = count; i > 0; --i) m_free.push_back(i - 1);
    return 1;
}

void SCLeagueMgr::Unit() {
    for (auto& [id, league] : m_leagues) AbandonLeague(league);
    m_leagues.clear();
    m_deleted.clear();
    m_free.clear();
    m_gen.clear();
    m_pool.reset();
    m_poolSize = 0;
}

SCLeagueObj* SCLeagueMgr::FindLeague(const SLUUID& id) const {
    auto it = m_leagues.find(id);
    return it == m_leagues.end() ? nullptr : it->second;
}

SCLeagueObj* SCLeagueMgr::FindLeagueByName(const char* name) const {
    if (!name) return nullptr;
    for (const auto& [id, league] : m_leagues)
        if (std::strcmp(league->GetLeagueName(), name) == 0) return league;
    return nullptr;
}

SCLeagueObj* SCLeagueMgr::RequireLeague(const SLUUID& id, const char* name, u32 reg, i32 purpose, u32 playerId,
                                        const u8* extra, u32 extraLen) {
    if (m_free.empty()) return nullptr;
    const u32 index = m_free.back();
    m_free.pop_back();
    SCLeagueObj* league = &m_pool[index];
    league->SetRegGen(++m_gen[index]);
    if (!league->Init(id, name ? name : "", index, purpose, playerId, extra, extraLen)) {
        AbandonLeague(league);
        return nullptr;
    }
    if (reg) SyncLeagueReg(id, league);
    return league;
}

void SCLeagueMgr::RegisterLeague(const SLUUID& id, SCLeagueObj* league) {
    if (league) m_leagues[id] = league;
}

SCLeagueObj* SCLeagueMgr::FromRegIndex(u32 index, u32 gen) const {
    if (index >= m_poolSize || m_gen[index] != gen) return nullptr;
    return &m_pool[index];
}

void SCLeagueMgr::AbandonLeague(SCLeagueObj* league) {
    if (!league || !m_pool) return;
    const u32 index = league->GetRegIndex();
    if (index >= m_poolSize || &m_pool[index] != league) return;
    league->Unit();
    // A later result naming the old generation no longer finds the record.
    ++m_gen[index];
    m_free.push_back(index);
}

void SCLeagueMgr::SyncLeagueReg(const SLUUID& id, SCLeagueObj* league) {
    if (!league) return;
    u8 msg[kRegMsgLen] = {11, 0};
    std::memcpy(msg + 2, id.m_text, SLUUID::kSize);
    Put32(msg + 52, league->GetRegIndex());
    Put32(msg + 56, league->GetRegGen());
    SCLeagueObj::Port().SendToWorld(SWORLD_ID_ALL, msg, sizeof msg);
}

void SCLeagueMgr::PreAbandonLeague(SCLeagueObj* league) {
    if (!league) return;
    u8 msg[kUnRegMsgLen] = {11, 1};
    std::memcpy(msg + 2, league->GetLeagueUUID().m_text, SLUUID::kSize);
    SCLeagueObj::Port().SendToWorld(SWORLD_ID_ALL, msg, sizeof msg);
    league->SetUnRegAnnounced();
}

void SCLeagueMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (!ctx || len < 2) return;
    const u8 sub = ctx[1];
    if (sub == 0 || sub == 5 || (sub >= 7 && sub <= 10) || sub == 12) {
        if (len < 2 + SLUUID::kSize) return;
        if (SCLeagueObj* league = FindLeague(IdAt(ctx + 2))) league->ProcessDbRet(result);
        return;
    }
    if (sub >= 1 && sub <= 4) {
        if (len < 14) return;
        SCLeagueObj* league = FromRegIndex(Get32(ctx + 2), Get32(ctx + 6));
        if (!league || league->IsLoaded()) return;
        if (!league->LoadLeagueUUID(result)) {
            AbandonLeague(league);
            return;
        }
        const SLUUID id = league->GetLeagueUUID();
        // One live copy per league: a by-name load finishing after another copy registered gives way to it.
        if (SCLeagueObj* live = FindLeague(id); live && live != league) {
            AbandonLeague(league);
            return;
        }
        RegisterLeague(id, league);
        SyncLeagueReg(id, league);
        league->OnLoad(result);
    }
}

const SLeagueDelInfo* SCLeagueMgr::FindDelLeague(const SLUUID& id) const {
    auto it = m_deleted.find(id);
    return it == m_deleted.end() ? nullptr : &it->second;
}

void SCLeagueMgr::TimeTrigger1FPS() {
    for (auto it = m_leagues.begin(); it != m_leagues.end();) {
        SCLeagueObj* league = it->second;
        if (league->IsTimeToUnReg()) {
            if (!league->IsUnRegAnnounced()) {
                PreAbandonLeague(league);
            } else if (league->GetShrData().GetWorldShrIData(SLWS_REG_WORLDS) <= 0) {
                // Freed only once no world holds a copy that still points at the record.
                it = m_leagues.erase(it);
                AbandonLeague(league);
                continue;
            }
        } else if (league->IsTimeToDelete()) {
            SLeagueDelInfo& del = m_deleted[it->first];
            std::snprintf(del.name, sizeof del.name, "%s", league->GetLeagueName());
            del.state = 2;
            league->SetUnRegTime(SGetMilliSecondes());
            league->SetUnaryAttr(league_unary_state, 2);
        } else {
            league->TimeTrigger1FPS();
        }
        ++it;
    }
}
