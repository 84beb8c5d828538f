// With NoEnter set, the server lists a new role instead of entering the game, and every selection is
// answered with 19 and the server's opening time.
#include "tests/center/login/role_server.h"

namespace {

using orvtest::RoleClient;
using orvtest::RoleServer;

TEST(RoleNoEnter, CreationListsTheRoleAndSelectionGetsNineteenWithTheOpeningTime) {
    orvtest::DbConfig db;
    std::string why;
    ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
    RoleServer server;
    orvtest::RoleServerSettings s;
    s.noEnter = 1;
    ASSERT_TRUE(server.Start(db, s, &why)) << why;
    const u32 before = server.StartTime();
    std::string account = orvtest::UniqueName("noent");
    std::string name = "Ne" + std::to_string(getpid() % 100000);
    RoleClient a;
    ASSERT_TRUE(a.Login(server.port, account));
    auto got = a.Send(SBuildCreateRoleRequest(0, 0, 1, 2, 3, name), RoleClient::HasList);
    ASSERT_TRUE(RoleClient::HasResult(got));
    EXPECT_EQ(got[0].code, 1);
    EXPECT_EQ(RoleClient::Names(RoleClient::List(got)), std::vector<std::string>{name});
    got = a.Send(SBuildSelectRoleRequest(name), RoleClient::HasResult);
    ASSERT_TRUE(RoleClient::HasResult(got));
    EXPECT_EQ(got[0].code, 19);
    EXPECT_GE(static_cast<u32>(got[0].argument), before - 1);
    EXPECT_LE(static_cast<u32>(got[0].argument), static_cast<u32>(time(nullptr)));
    // Class 5 and sex 2 are dropped without a word; the session stays at its list and still answers.
    got = a.Send(SBuildCreateRoleRequest(5, 0, 0, 0, 0, "Nope"), RoleClient::HasResult, 1500);
    EXPECT_TRUE(got.empty());
    got = a.Send(SBuildCreateRoleRequest(0, 2, 0, 0, 0, "Nope"), RoleClient::HasResult, 1500);
    EXPECT_TRUE(got.empty());
    got = a.Send(SBuildPageRequest(0), RoleClient::HasList);
    EXPECT_EQ(RoleClient::Names(RoleClient::List(got)), std::vector<std::string>{name});
    // Class 4 has no start maps of its own and starts on class 0's (10); class 1 on its own (12).
    got = a.Send(SBuildCreateRoleRequest(4, 0, 0, 0, 0, name + "d"), RoleClient::HasList);
    got = a.Send(SBuildCreateRoleRequest(1, 0, 0, 0, 0, name + "e"), RoleClient::HasList);
    const SLoginMsg* list = RoleClient::List(got);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->roles.size(), 3u);
    for (const SRoleEntry& r : list->roles) {
        if (r.name == name + "d") {
            EXPECT_EQ(r.cls, 4);
            EXPECT_EQ(r.map, 10);
        } else if (r.name == name + "e") {
            EXPECT_EQ(r.map, 12);
        }
    }
    EXPECT_TRUE(orvtest::TheWorlds().Hands().empty());
    server.Stop();
}

}  // namespace
