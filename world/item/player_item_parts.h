// The player components of the items subsystem beside the item list, in one include for the player object: the
// NPC shop (world/item/buysell.h), the trade (world/item/player_trade.h), the viewer
// (world/item/player_itemview.h), crafting (world/item/playercompound.h), the stall (world/item/player_sale.h)
// and the premium shop (world/item/wplayer_ibshop.h). Each component is a plain member of the player object,
// bound with Init(owner pool index) and released with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "world/item/buysell.h"
#include "world/item/player_itemview.h"
#include "world/item/player_sale.h"
#include "world/item/player_trade.h"
#include "world/item/playercompound.h"
#include "world/item/wplayer_ibshop.h"
