// What the friend tests' worlds share: the world friend module beside the fixture's own, the player settings
// and string rows the friend checks read, the friend service on, and a millisecond clock the test moves.
#pragma once
#include <cstdlib>
#include <string>

#include "core/center_shrdata.h"
#include "core/logiccfg.h"
#include "core/string_res.h"
#include "tests/world/player/world_fixture.h"
#include "world/society/society_modules.h"
#include "world/society/wplayer_friendagent.h"

namespace frdtest {

inline u32 g_ms = 0;
inline u32 FakeMs() { return g_ms; }

inline IWorldLogicModule* FriendModule(u32 slot) {
    return slot == SWM_FRIENDAGENT ? SMakeWorldSocietyWorldModule(slot) : nullptr;
}

// From a fixture's BeforeCfgLoad; 1 when all went well.
// extraKeys: more PlayerCommonVar lines.
inline bool FriendSettings(ILogicCfgMgr* mgr, const std::string& extraKeys = "") {
    if (!orvtest::WriteFile("settings/player/playercfg.ini",
                            "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                            "player_common_friend_base_cnt=50\r\nplayer_friend_invite_expire_time=60\r\n" +
                                extraKeys))
        return false;
    if (std::system("cp " ORV_SOURCE_DIR "/sample/settings/stringres.txt settings/") != 0) return false;
    static SStringResCreator res("./settings/stringres.txt");
    if (mgr->RegCfg("StringRes", &res, 1) != 1) return false;
    g_ms = 100000;
    SWPlayerFriendAgent::SetClock(FakeMs);
    SChgCenterComShrData(SCSD_FRIEND_ON, 1);
    return true;
}

}  // namespace frdtest
