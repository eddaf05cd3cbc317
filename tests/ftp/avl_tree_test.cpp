// The AVL pointer tree against a reference set, its cursor and its notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "ftp/TamrelixAvlTrees.h"

using namespace tmx;

namespace {

void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }
std::intptr_t V(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Checks heights, balance, parent links and order; returns the subtree height.
int CheckSubtree(const TTmxAvlPointerNode* n, const TTmxAvlPointerNode* up, std::vector<std::intptr_t>& inorder) {
  if (!n) return -1;
  EXPECT_EQ(n->Up, up);
  int hl = CheckSubtree(n->Link[0], n, inorder);
  inorder.push_back(V(n->Data));
  int hr = CheckSubtree(n->Link[1], n, inorder);
  EXPECT_LE(std::abs(hl - hr), 1);
  EXPECT_EQ(n->Bal, std::max(hl, hr) + 1);
  return n->Bal;
}

std::vector<std::intptr_t> CheckTree(const TTmxAvlPointerTree& t) {
  std::vector<std::intptr_t> inorder;
  CheckSubtree(t.Root(), nullptr, inorder);
  return inorder;
}

class RecordingTree : public TTmxAvlPointerTree {
 public:
  using TTmxAvlPointerTree::TTmxAvlPointerTree;
  std::vector<std::intptr_t> added, removed;

 protected:
  void NodeNotify(void* data, bool isRemoved) override { (isRemoved ? removed : added).push_back(V(data)); }
};

std::vector<std::intptr_t> Walk(TTmxAvlPointerTree& t) {
  std::vector<std::intptr_t> seen;
  t.ClearCurrent();
  while (t.MoveNext()) seen.push_back(V(t.GetCurrent()));
  return seen;
}

}  // namespace

TEST(AvlTree, RandomOperationsMatchAReferenceSet) {
  std::mt19937 rng(20261212);
  RecordingTree tree;
  std::set<std::intptr_t> ref;
  for (int i = 0; i < 20000; ++i) {
    std::intptr_t v = std::intptr_t(rng() % 2000) - 1000;  // negative values test the signed order
    if (rng() % 3 == 0) {
      EXPECT_EQ(tree.Remove(P(v)), ref.erase(v) == 1);
    } else {
      EXPECT_EQ(tree.Add(P(v)), ref.insert(v).second);
    }
    if (i % 500 == 0) {
      auto inorder = CheckTree(tree);
      EXPECT_EQ(inorder, std::vector<std::intptr_t>(ref.begin(), ref.end()));
    }
  }
  EXPECT_EQ(tree.Count(), std::int32_t(ref.size()));
  EXPECT_EQ(CheckTree(tree), std::vector<std::intptr_t>(ref.begin(), ref.end()));
  EXPECT_EQ(Walk(tree), std::vector<std::intptr_t>(ref.begin(), ref.end()));
  tree.IteratorDirection = TAvlIteratorDirection::aidFromEnd;
  EXPECT_EQ(Walk(tree), std::vector<std::intptr_t>(ref.rbegin(), ref.rend()));
  EXPECT_EQ(V(tree.First()), *ref.begin());
  EXPECT_EQ(V(tree.Last()), *ref.rbegin());
  bool found;
  EXPECT_EQ(V(tree.Find(P(*ref.begin()), found)), *ref.begin());
  EXPECT_TRUE(found);
  EXPECT_EQ(tree.Find(P(5000), found), nullptr);
  EXPECT_FALSE(found);

  tree.removed.clear();
  tree.Clear();
  EXPECT_EQ(tree.removed, std::vector<std::intptr_t>(ref.begin(), ref.end()));  // each once, ascending
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.Root(), nullptr);
}

