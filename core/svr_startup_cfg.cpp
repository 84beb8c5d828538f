#include "core/svr_startup_cfg.h"

#include <cstdio>
#include <cstring>

#include "platform/ini.h"

namespace {

const char* const kDbKeys[] = {"HostName", "User", "Pwd", "DBName"};

}  // namespace

SServerStartupCfgCreator::SServerStartupCfgCreator() {
    BeginDecSection("Basesetting");
    DecKeyInt("SvrType");
    DecKeyInt("SvrId");
    DecKeyInt("WorldNum");
    DecKeyInt("NoEnter");
    DecKeyInt("CrashStartup");

    BeginDecSection("Net");
    DecKeyInt("MaxCon");
    DecKeyInt("Port");
    DecKeyInt("ThreadNum");
    DecKeyInt("SendBuff");
    DecKeyInt("RecvBuff");
    DecKeyInt("MaxQueue");

    for (const char* section : {"Db", "Payment", "Launguage", "LogDb"}) {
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
        } else {
            DecKeyStr("CharacterSet", 64);
        }
    }

    BeginDecSection("Cross");
    DecKeyInt("WarSvrId");
    DecKeyStr("WarSvrIp", 64);
    DecKeyInt("WarGatePort");
    DecKeyInt("WarClientPort");
    DecKeyInt("WarHostGameSvrCnt");

    for (i32 i = 0; i < SSC_GNODE_COUNT; ++i) {
        char name[16];
        snprintf(name, sizeof name, "GNode%d", i);
        BeginDecSection(name);
        DecKeyInt("SvrId");
        DecKeyStr("SvrIp", 64);
        DecKeyInt("ClientPort");
        for (const char* key : {"DBHost", "DBUser", "DBPwd", "DBName", "LOGDBHost", "LOGDBUser", "LOGDBPwd",
                                "LOGDBName"})
            DecKeyStr(key, 64);
    }
}

const SServerStartupCfgCreator& SServerStartupCfgCreator::Instance() {
    static const SServerStartupCfgCreator instance;
    return instance;
}

void SServerStartupCfgCreator::BeginDecSection(const char* name) { m_sections.push_back({name, {}}); }

void SServerStartupCfgCreator::DecKeyInt(const char* name) { m_sections.back().keys.push_back({name, 0}); }

void SServerStartupCfgCreator::DecKeyStr(const char* name, u32 len) {
    m_sections.back().keys.push_back({name, len});
}

u32 SServerStartupCfg::Load(const char* path) {
    SIniFile ini;
    if (!path || !ini.Load(path)) return 0;
    return Fill(ini);
}

u32 SServerStartupCfg::ReloadMem(const char* text) {
    if (!text) return 0;
    SIniCtrl ini;
    ini.Load(text);
    return Fill(ini);
}

u32 SServerStartupCfg::Fill(const SIniCtrl& ini) {
    const auto& sections = m_dec.GetSections();
    std::vector<std::vector<Value>> values(sections.size());
    std::vector<char> buf;
    for (size_t s = 0; s < sections.size(); ++s) {
        const auto& sec = sections[s];
        values[s].resize(sec.keys.size());
        for (size_t k = 0; k < sec.keys.size(); ++k) {
            const auto& key = sec.keys[k];
            Value& v = values[s][k];
            if (key.textLen == 0) {
                i32 n = -1;
                ini.GetVal(sec.name.c_str(), key.name.c_str(), -1, &n);
                v.number = n;
            } else {
                buf.assign(key.textLen + 1, 0);
                if (ini.GetKeyVal(sec.name.c_str(), key.name.c_str(), buf.data(), key.textLen + 1))
                    v.text = buf.data();
            }
        }
    }
    m_values = std::move(values);
    return 1;
}

const SServerStartupCfg::Value* SServerStartupCfg::Find(i32 section, i32 key) const {
    if (section < 0 || key < 0 || static_cast<size_t>(section) >= m_values.size()) return nullptr;
    const auto& keys = m_values[section];
    if (static_cast<size_t>(key) >= keys.size()) return nullptr;
    return &keys[key];
}

i32 SServerStartupCfg::GetInt(i32 section, i32 key) const {
    const Value* v = Find(section, key);
    return v ? v->number : -1;
}

const char* SServerStartupCfg::GetStr(i32 section, i32 key) const {
    const Value* v = Find(section, key);
    return v ? v->text.c_str() : "";
}

void SReadVersionFile(const char* path, SVERSION& version) {
    version = SVERSION{0, 0, 0, 0};
    SIniFile ini;
    if (!path || !ini.Load(path)) return;
    i32 v[4];
    const char* keys[] = {"MajorVersion", "MinorVersion", "RevisionVersion", "BuildVersion"};
    for (int i = 0; i < 4; ++i) ini.GetVal("Version", keys[i], 0, &v[i]);
    version.major = static_cast<u32>(v[0]);
    version.minor = static_cast<u32>(v[1]);
    version.revision = static_cast<u32>(v[2]);
    version.build = static_cast<u32>(v[3]);
}
