#include "world/task/task_cfgs.h"

#include "core/world_cfg_list.h"

namespace {

SStandinTabCreator<STaskCfgSet> s_task("./settings/task/task.txt");
SStandinTabCreator<STaskSeriesCfg> s_TaskSeries("./settings/task/taskseries.txt");
SStandinTabCreator<SRcTaskSet> s_TaskRecommend("./settings/task/recommend.txt");
SStandinTabCreator<SRandTaskSet> s_TaskRand("./settings/task/randtask.txt");
SStandinTabCreator<STaskRewardWeightSet> s_taskrewardweight("./settings/task/taskrewardweight.txt");
SStandinTabCreator<STaskVal> s_taskvaldesc("./settings/dummy/taskvaldesc.txt");
SStandinTabCreator<STowerRaidCfg> s_TowerRaid("./settings/task/towerraid.txt");
SStandinTabCreator<STaskRandRangeCfg> s_taskrandrange("./settings/task/taskrandrange.txt");
SStandinTabCreator<SCircleTaskCfg> s_circletaskseries("./settings/task/circletaskseries.txt");
SStandinTabCreator<SSignupRuleSet> s_sign_in_rule("./settings/item/sign_in_rule.txt");
SStandinTabCreator<SScheduleTaskCfg> s_scheduletasks("./settings/task/scheduletasks.txt");
SStandinTabCreator<SScheduleTaskRwd> s_scheduletasksrwd("./settings/task/scheduletasksrwd.txt");
SStandinTabCreator<SApp> s_app("./settings/task/app.txt");
SStandinTabCreator<SLGift> s_lvgift("./settings/task/lvgift.txt");
SStandinTabCreator<SVIPCfg> s_vipcfg("./settings/ib/vipdesc.txt");
SStandinTabCreator<SFirstGiftCfg> s_firstgift("./settings/player/firstgift.txt");
SStandinTabCreator<SInstanListCfg> s_instanlist("./settings/task/instanlist.txt");
SStandinTabCreator<SRandomTasktCfg> s_randomtask("./settings/task/randomtask.txt");
SStandinTabCreator<SAnswerQuestCfg> s_answerquestion("./settings/task/answerquestion.txt");
SStandinIniCreator<SAnswerCommonCfg> s_AnswerCommonCfg("./settings/task/questioncfg.ini");
SStandinTabCreator<SVCardCfg> s_VCard("./settings/ib/vcard.txt");
SStandinTabCreator<SQuestionRewardCfg> s_questionreward("./settings/task/questionreward.txt");
SStandinTabCreator<SGBossCfg> s_GBoss("./settings/task/gboss.txt");
SStandinTabCreator<SSvrOpenTaskCfg> s_SvrOpenTask("./settings/task/svropentask.txt");
SStandinTabCreator<SFestivalTaskCfg> s_FestivalTask("./settings/task/festivaltask.txt");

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

}  // namespace

i32 SRegWorldTaskCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

