#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/center_module_mgr.h"
#include "core/world_module_mgr.h"
#include "db/db_datatable.h"

namespace {

std::vector<std::string> g_events;

// A module that records every call with its slot's class name.
class RecWorld : public IWorldLogicModule {
public:
    RecWorld(u32 slot, u32 worldId) : m_name(g_WorldModuleRegs[slot].name), m_world(worldId) {}
    ~RecWorld() override { g_events.push_back("~" + m_name); }
    u32 Init() override {
        g_events.push_back("init " + m_name + " " + std::to_string(m_world));
        return m_name != "SObjSet";  // one module fails its Init
    }
    void ProcessClientMsg(int player, const u8* msg, int len) override {
        g_events.push_back("client " + m_name + " " + std::to_string(player) + " " + std::to_string(msg[0]) + " " +
                           std::to_string(len));
    }
    void ProcessCenterMsg(const u8* msg, int) override {
        g_events.push_back("center " + m_name + " " + std::to_string(msg[0]));
    }
    void ProcessDbRet(IProcResult*) override { g_events.push_back("db " + m_name); }

private:
    std::string m_name;
    u32 m_world;
};

class RecCenter : public ICenterLogicModule {
public:
    explicit RecCenter(u32 slot) : m_name(g_CenterModuleRegs[slot].name) {}
    void ProcessWorldMsg(u32 worldId, const u8* msg, int) override {
        g_events.push_back("world " + m_name + " " + std::to_string(worldId) + " " + std::to_string(msg[0]));
    }
    void ProcessDbRet(IProcResult*) override { g_events.push_back("db " + m_name); }
    void OnWorldConnect(u32 w) override { g_events.push_back("up " + m_name + " " + std::to_string(w)); }
    void OnWorldDisconnect(u32 w) override { g_events.push_back("down " + m_name + " " + std::to_string(w)); }

private:
    std::string m_name;
};

std::string Last() { return g_events.empty() ? "" : g_events.back(); }

struct DbResult {
    explicit DbResult(const std::string& ctx) {
        table.Init(buf, sizeof buf);
        table.SetArg(ctx.data(), static_cast<u32>(ctx.size()));
    }
    u8 buf[1024];
    SDataTable table;
};

TEST(WorldModuleMgr, RegistrationTablesAndOrder) {
    g_events.clear();
    SSetWorldModuleFactory([](u32 slot, u32 worldId) -> IWorldLogicModule* { return new RecWorld(slot, worldId); });
    {
        SWorldModuleMgr mgr(2);
        EXPECT_EQ(mgr.GetModuleCount(), 32u);
        // A failing module's Init does not stop the others'.
        EXPECT_EQ(mgr.Init(), 0u);
        ASSERT_EQ(g_events.size(), 32u);
        EXPECT_EQ(g_events.front(), "init SWorldGlobalTaskAgentMgr 2");
        EXPECT_EQ(g_events[2], "init SSkillMgr 2");
        EXPECT_EQ(g_events.back(), "init SWorldVerifyMgr 2");
        g_events.clear();

        struct {
            u8 first;
            int len;
            const char* expected;  // "" for dropped
        } clients[] = {{14, 15, "client SItemMgr 7 14 15"}, {3, 13, "client SNpcSet 7 3 13"},
                       {11, 4, "client SNpcSet 7 11 4"},    {16, 33, "client SSkillMgr 7 16 33"},
                       {21, 677, "client SPlayerSet 7 21 677"}, {137, 1, "client SMapSet 7 137 1"},
                       {2, 9, ""}, {0, 40, ""}, {22, 1, ""}};
        for (auto c : clients) {
            g_events.clear();
            u8 msg[700] = {c.first};
            mgr.ProcessClientMsg(7, msg, c.len);
            EXPECT_EQ(Last(), c.expected) << int(c.first);
        }
        g_events.clear();
        mgr.ProcessClientMsg(7, nullptr, 5);
        u8 one = 14;
        mgr.ProcessClientMsg(7, &one, 0);
        EXPECT_TRUE(g_events.empty());

        struct {
            u8 first;
            const char* expected;
        } centers[] = {{16, "center SItemMgr 16"}, {2, "center SMapSet 2"}, {4, "center SWorldPlayerTransport 4"},
                       {15, "center SWorldVerifyMgr 15"}, {17, ""}, {1, ""}};
        for (auto c : centers) {
            g_events.clear();
            mgr.ProcessCenterMsg(&c.first, 1);
            EXPECT_EQ(Last(), c.expected) << int(c.first);
        }

        struct {
            std::string ctx;
            const char* expected;
        } dbs[] = {{"\x05zz", "db SLeagueMgr"}, {"\x01", "db SPlayerSet"}, {"\x0b", "db SItemMgr"},
                   {"\x0c", ""}, {"", ""}};
        for (const auto& d : dbs) {
            g_events.clear();
            DbResult r(d.ctx);
            mgr.ProcessDbRet(&r.table);
            EXPECT_EQ(Last(), d.expected);
        }
        mgr.ProcessDbRet(nullptr);

        // A later registration of an entry replaces the earlier one.
        RecWorld extra(SWM_FIGHT, 2);
        mgr.RegModule(&extra, 14, 14, SMODULE_NO_ID, SMODULE_NO_ID);
        g_events.clear();
        u8 m14 = 14;
        mgr.ProcessClientMsg(1, &m14, 1);
        EXPECT_EQ(Last(), "client SFightMgr 1 14 1");
        mgr.RegModule(nullptr, 0, 255, 0, 0);
        EXPECT_EQ(mgr.GetModuleCount(), 33u);
        g_events.clear();
    }
    // Destroyed in the reverse of their slot order (the extra module went first, as a local).
    ASSERT_EQ(g_events.size(), 33u);
    EXPECT_EQ(g_events[1], "~SWorldVerifyMgr");
    EXPECT_EQ(g_events.back(), "~SWorldGlobalTaskAgentMgr");
    SSetWorldModuleFactory(nullptr);
}

TEST(WorldModuleMgr, EmptySlotsGetModulesThatDoNothing) {
    SSetWorldModuleFactory(nullptr);
    SWorldModuleMgr mgr(1);
    EXPECT_EQ(mgr.GetModuleCount(), 32u);
    EXPECT_EQ(mgr.Init(), 1u);
    EXPECT_EQ(mgr.StartupLoop(), 1u);
    EXPECT_EQ(mgr.ShutdownLoop(), 1u);
    EXPECT_EQ(mgr.GetClientModule(14), mgr.GetModule(SWM_ITEM));
    EXPECT_EQ(mgr.GetCenterModule(16), mgr.GetModule(SWM_ITEM));
    EXPECT_EQ(mgr.GetDbModule(9), mgr.GetModule(SWM_CONSTELLATION));
    EXPECT_EQ(mgr.GetClientModule(2), nullptr);
    EXPECT_EQ(mgr.GetDbModule(0), nullptr);
    EXPECT_EQ(mgr.GetModule(SWM_COUNT), nullptr);
}

// A module that only notes when it is made and destroyed.
template <class Base>
class LifeRec : public Base {
public:
    explicit LifeRec(const char* name) : m_name(name) { g_events.push_back("+" + m_name); }
    ~LifeRec() override { g_events.push_back("-" + m_name); }

private:
    std::string m_name;
};

TEST(ModuleMgrs, ModulesAreMadeInDeclarationOrderAndDestroyedInReverse) {
    const char* world[] = {"SWorldGlobalTaskAgentMgr", "SWorldUpdateMgr", "SMapSet", "SWorldDialogueMgr", "SNpcSet",
                           "SSkillMgr", "SItemMgr", "SObjSet", "SPlayerSet", "SWorldPlayerTransport", "SStatusMgr",
                           "SWorldChatMgr", "SWorldGMCmd", "SMissleSet", "STaskMgr", "SWorldTeamAgentMgr",
                           "SWorldFriendAgentMgr", "SWorldMailAgentMgr", "SWorldAucAgentMgr", "SWorldStatisticMgr",
                           "SWorldSignupMgr", "SWorldRankingMgr", "SWorldIBShopMgr", "SLeagueMgr",
                           "SWorldGameMasterMgr", "SCreatureMgr", "SSignupMgr", "SConstellationMgr", "SAnswerMgr",
                           "SFightMgr", "SFirstGiftMgr", "SWorldVerifyMgr"};
    const char* center[] = {"SGCrossSvr", "SCenterUpdateMgr", "SCenterLoginMgr", "SCenterSignupMgr",
                            "SCenterGlobalTaskMgr", "SCenterPlayerMgr", "SCenterPlayerTransport", "SCenterMapMgr",
                            "SCenterChatMgr", "SCenterTeamMgr", "SCenterFriendMgr", "SCenterMailMgr",
                            "SCenterAucMgr", "SCenterRankingMgr", "SCenterItemMgr", "SCenterIBShop", "SCLeagueMgr",
                            "SCenterGMCmd", "SInstanceRanking", "SCenterConstellMgr", "SCenterAnswerMgr",
                            "SCenterFightMgr", "SCenterFirstGiftMGr", "SCenterVerifyMgr", "SCenterCrtAtyMgr",
                            "SRemoteCenterSignupMgr"};
    auto expect = [](const char* const* names, size_t n) {
        std::vector<std::string> want;
        for (size_t i = 0; i < n; ++i) want.push_back(std::string("+") + names[i]);
        for (size_t i = n; i-- > 0;) want.push_back(std::string("-") + names[i]);
        return want;
    };

    g_events.clear();
    SSetWorldModuleFactory([](u32 slot, u32) -> IWorldLogicModule* {
        return new LifeRec<IWorldLogicModule>(g_WorldModuleRegs[slot].name);
    });
    {
        SWorldModuleMgr mgr(1);
        // Registration keeps its own order whatever the order of making.
        EXPECT_EQ(mgr.GetModuleCount(), 32u);
        EXPECT_EQ(mgr.GetClientModule(137), mgr.GetModule(SWM_MAPSET));
        EXPECT_EQ(mgr.GetDbModule(1), mgr.GetModule(SWM_PLAYERSET));
    }
    EXPECT_EQ(g_events, expect(world, std::size(world)));
    SSetWorldModuleFactory(nullptr);

    g_events.clear();
    SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
        return new LifeRec<ICenterLogicModule>(g_CenterModuleRegs[slot].name);
    });
    {
        SCenterModuleMgr mgr;
        EXPECT_EQ(mgr.GetModuleCount(), 26u);
        EXPECT_EQ(mgr.GetDbModule(1), mgr.GetModule(SCM_LOGIN));
    }
    EXPECT_EQ(g_events, expect(center, std::size(center)));
    SSetCenterModuleFactory(nullptr);
}

