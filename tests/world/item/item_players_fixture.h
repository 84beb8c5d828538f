// World players with a pool of item blocks and the player and item tables' readers registered: the base of
// the item folder's world tests. Main thread.
#pragma once
#include "tests/support/item_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"

namespace itemtest {

class ItemPlayers : public wptest::WorldPlayers {
protected:
    explicit ItemPlayers(i32 blocks, ICfgSubMgr* (*subMgrs)(u32) = orvtest::PlayerAndItemSubMgr)
        : m_blocks(blocks), m_subMgrs(subMgrs) {}
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), m_blocks));
        g_Items.blocks = m_blocks;
        SSetCfgSubMgrFactory(m_subMgrs);
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }

private:
    i32 m_blocks;
    ICfgSubMgr* (*m_subMgrs)(u32);
};

}  // namespace itemtest
