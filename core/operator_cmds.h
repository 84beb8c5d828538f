// The operator's script functions: text run in the center's script state (the bridge's script command, a GM
// command) can stop the server or start a hot update, and text run in a world's state can print that world's
// status. Beside them, the developer test routines that nothing in the server calls.
#pragma once
#include "platform/base.h"

// Center: makes the center begin the ordinary shut-down (its quit flag); a second call only writes the two
// console lines again. Center runner.
void SRemoteStopServer();
// Center: queues a hot update of the three named tables with a center and a world command; writes
// "Update Processing" when queued, else "Update Failed". Center runner.
void SUpdate(const char* name1, const char* name2, const char* name3, const char* centerCmd, const char* worldCmd);
// World: writes the world's status and its string table to the console and sends the status text to the
// center as the script call "print". World runner.
void SPrintWorldStatus();
// World developer routines: a report when the script stack is not empty, and nothing.
void SCommonWorldTestProc();
void SItemAdd();

// What SUpdate queues through: → 1 when the update was queued (names: three table names). Installed by the
// hot update; without one every SUpdate fails.
typedef i32 (*SUpdateQueuer)(const char* const names[3], const char* centerCmd, const char* worldCmd);
void SSetUpdateQueuer(SUpdateQueuer queuer);
// The number of players in the calling world's player set; installed by the player set (0 without one).
void SSetWorldPlayerCounter(i32 (*counter)());
