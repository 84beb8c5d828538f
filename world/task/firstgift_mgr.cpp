/*
 * Answers whether a server-opening task's windows are open, mails ranking awards and passes
 * festival changes on to the world's players. The two window tests share one function that takes
 * the time as an argument. A rank award goes from the task's parameters to a cached rank list,
 * then by role name into the mail, so the winners are not looked up as players here.
 */
#include "world/task/firstgift_mgr.h"

#include <cstdio>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_core.h"
#include "records/rank_cfgs.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/task/firstgift_cfg.h"
#include "world/task/task_cfgs.h"

constexpr i32 kEventSOTRankAward = 221;
constexpr u32 kMailTitle = 2835;
constexpr u32 kMailBody = 2836;

SFirstGiftMgr* SGetFirstGiftMgr() { return SGetWorldModuleAs<SFirstGiftMgr>(SWM_FIRSTGIFT); }

u32 SFirstGiftMgr::Init() { return SPublishScriptGlobal(this, "SFirstGiftMgr", "FirstGiftMgr"); }

// The columns hold offsets from the opening time, and both ends count as inside. With an opening
// time of 1000 and offsets 0 and 500, the times 1000 to 1500 pass and 1501 fails.
i32 SFirstGiftMgr::IsInSOTWindowAt(i32 taskId, u32 award, u32 now) {
    SSvrOpenTaskQueryer q(static_cast<u32>(taskId));
    if (taskId < 1 || !q.IsValid()) return 0;
    const u32 open = SGetCenterUComShrData(kSlotOpenTime);
    const i32 begin = static_cast<i32>(open + static_cast<u32>(q.GetInt(award ? SSOT_AWARD_BEGIN : SSOT_TASK_BEGIN)));
    const i32 end = static_cast<i32>(open + static_cast<u32>(q.GetInt(award ? SSOT_AWARD_END : SSOT_TASK_END)));
    const i32 t = static_cast<i32>(now);
    return begin <= t && t <= end ? 1 : 0;
}

i32 SFirstGiftMgr::IsInSOTTime(i32 taskId) {
    return IsInSOTWindowAt(taskId, 0, static_cast<u32>(SUnixTimeStamp()));
}

i32 SFirstGiftMgr::IsInSOTAwardTime(i32 taskId) {
    return IsInSOTWindowAt(taskId, 1, static_cast<u32>(SUnixTimeStamp()));
}

u32 SFirstGiftMgr::GetCurFestivalTaskId() { return static_cast<u32>(SGetGlobalTaskShrData(kGTaskFestival)); }

void SFirstGiftMgr::SOTRankAward(u32 taskId, i32 group) {
    SSvrOpenTaskQueryer q(taskId);
    if (!q.IsValid()) return;
    const i32 list = q.GetSOTParam(group, 0);
    // A group outside 0..9 gives -1 here, so this test also guards the column arithmetic below.
    if (list < 1) return;
    // Ranks are 1-based in the table and 0-based in the record array, so a rank of 0 becomes -1
    // and means that this end is not given.
    const i32 a = q.GetSOTParam(group, 1) - 1;
    const i32 b = q.GetSOTParam(group, 2) - 1;
    if (a < 0 && b < 0) return;
    SWorldRankingMgr* ranking = SGetWorldRankingMgr();
    const SRankListSet* lists = SGetRankListSet();
    const SSCacheRkLsRecSet* set =
        ranking && lists ? ranking->GetCacheRecSet(lists->GetScoreType(static_cast<u32>(list), -1)) : nullptr;
    if (!set || a >= static_cast<i32>(set->count)) return;
    i32 from, to;
    // Two given ends form a range cut at index 29, so ranks 1 and 50 become 0..29. A single given
    // end is one place: ranks 0 and 5 mail index 4 alone.
    if (a >= 0 && b >= 0) {
        if (a > b || a > 29) return;
        from = a;
        to = b < 29 ? b : 29;
    } else {
        from = to = a >= 0 ? a : b;
        if (from > 29) return;
    }
    SWorldGMCmd* gm = SGetWorldGMCmd();
    ILogicLoger* log = SGetLoger();
    for (i32 r = from; r <= to; ++r) {
        const char* name = set->recs[r].name;
        if (!name[0]) continue;
        for (i32 i = 0; i < kSOTGroupItems; ++i) {
            // Group 2, item 3 is cell 13: its template is in column 83, its count in 133 and its
            // bind flag in 183.
            const i32 cell = kSOTGroupItems * group + i;
            const char* text = q.GetStr(SSOT_ITEM + cell);
            if (!text || !text[0]) continue;
            i32 t[4] = {0, 0, 0, 0};
            std::sscanf(text, "%d,%d,%d,%d", &t[0], &t[1], &t[2], &t[3]);
            if (log) {
                SLUUID role(name);
                log->CommonLog(kEventSOTRankAward, &role, nullptr, nullptr, list, r + 1, nullptr, 0, -1);
            }
            if (gm) {
                gm->SendMailToPlayer(name, SIdToString(kMailTitle), SIdToString(kMailBody), 0, 0, 0, t[0], t[1], t[2],
                                     t[3], q.GetInt(SSOT_ITEM_CNT + cell),
                                     static_cast<u32>(q.GetInt(SSOT_ITEM_BIND + cell)), -1, -1);
            }
        }
    }
}

void SFirstGiftMgr::NotifyFTChg(u32 festivalId, u32 state) {
    const SFestivalTaskCfg* cfg = SGetFestivalTaskCfg();
    SPlayerSet* set = SGetPlayerSet();
    if (!cfg || !cfg->HasRow(festivalId) || !set) return;
    for (i32 idx = set->BeginInterator(); idx >= 0; idx = set->NextIterator())
        if (SPlayer* p = SGetPlayerByIndex(idx)) p->GetFirstGift().NotifyFTChg(festivalId, state);
}
