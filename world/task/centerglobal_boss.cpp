#include "world/task/centerglobal_boss.h"

#include <algorithm>
#include <new>

#include "center/login/cplayer_shrdata.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/task/playertask.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_mgr.h"

namespace {

constexpr i32 kBillboardPlaces = 11;

i32 Signed(u32 v) { return static_cast<i32>(v); }

// The participant index the center wrote into the player's slot 4; -1 without a shared block.
i32 IndexOf(const SPlayer* p) {
    const SCWPlayerShrData* s = p ? p->GetShrData() : nullptr;
    return s ? s->GetCenterShrIData(SPSC_GBOSS_PARAM) : -1;
}

const SGBossRankData* Copy(i32 place) {
    STaskMgr* mgr = SGetTaskMgr();
    if (!mgr || place < 0 || place >= kGBossMaxParticipants) return nullptr;
    return &mgr->GetGBossCopy().data[place];
}

void Pay(SPlayer* p, i32 rate) {
    const i32 level = p->GetLevel();
    const u32 expBase = static_cast<u32>(SGetGBossSetting(SGBK_MONEY_EXP_A)) * static_cast<u32>(level) +
                        static_cast<u32>(SGetGBossSetting(SGBK_MONEY_EXP_B));
    const u32 moneyBase = static_cast<u32>(SGetGBossSetting(SGBK_MONEY_RWD_A)) * static_cast<u32>(level) +
                          static_cast<u32>(SGetGBossSetting(SGBK_MONEY_RWD_B));
    // 32-bit signed as the table intends, with the products wrapped in unsigned.
    const i32 exp = static_cast<i32>(expBase * static_cast<u32>(rate)) / 100;
    const i32 money = static_cast<i32>(moneyBase * static_cast<u32>(rate)) / 100;
    p->GetExpComp().AddExp(exp, SPEAR_TASK, kGBossTaskId, 1);
    p->TaskEarn(money, kGBossTaskId);
}

}  // namespace

u32 SGBoss::ModLife(SNpc* attacker, i32 delta) {
    SPlayer* p = attacker ? attacker->GetRltPlayer() : nullptr;
    if (!p) return 0;
    return ModLifeOf(IndexOf(p), delta);
}

void SGBoss::Billboard(SMap* map) {
    STaskMgr* mgr = SGetTaskMgr();
    if (!map || !mgr) return;
    const i32 version = mgr->GetGBossVersion();
    if (map->GetData(0) == version) return;
    map->SetData(0, version);
    const i32 n = std::min(m_count.load(), kBillboardPlaces);
    const i32 killer = m_killer.load();
    const SGBossRankData* copy = mgr->GetGBossCopy().data;
    map->RestartIterPlayer();
    while (SPlayer* p = map->IterPlayer()) {
        const i32 index = IndexOf(p);
        if (index < 0) continue;
        SPlayerClientCall call("BossB");
        call.Val(killer >= 0 && killer < kGBossMaxParticipants ? m_parts[killer].name : "").Val(n).Val(m_lifeUpLimit);
        for (i32 r = 0; r < n; ++r) {
            const u32 who = copy[r].index < static_cast<u32>(kGBossMaxParticipants) ? copy[r].index : 0;
            call.BeginTable()
                .Val("Nm")
                .Val(m_parts[who].name)
                .Val("Prf")
                .Val(m_parts[who].profession)
                .Val("Dmg")
                .Val(copy[r].damage)
                .Val("Dir")
                .Val(m_parts[who].trend)
                .EndTable();
        }
        call.Val(GetRuntimeRank(index)).SendTo(p);
    }
}

void SGBoss::Award(SMap* map) {
    STaskMgr* mgr = SGetTaskMgr();
    const SGBossCfg* cfg = SGetGBossCfg();
    if (!map || !mgr || !cfg) return;
    RrefreshBillboard(&mgr->GetGBossCopy(), mgr->GetGBossVersion());
    const u32 killed = Signed(m_curLife.load()) <= 0 ? 1 : 0;
    const i32 count = m_count.load();
    map->RestartIterPlayer();
    while (SPlayer* p = map->IterPlayer()) {
        const i32 index = IndexOf(p);
        if (index < 0 || index >= count) continue;
        if (index == m_killer.load()) Pay(p, cfg->GetRate(SGBossCfg::kRowKiller, killed));
        const i32 rank = p->GetTask().GetGBossRank();
        if (rank >= 0 && rank <= 9)
            Pay(p, cfg->GetRate(rank, killed));
        else if (GetRuntimeDmg(index) >= m_lifeUpLimit / 100)
            Pay(p, cfg->GetRate(SGBossCfg::kRowOnePercent, killed));
        Pay(p, cfg->GetRate(SGBossCfg::kRowEveryone, killed));
    }
}

const char* SGBoss::GetGBossRankName(i32 place) const {
    const SGBossRankData* d = Copy(place);
    return d && d->index < static_cast<u32>(kGBossMaxParticipants) ? m_parts[d->index].name : "";
}

u32 SGBoss::GetGBossRankProf(i32 place) const {
    const SGBossRankData* d = Copy(place);
    return d && d->index < static_cast<u32>(kGBossMaxParticipants) ? m_parts[d->index].profession : 0;
}

i32 SGBoss::GetGBossRankDmg(i32 place) const {
    const SGBossRankData* d = Copy(place);
    return d ? d->damage : 0;
}

i32 SPlayerTask::GetGBossDmg() const {
    SPlayer* p = Owner();
    return p ? SGetGBoss()->GetRuntimeDmg(IndexOf(p)) : 0;
}

i32 SPlayerTask::GetGBossRank() const {
    SPlayer* p = Owner();
    return p ? SGetGBoss()->GetRuntimeRank(IndexOf(p)) : -1;
}
