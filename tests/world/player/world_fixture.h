// The world fixture of the player tests: a real world core with this subsystem's modules on a runner thread,
// the shared database, a pool of players and fake client connections; the test plays the center.
#pragma once
#include <gtest/gtest.h>
#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compress/mlzocompressor.h"
#include "core/c2w_messager.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/svr_startup_cfg.h"
#include "core/world_core.h"
#include "db/db_procedure.h"
#include "db/db_service.h"
#include "logging/logic_log_helper.h"
#include "net/net_connection.h"
#include "net/sock.h"
#include "platform/logic_math.h"
#include "records/cplayer_shrdata.h"
#include "script/script_helper.h"
#include "script/world_script_lib.h"
#include "tests/support/cfg_support.h"
#include "tests/support/motion_support.h"
#include "tests/support/db_support.h"
#include "world/society/society_modules.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/playerset.h"
#include "world/player/world_player_modules.h"
#include "world/combat/combat_stores.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_store.h"
#include "world/task/task_cfgs.h"

namespace wptest {

// Map tables for the tests that need template rows or revive points. Writes "settings/map/maptemplate.txt"
// with rows 1 up to the largest template id given (a given row reads 0 in the named columns it leaves out, a
// row not given -1 in every named column) and "settings/map/revive/<id>.txt" per map, registers them and
// installs the map sub-managers. Call from BeforeCfgLoad (in the test folder); EndTestMapTables in TearDown.
using TestTemplateRows = std::map<u32, std::map<std::string, i32>>;
using TestRevivePoints = std::map<u32, std::vector<SLogicVector>>;
inline void RegTestMapTables(ILogicCfgMgr* mgr, const TestTemplateRows& rows, const TestRevivePoints& revive) {
    static std::list<SMapReviveCfgCreator> creators;  // the manager keeps pointers to them
    ASSERT_EQ(system("mkdir -p settings/map/revive"), 0);
    std::vector<std::string> cols;
    for (const auto& r : rows)
        for (const auto& c : r.second)
            if (std::find(cols.begin(), cols.end(), c.first) == cols.end()) cols.push_back(c.first);
    std::string text = "map_id";
    for (const auto& c : cols) text += "\t" + c;
    text += "\r\n0";
    for (size_t i = 0; i < cols.size(); ++i) text += "\t0";
    text += "\r\n";
    const u32 last = rows.empty() ? 0 : rows.rbegin()->first;
    for (u32 id = 1; id <= last; ++id) {
        auto it = rows.find(id);
        text += std::to_string(id);
        for (const auto& c : cols) {
            i32 v = -1;
            if (it != rows.end()) v = it->second.count(c) ? it->second.at(c) : 0;
            text += "\t" + std::to_string(v);
        }
        text += "\r\n";
    }
    ASSERT_TRUE(orvtest::WriteFile("settings/map/maptemplate.txt", text));
    ASSERT_EQ(mgr->RegCfg("MapTemplate", &SMapTemplateSet::m_Creator, 1), 1u);
    for (const auto& m : revive) {
        std::string rt = "revive_pos_info_x\trevive_pos_info_y\trevive_pos_info_z\r\n0\t0\t0\r\n";
        for (const auto& p : m.second)
            rt += std::to_string(p.x) + "\t" + std::to_string(p.y) + "\t" + std::to_string(p.z) + "\r\n";
        const std::string path = "./settings/map/revive/" + std::to_string(m.first) + ".txt";
        ASSERT_TRUE(orvtest::WriteFile(path, rt));
        creators.emplace_back(path.c_str());
        ASSERT_EQ(mgr->RegCfg(("MReve_" + std::to_string(m.first)).c_str(), &creators.back(), 1), 1u);
    }
    SSetCfgSubMgrFactory(SMakeWorldMapCfgSubMgr);
}
inline void EndTestMapTables() { SSetCfgSubMgrFactory(nullptr); }

// Queues incompressible module messages toward the center until the world refuses even the smallest (its
// batch and the ring behind it are full, and stay so until the test drains the ring). The number queued, or -1.
inline int FillCenterQueue() {
    std::string m(4000, '\0');
    u32 seed = 12345;
    for (char& c : m) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    m[0] = 3;
    m[1] = static_cast<char>(255);
    // Big messages first, then ever smaller ones, until not even a bare head fits.
    int n = 0;
    for (int size : {4000, 400, 40, 2}) {
        int tries = 0;
        while (tries++ < 10000 && SSendMsgToCenter(m.data(), size)) ++n;
        if (tries > 10000) return -1;
    }
    return n;
}

// Skill tables for the tests that own skills: "settings/skill/skilltemplate.txt" with skills 1..rows (level 1,
// no cool-down group, all saved but `unsaved`, every row with the given cells, then the row's own cells of
// rowCells) and the level tables beside it, registered, and the skill store filled. Call from BeforeCfgLoad
// (in the test folder).
inline void RegTestSkillTables(ILogicCfgMgr* mgr, i32 rows, i32 unsaved = 0,
                               const std::map<std::string, std::string>& cells = {},
                               const std::map<i32, std::map<std::string, std::string>>& rowCells = {}) {
    ASSERT_EQ(system("mkdir -p settings/skill"), 0);
    const auto& cols = SSkillTemplateSet::m_Creator.GetDecleration().cols;
    std::string t, marks;
    for (size_t i = 0; i < cols.size(); ++i) t += (i ? "\t" : "") + cols[i].name, marks += i ? "\t0" : "0";
    t += "\r\n" + marks + "\r\n";
    for (i32 id = 1; id <= rows; ++id) {
        for (size_t i = 0; i < cols.size(); ++i) {
            std::string v = cols[i].type == STAB_COL_STR ? "" : "0";
            if (cols[i].name == "skill_attr_lv" || cols[i].name == "skill_attr_max_lv") v = "1";
            if (cols[i].name == "skill_attr_save") v = id == unsaved ? "0" : "1";
            if (cols[i].name == "skill_attr_cdgroup") v = "-1";
            if (auto it = cells.find(cols[i].name); it != cells.end()) v = it->second;
            if (auto row = rowCells.find(id); row != rowCells.end())
                if (auto it = row->second.find(cols[i].name); it != row->second.end()) v = it->second;
            t += (i ? "\t" : "") + v;
        }
        t += "\r\n";
    }
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilltemplate.txt", t));
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skllrtcfg.txt", "skill_lv_dmg\r\n0\r\n100\r\n"));
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilllevel.txt", "skill_lv1_id\r\n0\r\n"));
    for (const char* name : {"SkillTemplate", "SkillRtCfg", "SkillLevel"})
        ASSERT_EQ(SRegWorldCombatCfg(mgr, name), 1) << name;
    ASSERT_EQ(SSkillStore::Init(), 1u);
}

// A status template of the test status table; ids the table does not name are plain rows of group 0.
struct TestStatusRow {
    i32 persist = -1, group = 0, sync = 1, eventMask = 0;
    // 1: the scripts' StatusEnv:PreCond judges whether the status may be laid.
    i32 precond = 0;
};
// "settings/skill/status.txt" with statuses 1 up to the highest id given, registered, and the status store
// filled. Call from BeforeCfgLoad (in the test folder).
inline void RegTestStatusTable(ILogicCfgMgr* mgr, const std::map<u32, TestStatusRow>& rows) {
    ASSERT_EQ(system("mkdir -p settings/skill"), 0);
    std::string t = "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\tstatus_event_mask\r\n"
                    "0\t0\t0\t0\t0\t0\r\n";
    const u32 last = rows.empty() ? 0 : rows.rbegin()->first;
    for (u32 id = 1; id <= last; ++id) {
        auto it = rows.find(id);
        const TestStatusRow r = it != rows.end() ? it->second : TestStatusRow{0, 0, 0, 0};
        t += std::to_string(r.persist) + "\t" + std::to_string(r.group) + "\t0\t" + std::to_string(r.precond) + "\t" +
             std::to_string(r.sync) + "\t" + std::to_string(r.eventMask) + "\r\n";
    }
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt", t));
    ASSERT_EQ(SRegWorldCombatCfg(mgr, "NpcStatus"), 1);
    ASSERT_EQ(SStatusStore::Init(), 1u);
}

// A client connection that keeps what the world sends and hands over what the test queues.
class FakeConn final : public IConnection {
public:
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    i32 SendPak(const u8* body, u32 length) override {
        std::lock_guard<std::mutex> g(mu);
        if (refuse) return 0;
        sent.emplace_back(reinterpret_cast<const char*>(body), length);
        Unbatch(body, length);
        return 1;
    }
    // The messages of a packet: a batch's records, a compressed batch's records, or the packet itself.
    void Unbatch(const u8* body, u32 length) {
        std::string plain;
        const u8* recs = body + 2;
        u32 n = length >= 2 ? length - 2 : 0;
        if (length >= 2 && body[0] == 0 && body[1] == 1) {
            plain.resize(65536);
            u32 out = static_cast<u32>(plain.size());
            if (!lzo || !lzo->DeCompress(reinterpret_cast<u8*>(&plain[0]), out, recs, n)) {
                msgs.emplace_back("<bad batch>");
                return;
            }
            plain.resize(out);
            recs = reinterpret_cast<const u8*>(plain.data());
            n = out;
        } else if (!(length >= 2 && body[0] == 0 && body[1] == 0)) {
            msgs.emplace_back(reinterpret_cast<const char*>(body), length);
            return;
        }
        for (u32 at = 0; at + 2 <= n;) {
            u16 l;
            std::memcpy(&l, recs + at, 2);
            if (at + 2 + l > n) {
                msgs.emplace_back("<bad record>");
                return;
            }
            msgs.emplace_back(reinterpret_cast<const char*>(recs + at + 2), l);
            at += 2 + l;
        }
    }
    // Hands out the queued client packets one by one (the last one stays valid until the next call).
    const u8* RecvPak(u32& length) override {
        std::lock_guard<std::mutex> g(mu);
        length = 0;
        if (inbox.empty()) return nullptr;
        current = std::move(inbox.front());
        inbox.pop_front();
        ++received;
        length = static_cast<u32>(current.size());
        return reinterpret_cast<const u8*>(current.data());
    }
    void Queue(const std::string& pak) {
        std::lock_guard<std::mutex> g(mu);
        inbox.push_back(pak);
    }
    i32 Send(const u8*, u32) override { return 0; }
    const u8* Recv(u32) override { return nullptr; }
    i32 Shutdown() override { return 1; }
    i32 IsConnected() override { return connected; }
    u16 GetPeerInfo(const char*& address, u16& port) override {
        address = "127.0.0.9";
        port = 5000;
        return port;
    }
    u16 GetLocalInfo(const char*& address, u16& port) override { return GetPeerInfo(address, port); }
    // Whether a message beginning with these bytes was sent (alone or inside a batch).
    bool Got(const std::string& head) {
        std::lock_guard<std::mutex> g(mu);
        for (const auto& s : msgs)
            if (s.compare(0, head.size(), head) == 0) return true;
        return false;
    }
    std::mutex mu;
    std::vector<std::string> sent;
    std::vector<std::string> msgs;
    std::deque<std::string> inbox;
    std::string current;
    u32 received = 0;
    bool refuse = false;
    i32 connected = 1;
    size_t sysMark = 0;  // msgs before this index are forgotten by ForgetSysMsgs
    struct LzoDel {
        void operator()(ICompressor* c) const { c->Release(); }
    };
    std::unique_ptr<ICompressor, LzoDel> lzo{SCreateMiniLzoCompressor()};
};

// The chat system messages (0x7C kind 0) and banners (kind 7) the player's client got since the last
// ForgetSysMsgs: the kind, the category byte and the index byte (item message number, society message type,
// ...; 0 for a banner) and the string row. Called on the player's world runner.
struct SysMsgSeen {
    u8 kind;
    u8 category;
    u8 index;
    u32 row;
};
inline std::vector<SysMsgSeen> SysMsgsOf(SPlayer* p) {
    std::vector<SysMsgSeen> out;
    p->GetMessager().FlushNagleBuff();
    auto* c = dynamic_cast<FakeConn*>(p->GetMessager().GetConnection());
    if (!c) return out;
    std::lock_guard<std::mutex> g(c->mu);
    for (size_t k = std::min(c->sysMark, c->msgs.size()); k < c->msgs.size(); ++k) {
        const std::string& m = c->msgs[k];
        if (m.size() < 8 || static_cast<u8>(m[0]) != 0x7C || (m[1] != 0 && m[1] != 7)) continue;
        SysMsgSeen s{static_cast<u8>(m[1]), 0, 0, 0};
        if (s.kind == 0) {
            s.category = static_cast<u8>(m[2]), s.index = static_cast<u8>(m[3]);
            std::memcpy(&s.row, m.data() + 4, 4);
        } else {
            std::memcpy(&s.row, m.data() + 2, 4);
        }
        out.push_back(s);
    }
    return out;
}
inline void ForgetSysMsgs(SPlayer* p) {
    p->GetMessager().FlushNagleBuff();
    if (auto* c = dynamic_cast<FakeConn*>(p->GetMessager().GetConnection())) {
        std::lock_guard<std::mutex> g(c->mu);
        c->sysMark = c->msgs.size();
    }
}
// The last system message of that category and how many: category 5 item messages (-2 for none), 14 creature
// messages, 11 society messages and 3 string-table texts (-1 for none; the latter gives the row).
inline int LastSysMsgOf(SPlayer* p, u8 category, int none, bool row) {
    int last = none;
    for (const SysMsgSeen& s : SysMsgsOf(p))
        if (s.kind == 0 && s.category == category)
            last = row ? static_cast<int>(s.row) : category == 5 ? static_cast<i8>(s.index) : s.index;
    return last;
}
inline u32 SysMsgCountOf(SPlayer* p, u8 category) {
    u32 n = 0;
    for (const SysMsgSeen& s : SysMsgsOf(p)) n += s.kind == 0 && s.category == category;
    return n;
}
// The string row of the last system message or banner of any category, 0 when none.
inline u32 LastShownRow(SPlayer* p) {
    std::vector<SysMsgSeen> all = SysMsgsOf(p);
    return all.empty() ? 0 : all.back().row;
}
inline int LastItemMsg(SPlayer* p) { return LastSysMsgOf(p, 5, -2, false); }
inline u32 ItemMsgCount(SPlayer* p) { return SysMsgCountOf(p, 5); }
inline int LastSocietyMsg(SPlayer* p) { return LastSysMsgOf(p, 11, -1, false); }
inline u32 SocietyMsgCount(SPlayer* p) { return SysMsgCountOf(p, 11); }
inline int LastTextMsg(SPlayer* p) { return LastSysMsgOf(p, 3, -1, true); }
inline int LastCreatureMsg(SPlayer* p) { return LastSysMsgOf(p, 14, -1, false); }

// Runs closures on runner 1's thread, where the world core is the current core.
class TaskCore final : public IRunnerCore {
public:
    void CoreProc(const std::atomic<u32>* stop) override {
        std::unique_lock<std::mutex> lock(m_mu);
        while (!stop->load()) {
            if (!m_cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_task != nullptr; })) continue;
            std::function<void()> task = std::move(m_task);
            m_task = nullptr;
            lock.unlock();
            task();
            lock.lock();
            m_done = true;
            m_cv.notify_all();
        }
    }
    void Run(std::function<void()> task) {
        std::unique_lock<std::mutex> lock(m_mu);
        m_task = std::move(task);
        m_done = false;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_done; });
    }

