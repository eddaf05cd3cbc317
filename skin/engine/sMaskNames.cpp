// The names of a skin's records: text held once, shared by handle, and pooled for a load.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/rtl/strings.h"
#include "skin/engine/sMaskInternal.h"

namespace skin {

using namespace maskdata;

SkinName::Block* SkinName::NewBlock(std::size_t Bytes) {
  return new (::operator new(sizeof(Block) + Bytes)) Block{{1}};
}

SkinName::Entry* SkinName::AddEntry(Block* B, std::size_t& At, std::u16string_view Text) {
  static_assert(sizeof(Block) % alignof(Entry) == 0);
  char* const at = reinterpret_cast<char*>(B) + sizeof(Block) + At;
  Entry* e = new (at) Entry{static_cast<std::uint32_t>(Text.size()), static_cast<std::uint32_t>(sizeof(Block) + At)};
  std::copy(Text.begin(), Text.end(), reinterpret_cast<char16_t*>(e + 1));
  At += EntryBytes(Text.size());
  return e;
}

SkinName::SkinName(std::u16string_view Text) {
  if (Text.empty()) return;
  std::size_t at = 0;
  name_ = AddEntry(NewBlock(EntryBytes(Text.size())), at, Text);
}

std::vector<SkinName> SkinName::Together(const std::vector<std::u16string_view>& Texts) {
  std::vector<SkinName> names(Texts.size());
  std::size_t bytes = 0, holders = 0;
  for (const std::u16string_view t : Texts)
    if (!t.empty()) bytes += EntryBytes(t.size()), ++holders;
  if (holders == 0) return names;
  Block* block = NewBlock(bytes);
  std::size_t at = 0;
  for (std::size_t i = 0; i < Texts.size(); ++i)
    if (!Texts[i].empty()) names[i].name_ = AddEntry(block, at, Texts[i]);
  // Its names hold it (none is seen by another thread yet): counted once.
  block->refs.store(holders, std::memory_order_relaxed);
  return names;
}

void SkinName::Release() noexcept {
  if (!name_) return;
  Block* b = BlockOf(name_);
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    b->~Block();
    ::operator delete(b);
  }
}

SkinName::Pool::Pool(std::size_t Expected) {
  names_.reserve(Expected);
  index_.Reserve(Expected);
}

SkinName SkinName::Pool::Of(std::u16string_view Text) {
  if (Text.empty()) return SkinName();
  const auto names = [this](std::size_t at) { return names_[at].View(); };
  const std::size_t at = index_.Find(Text, names);
  if (at != rtl::FlatIndex::npos) return names_[at];
  // The name is made and kept before it is indexed: a name that could not be made leaves no position behind.
  names_.push_back(SkinName(Text));
  index_.Add(Text, names_.size() - 1);
  return names_.back();
}

}  // namespace skin
