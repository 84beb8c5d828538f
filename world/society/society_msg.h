// Society messages: society message type n to one player as a category 11 system message of the society
// table's string row.
#pragma once
#include "platform/base.h"

// Sends society message type (flag passed through) to the valid player of that pool index. World runners.
void SWorldSendSocietyMsg(int index, int type, int flag);
