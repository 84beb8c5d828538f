#include "world/player/wplayer_dbman.h"

#include <cstring>

#include "center/login/cplayer_shrdata.h"
#include "core/server_interface_imp.h"
#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "world/player/player.h"
#include "world/player/wplayer_stat.h"

void SWPlayerDBMgr::Init(int poolIndex) {
    m_owner = poolIndex;
    m_loaded = m_failedSaves = m_dirty = 0;
    m_lastFullSave = static_cast<u32>(SUnixTimeStamp());
}

void SWPlayerDBMgr::Unit() { m_owner = -1; }

u32 SWPlayerDBMgr::LoadAll() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || m_loaded != 0) return 0;
    p->IncCounter(SPC_LOADING, 1);
    m_loaded = m_DBDoneFlag;
    m_dirty = 0;
    p->DecCounter(SPC_LOADING, 1);
    p->OnDBLoadReady();
    return 1;
}

namespace {

// The blocks of each rate, in the order they are saved.
const SPlayerDBMasks kHighRate[] = {SPDB_ITEM, SPDB_CREATURE, SPDB_ATTRDATA, SPDB_RESERVE};
const SPlayerDBMasks kNormalRate[] = {SPDB_SKILL,  SPDB_RIDE,      SPDB_TASK,     SPDB_ACHIEVEMENT, SPDB_TITLE,
                                      SPDB_TALENT, SPDB_INSTLIMIT, SPDB_PRAYDATA, SPDB_TOPDATA,     SPDB_HOUSE};
const SPlayerDBMasks kLowRate[] = {SPDB_STATUS, SPDB_CONSTELLATION, SPDB_SHORTCUT, SPDB_TREASUREBOWL};

}  // namespace

template <size_t N>
u32 SWPlayerDBMgr::SaveRate(const SPlayerDBMasks (&blocks)[N]) {
    if (!IsDataLoadReady()) return 0;
    // No block is written yet: a dirty block counts as handed over.
    for (SPlayerDBMasks b : blocks) SetDirtyFlag(b, 0);
    return 1;
}

u32 SWPlayerDBMgr::SaveHirate() { return SaveRate(kHighRate); }
u32 SWPlayerDBMgr::SaveNormalrate() { return SaveRate(kNormalRate); }
u32 SWPlayerDBMgr::SaveLowrate() { return SaveRate(kLowRate); }

u32 SWPlayerDBMgr::SaveAll(u32 final) {
    if (!IsDataLoadReady()) return 0;
    if (final) {
        if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetStat().Save();
        if (!Offline()) {
            ++m_failedSaves;
            return 0;
        }
    }
    m_dirty = 0;
    m_lastFullSave = static_cast<u32>(SUnixTimeStamp());
    return 1;
}

u32 SWPlayerDBMgr::Online() { return Call(SPDBOP_ONLINE); }
u32 SWPlayerDBMgr::Offline() { return Call(SPDBOP_FINAL); }

u32 SWPlayerDBMgr::Call(u8 op) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    u8 ctx[6] = {1, op};
    u32 id = p->GetPlayerId();
    std::memcpy(ctx + 2, &id, 4);
    if (op == SPDBOP_FINAL) return SDBOffline(p->GetName(), ctx, sizeof ctx, p->GetDBIndex()) ? 1 : 0;
    return SDBOnline(p->GetName(), ctx, sizeof ctx, p->GetDBIndex()) ? 1 : 0;
}

void SWPlayerDBMgr::ProcessDBRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (!ctx || len < 6 || ctx[1] > SPDBOP_MAX) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (p && ctx[1] == SPDBOP_FINAL) p->OnDBFinalSaveReady();
}

void SWPlayerDBMgr::SetDirtyFlag(SPlayerDBMasks block, u32 set) {
    if (block >= SPDB_COUNT) return;
    if (set) m_dirty |= 1u << block;
    else m_dirty &= ~(1u << block);
}

u32 SWPlayerDBMgr::IsDirty(SPlayerDBMasks block) const { return block < SPDB_COUNT ? (m_dirty >> block) & 1u : 0; }
