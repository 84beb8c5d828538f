// The id index against a tree map of the same ids, with cursors that move on past removed entries: random
// insertions and removals, some while a walk is under way, must leave both with the same live entries, and a
// walk must visit the same ids in the same order as a walk over the tree.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "world/npc/npc_id_index.h"

namespace {

using Tree = std::map<u32, i32>;

std::vector<std::pair<u32, i32>> Live(const SNpcIdIndex& ids) {
    std::vector<std::pair<u32, i32>> out;
    ids.Any([&](u32 id, i32 slot) {
        out.emplace_back(id, slot);
        return false;
    });
    return out;
}

TEST(NpcIdIndex, WalksAndCursorsMatchATreeMapUnderRandomInsertionsAndRemovals) {
    for (u32 seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        SNpcIdIndex ids;
        Tree tree;
        Tree::iterator treeSave = tree.end();
        auto insert = [&](u32 id) {
            if (tree.count(id)) return;
            const i32 slot = static_cast<i32>(rng() % 1000);
            tree[id] = slot;
            ids.Insert(id, slot);
        };
        auto erase = [&](Tree::iterator& treeWalk, u32 id) {
            auto it = tree.find(id);
            if (it == tree.end()) return;
            if (treeWalk == it) ++treeWalk;
            if (treeSave == it) ++treeSave;
            const i32 slot = it->second;
            tree.erase(it);
            ASSERT_TRUE(ids.Erase(id, slot));
        };
        // Ids mostly grow, as new actors take new ids; a few come below.
        u32 next = 1;
        for (int i = 0; i < 300; ++i) insert(next += 1 + rng() % 3);
        for (int round = 0; round < 30; ++round) {
            // One walk, changing the index as it goes.
            std::vector<u32> seenTree, seenIndex;
            Tree::iterator treeWalk = tree.begin();
            u32& walk = ids.Cursor(SNpcIdIndex::kWalk);
            walk = ids.NextLive(0);
            while (treeWalk != tree.end()) {
                ASSERT_NE(walk, SNpcIdIndex::kEnd);
                auto it = treeWalk++;
                const u32 pos = walk;
                walk = ids.NextLive(pos + 1);
                seenTree.push_back(it->first);
                seenIndex.push_back(ids.At(pos).id);
                const u32 id = it->first;
                const u32 what = rng() % 8;
                if (what == 0) erase(treeWalk, id);  // this one
                if (what == 1 && treeWalk != tree.end()) erase(treeWalk, treeWalk->first);  // the next
                if (what == 2) insert(next += 1 + rng() % 3);  // a new one at the end
                if (what == 3) insert(static_cast<u32>(rng() % next) + 1);  // one anywhere
            }
            EXPECT_EQ(walk, SNpcIdIndex::kEnd);
            ASSERT_EQ(seenIndex, seenTree) << "seed " << seed << " round " << round;
            ids.Compact();
            // The save cursor steps round and round as the autosave does.
            u32& save = ids.Cursor(SNpcIdIndex::kSave);
            for (int k = 0; k < 7 && !tree.empty(); ++k) {
                if (treeSave == tree.end() || ++treeSave == tree.end()) treeSave = tree.begin();
                if (save != SNpcIdIndex::kEnd) save = ids.NextLive(save + 1);
                if (save == SNpcIdIndex::kEnd) save = ids.NextLive(0);
                ASSERT_EQ(ids.At(save).id, treeSave->first) << "seed " << seed << " round " << round;
            }
            Tree::iterator none = tree.end();
            for (int k = 0; k < 40; ++k) erase(none, static_cast<u32>(rng() % next) + 1);
            ASSERT_EQ(Live(ids), (std::vector<std::pair<u32, i32>>(tree.begin(), tree.end())));
            ASSERT_EQ(ids.Size(), tree.size());
            if (!tree.empty()) {
                const u32 probe = static_cast<u32>(rng() % next) + 1;
                EXPECT_EQ(ids.Find(probe), tree.count(probe) ? tree[probe] : -1);
            }
            if (treeSave == tree.end())
                EXPECT_EQ(save, SNpcIdIndex::kEnd);
            else
                EXPECT_EQ(ids.At(save).id, treeSave->first);
        }
    }
}

TEST(NpcIdIndex, ARemovedIdComesBackInItsPlaceAndAWrongSlotRemovesNothing) {
    SNpcIdIndex ids;
    for (u32 id : {10u, 20u, 30u}) ids.Insert(id, static_cast<i32>(id));
    EXPECT_FALSE(ids.Erase(20, 7));
    EXPECT_FALSE(ids.Erase(25, 25));
    ASSERT_TRUE(ids.Erase(20, 20));
    EXPECT_FALSE(ids.Has(20));
    EXPECT_FALSE(ids.Erase(20, 20));
    ids.Insert(20, 5);
    EXPECT_EQ(ids.Find(20), 5);
    EXPECT_EQ(Live(ids), (std::vector<std::pair<u32, i32>>{{10, 10}, {20, 5}, {30, 30}}));
    EXPECT_EQ(ids.Size(), 3u);
}

}  // namespace
