#include "ftp/TamrelixAvlTrees.h"

#include <algorithm>
#include <cstdint>

namespace tmx {
namespace {

using Node = TTmxAvlPointerNode;

inline int Height(const Node* n) { return n ? n->Bal : -1; }
inline void UpdateHeight(Node* n) { n->Bal = std::max(Height(n->Link[0]), Height(n->Link[1])) + 1; }
inline Node* Extreme(Node* n, int dir) {
  while (n && n->Link[dir]) n = n->Link[dir];
  return n;
}

}  // namespace

TTmxAvlPointerTree::~TTmxAvlPointerTree() { Clear(); }

// Deliberate: the whole pointer is compared as a signed integer, not its low 32 bits: on a 64-bit platform those
// would order two addresses by a fragment of them.
bool TTmxAvlPointerTree::IsLess(void* data1, void* data2) const {
  return reinterpret_cast<std::intptr_t>(data1) < reinterpret_cast<std::intptr_t>(data2);
}

Node* TTmxAvlPointerTree::Rotate(Node* node, int dir) {
  Node* child = node->Link[1 - dir];
  node->Link[1 - dir] = child->Link[dir];
  if (child->Link[dir]) child->Link[dir]->Up = node;
  child->Link[dir] = node;
  node->Up = child;
  UpdateHeight(node);
  child->Bal = std::max(node->Bal, Height(child->Link[1 - dir])) + 1;
  return child;
}

// Hangs subtree where path[level].node was: below the node one level up, or as the root.
void TTmxAvlPointerTree::Replace(PathStep* path, int level, Node* subtree) {
  if (level == 0) {
    FRoot = subtree;
    subtree->Up = nullptr;
  } else {
    Node* parent = path[level - 1].node;
    parent->Link[path[level - 1].dir] = subtree;
    subtree->Up = parent;
  }
}

Node* TTmxAvlPointerTree::Step(Node* node, int dir) {
  if (node->Link[dir]) return Extreme(node->Link[dir], 1 - dir);
  Node* up = node->Up;
  while (up && up->Link[dir] == node) {
    node = up;
    up = up->Up;
  }
  return up;
}

Node* TTmxAvlPointerTree::FindNode(void* data) const {
  Node* n = FRoot;
  while (n && !IsSame(n->Data, data)) n = n->Link[IsLess(n->Data, data) ? 1 : 0];
  return n;
}

bool TTmxAvlPointerTree::Add(void* data) {
  if (!FRoot) {
    FRoot = new Node;
    FRoot->Data = data;
    ++FCount;
    NodeNotify(data, false);
    return true;
  }
  PathStep path[kMaxPath];
  int depth = 0;
  for (Node* n = FRoot; n;) {
    if (!FAllowDups && IsSame(n->Data, data)) return false;
    int dir = IsLess(n->Data, data) ? 1 : 0;
    path[depth++] = {n, dir};
    n = n->Link[dir];
  }
  Node* fresh = new Node;
  fresh->Data = data;
  fresh->Up = path[depth - 1].node;
  path[depth - 1].node->Link[path[depth - 1].dir] = fresh;
  ++FCount;
  NodeNotify(data, false);
  for (int level = depth - 1; level >= 0; --level) {
    Node* n = path[level].node;
    int d = path[level].dir;
    int hd = Height(n->Link[d]), ho = Height(n->Link[1 - d]);
    if (hd == ho) {
      UpdateHeight(n);
      break;
    }
    if (hd - ho > 1) {
      Node* c = n->Link[d];
      if (Height(c->Link[d]) < Height(c->Link[1 - d])) {
        n->Link[d] = Rotate(c, d);
        n->Link[d]->Up = n;
      }
      Replace(path, level, Rotate(n, 1 - d));
      break;
    }
    UpdateHeight(n);
  }
  return true;
}

bool TTmxAvlPointerTree::Remove(void* data) {
  PathStep path[kMaxPath];
  int depth = 0;
  Node* x = FRoot;
  while (x && !IsSame(x->Data, data)) {
    int dir = IsLess(x->Data, data) ? 1 : 0;
    path[depth++] = {x, dir};
    x = x->Link[dir];
  }
  if (!x) return false;
  NodeNotify(x->Data, true);
  if (FCurrent == x)  // so that the next MoveNext continues with the element that followed x
    FCurrent = Step(x, IteratorDirection == TAvlIteratorDirection::aidFromBeginning ? 0 : 1);
  Node* freed;
  if (x->Link[0] && x->Link[1]) {
    path[depth++] = {x, 1};
    Node* s = x->Link[1];
    while (s->Link[0]) {
      path[depth++] = {s, 0};
      s = s->Link[0];
    }
    x->Data = s->Data;
    if (FCurrent == s) FCurrent = x;  // the cursor follows the element into its new node
    Node* parent = path[depth - 1].node;
    parent->Link[path[depth - 1].dir] = s->Link[1];
    if (s->Link[1]) s->Link[1]->Up = parent;
    freed = s;
  } else {
    Node* child = x->Link[0] ? x->Link[0] : x->Link[1];
    if (depth == 0)
      FRoot = child;
    else
      path[depth - 1].node->Link[path[depth - 1].dir] = child;
    if (child) child->Up = depth == 0 ? nullptr : path[depth - 1].node;
    freed = x;
  }
  delete freed;
  --FCount;
  for (int level = depth - 1; level >= 0; --level) {
    Node* n = path[level].node;
    int d = path[level].dir;
    int hd = Height(n->Link[d]), ho = Height(n->Link[1 - d]);
    UpdateHeight(n);
    if (ho - hd == 1) break;
    if (ho - hd >= 2) {
      Node* h = n->Link[1 - d];
      if (Height(h->Link[1 - d]) < Height(h->Link[d])) {
        n->Link[1 - d] = Rotate(h, 1 - d);
        n->Link[1 - d]->Up = n;
      }
      Replace(path, level, Rotate(n, d));
    }
  }
  return true;
}

bool TTmxAvlPointerTree::Contains(void* data) const { return FindNode(data) != nullptr; }

void* TTmxAvlPointerTree::Find(void* data, bool& found) const {
  Node* n = FindNode(data);
  found = n != nullptr;
  return n ? n->Data : nullptr;
}

void* TTmxAvlPointerTree::First() const { return FRoot ? Extreme(FRoot, 0)->Data : nullptr; }
void* TTmxAvlPointerTree::Last() const { return FRoot ? Extreme(FRoot, 1)->Data : nullptr; }

void TTmxAvlPointerTree::Clear() {
  Node* n = FRoot;
  while (n) {
    if (Node* l = n->Link[0]) {  // rotate the left child up: no recursion, no stack
      n->Link[0] = l->Link[1];
      l->Link[1] = n;
      n = l;
    } else {
      NodeNotify(n->Data, true);
      Node* next = n->Link[1];
      delete n;
      n = next;
    }
  }
  FRoot = nullptr;
  FCount = 0;
  FCurrent = nullptr;
}

bool TTmxAvlPointerTree::SetCurrent(void* data) {
  FCurrent = FindNode(data);
  return FCurrent != nullptr;
}

bool TTmxAvlPointerTree::MoveNext() {
  int dir = IteratorDirection == TAvlIteratorDirection::aidFromBeginning ? 1 : 0;
  FCurrent = FCurrent ? Step(FCurrent, dir) : Extreme(FRoot, 1 - dir);
  return FCurrent != nullptr;
}

std::unique_ptr<TTmxAvlPointerTreeEnumerator> TTmxAvlPointerTree::GetEnumerator() {
  return std::make_unique<TTmxAvlPointerTreeEnumerator>(*this);
}

TTmxAvlPointerTreeEnumerator::TTmxAvlPointerTreeEnumerator(TTmxAvlPointerTree& tree)
    : FTree(tree), FOldCurrent(tree.GetCurrent()) {
  FTree.ClearCurrent();
}

TTmxAvlPointerTreeEnumerator::~TTmxAvlPointerTreeEnumerator() { FTree.SetCurrent(FOldCurrent); }

}  // namespace tmx