private:
    std::mutex m_mu;
    std::condition_variable m_cv;
    std::function<void()> m_task;
    bool m_done = true;
};

inline u32 g_ClockOffset = 0;
// Modules a test adds to the world cores beside this subsystem's (null: none); the slot's module or null.
inline IWorldLogicModule* (*g_ExtraWorldModule)(u32 slot) = nullptr;
inline u32 TestClock() { return static_cast<u32>(SUnixTimeStamp()) + g_ClockOffset; }

// What the world sent the center, each message as text: named calls as "Name(v,v,...)", module messages as
// "msg <first byte> <second byte> <length>".
class CenterSink final : public IC2WMsgSink {
public:
    void OnMessage(const u8* msg, u32 len) override {
        if (msg[0] != 1) {
            got.push_back("msg " + std::to_string(msg[0]) + " " + std::to_string(len > 1 ? msg[1] : 0) + " " +
                          std::to_string(len));
            raw.emplace_back(reinterpret_cast<const char*>(msg), len);
            return;
        }
        u32 n = msg[1];
        std::string s(reinterpret_cast<const char*>(msg + 2), n);
        s += "(";
        u32 at = 2 + n + 1;
        bool first = true;
        while (at < len) {
            u8 tag = msg[at++];
            std::string v;
            if ((tag == 'i' || tag == 'u') && at + 4 <= len) {
                u32 x;
                std::memcpy(&x, msg + at, 4);
                at += 4;
                v = tag == 'i' ? std::to_string(static_cast<i32>(x)) : std::to_string(x);
            } else if (tag == 's' && at + 2 <= len) {
                u16 l;
                std::memcpy(&l, msg + at, 2);
                at += 2;
                v = std::string(reinterpret_cast<const char*>(msg + at), l);
                at += l + 1u;
            } else {
                v = "?";
                at = len;
            }
            s += (first ? "" : ",") + v;
            first = false;
        }
        got.push_back(s + ")");
    }
    std::vector<std::string> got;
    // The module messages as they were sent.
    std::vector<std::string> raw;
};

