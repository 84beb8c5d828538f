// Stand-in for the society system messages of the society subsystem: society message type n with one
// argument to one player, a string row shown as a system message. The chat carries no system message yet,
// so the stand-in keeps, per world thread, the last type each player slot was sent and how many.
#pragma once
#include "platform/base.h"

// Sends society message type to the player of that pool index; nothing for a negative index. World runners.
void SWorldSendSocietyMsg(int index, int type, int arg);
// The last type sent to that pool index on this thread, -1 when none; how many were sent.
int SGetLastSocietyMsg(int index);
u32 SGetSocietyMsgCount(int index);
void SClearSocietyMsgs();