TEST(CenterModuleMgr, RegistrationTablesAndWorldNotices) {
    g_events.clear();
    SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* { return new RecCenter(slot); });
    SCenterModuleMgr mgr;
    EXPECT_EQ(mgr.GetModuleCount(), 26u);
    struct {
        u8 first;
        const char* expected;
    } worlds[] = {{7, "world SCenterMailMgr 3 7"}, {3, "world SCenterPlayerMgr 3 3"}, {9, "world SCenterItemMgr 3 9"},
                  {2, "world SCenterMapMgr 3 2"}, {10, ""}, {1, ""}};
    for (auto w : worlds) {
        g_events.clear();
        mgr.ProcessWorldMsg(3, &w.first, 1);
        EXPECT_EQ(Last(), w.expected) << int(w.first);
    }
    struct {
        std::string ctx;
        const char* expected;
    } dbs[] = {{"\x0d", "db SCenterCrtAtyMgr"}, {"\x01\x05", "db SCenterLoginMgr"}, {"\x09", ""}, {"", ""}};
    for (const auto& d : dbs) {
        g_events.clear();
        DbResult r(d.ctx);
        mgr.ProcessDbRet(&r.table);
        EXPECT_EQ(Last(), d.expected);
    }
    g_events.clear();
    mgr.OnWorldConnect(2);
    ASSERT_EQ(g_events.size(), 26u);
    EXPECT_EQ(g_events.front(), "up SGCrossSvr 2");
    EXPECT_EQ(g_events[1], "up SRemoteCenterSignupMgr 2");
    EXPECT_EQ(g_events.back(), "up SCenterCrtAtyMgr 2");
    g_events.clear();
    mgr.OnWorldDisconnect(2);
    EXPECT_EQ(g_events.front(), "down SGCrossSvr 2");
    SSetCenterModuleFactory(nullptr);
}

}  // namespace