class WorldPlayers : public ::testing::Test {
public:
    // Runner 0's core when a test runs a center of its own beside the world; null when the test is the center.
    virtual IRunnerCore* CenterCore() { return nullptr; }
    virtual void StartCenter() {}
    virtual void StopCenter() {}
    // Runners beyond the first world's (2, 3, ...) that a test gives worlds of its own, linked to the center.
    virtual u32 ExtraWorlds() const { return 0; }
    // Blocks of the map pool.
    virtual i32 MapSlots() const { return 16; }
    // Runs in the test folder after "PlayerCfg" is registered and before every table loads: a test writes
    // its files and registers its own tables here (the list's other tables are then registered empty).
    virtual void BeforeCfgLoad() {}
    // The database the world uses: the run's shared instance unless a subclass (a benchmark) names another.
    virtual bool TestDb(orvtest::DbConfig& config, std::string* why) { return orvtest::SharedDb(config, why); }

protected:
    void SetUp() override {
        // Placing actors and drops turns by the logic maths' tables.
        ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1);
        std::string why;
        ASSERT_TRUE(TestDb(db, &why)) << why;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p scripts/player scripts/npc scripts/map settings/player"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua", "C2SGate = {}\n"));
        ASSERT_TRUE(orvtest::WriteFile("scripts/npc/preload.lua", "NpcEnv = NpcEnv or {}\n"));
        ASSERT_TRUE(orvtest::WriteFile("scripts/map/preload.lua", "MapEvent = MapEvent or {}\n"));
        ASSERT_TRUE(orvtest::WriteFile("scripts/player/preload.lua",
                                       "PlayerEvent = {}\nentered = 0\nleft = 0\n"
                                       "function PlayerEvent.OnEnterGame(p) entered = entered + 1 end\n"
                                       "function PlayerEvent.OnLeaveGame(p) left = left + 1 end\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini", "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"));
        g_CfgMgr = SCreateLogicCfgMgr();
        ASSERT_EQ(SRegPlayerCfg(g_CfgMgr), 1u);
        // The avatars are made from the sample's NPC templates.
        ASSERT_EQ(system("mkdir -p settings/npc && cp " ORV_SOURCE_DIR "/sample/settings/npc/npctemplate.txt "
                         ORV_SOURCE_DIR "/sample/settings/npc/npccfg.ini " ORV_SOURCE_DIR
                         "/sample/settings/npc/pkrelation.txt settings/npc/"),
                  0);
        for (const char* name : {"NpcTemplate", "NpcCfg", "NpcPKRelation"}) ASSERT_EQ(SRegWorldNpcCfg(g_CfgMgr, name), 1);
        BeforeCfgLoad();
        // Item lists read the item settings: without a test's own, the sample's.
        if (access("settings/item/itemcfg.ini", F_OK) != 0) {
            ASSERT_EQ(system("mkdir -p settings/item && cp " ORV_SOURCE_DIR "/sample/settings/item/itemcfg.ini settings/item/"), 0);
        }
        SRegWorldItemCfg(g_CfgMgr, "ItemCfg");  // refused (and kept) when the test registered it
        // Ground objects read their lifetimes from the object table: without a test's own, the sample's.
        ASSERT_EQ(system("mkdir -p settings/item && cp -n " ORV_SOURCE_DIR "/sample/settings/item/obj.txt settings/item/"), 0);
        SRegWorldItemCfg(g_CfgMgr, "obj");
        // Players keep task books, which read the task tables: without a test's own, the sample's.
        ASSERT_EQ(system("mkdir -p settings/task settings/dummy && cp -n " ORV_SOURCE_DIR
                         "/sample/settings/task/task.txt " ORV_SOURCE_DIR "/sample/settings/task/taskrandrange.txt "
                         ORV_SOURCE_DIR "/sample/settings/task/circletaskseries.txt " ORV_SOURCE_DIR
                         "/sample/settings/task/scheduletasks.txt " ORV_SOURCE_DIR
                         "/sample/settings/task/scheduletasksrwd.txt " ORV_SOURCE_DIR
                         "/sample/settings/task/taskseries.txt " ORV_SOURCE_DIR
                         "/sample/settings/task/randomtask.txt " ORV_SOURCE_DIR
                         "/sample/settings/task/taskrewardweight.txt settings/task/ && cp -n "
                         ORV_SOURCE_DIR "/sample/settings/dummy/taskvaldesc.txt settings/dummy/"),
                  0);
        for (const char* name : {"task", "taskvaldesc", "taskrandrange", "circletaskseries", "scheduletasks",
                                 "scheduletasksrwd", "TaskSeries", "randomtask", "taskrewardweight"})
            SRegWorldTaskCfg(g_CfgMgr, name);  // 0 where the test registered its own
        // Players read the template table: without a test's own, an empty one.
        if (access("settings/map/maptemplate.txt", F_OK) != 0) {
            ASSERT_EQ(system("mkdir -p settings/map"), 0);
            ASSERT_TRUE(orvtest::WriteFile("settings/map/maptemplate.txt", "map_id\r\n0\r\n"));
            ASSERT_EQ(g_CfgMgr->RegCfg("MapTemplate", &SMapTemplateSet::m_Creator, 1), 1u);
        }
        orvtest::RegNoMotionCfg(g_CfgMgr);
        ASSERT_EQ(orvtest::RegListCfgsLeft(g_CfgMgr), 1);
        ASSERT_EQ(g_CfgMgr->LoadAll(), 1u);
        // Room for the avatars the base rows make.
        ASSERT_EQ(SNpcStore::InitSlots(256, 16), 1u);
        ASSERT_EQ(SMapPool::InitSlots(MapSlots()), 1u);
        ASSERT_TRUE(g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), 16));
        g_Players.blocks = 16;
        // Ground objects for drops and pick-ups.
        ASSERT_TRUE(g_Objs.alloc.Create(static_cast<i32>(sizeof(SObj)), 64));
        g_Objs.blocks = 64;
        SSetWorldPlayerOps(SGetWorldPlayerOps());
        SSetItemOwnerOps(SGetItemOwnerOps());
        SSetLogicLogAccessors(SGetLogicLogAccessors());
        // Only this subsystem's modules; every other slot idles.
        SSetWorldModuleFactory([](u32 slot, u32) -> IWorldLogicModule* {
            if (g_ExtraWorldModule)
                if (IWorldLogicModule* m = g_ExtraWorldModule(slot)) return m;
            if (slot == SWM_NPCSET) return SMakeWorldNpcWorldModule(slot);
            if (slot == SWM_MAPSET) return SMakeWorldMapWorldModule(slot);
            if (slot == SWM_OBJSET) return SMakeWorldItemWorldModule(slot);
            // Every player's system messages are packed by the chat module.
            if (slot == SWM_CHAT) return SMakeWorldSocietyWorldModule(slot);
            // Teams: the world team module and its registries.
            if (slot == SWM_TEAMAGENT) return SMakeWorldSocietyWorldModule(slot);
            return slot == SWM_PLAYERSET || slot == SWM_PLAYERTRANSPORT || slot == SWM_VERIFY
                       ? SMakeWorldPlayerWorldModule(slot)
                       : nullptr;
        });
        runners = SCreateRunnerMgr(2 + ExtraWorlds());
        for (u32 w = 1; w <= 1 + ExtraWorlds(); ++w)
            ASSERT_TRUE(runners->ConnectRunner(0, w, 1 << 20, 16384, 1 << 20, 16384));
        world = std::make_unique<SWorldCore>(1, runners);
        ASSERT_TRUE(runners->GetRunner(1)->SetCore(&task));
        ASSERT_TRUE(runners->GetRunner(1)->Startup());
        if (IRunnerCore* c = CenterCore()) {
            ASSERT_TRUE(runners->GetRunner(0)->SetCore(c));
            ASSERT_TRUE(runners->GetRunner(0)->Startup());
        }
        std::string port = std::to_string(db.port);
        std::string cfgText;
        for (const char* sec : {"Db", "LogDb"}) {
            cfgText += std::string("[") + sec + "]\r\nHostName=" + db.host + "\r\nUser=" + db.user + "\r\nPwd=" +
                       db.password + "\r\nDBName=" + (sec[0] == 'D' ? db.dataDb : db.logDb) + "\r\nPort=" + port +
                       "\r\n";
        }
        startupCfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
        ASSERT_EQ(startupCfg->ReloadMem(cfgText.c_str(), nullptr), 1u);
        bool ok = false;
        OnWorld([&] {
            ASSERT_TRUE(world->InitCoreBase());
            ASSERT_TRUE(world->InitDBProcs(startupCfg, 0));
            world->SetCompressor(SCreateMiniLzoCompressor());
            IScriptEnv* env = SCreateScriptEnv("World1", 1);
            world->SetScriptEnv(env);
            ASSERT_TRUE(tolua_orv_world_all_open(env->GetState()));
            ASSERT_TRUE(world->GetCommunication().Init());
            ASSERT_TRUE(world->GetCfgList().Init(g_CfgMgr));
            SBindCfgList(&world->GetCfgList());
            ASSERT_TRUE(world->GetModuleMgr().Init());
            // As in a running world, the modules' globals are locked from here on.
            ASSERT_TRUE(env->EnableGlobalDataModify(0));
            world->GetScheduler().Start();
            Trans().SetClock(TestClock);
            ok = true;
        });
        ASSERT_TRUE(ok);
        StartCenter();
        g_ClockOffset = 0;
        for (auto& s : shared) {
            s.ChgCenterShrIData(SPSC_DB_INDEX, -1);
            s.ChgCenterShrIData(SPSC_HOME_SVRID, SGetSvrId());
        }
    }
    void TearDown() override {
        StopCenter();
        if (world) {
            OnWorld([&] {
                world->GetModuleMgr().Unit();
                SBindCfgList(nullptr);
                world->GetCfgList().Unit();
                world->UnitDBProcs();
                world->UnitCoreBase();
                world->GetCommunication().Unit();
                world->SetScriptEnv(nullptr);
                world->SetCompressor(nullptr);
            });
        }
        if (runners) {
            runners->ShutdownAll();
            runners->WaitForAll();
        }
        world.reset();
        // The set lets go of the players still in it.
        EXPECT_EQ(UsedSlots(), 0);
        if (runners) runners->Release();
        if (startupCfg) startupCfg->Release();
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        g_Objs.alloc.Clear();
        g_Objs.blocks = 0;
        SSetWorldModuleFactory(nullptr);
        SSetWorldPlayerOps(SWorldPlayerOps());
        SSetItemOwnerOps(SItemOwnerOps());
        if (g_CfgMgr) {
            g_CfgMgr->UnloadAll();
            g_CfgMgr->Release();
            g_CfgMgr = nullptr;
        }
        ASSERT_EQ(chdir("/"), 0);
    }

    void OnWorld(std::function<void()> fn) {
        task.Run([&] {
            SCurRunnerCoreScope scope(world.get(), 1);
            fn();
        });
    }
    SRunner* Runner(u32 i) { return static_cast<SRunner*>(runners->GetRunner(i)); }
    SPlayerSet& Set() { return *SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET); }
    SWorldPlayerTransport& Trans() { return *SGetWorldModuleAs<SWorldPlayerTransport>(SWM_PLAYERTRANSPORT); }

    // Runs statements on the test's data database; false (with the error in *why) when one failed.
    bool Sql(const std::string& text, std::string* why = nullptr) {
        MYSQL* m = mysql_init(nullptr);
        bool ok = mysql_real_connect(m, db.host.c_str(), db.user.c_str(), db.password.c_str(), db.dataDb.c_str(),
                                     db.port, db.socket.empty() ? nullptr : db.socket.c_str(), 0) &&
                  mysql_query(m, text.c_str()) == 0;
        if (!ok && why) *why = mysql_error(m);
        if (ok)
            if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
        mysql_close(m);
        return ok;
    }
    // One cell of a query's first row, "" without one; LogValue asks the log database.
    std::string SqlValue(const std::string& text) { return DbValue(db.dataDb, text); }
    std::string LogValue(const std::string& text) { return DbValue(db.logDb, text); }
    std::string DbValue(const std::string& database, const std::string& text) {
        MYSQL* m = mysql_init(nullptr);
        std::string v;
        if (mysql_real_connect(m, db.host.c_str(), db.user.c_str(), db.password.c_str(), database.c_str(), db.port,
                               db.socket.empty() ? nullptr : db.socket.c_str(), 0) &&
            mysql_query(m, text.c_str()) == 0) {
            if (MYSQL_RES* r = mysql_store_result(m)) {
                MYSQL_ROW row = mysql_fetch_row(r);
                unsigned long* lens = mysql_fetch_lengths(r);
                if (row && row[0]) v.assign(row[0], lens[0]);
                mysql_free_result(r);
            }
        }
        mysql_close(m);
        return v;
    }
    // The role of that name keeps none of its saved parts (its next load starts as a new role's).
    bool ForgetRoleData(const std::string& name) {
        return Sql("DELETE FROM role_data WHERE name = '" + name + "'");
    }
    // A live role row of that name (and account) with what a new role holds; kept when it exists.
    void EnsureRole(const char* name, const char* account = "account") {
        u32 id = static_cast<u32>(std::hash<std::string>()(name) & 0x7FFFFFFF);
        std::string why;
        ASSERT_TRUE(Sql(std::string("INSERT INTO role (role_id, uuid, game_id, account, name, level, life_max, mana_max) "
                                    "VALUES (") + std::to_string(id) + ", 'uuid-" + name + "', 0, '" + account +
                            "', '" + name + "', 1, 100, 50) ON DUPLICATE KEY UPDATE deleted = 0",
                        &why))
            << why;
    }
    // The role of that name (made when missing) under the role id `id`, which no other role holds, with nothing
    // owed to it.
    void PinRole(const char* name, u32 id) {
        EnsureRole(name);
        const std::string rid = std::to_string(id);
        ASSERT_TRUE(Sql("DELETE FROM role WHERE role_id = " + rid + " AND name <> '" + name + "'"));
        ASSERT_TRUE(Sql("UPDATE role SET role_id = " + rid + " WHERE name = '" + name + "'"));
        ASSERT_TRUE(Sql("DELETE FROM owed WHERE role_id = " + rid));
    }

    // The center's side.
    void Handoff(u32 id, const char* name, IConnection* conn, SCWPlayerShrData* sh, u32 len = 141,
                 u32 tpl = 0, i32 x = -1) {
        EnsureRole(name);
        std::string m(141, '\0');
        m[0] = 4;
        std::memcpy(&m[2], &id, 4);
        std::snprintf(&m[6], 50, "uuid-%u", id);
        std::memcpy(&m[56], &conn, 8);
        std::memcpy(&m[64], &sh, 8);
        std::memcpy(&m[72], name, strnlen(name, 16));
        std::strncpy(&m[89], "account", 31);
        std::memcpy(&m[121], &tpl, 4);
        i32 pos[3] = {x, x, x};
        std::memcpy(&m[129], pos, 12);
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(m.data()), len));
    }
    // A player handed off on connection slot `slot` and in the game (null, with a failure, when it is not).
    SPlayer* Enter(u32 id, const char* name, u32 slot) {
        Handoff(id, name, &conns[slot], &shared[slot]);
        Pass();
        return InGame(id);
    }
    // Logs the player of that id out, when there is one, and waits until the world has let go of it.
    void Leave(SPlayer* p, u32 id) {
        if (!p) return;
        OnWorld([&] { p->ReqLogout(); });
        EXPECT_TRUE(PassUntil([&] { return Player(id) == nullptr; })) << id;
    }
    // The player of that id once it is in the game (null, with a failure, when it does not come). A loaded
    // machine can leave a hand-off unread by the first pass, which then sees no one loading.
    SPlayer* InGame(u32 id) {
        auto in = [&] { return Player(id) && Player(id)->GetState() == SPS_INGAME; };
        if (!in()) PassUntil(in);
        SPlayer* p = Player(id);
        EXPECT_NE(p, nullptr);
        if (p) {
            EXPECT_EQ(p->GetState(), SPS_INGAME);
        }
        return p;
    }
    // A running map of this world (the test's map tables hold its template); its map pool index.
    i32 MakeMap(u32 tpl, u32 isInstance = 0, u32 inst = 0) {
        i32 idx = -1;
        OnWorld([&] { idx = SGetMapSet()->CreateMap(tpl, inst, 40000, 40000, isInstance); });
        EXPECT_GE(idx, 0);
        return idx;
    }
    // An actor standing on a map, of that template at level 1 (0: a plain monster without a template); its
    // actor pool index.
    i32 PlaceNpc(i32 map, i32 x, i32 y, u32 tpl = 0) {
        i32 n = -1;
        OnWorld([&] {
            n = tpl ? SGetNpcSet()->Create(tpl, 1, 0, 0, 0, 0) : SNpcStore::Create(1, -1);
            EXPECT_EQ(SGetNpcSet()->Add(n, map, SLogicVector(x, y, 0)), 1u);
        });
        return n;
    }
    // A role whose saved position is on that map, online in the world. One that an earlier test left dead
    // comes alive with a little life: entering dead would revive it at its revive point instead.
    SPlayer* Enter(u32 id, const char* name, u32 slot, u32 tpl, i32 x, i32 y) {
        EnsureRole(name);
        std::string why;
        EXPECT_TRUE(Sql("UPDATE role SET map_id = " + std::to_string(tpl) + ", pos_x = " + std::to_string(x) +
                            ", pos_y = " + std::to_string(y) + ", pos_z = 0, instance_id = 0, life = GREATEST(life, 1), dead_flag = 0 "
                            "WHERE name = '" + name + "'",
                        &why))
            << why;
        Handoff(id, name, &conns[slot], &shared[slot]);
        Pass();
        // A loaded machine can leave the hand-off unread by the first pass.
        auto loaded = [&] { return Player(id) && Player(id)->GetState() != SPS_LOADING; };
        if (!loaded()) PassUntil(loaded);
        return Player(id);
    }
    u32 IdOf(i32 npc) {
        u32 id = 0;
        OnWorld([&] { id = SNpcStore::GetNpc(npc)->GetID(); });
        return id;
    }
    template <class... V>
    void CallWorld(const char* name, V... vals) {
        u8 buf[4096];
        i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
        ASSERT_GT(head, 0);
        SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
        ASSERT_TRUE((packer.PushVal(vals) && ...));
        ASSERT_TRUE(Runner(1)->PushPack(0, buf, static_cast<u32>(head + packer.GetPackedSize())));
    }
    // One world pass (and its batch flushed), then what reached the center.
    // Players still loading their data get more passes (their database answers come back meanwhile), at most
    // about 10 s; every batch is flushed at the end so that the fake connections hold what was sent.
    void Pass() {
        for (int i = 0; i < 5000; ++i) {
            bool loading = false;
            OnWorld([&] {
                world->Pass();
                world->GetCommunication().FlushMsgToCenter();
                SPlayerSet& set = Set();
                for (i32 idx = set.BeginInterator(); idx >= 0; idx = set.NextIterator())
                    if (SPlayer* p = SGetPlayerByIndex(idx))
                        if (p->GetState() == SPS_LOADING && p->GetCounter(SPC_LOADING) != 0) loading = true;
            });
            Drain();
            if (!loading) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FlushClients();
    }
    // Sends what the world's players have waiting to their clients.
    virtual void FlushClients() {
        OnWorld([&] {
            SPlayerSet& set = Set();
            for (i32 idx = set.BeginInterator(); idx >= 0; idx = set.NextIterator())
                if (SPlayer* p = SGetPlayerByIndex(idx)) p->GetMessager().FlushNagleBuff();
        });
    }
    // The chat records (0x7C) the client of connection slot `slot` got, in order.
    std::vector<std::string> ChatRecs(u32 slot) {
        FlushClients();
        std::vector<std::string> out;
        std::lock_guard<std::mutex> g(conns[slot].mu);
        for (const auto& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x7C) out.push_back(m);
        return out;
    }
    // Forgets what the clients got so far.
    void Quiet() {
        FlushClients();
        for (auto& c : conns) {
            std::lock_guard<std::mutex> g(c.mu);
            c.msgs.clear();
        }
        for (size_t& seen : seenChat) seen = 0;
    }
    void Drain() {
        u32 len = 0;
        while (u8* p = Runner(0)->PopPack(1, len)) reader.Dispatch(p, len, lzo.get(), center);
    }
    // The string row of the last chat system message (0x7C kind 0) the player's client got since the previous
    // look, 0 when none. The player's world runner.
    u32 LastSysMsgRow(SPlayer* p) {
        p->GetMessager().FlushNagleBuff();
        for (u32 i = 0; i < 16; ++i) {
            if (p->GetMessager().GetConnection() != &conns[i]) continue;
            std::lock_guard<std::mutex> g(conns[i].mu);
            u32 row = 0;
            for (size_t k = seenChat[i]; k < conns[i].msgs.size(); ++k) {
                const std::string& m = conns[i].msgs[k];
                if (m.size() >= 8 && static_cast<u8>(m[0]) == 0x7C && m[1] == 0) std::memcpy(&row, m.data() + 4, 4);
            }
            seenChat[i] = conns[i].msgs.size();
            return row;
        }
        return 0;
    }
    bool Sent(const std::string& s) const {
        for (const auto& g : center.got)
            if (g == s) return true;
        return false;
    }
    bool SentPrefix(const std::string& s) const {
        for (const auto& g : center.got)
            if (g.compare(0, s.size(), s) == 0) return true;
        return false;
    }
    // Passes, 35 ms apart so that the transport's task works each time, until done() or about 20 s.
    bool PassUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            Pass();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
        return false;
    }
    // Passes until every database call made in this process has its answer and a pass after that made no new
    // call: a login's late calls (made once loading is done) are then handled. False after about 20 s.
    bool PassUntilDbIdle() {
        u32 settled = ~0u;
        return PassUntil([&] {
            u32 calls = 0, delivered = 0, replaced = 0, dropped = 0;
            SCreateDBService(kOrvDBMySQL)->GetStatInfo(calls, delivered, replaced, &dropped);
            const bool answered = calls == delivered + replaced + dropped;
            const bool idle = answered && calls == settled;
            settled = answered ? calls : ~0u;
            return idle;
        });
    }
    // A role name of this test's own, the prefix and six digits from the test's name: the tests of one suite run
    // at once against one database, and a role shared between them is saved by one while another loads it.
    static std::string RoleOfThisTest(const char* prefix) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return prefix + std::to_string(std::hash<std::string>()(test) % 1000000);
    }
    SPlayer* Player(u32 id) {
        SPlayer* p = nullptr;
        OnWorld([&] { p = Set().FindPlayer(id); });
        return p;
    }
    i32 UsedSlots() { return g_Players.alloc.GetUsedCount(); }

    orvtest::DbConfig db;
    orvtest::TempDir dir;
    IRunnerMgr* runners = nullptr;
    TaskCore task;
    std::unique_ptr<SWorldCore> world;
    SIniConfigHelper* startupCfg = nullptr;
    SCWPlayerShrData shared[16];
    FakeConn conns[16];
    size_t seenChat[16] = {};
    CenterSink center;
    SC2WReader reader{9, SC2W_CENTER_UNPACK};
    struct LzoRelease {
        void operator()(ICompressor* c) const { c->Release(); }
    };
    std::unique_ptr<ICompressor, LzoRelease> lzo{SCreateMiniLzoCompressor()};
};

