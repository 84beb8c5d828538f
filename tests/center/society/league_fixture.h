// A center league over small league tables, with a recording port: what it sends to the worlds, the league
// messages, mails and delayed GM commands it makes, and which players are online.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "center/society/center_leagueobj.h"
#include "core/center_cfg_list.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "db/db_datatable.h"
#include "records/league_cfgs.h"
#include "tests/support/cfg_support.h"
#include "tests/support/rows_result.h"
#include "tests/support/test_support.h"

namespace lgtest {

// One message as it went out, kept as raw bytes. Byte 1 is the sub; a message shorter than two
// bytes reads as sub 0xFF, so OfSub(0xFF) would also return those.
struct SSent {
    u32 world;
    std::string bytes;
    u8 Sub() const { return bytes.size() > 1 ? static_cast<u8>(bytes[1]) : 0xFF; }
};

// The look-ups answer from maps that a test fills, and an entry not filled in reads as 0. The
// sends and messages append to vectors that the port itself does not clear, so a test that counts
// messages after a noisy step clears them first.
class SRecordingPort final : public ICLeaguePort {
public:
    // Copies len bytes, zeros included, so the caller may reuse its buffer as soon as this
    // returns.
    i32 SendToWorld(u32 worldId, const void* msg, u32 len) override {
        sent.push_back({worldId, std::string(static_cast<const char*>(msg), len)});
        return 1;
    }
    // The count comes first because operator[] would insert an empty entry for an unknown role.
    // With roles["r"] = {7, 2} the world is 2 and PlayerOfRole gives 7.
    u32 WorldOfRole(const SLUUID& roleId) override { return roles.count(roleId.Text()) ? roles[roleId.Text()].second : 0; }
    u32 PlayerOfRole(const SLUUID& roleId) override { return roles.count(roleId.Text()) ? roles[roleId.Text()].first : 0; }
    u32 WorldOfPlayer(u32 playerId) override { return players.count(playerId) ? players[playerId] : 0; }
    i32 DbIndexOfPlayer(u32 playerId) override { return players.count(playerId) ? -1 : -1; }
    // Only the presence of the key counts: online["Ann"] = 0 still makes Ann online, and erasing
    // the key takes her offline.
    u32 IsOnlineByName(const char* name) override { return online.count(name) ? 1 : 0; }
    void SocietyMsgToRole(const SLUUID&, i32 type) override { societyMsgs.push_back(type); }
    void SysMsgToRole(const SLUUID& role, const char* text, i32) override { sysTexts.push_back({role.Text(), text}); }
    void LeagueMsg(const SLUUID&, u32 stringId, const char*, const char*) override { leagueMsgs.push_back(stringId); }
    // All seven pointers must be non-null, since each becomes a std::string. The id goes to
    // leagueMsgs as well, while LeagueMsg adds no texts, so an index into leagueTexts matches one
    // into leagueMsgs only while no plain message came between.
    void LeagueMsgTexts(const SLUUID&, u32 stringId, const char* const t[7]) override {
        leagueMsgs.push_back(stringId);
        leagueTexts.emplace_back(t, t + 7);
    }
    void SendMail(const char* to, const char*, const char*, const i32 item[4]) override {
        mails.push_back({to, {item[0], item[1], item[2], item[3]}});
    }
    void SaveGMCmd(const char* name, const char* text) override { gmCmds.push_back({name, text}); }
    u32 IsInSOTTime(u32) override { return sot; }

    // The messages of one sub sent so far.
    std::vector<SSent> OfSub(u8 sub) const {
        // Copies in the order of sending, so the result outlives a later clearing of sent.
        std::vector<SSent> out;
        for (const SSent& s : sent)
            if (s.Sub() == sub) out.push_back(s);
        return out;
    }

