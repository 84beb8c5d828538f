// The task and activity tables of the configuration lists: their registration names and the calling core's
// accessors. The tables themselves live in task_cfg.h, task_time.h, special_task_cfg.h, taskrwd_cfg.h,
// gboss_cfg.h, answer_cfg.h, firstgift_cfg.h and signup_cfg.h.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "world/task/answer_cfg.h"
#include "world/task/gboss_cfg.h"
#include "world/task/firstgift_cfg.h"
#include "world/task/signup_cfg.h"
#include "world/task/special_task_cfg.h"
#include "world/task/task_cfg.h"
#include "world/task/task_time.h"
#include "world/task/taskrwd_cfg.h"


// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldTaskCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
STaskCfgSet* SGetTaskCfgSet();  // both
STaskSeriesCfg* SGetTaskSeriesCfg();
SRcTaskSet* SGetRcTaskSet();
SRandTaskSet* SGetRandTaskSet();
STaskRewardWeightSet* SGetTaskRewardWtCfgSet();
STaskVal* SSTaskValCfgSet();
STowerRaidCfg* SGetTowerRaid();
STaskRandRangeCfg* SGetTaskRandRangeCfg();
SCircleTaskCfg* SGetCircleTaskCfg();
SSignupRuleSet* SGetSignupRuleSet();
SScheduleTaskCfg* SGetScheduleTaskCfg();
SScheduleTaskRwd* SGetScheduleTaskRwd();
SApp* SGetAppCfg();
SLGift* SGetLvGiftCfg();
SVIPCfg* SGetVipCfg();
SFirstGiftCfg* SGetFirstGiftCfg();
SRandomTasktCfg* SGetRandomTaskCfg();
SAnswerQuestCfg* SGetAnswerQuesCfg();  // both
SAnswerCommonCfg* SGetAnswerCommonCfg();  // both
SVCardCfg* SGetVCardCfg();
SQuestionRewardCfg* SGetQuestionRewardCfg();
SGBossCfg* SGetGBossCfg();
SSvrOpenTaskCfg* SGetSvrOpenTaskCfg();  // both
SFestivalTaskCfg* SGetFestivalTaskCfg();  // both

// Registers "taskrewarditem%d" for the existing files "./settings/task/taskrewarditem%d.txt" (ids 1 to 10),
// first pass; 0 without a package manager or when a registration fails, else 1. Main thread.
i32 SGlobalRegTaskRwdCfg(ILogicCfgMgr* mgr);
// This subsystem's sub-manager of a kind (SCFGSUB_TASKRWDITEM); null for the others. Owned by the caller.
ICfgSubMgr* SMakeWorldTaskCfgSubMgr(u32 kind);
// The calling world's task reward item sub-manager; null off a world runner.
STaskRwdItemMgr* SGetTaskRwdItemMgr();

