// The start-up configuration "./svrstartup.ini": the server's role and id, network limits, the data and log
// databases, the billing link, the cross-server link and the child servers of a cross server. Every user reads
// a value by (section index, key index) in declaration order; the indexes are part of the format.
//
// The table is declared once by SServerStartupCfgCreator and loaded once during start-up (main thread) as an
// ini configuration table; afterwards it is only read, from any thread, without locks.
#pragma once
#include "core/ini_config.h"
#include "pak/pak_mini.h"
#include "platform/base.h"

// Section indexes.
enum : i32 {
    SSC_BASESETTING = 0,
    SSC_NET = 1,
    SSC_DB = 2,
    SSC_PAYMENT = 3,
    SSC_LAUNGUAGE = 4,
    SSC_LOGDB = 5,
    SSC_CROSS = 6,
    SSC_GNODE0 = 7,  // "GNode%d" i is section SSC_GNODE0 + i
};
constexpr i32 SSC_GNODE_COUNT = 128;

// Keys of Basesetting.
// ScriptDbgAccounts: the path of the remote script debugger's account file.
enum : i32 { SSC_SVRTYPE = 0, SSC_SVRID, SSC_WORLDNUM, SSC_NOENTER, SSC_CRASHSTARTUP, SSC_SCRIPTDBGACCOUNTS, SSC_TESTCHARGE };
// Keys of Net.
enum : i32 { SSC_MAXCON = 0, SSC_NET_PORT, SSC_THREADNUM, SSC_SENDBUFF, SSC_RECVBUFF, SSC_MAXQUEUE };
// Keys of Db and LogDb.
enum : i32 { SSC_DB_HOSTNAME = 0, SSC_DB_USER, SSC_DB_PWD, SSC_DB_DBNAME, SSC_DB_PORT, SSC_DB_CONNUM };
// Keys of Payment.
enum : i32 {
    SSC_PAY_ON = 0,
    SSC_PAY_HOSTNAME,
    SSC_PAY_PORT,
    SSC_PAY_RECHARGEHOST,
    SSC_PAY_RECHARGEPORT,
    SSC_PAY_GATEWAYACC,
    SSC_PAY_GATEWAYPWD,
    SSC_PAY_GATEID,
    SSC_PAY_GAMEID,
    SSC_PAY_JOINKEY,
    SSC_PAY_JOINOVER,
    SSC_PAY_LOCALACCOUNTS,
};
// Keys of Launguage.
enum : i32 { SSC_CHARACTERSET = 0 };
// Keys of Cross.
enum : i32 { SSC_WARSVRID = 0, SSC_WARSVRIP, SSC_WARGATEPORT, SSC_WARCLIENTPORT, SSC_WARHOSTGAMESVRCNT };
// Keys of each GNode section.
enum : i32 {
    SSC_GN_SVRID = 0,
    SSC_GN_SVRIP,
    SSC_GN_CLIENTPORT,
    SSC_GN_DBHOST,
    SSC_GN_DBUSER,
    SSC_GN_DBPWD,
    SSC_GN_DBNAME,
    SSC_GN_LOGDBHOST,
    SSC_GN_LOGDBUSER,
    SSC_GN_LOGDBPWD,
    SSC_GN_LOGDBNAME,
};

// The declaration of "./svrstartup.ini": every section and key in its declared order. One static instance;
// its Create makes an SIniConfigHelper, whose GetInt / GetStr read the values by index (missing keys -1 and
// "").
class SServerStartupCfgCreator : public SIniConfigCreator {
public:
    SServerStartupCfgCreator();
    static SServerStartupCfgCreator& Instance();
};

// Reads "./version.ini"-style files: section Version, MajorVersion, MinorVersion, RevisionVersion and
// BuildVersion; each 0 when missing, all 0 when the file is missing.
void SReadVersionFile(const char* path, SVERSION& version);
