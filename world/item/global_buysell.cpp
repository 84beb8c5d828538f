#include "world/item/global_buysell.h"

SGlobalBuysellMgr g_GBuysellMgr;

u32 SGlobalBuysellMgr::Init() { return 1; }

void SGlobalBuysellMgr::Unit() {}
