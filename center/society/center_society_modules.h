// Center-side society services: this subsystem's logic modules, registered in the cores' module managers with their
// ids and script globals. So far each module only publishes itself; its messages, tasks and tables come with the
// subsystem's own work. Each runs on the runner of its core.
#pragma once
#include <string>
#include <vector>

#include "center/society/center_auctionmgr.h"
#include "center/society/center_friendmgr.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_mailmgr.h"
#include "center/society/center_signupmgr.h"
#include "center/society/center_teammgr.h"
#include "center/society/center_chatmgr.h"
#include "center/society/cplayer_components.h"
#include "center/society/instance_ranking.h"
#include "center/society/center_taskvalue_mgr.h"
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "platform/logic_uuid.h"

class ICPlayer;

class SCenterRankingMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CRankMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterRankingMgr", "CRankMgr"); }
};

class SCenterGMCmd : public ICenterLogicModule {
public:
    // Publishes the module as "GM".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterGMCmd", "GM"); }
    // A world's debug line (its "GM:SendLog"): to the management bridge when one is connected, else into the
    // center's running log beside the center's own lines. Center runner.
    void SendLog(int category, const char* text, int level);
    // A system mail with money fields and one item attachment to a role by name, for a world to send; kept in
    // order (mail is not carried yet) for the center's own checks. 1.
    u32 SendMailToPlayer(const char* receiver, const char* title, const char* body, i32, i32, i32, i32 genre,
                         i32 detail, i32 particular, i32 level, i32 count, u32 bound, i32, i32) {
        m_mails.push_back({receiver ? receiver : "", title ? title : "", body ? body : "",
                           {genre, detail, particular, level}, count, bound});
        return 1;
    }
    struct SMailRec {
        std::string receiver, title, body;
        i32 item[4];
        i32 count;
        u32 bound;
    };
    const std::vector<SMailRec>& GetSentMails() const { return m_mails; }
    // A script text to run for the role of that name once it is online; kept in order (not run yet). 1.
    u32 Save(const char* name, const char* text) {
        m_delayed.push_back({name ? name : "", text ? text : ""});
        return 1;
    }
    struct SDelayedCmd {
        std::string name, text;
    };
    const std::vector<SDelayedCmd>& GetDelayedCmds() const { return m_delayed; }

private:
    std::vector<SMailRec> m_mails;
    std::vector<SDelayedCmd> m_delayed;
};

class SCenterConstellMgr : public ICenterLogicModule {
public:
    // Publishes the module as "ConstellaMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterConstellMgr", "ConstellaMgr"); }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SRemoteCenterSignupMgr* SRemoteGetCenterSignupMgr();
SCenterSignupMgr* SGetCenterSignupMgr();
SCenterMailMgr* SGetCenterMailMgr();
SCenterAucMgr* SGetCenterAucMgr();
SCenterRankingMgr* SGetCenterRankingMgr();
SCLeagueMgr* SGetCenterLeagueMgr();
SCenterGMCmd* SGetCenterGMCmd();
SCenterConstellMgr* SGetCenterConstellMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
ICenterLogicModule* SMakeCenterSocietyCenterModule(u32 slot);