// A database result that carries only a return code and its context, for the result router.
class CtxResult : public IProcResult {
public:
    CtxResult(i32 ret, std::string c) : ret(ret), ctx(std::move(c)) {}
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    u32 GetRowCount() override { return 0; }
    u32 GetColCount() override { return 0; }
    i32 GetRetCode() override { return ret; }
    i32 GetExeCode() override { return 0; }
    const u8* GetParam(u32& length) override {
        length = static_cast<u32>(ctx.size());
        return reinterpret_cast<const u8*>(ctx.data());
    }
    int GetData(u32, u32, int& v) override { return v = 0; }
    unsigned int GetData(u32, u32, unsigned int& v) override { return v = 0; }
    short GetData(u32, u32, short& v) override { return v = 0; }
    unsigned short GetData(u32, u32, unsigned short& v) override { return v = 0; }
    long long GetData(u32, u32, long long& v) override { return v = 0; }
    unsigned long long GetData(u32, u32, unsigned long long& v) override { return v = 0; }
    u32 GetData(u32, u32, char*, u32) override { return 0; }
    u32 GetData(u32, u32, const char*& d) override { return d = nullptr, 0; }
    u32 GetData(u32, u32, unsigned char*, u32) override { return 0; }
    u32 GetData(u32, u32, const unsigned char*& d) override { return d = nullptr, 0; }
    i32 ret;
    std::string ctx;
};

