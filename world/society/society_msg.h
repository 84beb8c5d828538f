// Society messages: society message type n to one player as a category 11 system message of the society
// table's string row. The world also keeps, per world thread, the last type each pool index was sent and how
// many, for the operator's and the tests' reading.
#pragma once
#include "platform/base.h"

// Sends society message type (flag passed through) to the valid player of that pool index. World runners.
void SWorldSendSocietyMsg(int index, int type, int flag);
// The last type sent to that pool index on this thread, -1 when none; how many were sent.
int SGetLastSocietyMsg(int index);
u32 SGetSocietyMsgCount(int index);
void SClearSocietyMsgs();
