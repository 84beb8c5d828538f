/*
 * Connects the boss record with the players and maps of one world: it passes on damage, shows the
 * standings and pays the awards. Two numberings meet here: a participant index, read from the
 * player's shared block, and a place, which leads through the world's ranking copy to such an
 * index. The billboard compares versions of that copy to avoid repeated sends, and the award
 * refreshes the copy before it pays.
 */
#include "world/task/centerglobal_boss.h"

#include <algorithm>
#include <new>

#include "records/cplayer_shrdata.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/task/playertask.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_mgr.h"

namespace {

constexpr i32 kBillboardPlaces = 11;

// The participant index the center wrote into the player's slot 4; -1 without a shared block.
i32 IndexOf(const SPlayer* p) {
    const SCWPlayerShrData* s = p ? p->GetShrData() : nullptr;
    return s ? s->GetCenterShrIData(SPSC_GBOSS_PARAM) : -1;
}

const SGBossRankData* Copy(i32 place) {
    STaskMgr* mgr = SGetTaskMgr();
    // Null stands for both a missing task manager and a place out of range, so the callers need
    // just one test.
    if (!mgr || place < 0 || place >= kGBossMaxParticipants) return nullptr;
    return &mgr->GetGBossCopy().data[place];
}

void Pay(SPlayer* p, i32 rate) {
    const i32 level = p->GetLevel();
    // Both bases are linear in level and rate is a percentage of them. With A 10 and B 50, level
    // 20 gives 250, and a rate of 40 pays 100.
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

// A participant's record, null outside 0..2999.
const SGBossParticipant* Part(const SGBoss* boss, u32 index) {
    return boss && index < static_cast<u32>(kGBossMaxParticipants) ? boss->GetParticipant(static_cast<i32>(index))
                                                                   : nullptr;
}

}  // namespace

u32 SGBossModLife(SGBoss* boss, SNpc* attacker, i32 delta) {
    // Damage is booked on the player related to the attacking actor; without one the boss is left
    // unchanged and the result is 0.
    SPlayer* p = attacker ? attacker->GetRltPlayer() : nullptr;
    if (!boss || !p) return 0;
    return boss->ModLifeOf(IndexOf(p), delta);
}

void SGBossBillboard(SGBoss* boss, SMap* map) {
    STaskMgr* mgr = SGetTaskMgr();
    if (!boss || !map || !mgr) return;
    const i32 version = mgr->GetGBossVersion();
    // Data 0 of the map holds the version last shown there. It is updated before the sends, so the
    // players on the map get one billboard per version.
    if (map->GetData(0) == version) return;
    map->SetData(0, version);
    // The list has at most kBillboardPlaces entries, and fewer while fewer participants are known,
    // so the loop below reads only filled places.
    const i32 n = std::min(boss->GetCount(), kBillboardPlaces);
    const SGBossParticipant* killer = boss->GetKiller() >= 0 ? Part(boss, static_cast<u32>(boss->GetKiller())) : nullptr;
    const SGBossRankData* copy = mgr->GetGBossCopy().data;
    map->RestartIterPlayer();
    while (SPlayer* p = map->IterPlayer()) {
        const i32 index = IndexOf(p);
        // Index -1 marks a player without a participant entry, who gets no billboard.
        if (index < 0) continue;
        SPlayerClientCall call("BossB");
        call.Val(killer ? killer->name : "").Val(n).Val(boss->GetLifeUpLimit());
        for (i32 r = 0; r < n; ++r) {
            const SGBossParticipant* who = Part(boss, copy[r].index);
            // A copied index outside the participant range falls back to participant 0, so the
            // list still has the n entries announced above.
            if (!who) who = Part(boss, 0);
            call.BeginTable()
                .Val("Nm")
                .Val(who->name)
                .Val("Prf")
                .Val(who->profession)
                .Val("Dmg")
                .Val(copy[r].damage)
                .Val("Dir")
                .Val(who->trend)
                .EndTable();
        }
        // The receiver's own rank closes the call, which is why the call is built anew for each
        // player.
        call.Val(boss->GetRuntimeRank(index)).SendTo(p);
    }
}

void SGBossAward(SGBoss* boss, SMap* map) {
    STaskMgr* mgr = SGetTaskMgr();
    const SGBossCfg* cfg = SGetGBossCfg();
    if (!boss || !map || !mgr || !cfg) return;
    boss->RrefreshBillboard(&mgr->GetGBossCopy(), mgr->GetGBossVersion());
    // Passed to each GetRate below, so a killed boss and a surviving one can pay different rates.
    const u32 killed = boss->GetCurLife() <= 0 ? 1 : 0;
    const i32 count = boss->GetCount();
    map->RestartIterPlayer();
    while (SPlayer* p = map->IterPlayer()) {
        const i32 index = IndexOf(p);
        // An index at or above the count matches no current participant and earns nothing.
        if (index < 0 || index >= count) continue;
        // The awards add up: a killer ranked 0 is paid three times, from the killer row, from row
        // 0 and from the row for everyone.
        if (index == boss->GetKiller()) Pay(p, cfg->GetRate(SGBossCfg::kRowKiller, killed));
        const i32 rank = p->GetTask().GetGBossRank();
        // Ranks 0 to 9 serve directly as rows of the award table. Other players get the
        // one-percent row if their damage reaches a hundredth of the life limit, for example 50000
        // of 5000000, so nobody receives both.
        if (rank >= 0 && rank <= 9)
            Pay(p, cfg->GetRate(rank, killed));
        else if (boss->GetRuntimeDmg(index) >= boss->GetLifeUpLimit() / 100)
            Pay(p, cfg->GetRate(SGBossCfg::kRowOnePercent, killed));
        Pay(p, cfg->GetRate(SGBossCfg::kRowEveryone, killed));
    }
}

// Goes from the place to the copied ranking entry, and from its index to the participant's record;
// a failure at either step gives the empty name.
const char* SGBossRankName(const SGBoss* boss, i32 place) {
    const SGBossRankData* d = Copy(place);
    const SGBossParticipant* who = d ? Part(boss, d->index) : nullptr;
    return who ? who->name : "";
}

u32 SGBossRankProf(const SGBoss* boss, i32 place) {
    const SGBossRankData* d = Copy(place);
    const SGBossParticipant* who = d ? Part(boss, d->index) : nullptr;
    return who ? who->profession : 0;
}

// The damage is stored in the ranking copy itself, so the boss record is not consulted.
i32 SGBossRankDmg(const SGBoss*, i32 place) {
    const SGBossRankData* d = Copy(place);
    return d ? d->damage : 0;
}

// Asks the boss record by the owner's participant index, whereas SGBossRankDmg reads the world's
// copy by place.
i32 SPlayerTask::GetGBossDmg() const {
    SPlayer* p = Owner();
    return p ? SGetGBoss()->GetRuntimeDmg(IndexOf(p)) : 0;
}

i32 SPlayerTask::GetGBossRank() const {
    SPlayer* p = Owner();
    return p ? SGetGBoss()->GetRuntimeRank(IndexOf(p)) : -1;
}
