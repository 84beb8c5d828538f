/*
 * Checks the node pool and the open queue that a path search runs on. The pool hands out nodes by
 * id, and the queue orders pointers to those nodes by their total, so the nodes must outlive their
 * stay in the queue.
 */
#include "nav/navnode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(NavNodePool, HandsOutEachIdOnceUntilFull) {
    // Three nodes over two hash buckets: at least two of the ids 10, 11 and 12 must share a
    // bucket.
    SNMNodePool pool(3, 2);
    SNMNode* a = pool.GetNode(10);
    ASSERT_NE(a, nullptr);
    a->cost = 5;
    EXPECT_EQ(pool.GetNode(10), a);  // same node, not a new one
    EXPECT_EQ(a->cost, 5);
    EXPECT_EQ(pool.GetNodeCount(), 1);
    ASSERT_NE(pool.GetNode(11), nullptr);
    ASSERT_NE(pool.GetNode(12), nullptr);
    EXPECT_EQ(pool.GetNode(13), nullptr);  // full
    EXPECT_EQ(pool.GetNode(11)->id, 11u);  // known ids still found
    EXPECT_EQ(pool.FindNode(13), nullptr);
    EXPECT_EQ(pool.GetNodeAtIdx(pool.GetNodeIdx(a)), a);
    // Index 0 stands for no node, which is why a fresh node's pidx of 0 means no parent.
    EXPECT_EQ(pool.GetNodeAtIdx(0), nullptr);
    pool.Clear();
    EXPECT_EQ(pool.FindNode(10), nullptr);
    SNMNode* b = pool.GetNode(99);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cost, 0);  // a reused node starts clean
    EXPECT_EQ(b->pidx, 0u);

    SNMNodePool capped(70000, SNMNodeHashSize(70000));  // indexes are 16-bit
    EXPECT_EQ(capped.GetMaxNodes(), 65535);
    // A quarter of the node count, 16384 / 4 = 4096, but at least 1 for tiny pools.
    EXPECT_EQ(SNMNodeHashSize(16384), 4096);
    EXPECT_EQ(SNMNodeHashSize(256), 64);
    EXPECT_EQ(SNMNodeHashSize(3), 1);
}

TEST(NavNodeQueue, PopsInTotalOrderAndResorts) {
    SNMNodePool pool(64, 16);
    SNMNodeQueue q(64);
    const i32 totals[] = {50, 20, 20, 90, 10, 70, 20, 30};
    std::vector<SNMNode*> nodes;
    for (u32 i = 0; i < std::size(totals); ++i) {
        SNMNode* n = pool.GetNode(i + 1);
        n->total = totals[i];
        nodes.push_back(n);
        ASSERT_EQ(q.push(n), 1);
    }
    nodes[3]->total = 5;  // dropped: re-sorted to the top
    // The queue cannot notice a total written through the pointer, so modify must follow the
    // change from 90 to 5.
    q.modify(nodes[3]);
    std::vector<i32> got;
    while (!q.empty()) got.push_back(q.pop()->total);
    EXPECT_EQ(got, (std::vector<i32>{5, 10, 20, 20, 20, 30, 50, 70}));
    SNMNodeQueue tiny(1);
    EXPECT_EQ(tiny.push(nodes[0]), 1);
    EXPECT_EQ(tiny.push(nodes[1]), 0);
}

}  // namespace
