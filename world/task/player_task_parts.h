// The player components of the tasks subsystem other than the task list: the quiz (playeranswer.h), the
// first gifts (player_firstgift.h), the daily sign-in (player_signup.h), duels (playerfight.h) and the
// activity sign-up agent (wplayer_signuper.h).
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"
#include "world/task/player_firstgift.h"
#include "world/task/player_signup.h"
#include "world/task/playeranswer.h"
#include "world/task/playerfight.h"
#include "world/task/wplayer_signuper.h"
