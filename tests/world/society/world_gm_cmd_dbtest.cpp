// The world's GM commands on its players: a text run once for every online player with GM.pPlayer bound to
// each (and to none afterwards), nothing on a world without players, and the mute's counts. The test's worlds
// have no GM script, and their "GM" serves all the same.
#include <fstream>
#include <string>

#include "platform/time.h"
#include "script/scriptenv.h"
#include "tests/world/player/world_fixture.h"
#include "world/society/society_modules.h"
#include "world/society/world_gm_cmd.h"

namespace {
using namespace wptest;

class WorldGM : public WorldPlayers {
protected:
    void SetUp() override {
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_GMCMD ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
    }
    // Runs a script text on the world; false when it fails (a failed assert, say).
    bool Lua(const std::string& text) {
        bool ok = false;
        OnWorld([&] { ok = SGetScriptEnv() && SGetScriptEnv()->DoString(text.c_str()) != 0; });
        return ok;
    }
    void ToAll(const char* text) {
        OnWorld([&] { SGetWorldGMCmd()->ExcGMCmdToAllPlayer(text); });
    }
    u32 BanEnd(SPlayer* p) {
        u32 end = 0;
        OnWorld([&] { end = p->GetChatBanEnd(); });
        return end;
    }
};

TEST_F(WorldGM, ATextRunsOncePerPlayerAndTheMuteTakesItsCounts) {
    EXPECT_FALSE(std::ifstream("scripts/gmcmd/worldgm.lua").good());
    ASSERT_TRUE(Lua("assert(GM ~= nil)"));
    // The world's script state refuses new globals: the count goes past that guard.
    const char* count = "rawset(_G, 'gmRuns', (rawget(_G, 'gmRuns') or 0) + 1) assert(GM.pPlayer ~= nil)";
    ToAll(count);
    EXPECT_TRUE(Lua("assert(rawget(_G, 'gmRuns') == nil)")) << "a world without players runs nothing";

    SPlayer* a = Enter(7341, "WgmAda", 0);
    SPlayer* b = Enter(7342, "WgmBo", 1);
    ASSERT_TRUE(a && b);
    ToAll(count);
    EXPECT_TRUE(Lua("assert(rawget(_G, 'gmRuns') == 2 and GM.pPlayer == nil)"));

    // -1 mutes without end, a count below it changes nothing, no count lifts the mute, and seconds count
    // from now.
    ToAll("GM:ChgPlayerNoChatTime(GM.pPlayer, -1)");
    EXPECT_EQ(BanEnd(a), 0xFFFFFFFFu);
    EXPECT_EQ(BanEnd(b), 0xFFFFFFFFu);
    ToAll("GM:ChgPlayerNoChatTime(GM.pPlayer, -5)");
    EXPECT_EQ(BanEnd(a), 0xFFFFFFFFu);
    const u32 before = static_cast<u32>(SUnixTimeStamp());
    ToAll("GM:ChgPlayerNoChatTime(GM.pPlayer)");
    EXPECT_GE(BanEnd(a), before);
    EXPECT_LE(BanEnd(a), static_cast<u32>(SUnixTimeStamp()));
    OnWorld([&] { SGetWorldGMCmd()->ChgPlayerNoChatTime(b, 600); });
    EXPECT_GE(BanEnd(b), before + 600);
    EXPECT_LE(BanEnd(b), static_cast<u32>(SUnixTimeStamp()) + 600);
}

}  // namespace
