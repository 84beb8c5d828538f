// What the player's own components ask of the server-side UI state: the current window kind, -1 while the UI
// state does not tell. World runner of the player.
#pragma once
#include "world/player/player.h"

// The current server-side window kind; -1 without the operation.
template <class P = SPlayer>
int SCompCurUIType(P& p) {
    if constexpr (requires { p.GetSvrUIState().GetCurUIType(); }) return static_cast<int>(p.GetSvrUIState().GetCurUIType());
    else return -1;
}