    std::vector<SSent> sent;
    std::map<std::string, std::pair<u32, u32>> roles;  // role id -> player id, world
    std::map<u32, u32> players;                        // player id -> world
    std::map<std::string, int> online;
    std::vector<i32> societyMsgs;
    std::vector<std::pair<std::string, std::string>> sysTexts;  // role id, text
    std::vector<u32> leagueMsgs;
    std::vector<std::vector<std::string>> leagueTexts;  // the seven texts of each message that carries them
    struct SMail {
        std::string to;
        std::vector<i32> item;
    };
    std::vector<SMail> mails;
    std::vector<std::pair<std::string, std::string>> gmCmds;
    u32 sot = 0;
};

using orvtest::TabRows;

// Small upkeep figures: base upkeep 10 x level + 5, normal upkeep base + 2 x (levels of buildings 1..5) + 1,
// prosperity lost 2 x house level + 3 an hour, a lost level gives 100 gold and 50 popularity back; online
// shares below 10/30/50/80/101 percent change the popularity by change0/-5/0/5/10. League skill 7.
inline std::string UpkeepIni(int change0 = -10) {
    // The last limit is 101 so that a full league, at 100 percent, still falls below a limit. One
    // of four members online is 25 percent, which is not below 10 but is below 30, so the change
    // is -5. Derived fixtures replace parts of this text by searching for the exact "key=value",
    // so a changed key or figure must be changed there too.
    return "[LeagueCommonVar]\r\nleague_prosperitycfg0=2\r\nleague_prosperitycfg1=3\r\nleague_scale_cfg0=10\r\n"
           "league_scale_cfg1=5\r\nleague_build_cfg0=2\r\nleague_build_cfg1=1\r\nleague_reducelv_addmoney=100\r\n"
           "league_reducelv_addpopularity=50\r\n"
           "[LeagueMaintain]\r\nleague_maintain_chgval0=" +
           std::to_string(change0) +
           "\r\nleague_maintain_chgval1=-5\r\nleague_maintain_chgval2=0\r\nleague_maintain_chgval3=5\r\n"
           "league_maintain_chgval4=10\r\nleague_maintain_chgva_uplmt0=10\r\nleague_maintain_chgva_uplmt1=30\r\n"
           "league_maintain_chgva_uplmt2=50\r\nleague_maintain_chgva_uplmt3=80\r\nleague_maintain_chgva_uplmt4=101\r\n"
           "[LeagueSkill]\r\nleague_skill_0=7\r\n";
}
// Building levels 1..3: resource 100/200/300 after a normal hour, research 4/6/8 an hour, shop restock 5/7/9,
// gold limit 100000 x level.
inline std::string UpkeepBuild() {
    // The first "100000" in this text must stay the gold limit of level 1: a derived fixture finds
    // it by that search and puts a larger limit in its place.
    return TabRows({"leaguebuild_attr_lv", "leaguebuild_attr_memcnt_lmt", "leaguebuild_attr_resource_lmt",
                    "leaguebuild_attr_money_lmt", "leaguebuild_attr_discuss", "leaguebuild_attr_medicine_rfh"},
                   {{"1", "10", "100", "100000", "4", "5"},
                    {"2", "20", "200", "200000", "6", "7"},
                    {"3", "30", "300", "300000", "8", "9"}});
}

// Derived fixtures change the tables by overriding the three text methods. SetUp calls them rather
// than the constructor, because a virtual call during construction would not reach the override.
class LeagueFixture : public ::testing::Test {
protected:
    virtual std::string LeagueIni() const {
        return "[LeagueCommonVar]\r\nleague_create_gold=500\r\nleague_praysettings_cost=10\r\n"
               "[LeaguePosition]\r\nleague_posname0=Chief\r\nleague_posname4=Member\r\n"
               "[LeagueBuild]\r\nleague_buildname0=Hall\r\nleague_buildname1=Coffers\r\n"
               "[LeagueScore]\r\nleague_score_cfg0=100\r\nleague_score_cfg1=10\r\nleague_score_cfg5=1\r\n"
               "[LeagueSkill]\r\nleague_skill_0=7\r\nleague_skill_1=3\r\nleague_skill_2=7\r\nleague_skill_3=5000\r\n"
               "[LeagueWarLevelCfg]\r\nwar_arawdscore_cfg1=3\r\n"
               "[LeagueWarAwardItem]\r\nwar_lv0_arawditem0=5,6\r\nwar_leader_arawditem0=1,2,3,4\r\n"
               "[LeagueWarScoreCfg]\r\nwar_rank2_score_cfg0=4\r\nwar_rank2_score_cfg1=1\r\n";
    }
    virtual std::string LeagueBuild() const {
        return TabRows({"leaguebuild_attr_lv", "leaguebuild_attr_money_lmt", "leaguebuild_attr_medicine_rfh",
                        "leaguebuild_attr_memcnt_lmt"},
                       {{"1", "1000", "5", "3"}, {"2", "2000", "7", "4"}, {"3", "3000", "9", "5"}});
    }
    // Only levels 1 and 2 have an upgrade row, although the building table goes up to level 3.
    virtual std::string LeagueBuildUpgrade() const {
        return TabRows({"leaguebuildupgrade_level", "leaguebuildupgrade_scale_needprogress",
                        "leaguebuildupgrade_build_needprogress"},
                       {{"1", "100", "50"}, {"2", "200", "80"}});
    }
    // The order matters: the files are written before LoadAll, the list is initialised from the
    // loaded manager and then bound, and the port is set before the league is made, so that the
    // league starts with its configuration and its port in place.
    void SetUp() override {
        Write("leaguecfg.ini", LeagueIni());
        Write("leaguebuild.txt", LeagueBuild());
        Write("leaguebuildupgrade.txt", LeagueBuildUpgrade());
        // Task 2 is the disabled one between two enabled ones.
        Write("leaguetask.txt", TabRows({"leaguetask_attr_id", "leaguetask_attr_taskid", "leaguetask_attr_enable",
                                     "leaguetask_attr_name", "leaguetask_attr_buffid"},
                                    {{"1", "11", "1", "a", "0"}, {"2", "12", "0", "b", "0"}, {"3", "13", "1", "c", "0"}}));
        m_cfg = std::make_unique<SLeagueCfgCreator>(m_dir.file("leaguecfg.ini").c_str());
        m_build = std::make_unique<SLeagueBuildSetCreator>(m_dir.file("leaguebuild.txt").c_str());
        m_up = std::make_unique<SLeagueBuildUpgradeSetCreator>(m_dir.file("leaguebuildupgrade.txt").c_str());
        m_task = std::make_unique<SLeagueTaskSetCreator>(m_dir.file("leaguetask.txt").c_str());
        // Research: the runtime table's column 14 by level, the template's column 250 by skill id - 1.
        std::vector<std::string> rtCols, tplCols;
        // The column names are made up; they only give the tables enough columns for the positions
        // 14 and 250 to exist.
        for (int c = 0; c <= 14; ++c) rtCols.push_back("rt" + std::to_string(c));
        for (int c = 0; c <= 250; ++c) tplCols.push_back("tpl" + std::to_string(c));
        std::vector<std::vector<std::string>> rtRows(3, std::vector<std::string>(15, "0"));
        // Level 1 needs 10 points and level 2 needs 20. For example, 8 points and 4 more make 12,
        // which gives level 1 and leaves 2.
        rtRows[0][14] = "10";
        rtRows[1][14] = "20";
        std::vector<std::vector<std::string>> tplRows(7, std::vector<std::string>(251, "0"));
        // Row 6 is skill 7, the skill that league_skill_0 names in both ini texts.
        tplRows[6][250] = "2";
        Write("skllrtcfg.txt", TabRows(rtCols, rtRows));
        Write("skilltemplate.txt", TabRows(tplCols, tplRows));
        m_rt = std::make_unique<SColsCreator>(m_dir.file("skllrtcfg.txt"), rtCols);
        m_tpl = std::make_unique<SColsCreator>(m_dir.file("skilltemplate.txt"), tplCols);
        m_mgr = SCreateLogicCfgMgr();
        // The manager gets plain pointers while the unique_ptr members keep ownership, so the
        // creators have to live until TearDown has unloaded and released it.
        m_mgr->RegCfg("SkillRtCfg", m_rt.get(), 1);
        m_mgr->RegCfg("SkillTemplate", m_tpl.get(), 1);
        m_mgr->RegCfg("LeagueCfg", m_cfg.get(), 1);
        m_mgr->RegCfg("LeagueBuild", m_build.get(), 1);
        m_mgr->RegCfg("LeagueBuildUpgrade", m_up.get(), 1);
        m_mgr->RegCfg("LeagueTask", m_task.get(), 1);
        orvtest::RegListCfgsLeft(m_mgr);
        ASSERT_EQ(m_mgr->LoadAll(), 1u);
        m_list = std::make_unique<SCenterCfgList>();
        ASSERT_EQ(m_list->Init(m_mgr), 1u);
        SBindCfgList(m_list.get());
        SCLeagueObj::SetPort(&port);
        // Purpose 5 queues no load.
        ASSERT_EQ(lg.Init(SLUUID("lg-1"), "Lg", 1, 5, 0, nullptr, 0), 1u);
    }
    // GoogleTest runs this even when an assertion ended SetUp early, hence the checks on m_list
    // and m_mgr. The league goes first, while its port and configuration are still bound; then the
    // static pointers are cleared, so that none is left pointing into a destroyed fixture.
    void TearDown() override {
        lg.Unit();
        SCLeagueObj::SetPort(nullptr);
        SBindCfgList(nullptr);
        if (m_list) m_list->Unit();
        m_list.reset();
        if (m_mgr) {
            m_mgr->UnloadAll();
            m_mgr->Release();
        }
    }
    // The assertion returns from Write alone, so SetUp goes on to its next step; the failure still
    // counts as fatal for a HasFatalFailure check in a derived SetUp.
    void Write(const char* name, const std::string& text) { ASSERT_TRUE(orvtest::WriteFile(m_dir.file(name), text)); }