TEST(AvlTree, AscendingInsertionBuildsAPerfectTree) {
  TTmxAvlPointerTree tree;
  for (int i = 1; i <= 7; ++i) tree.Add(P(i));
  ASSERT_NE(tree.Root(), nullptr);
  EXPECT_EQ(V(tree.Root()->Data), 4);
  EXPECT_EQ(tree.Root()->Bal, 2);
  CheckTree(tree);
}

TEST(AvlTree, DuplicatesAndEmptyTree) {
  TTmxAvlPointerTree unique, dups(true);
  EXPECT_EQ(unique.First(), nullptr);
  EXPECT_EQ(unique.Last(), nullptr);
  EXPECT_FALSE(unique.MoveNext());
  EXPECT_FALSE(unique.Remove(P(1)));
  EXPECT_TRUE(unique.Add(P(5)));
  EXPECT_FALSE(unique.Add(P(5)));
  EXPECT_EQ(unique.Count(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(dups.Add(P(5)));
  EXPECT_EQ(dups.Count(), 5);
  EXPECT_EQ(CheckTree(dups), std::vector<std::intptr_t>(5, 5));
  EXPECT_TRUE(dups.Remove(P(5)));
  EXPECT_EQ(dups.Count(), 4);
}

TEST(AvlTree, RemovingTheCurrentElementContinuesWithItsNeighbour) {
  struct Case {
    TAvlIteratorDirection dir;
    std::intptr_t removeAt;
    std::vector<std::intptr_t> expected;
  } cases[] = {
      {TAvlIteratorDirection::aidFromBeginning, 3, {1, 2, 3, 4, 5}},
      {TAvlIteratorDirection::aidFromEnd, 3, {5, 4, 3, 2, 1}},
      // 4 is the root of 1..5 with two children; its successor 5 moves into its node.
      {TAvlIteratorDirection::aidFromBeginning, 4, {1, 2, 3, 4, 5}},
      {TAvlIteratorDirection::aidFromEnd, 4, {5, 4, 3, 2, 1}},
      {TAvlIteratorDirection::aidFromEnd, 2, {5, 4, 3, 2, 1}},
  };
  for (auto& c : cases) {
    TTmxAvlPointerTree tree;
    for (int i = 1; i <= 5; ++i) tree.Add(P(i));
    tree.IteratorDirection = c.dir;
    std::vector<std::intptr_t> seen;
    while (tree.MoveNext()) {
      seen.push_back(V(tree.GetCurrent()));
      if (seen.back() == c.removeAt) {
        EXPECT_TRUE(tree.Remove(tree.GetCurrent()));
      }
    }
    EXPECT_EQ(seen, c.expected) << "removing " << c.removeAt;
    EXPECT_EQ(tree.Count(), 4);
    CheckTree(tree);
  }
}

TEST(AvlTree, SuccessorMovedIntoAnotherNodeKeepsTheCursor) {
  TTmxAvlPointerTree tree;
  for (int i = 1; i <= 7; ++i) tree.Add(P(i));  // root 4, right subtree 6 with 5 and 7
  ASSERT_TRUE(tree.SetCurrent(P(5)));
  EXPECT_TRUE(tree.Remove(P(4)));  // 5's node is freed, its element moves to the root
  EXPECT_EQ(V(tree.GetCurrent()), 5);
  EXPECT_EQ(V(tree.Root()->Data), 5);
  EXPECT_TRUE(tree.MoveNext());
  EXPECT_EQ(V(tree.GetCurrent()), 6);
}

TEST(AvlTree, EnumeratorRestoresTheCursor) {
  TTmxAvlPointerTree tree;
  for (int i = 1; i <= 5; ++i) tree.Add(P(i));
  tree.SetCurrent(P(3));
  {
    auto e = tree.GetEnumerator();
    std::vector<std::intptr_t> seen;
    while (e->MoveNext()) seen.push_back(V(e->Current()));
    EXPECT_EQ(seen, (std::vector<std::intptr_t>{1, 2, 3, 4, 5}));
  }
  EXPECT_EQ(V(tree.GetCurrent()), 3);
}
