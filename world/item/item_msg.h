// Item system messages: item message n (-1..28) to one player, the item string table's row shown as a category 5
// system message. The world also keeps, per world thread, the last message each pool index was sent, for the
// operator's and the tests' reading.
#pragma once
#include "platform/base.h"

// Sends item message n to the player of that pool index; nothing for n outside -1..28. World runners.
void SWorldSendItemMsg(int index, int n);
// The last item message sent to that pool index on this thread and how many were sent; -2 and 0 when none.
int SGetLastItemMsg(int index);
u32 SGetItemMsgCount(int index);
void SClearItemMsgs();
// Shows string row stringId with one argument to the player of that pool index as a chat system message.
// The last row sent per pool index on this thread is kept as well.
void SWorldSendSysMsg(int index, int stringId, const char* arg);
int SGetLastSysMsg(int index);