    orvtest::TempDir m_dir;
    std::unique_ptr<SLeagueCfgCreator> m_cfg;
    std::unique_ptr<SLeagueBuildSetCreator> m_build;
    std::unique_ptr<SLeagueBuildUpgradeSetCreator> m_up;
    std::unique_ptr<SLeagueTaskSetCreator> m_task;
    // A plain tab table of the columns named.
    class SColsCreator : public STabConfigCreator {
    public:
        // Every column is declared as an integer, which is why unused cells are filled with "0".
        SColsCreator(const std::string& path, const std::vector<std::string>& cols) : STabConfigCreator(path.c_str()) {
            for (const std::string& c : cols) DecColInt(c.c_str());
        }
    };
    std::unique_ptr<SColsCreator> m_rt, m_tpl;
    // Not owned by a smart pointer: it is given back through Release in TearDown.
    ILogicCfgMgr* m_mgr = nullptr;
    std::unique_ptr<SCenterCfgList> m_list;
    SRecordingPort port;
    // Declared after port, so it is destroyed before the port it reports to.
    SCLeagueObj lg;
};

// One "LoadSociety" answer row: columns 0..31 as texts (blobs as bytes); empty cells where not given.
class SLoadRow {
public:
    // The cells are fixed at 32 and Set does not check its column, so col must be 0 to 31.
    SLoadRow() : m_cells(32) {}
    SLoadRow& Set(u32 col, const std::string& v) {
        m_cells[col] = v;
        return *this;
    }
    // Takes i64 so that a u32 time above the int32 range keeps its value when the caller widens
    // it.
    SLoadRow& Set(u32 col, i64 v) { return Set(col, std::to_string(v)); }
    // The answer with context ctx; valid while this object lives.
    IProcResult* Result(const std::string& ctx, i32 ret = 1, i32 exe = 0) {
        // The table works inside m_buf, so the buffer is sized before Init. A second call refills
        // the same buffer and table, which ends the use of the answer returned before.
        m_buf.assign(64 * 1024, 0);
        m_table.Init(m_buf.data(), static_cast<u32>(m_buf.size()));
        m_table.SetArg(ctx.data(), static_cast<u32>(ctx.size()));
        m_table.SetRowColCount(1, 32);
        // An empty cell is not appended, so setting a column to "" is the same as not setting it.
        for (u32 c = 0; c < 32; ++c)
            if (!m_cells[c].empty()) m_table.AppendData(0, c, m_cells[c].data(), static_cast<u32>(m_cells[c].size()));
        m_table.SetRetCode(ret);
        m_table.SetExeCode(exe);
        return &m_table;
    }

private:
    std::vector<std::string> m_cells;
    std::vector<u8> m_buf;
    SDataTable m_table;
};

// The context is 52 bytes: 10, the kind 0, then the id from byte 2 with zeros after it. "lg-1"
// fills bytes 2 to 5. The replacement swaps equal lengths, so the size holds for ids of up to 50
// characters; a longer one would lengthen the context.
inline std::string LoadCtx(const char* id) {
    std::string c(52, '\0');
    c[0] = 10;
    c[1] = 0;
    std::string s(id);
    c.replace(2, s.size(), s);
    return c;
}

// One member row of a "QuerySocietyMem" answer.
struct SMemRow {
    std::string name;
    // 4 is the position that the fixture's ini names Member.
    i32 position = 4;
    i32 level = 1;
    u32 offline = 0;  // 0: online
    i32 profession = 0;
};
// The answer for league id with a context of kind 8 (no waiting query); valid while it lives.
inline orvtest::RowsResult MemRows(const char* id, const std::vector<SMemRow>& members, i32 ret = 1) {
    // The same head as the load context, but 63 bytes long.
    std::string ctx(63, '\0');
    ctx[0] = 10;
    ctx[1] = 8;
    ctx.replace(2, std::strlen(id), id);
    std::vector<std::vector<std::string>> rows;
    for (const SMemRow& m : members) {
        // Columns not set below stay "0". Columns 5 and 6 both come from offline: 0 gives "1" and
        // "0", while 3600 gives "0" and "3600".
        std::vector<std::string> r(26, "0");
        r[0] = m.name;
        r[1] = std::to_string(m.level);
        r[2] = std::to_string(m.profession);
        r[3] = std::to_string(m.position);
        r[5] = m.offline ? "0" : "1";
        r[6] = std::to_string(m.offline);
        rows.push_back(r);
    }
    return orvtest::RowsResult(ret, ctx, rows);
}
// Fills the league's member cache with those members.
inline void Members(SCLeagueObj& l, const std::vector<SMemRow>& members) {
    // Uses the league's own id, so the answer names the league it is handed to. The result is a
    // local, alive for the length of the direct call below.
    orvtest::RowsResult r = MemRows(l.GetLeagueUUID().Text(), members);
    l.OnQueryMemOp(&r);
}

// The stored blobs of an application to join (type 2) and for land (type 3).
inline std::string Le(u32 v, u32 bytes) {
    // Low byte first: Le(0x1234, 2) is 34 12. Higher bytes that do not fit are dropped, and bytes
    // may be at most 4, since a u32 cannot be shifted by 32.
    std::string out;
    for (u32 b = 0; b < bytes; ++b) out += static_cast<char>(v >> (8 * b));
    return out;
}
// Cuts the text to size - 1 so that a closing zero always fits: Fixed("Ann", 17) is three letters
// and 14 zeros.
inline std::string Fixed(const std::string& text, size_t size) {
    std::string f = text.substr(0, size - 1);
    f.resize(size, '\0');
    return f;
}
// The fields are packed without padding into 57 bytes: name at 4, level at 21, prof at 23, reason
// at 24, a17 at 49 and a18 at 53.
inline std::string ApplyBlob(const std::string& name, u32 level, u32 prof, const std::string& reason, u32 a17 = 0,
                             u32 a18 = 0) {
    return Le(2, 4) + Fixed(name, 17) + Le(level, 2) + Le(prof, 1) + Fixed(reason, 25) + Le(a17, 4) + Le(a18, 4);
}
// 25 bytes, with land at 21 and sync at 23. The leading 2 is the same as in ApplyBlob; the
// operation's type travels in the row, not in the blob.
inline std::string LandBlob(const std::string& name, u32 land, u32 sync) {
    return Le(2, 4) + Fixed(name, 17) + Le(land, 2) + Le(sync, 2);
}
// One "QueryOfflineOp" row: id, role id, type, blob, time.
inline std::vector<std::string> OflRow(i32 id, const std::string& role, i32 type, const std::string& blob,
                                       u32 time = 0) {
    return {std::to_string(id), role, std::to_string(type), blob, std::to_string(time)};
}
// The offline operations of league id (context kind 5).
inline orvtest::RowsResult OflRows(const char* id, std::vector<std::vector<std::string>> rows, i32 ret = 1) {
    std::string ctx(52, '\0');
    ctx[0] = 10;
    ctx[1] = 5;
    ctx.replace(2, std::strlen(id), id);
    return orvtest::RowsResult(ret, ctx, std::move(rows));
}

// Reads back what Le(v, 4) wrote. The bytes go through u8 because a signed char of 0x80 or more
// would spread its sign over the higher bytes, and the top byte is widened to u32 so that the
// shift by 24 stays out of an int's sign bit. at + 3 must lie inside b.
inline u32 Le32(const std::string& b, size_t at) {
    return static_cast<u8>(b[at]) | static_cast<u8>(b[at + 1]) << 8 | static_cast<u8>(b[at + 2]) << 16 |
           static_cast<u32>(static_cast<u8>(b[at + 3])) << 24;
}

}  // namespace lgtest
