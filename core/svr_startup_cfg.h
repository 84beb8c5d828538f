// The start-up configuration "./svrstartup.ini": the server's role and id, network limits, the data and log
// databases, the billing link, the cross-server link and the child servers of a cross server. Every user reads
// a value by (section index, key index) in declaration order; the indexes are part of the format.
//
// The table is declared once by SServerStartupCfgCreator and loaded into an SServerStartupCfg, which answers
// GetInt / GetStr by index. It is loaded once during start-up (main thread) and only read afterwards, from any
// thread, without locks.
#pragma once
#include <memory>
#include <string>
#include <vector>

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
enum : i32 { SSC_SVRTYPE = 0, SSC_SVRID, SSC_WORLDNUM, SSC_NOENTER, SSC_CRASHSTARTUP };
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

class SServerStartupCfgCreator;

// One loaded start-up configuration. Missing keys read -1 (integers) or "" (texts); so do indexes outside the
// declaration and every read before a successful load.
class SServerStartupCfg {
public:
    explicit SServerStartupCfg(const SServerStartupCfgCreator& declaration) : m_dec(declaration) {}

    // Loads the file at path (through the pak layer when a package manager is installed). 0, keeping nothing,
    // when it cannot be read.
    u32 Load(const char* path);
    // Loads from a text in the same ini syntax (the management bridge delivers it so); the text is not kept.
    // 0 for a null text.
    u32 ReloadMem(const char* text);

    // The integer at (section, key); -1 when missing, out of range or not loaded. A value that is not a number
    // reads its leading digits ("12abc" is 12; an empty value is 0).
    i32 GetInt(i32 section, i32 key) const;
    // The text at (section, key), cut to its declared length; "" when missing, out of range or not loaded.
    // Valid as long as the configuration.
    const char* GetStr(i32 section, i32 key) const;

private:
    struct Value {
        i32 number = -1;
        std::string text;
    };
    u32 Fill(const class SIniCtrl& ini);
    const Value* Find(i32 section, i32 key) const;

    const SServerStartupCfgCreator& m_dec;
    std::vector<std::vector<Value>> m_values;  // empty until loaded
};

// The declaration of "./svrstartup.ini": every section and key in its declared order. One static instance.
class SServerStartupCfgCreator {
public:
    struct KeyDec {
        std::string name;
        u32 textLen;  // 0 for an integer key, else the longest text kept
    };
    struct SectionDec {
        std::string name;
        std::vector<KeyDec> keys;
    };

    SServerStartupCfgCreator();

    const char* GetPath() const { return "./svrstartup.ini"; }
    const std::vector<SectionDec>& GetSections() const { return m_sections; }
    // A new, empty configuration of this declaration; the caller owns it.
    SServerStartupCfg* Create() const { return new SServerStartupCfg(*this); }

    static const SServerStartupCfgCreator& Instance();

private:
    void BeginDecSection(const char* name);
    void DecKeyInt(const char* name);
    void DecKeyStr(const char* name, u32 len);

    std::vector<SectionDec> m_sections;
};

// Reads "./version.ini"-style files: section Version, MajorVersion, MinorVersion, RevisionVersion and
// BuildVersion; each 0 when missing, all 0 when the file is missing.
void SReadVersionFile(const char* path, SVERSION& version);
