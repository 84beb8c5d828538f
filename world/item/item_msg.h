// The item system messages: item message n (-1..28) to one player, an entry of the item string table shown as
// a system message. Until the world chat module sends them, the message goes to the client as the chat's
// system-message record itself, and each world thread keeps the last message each player slot was sent.
#pragma once
#include "platform/base.h"

// Sends item message n to the player of that pool index; nothing for n outside -1..28. World runners.
void SWorldSendItemMsg(int index, int n);
// The last item message sent to that pool index on this thread and how many were sent; -2 and 0 when none.
int SGetLastItemMsg(int index);
u32 SGetItemMsgCount(int index);
void SClearItemMsgs();
// Shows string row stringId with one argument to the player of that pool index as a chat system message.
// The chat has no system messages yet: the stand-in keeps the last row sent per pool index on this thread.
void SWorldSendSysMsg(int index, int stringId, const char* arg);
int SGetLastSysMsg(int index);