// Renders one packed script value of a client script call at `at` (advancing it); "?" and the end on a
// malformed one.
inline std::string PackedValue(const std::string& m, size_t& at) {
    if (at >= m.size()) return "?";
    char tag = m[at++];
    if ((tag == 'i' || tag == 'u') && at + 4 <= m.size()) {
        u32 v;
        std::memcpy(&v, m.data() + at, 4);
        at += 4;
        return tag == 'i' ? std::to_string(static_cast<i32>(v)) : std::to_string(v);
    }
    if (tag == 's' && at + 2 <= m.size()) {
        u16 l;
        std::memcpy(&l, m.data() + at, 2);
        std::string v = m.substr(at + 2, l);
        at += 2 + l + 1u;
        return "'" + v + "'";
    }
    if (tag == 'n') return "nil";
    if (tag == 't') {
        std::string v = "{";
        for (int guard = 0; at < m.size() && m[at] != 'n' && guard < 256; ++guard) {
            std::string k = PackedValue(m, at);
            v += (v.size() > 1 ? "," : "") + k + "=" + PackedValue(m, at);
        }
        ++at;
        return v + "}";
    }
    at = m.size();
    return "?";
}

// Sets the calling core's generator so that its next SLogicRand(n) satisfies ok. World runner.
inline void NextDraw(i32 n, const std::function<bool(u32)>& ok) {
    auto* core = static_cast<SServerCore*>(SGetCurRunnerCore());
    for (u32 seed = 1; seed < 100000; ++seed) {
        core->SetRandSeed(seed);
        if (ok(SLogicRand(n))) {
            core->SetRandSeed(seed);
            return;
        }
    }
    ADD_FAILURE() << "no seed gives such a draw";
}

// The client script calls a connection received, as "Name(v,v,...)", in order.
inline std::vector<std::string> ScriptCalls(FakeConn& c) {
    std::lock_guard<std::mutex> g(c.mu);
    std::vector<std::string> out;
    for (const std::string& m : c.msgs) {
        if (m.size() < 3 || static_cast<u8>(m[0]) != 2) continue;
        size_t n = static_cast<u8>(m[1]);
        std::string s = m.substr(2, n) + "(";
        size_t at = 2 + n + 1;
        for (bool first = true; at < m.size(); first = false) s += (first ? "" : ",") + PackedValue(m, at);
        out.push_back(s + ")");
    }
    return out;
}

}  // namespace wptest
