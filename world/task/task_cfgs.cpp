/*
 * Ties the task and activity tables to their settings files, registration names and typed
 * accessors. A static creator per table holds the file path, kDecls pairs these creators with
 * names, and SRegWorldTaskCfg registers one of them by name at start-up. Afterwards the SGet
 * functions fetch the calling core's version by list position, not by name. The numbered reward
 * item files take another route: SGlobalRegTaskRwdCfg registers them as a family whose creators
 * are made on the heap, and they have a sub-manager of their own kind.
 */
#include "world/task/task_cfgs.h"

#include <cstdio>
#include <new>

namespace {

// The creators have static storage because kDecls keeps their addresses and registration hands
// them on, so the pointers hold until the process exits. They stand before kDecls, which names
// them.
STaskCfgCreator s_task("./settings/task/task.txt");
STaskSeriesCreator s_TaskSeries("./settings/task/taskseries.txt");
SRcTaskCreator s_TaskRecommend("./settings/task/recommend.txt");
SRandTaskCreator s_TaskRand("./settings/task/randtask.txt");
STaskRewardWeightCreator s_taskrewardweight("./settings/task/taskrewardweight.txt");
STaskValCreator s_taskvaldesc("./settings/dummy/taskvaldesc.txt");
STowerRaidCreator s_TowerRaid("./settings/task/towerraid.txt");
STaskRandRangeCreator s_taskrandrange("./settings/task/taskrandrange.txt");
SCircleTaskCreator s_circletaskseries("./settings/task/circletaskseries.txt");
SSignupRuleCreator s_sign_in_rule("./settings/item/sign_in_rule.txt");
SScheduleTaskCreator s_scheduletasks("./settings/task/scheduletasks.txt");
SScheduleTaskRwdCreator s_scheduletasksrwd("./settings/task/scheduletasksrwd.txt");
SAppCreator s_app("./settings/task/app.txt");
SLGiftCreator s_lvgift("./settings/task/lvgift.txt");
SVIPCfgCreator s_vipcfg("./settings/ib/vipdesc.txt");
SFirstGiftCreator s_firstgift("./settings/player/firstgift.txt");
SInstanListCreator s_instanlist("./settings/task/instanlist.txt");
SRandomTaskCreator s_randomtask("./settings/task/randomtask.txt");
SAnswerQuestCreator s_answerquestion("./settings/task/answerquestion.txt");
SAnswerCommonCreator s_AnswerCommonCfg("./settings/task/questioncfg.ini");
SVCardCreator s_VCard("./settings/ib/vcard.txt");
SQuestionRewardCreator s_questionreward("./settings/task/questionreward.txt");
SGBossCfgCreator s_GBoss("./settings/task/gboss.txt");
SSvrOpenTaskCreator s_SvrOpenTask("./settings/task/svropentask.txt");
SFestivalTaskCreator s_FestivalTask("./settings/task/festivaltask.txt");

// Each row gives the registration name, the creator and a flag that is 1 for all tables but GBoss.
// The name is independent of the path: "vipcfg" reads vipdesc.txt and "AnswerCommonCfg" reads
// questioncfg.ini, so renaming a file does not rename its table. A new table needs a creator
// above, a row here and, if it is to be read through this interface, an accessor with its list
// position.
const SCfgDecl kDecls[] = {
    {"task", &s_task, 1},
    {"TaskSeries", &s_TaskSeries, 1},
    {"TaskRecommend", &s_TaskRecommend, 1},
    {"TaskRand", &s_TaskRand, 1},
    {"taskrewardweight", &s_taskrewardweight, 1},
    {"taskvaldesc", &s_taskvaldesc, 1},
    {"TowerRaid", &s_TowerRaid, 1},
    {"taskrandrange", &s_taskrandrange, 1},
    {"circletaskseries", &s_circletaskseries, 1},
    {"sign_in_rule", &s_sign_in_rule, 1},
    {"scheduletasks", &s_scheduletasks, 1},
    {"scheduletasksrwd", &s_scheduletasksrwd, 1},
    {"app", &s_app, 1},
    {"lvgift", &s_lvgift, 1},
    {"vipcfg", &s_vipcfg, 1},
    {"firstgift", &s_firstgift, 1},
    {"instanlist", &s_instanlist, 1},
    {"randomtask", &s_randomtask, 1},
    {"answerquestion", &s_answerquestion, 1},
    {"AnswerCommonCfg", &s_AnswerCommonCfg, 1},
    {"VCard", &s_VCard, 1},
    {"questionreward", &s_questionreward, 1},
    {"GBoss", &s_GBoss, 0},
    {"SvrOpenTask", &s_SvrOpenTask, 1},
    {"FestivalTask", &s_FestivalTask, 1},
};

// Callback for SRegCfgFamily in SGlobalRegTaskRwdCfg. The number of reward item files is known
// only at run time, so their creators come from the heap instead of being static; null when memory
// runs out.
STabConfigCreator* MakeRwdItemCreator(const char* path) { return new (std::nothrow) STaskRwdItemSetCreator(path); }

}  // namespace

