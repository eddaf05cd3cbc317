#pragma once
// Height-balanced binary search tree of untyped pointers with parent links and a shared cursor. A descendant
// defines the order, the equality and what happens to added and removed elements; the tree owns its nodes,
// not the data. Not thread-safe: its user locks it.
#include <cstdint>
#include <memory>

namespace tmx {

struct TTmxAvlPointerNode {
  void* Data = nullptr;
  std::int32_t Bal = 0;  // height of the subtree rooted here (a leaf has 0, an absent child counts as -1)
  TTmxAvlPointerNode* Up = nullptr;
  TTmxAvlPointerNode* Link[2] = {nullptr, nullptr};  // [0] sorts before Data, [1] after
};

enum class TAvlIteratorDirection { aidFromBeginning = 0, aidFromEnd = 1 };

class TTmxAvlPointerTreeEnumerator;

class TTmxAvlPointerTree {
 public:
  explicit TTmxAvlPointerTree(bool allowDups = false) : FAllowDups(allowDups) {}
  virtual ~TTmxAvlPointerTree();
  TTmxAvlPointerTree(const TTmxAvlPointerTree&) = delete;
  TTmxAvlPointerTree& operator=(const TTmxAvlPointerTree&) = delete;

  bool Add(void* data);     // false for a refused duplicate
  bool Remove(void* data);  // the first element on the search path that IsSame as data
  bool Contains(void* data) const;
  void* Find(void* data, bool& found) const;
  void* First() const;
  void* Last() const;
  void Clear();  // reports every element, in ascending order

  // The cursor, shared by all users of the tree.
  void* GetCurrent() const { return FCurrent ? FCurrent->Data : nullptr; }
  bool SetCurrent(void* data);
  void ClearCurrent() { FCurrent = nullptr; }
  bool MoveNext();  // to the next element in IteratorDirection, or to the first one when the cursor is clear
  std::unique_ptr<TTmxAvlPointerTreeEnumerator> GetEnumerator();

  TAvlIteratorDirection IteratorDirection = TAvlIteratorDirection::aidFromBeginning;
  std::int32_t Count() const { return FCount; }
  const TTmxAvlPointerNode* Root() const { return FRoot; }

 protected:
  virtual bool IsLess(void* data1, void* data2) const;  // pointer values compared as signed integers
  virtual bool IsSame(void* data1, void* data2) const { return data1 == data2; }
  virtual void NodeNotify(void* data, bool removed) {}

 private:
  struct PathStep {
    TTmxAvlPointerNode* node;
    int dir;
  };
  static constexpr int kMaxPath = 128;  // far above the height of any tree that fits in memory

  TTmxAvlPointerNode* FindNode(void* data) const;
  static TTmxAvlPointerNode* Rotate(TTmxAvlPointerNode* node, int dir);
  void Replace(PathStep* path, int level, TTmxAvlPointerNode* subtree);
  static TTmxAvlPointerNode* Step(TTmxAvlPointerNode* node, int dir);  // in-order neighbour (dir 1: successor)

  TTmxAvlPointerNode* FRoot = nullptr;
  std::int32_t FCount = 0;
  bool FAllowDups;
  TTmxAvlPointerNode* FCurrent = nullptr;
};

// Iterates with the tree's cursor and puts the cursor back where it was when it is destroyed.
class TTmxAvlPointerTreeEnumerator {
 public:
  explicit TTmxAvlPointerTreeEnumerator(TTmxAvlPointerTree& tree);
  ~TTmxAvlPointerTreeEnumerator();
  bool MoveNext() { return FTree.MoveNext(); }
  void* Current() const { return FTree.GetCurrent(); }

 private:
  TTmxAvlPointerTree& FTree;
  void* FOldCurrent;
};

}  // namespace tmx
