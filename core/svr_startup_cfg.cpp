/*
 * Declares the sections and keys of the start-up ini in one fixed sequence, and separately reads a
 * four-part version number from a file of its own. The constructor makes every declaration, so the
 * order of its calls has to match the SSC_ enums in the header. A new key belongs at the end of
 * its section, since one put earlier shifts the index of those after it.
 */
#include "core/svr_startup_cfg.h"

#include <cstdio>
#include <cstring>

#include "platform/ini.h"

namespace {

// Shared by Db and LogDb as key indexes 0 to 3; Port and ConNum follow as 4 and 5.
const char* const kDbKeys[] = {"HostName", "User", "Pwd", "DBName"};

}  // namespace

SServerStartupCfgCreator::SServerStartupCfgCreator() : SIniConfigCreator("./svrstartup.ini") {
    BeginDecSection("Basesetting");
    DecKeyInt("SvrType");
    DecKeyInt("SvrId");
    DecKeyInt("WorldNum");
    DecKeyInt("NoEnter");
    DecKeyInt("CrashStartup");
    DecKeyStr("ScriptDbgAccounts", 256);
    DecKeyInt("TestCharge");  // 1 binds CPlayerMgr:TestCharge, which credits a charge without billing

    EndDecSection();
    BeginDecSection("Net");
    DecKeyInt("MaxCon");
    DecKeyInt("Port");
    DecKeyInt("ThreadNum");
    DecKeyInt("SendBuff");
    DecKeyInt("RecvBuff");
    DecKeyInt("MaxQueue");

    // The array order yields section indexes 2 to 5. Each pass closes the section before it, so
    // the last one stays open for the call after the loop.
    for (const char* section : {"Db", "Payment", "Launguage", "LogDb"}) {
        EndDecSection();
        BeginDecSection(section);
        if (!strcmp(section, "Db") || !strcmp(section, "LogDb")) {
            for (const char* key : kDbKeys) DecKeyStr(key, 64);
            DecKeyInt("Port");
            DecKeyInt("ConNum");
        } else if (!strcmp(section, "Payment")) {
            DecKeyInt("On");
            DecKeyStr("HostName", 64);
            DecKeyInt("Port");
            DecKeyStr("RechargeHost", 64);
            DecKeyInt("RechargePort");
            DecKeyStr("GatewayAcc", 64);
            DecKeyStr("GatewayPwd", 64);
            DecKeyInt("GateId");
            DecKeyInt("GameId");
            DecKeyStr("JoinKey", 128);
            DecKeyInt("JoinOver");
            // 1: plain logins without a billing link are checked against the accounts kept here.
            DecKeyInt("LocalAccounts");
        } else {
            // Reached only by Launguage; another name added to the list without its own branch
            // would land here too.
            DecKeyStr("CharacterSet", 64);
        }
    }

    EndDecSection();
    BeginDecSection("Cross");
    DecKeyInt("WarSvrId");
    DecKeyStr("WarSvrIp", 64);
    DecKeyInt("WarGatePort");
    DecKeyInt("WarClientPort");
    DecKeyInt("WarHostGameSvrCnt");

    // GNode0 becomes section 7 and GNode127 section 134.
    for (i32 i = 0; i < SSC_GNODE_COUNT; ++i) {
        char name[16];
        snprintf(name, sizeof name, "GNode%d", i);
        EndDecSection();
        BeginDecSection(name);
        DecKeyInt("SvrId");
        DecKeyStr("SvrIp", 64);
        DecKeyInt("ClientPort");
        // Continues after the three keys above: DBHost is index 3, LOGDBName 10.
        for (const char* key : {"DBHost", "DBUser", "DBPwd", "DBName", "LOGDBHost", "LOGDBUser", "LOGDBPwd",
                                "LOGDBName"})
            DecKeyStr(key, 64);
    }
    EndDecSection();
}

SServerStartupCfgCreator& SServerStartupCfgCreator::Instance() {
    static SServerStartupCfgCreator instance;
    return instance;
}

void SReadVersionFile(const char* path, SVERSION& version) {
    // Cleared first, so the early return leaves all zeros.
    version = SVERSION{0, 0, 0, 0};
    SIniFile ini;
    if (!path || !ini.Load(path)) return;
    i32 v[4];
    const char* keys[] = {"MajorVersion", "MinorVersion", "RevisionVersion", "BuildVersion"};
    for (int i = 0; i < 4; ++i) ini.GetVal("Version", keys[i], 0, &v[i]);
    // A negative entry wraps: -1 becomes 4294967295.
    version.major = static_cast<u32>(v[0]);
    version.minor = static_cast<u32>(v[1]);
    version.revision = static_cast<u32>(v[2]);
    version.build = static_cast<u32>(v[3]);
}
