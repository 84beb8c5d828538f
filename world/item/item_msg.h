// Item system messages: item message n (-1..28) to one player, the item string table's row shown as a category 5
// system message.
#pragma once
#include "platform/base.h"

// Sends item message n to the player of that pool index; nothing for n outside -1..28. World runners.
void SWorldSendItemMsg(int index, int n);
// Shows string row stringId with one argument to the player of that pool index as a chat system message.
void SWorldSendSysMsg(int index, int stringId, const char* arg);