i32 SRegWorldTaskCfg(ILogicCfgMgr* mgr, const char* name) {
    // The row count is computed from the array, so a row added to kDecls is found without another
    // edit.
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

// The first argument is the table's position in a world's list, the second its position in the
// center's list. SCFG_NO_POS as the second marks a table that the center does not carry, so such
// an accessor gives nothing on the center runner. The type and the positions must name the same
// table, since the caller uses the result as that type.
STaskCfgSet* SGetTaskCfgSet() { return SGetCoreCfgAs<STaskCfgSet>(SWCP_task, SCCP_task); }
STaskSeriesCfg* SGetTaskSeriesCfg() { return SGetCoreCfgAs<STaskSeriesCfg>(SWCP_TaskSeries, SCFG_NO_POS); }
SRcTaskSet* SGetRcTaskSet() { return SGetCoreCfgAs<SRcTaskSet>(SWCP_TaskRecommend, SCFG_NO_POS); }
SRandTaskSet* SGetRandTaskSet() { return SGetCoreCfgAs<SRandTaskSet>(SWCP_TaskRand, SCFG_NO_POS); }
STaskRewardWeightSet* SGetTaskRewardWtCfgSet() {
    return SGetCoreCfgAs<STaskRewardWeightSet>(SWCP_taskrewardweight, SCFG_NO_POS);
}
STaskVal* SSTaskValCfgSet() { return SGetCoreCfgAs<STaskVal>(SWCP_taskvaldesc, SCFG_NO_POS); }
STowerRaidCfg* SGetTowerRaid() { return SGetCoreCfgAs<STowerRaidCfg>(SWCP_TowerRaid, SCFG_NO_POS); }
STaskRandRangeCfg* SGetTaskRandRangeCfg() { return SGetCoreCfgAs<STaskRandRangeCfg>(SWCP_taskrandrange, SCFG_NO_POS); }
SCircleTaskCfg* SGetCircleTaskCfg() { return SGetCoreCfgAs<SCircleTaskCfg>(SWCP_circletaskseries, SCFG_NO_POS); }
SSignupRuleSet* SGetSignupRuleSet() { return SGetCoreCfgAs<SSignupRuleSet>(SWCP_sign_in_rule, SCFG_NO_POS); }
SScheduleTaskCfg* SGetScheduleTaskCfg() { return SGetCoreCfgAs<SScheduleTaskCfg>(SWCP_scheduletasks, SCFG_NO_POS); }
SScheduleTaskRwd* SGetScheduleTaskRwd() { return SGetCoreCfgAs<SScheduleTaskRwd>(SWCP_scheduletasksrwd, SCFG_NO_POS); }
SApp* SGetAppCfg() { return SGetCoreCfgAs<SApp>(SWCP_app, SCFG_NO_POS); }
SLGift* SGetLvGiftCfg() { return SGetCoreCfgAs<SLGift>(SWCP_lvgift, SCFG_NO_POS); }
SVIPCfg* SGetVipCfg() { return SGetCoreCfgAs<SVIPCfg>(SWCP_vipcfg, SCFG_NO_POS); }
SFirstGiftCfg* SGetFirstGiftCfg() { return SGetCoreCfgAs<SFirstGiftCfg>(SWCP_firstgift, SCFG_NO_POS); }
SRandomTasktCfg* SGetRandomTaskCfg() { return SGetCoreCfgAs<SRandomTasktCfg>(SWCP_randomtask, SCFG_NO_POS); }
SAnswerQuestCfg* SGetAnswerQuesCfg() {
    return SGetCoreCfgAs<SAnswerQuestCfg>(SWCP_answerquestion, SCCP_answerquestion);
}
SAnswerCommonCfg* SGetAnswerCommonCfg() {
    return SGetCoreCfgAs<SAnswerCommonCfg>(SWCP_AnswerCommonCfg, SCCP_AnswerCommonCfg);
}
SVCardCfg* SGetVCardCfg() { return SGetCoreCfgAs<SVCardCfg>(SWCP_VCard, SCFG_NO_POS); }
SQuestionRewardCfg* SGetQuestionRewardCfg() {
    return SGetCoreCfgAs<SQuestionRewardCfg>(SWCP_questionreward, SCFG_NO_POS);
}
SGBossCfg* SGetGBossCfg() { return SGetCoreCfgAs<SGBossCfg>(SWCP_GBoss, SCFG_NO_POS); }
SSvrOpenTaskCfg* SGetSvrOpenTaskCfg() { return SGetCoreCfgAs<SSvrOpenTaskCfg>(SWCP_SvrOpenTask, SCCP_SvrOpenTask); }
SFestivalTaskCfg* SGetFestivalTaskCfg() {
    return SGetCoreCfgAs<SFestivalTaskCfg>(SWCP_FestivalTask, SCCP_FestivalTask);
}

// The same id fills both patterns: id 3 gives the name "taskrewarditem3" and the file
// "./settings/task/taskrewarditem3.txt". SCFM_EXISTING lets gaps in 1 to 10 pass, as ids without a
// file are left out.
i32 SGlobalRegTaskRwdCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "taskrewarditem%d", "./settings/task/taskrewarditem%d.txt", 1, 10, SCFM_EXISTING, 1,
                         MakeRwdItemCreator);
}

ICfgSubMgr* SMakeWorldTaskCfgSubMgr(u32 kind) {
    // Null has two meanings here: a kind that belongs to another subsystem, or a failed allocation
    // of this one.
    return kind == SCFGSUB_TASKRWDITEM ? new (std::nothrow) STaskRwdItemMgr : nullptr;
}

STaskRwdItemMgr* SGetTaskRwdItemMgr() {
    // The cast is unchecked, so the sub-manager held under SCFGSUB_TASKRWDITEM must be the class
    // that SMakeWorldTaskCfgSubMgr creates for that kind. A null passes through the cast as null.
    return static_cast<STaskRwdItemMgr*>(SGetCoreCfgSubMgr(SCFGSUB_TASKRWDITEM));
}