STaskCfgSet* SGetTaskCfgSet() { return static_cast<STaskCfgSet*>(SGetCoreCfg(SWCP_task, SCCP_task)); }
STaskSeriesCfg* SGetTaskSeriesCfg() { return static_cast<STaskSeriesCfg*>(SGetWorldCfg(SWCP_TaskSeries)); }
SRcTaskSet* SGetRcTaskSet() { return static_cast<SRcTaskSet*>(SGetWorldCfg(SWCP_TaskRecommend)); }
SRandTaskSet* SGetRandTaskSet() { return static_cast<SRandTaskSet*>(SGetWorldCfg(SWCP_TaskRand)); }
STaskRewardWeightSet* SGetTaskRewardWtCfgSet() { return static_cast<STaskRewardWeightSet*>(SGetWorldCfg(SWCP_taskrewardweight)); }
STaskVal* SSTaskValCfgSet() { return static_cast<STaskVal*>(SGetWorldCfg(SWCP_taskvaldesc)); }
STowerRaidCfg* SGetTowerRaid() { return static_cast<STowerRaidCfg*>(SGetWorldCfg(SWCP_TowerRaid)); }
STaskRandRangeCfg* SGetTaskRandRangeCfg() { return static_cast<STaskRandRangeCfg*>(SGetWorldCfg(SWCP_taskrandrange)); }
SCircleTaskCfg* SGetCircleTaskCfg() { return static_cast<SCircleTaskCfg*>(SGetWorldCfg(SWCP_circletaskseries)); }
SSignupRuleSet* SGetSignupRuleSet() { return static_cast<SSignupRuleSet*>(SGetWorldCfg(SWCP_sign_in_rule)); }
SScheduleTaskCfg* SGetScheduleTaskCfg() { return static_cast<SScheduleTaskCfg*>(SGetWorldCfg(SWCP_scheduletasks)); }
SScheduleTaskRwd* SGetScheduleTaskRwd() { return static_cast<SScheduleTaskRwd*>(SGetWorldCfg(SWCP_scheduletasksrwd)); }
SApp* SGetAppCfg() { return static_cast<SApp*>(SGetWorldCfg(SWCP_app)); }
SLGift* SGetLvGiftCfg() { return static_cast<SLGift*>(SGetWorldCfg(SWCP_lvgift)); }
SVIPCfg* SGetVipCfg() { return static_cast<SVIPCfg*>(SGetWorldCfg(SWCP_vipcfg)); }
SFirstGiftCfg* SGetFirstGiftCfg() { return static_cast<SFirstGiftCfg*>(SGetWorldCfg(SWCP_firstgift)); }
SRandomTasktCfg* SGetRandomTaskCfg() { return static_cast<SRandomTasktCfg*>(SGetWorldCfg(SWCP_randomtask)); }
SAnswerQuestCfg* SGetAnswerQuesCfg() { return static_cast<SAnswerQuestCfg*>(SGetCoreCfg(SWCP_answerquestion, SCCP_answerquestion)); }
SAnswerCommonCfg* SGetAnswerCommonCfg() { return static_cast<SAnswerCommonCfg*>(SGetCoreCfg(SWCP_AnswerCommonCfg, SCCP_AnswerCommonCfg)); }
SVCardCfg* SGetVCardCfg() { return static_cast<SVCardCfg*>(SGetWorldCfg(SWCP_VCard)); }
SQuestionRewardCfg* SGetQuestionRewardCfg() { return static_cast<SQuestionRewardCfg*>(SGetWorldCfg(SWCP_questionreward)); }
SGBossCfg* SGetGBossCfg() { return static_cast<SGBossCfg*>(SGetWorldCfg(SWCP_GBoss)); }
SSvrOpenTaskCfg* SGetSvrOpenTaskCfg() { return static_cast<SSvrOpenTaskCfg*>(SGetCoreCfg(SWCP_SvrOpenTask, SCCP_SvrOpenTask)); }
SFestivalTaskCfg* SGetFestivalTaskCfg() { return static_cast<SFestivalTaskCfg*>(SGetCoreCfg(SWCP_FestivalTask, SCCP_FestivalTask)); }

i32 SGlobalRegTaskRwdCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "taskrewarditem%d", "./settings/task/taskrewarditem%d.txt", 1, 10, SCFM_EXISTING, 1,
                         SMakeStandinTabCreator<STaskRwdItemCfg>);
}

ICfgSubMgr* SMakeWorldTaskCfgSubMgr(u32 kind) {
    return kind == SCFGSUB_TASKRWDITEM ? new (std::nothrow) STaskRwdItemMgr : nullptr;
}

STaskRwdItemMgr* SGetTaskRwdItemMgr() { return static_cast<STaskRwdItemMgr*>(SGetCoreCfgSubMgr(SCFGSUB_TASKRWDITEM)); }

