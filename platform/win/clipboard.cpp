// The clipboard over the display's clipboard text, and global memory blocks.
#include "platform/win/clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display.h"

namespace win {
namespace {

struct Block {
  std::vector<std::uint8_t> bytes;
  int locks = 0;
};
std::mutex gMemMu;
std::set<HGLOBAL>& Blocks() {
  static auto* b = new std::set<HGLOBAL>;
  return *b;
}
Block* BlockOf(HGLOBAL h) { return h && Blocks().count(h) ? static_cast<Block*>(h) : nullptr; }

struct Clipboard {
  std::mutex mu;
  bool open = false;
  std::thread::id opener;
  HWND openedBy = nullptr, owner = nullptr;
  bool changed = false;          // written since it was opened: the display learns it at close
  std::map<UINT, HGLOBAL> data;  // what this process put there
  HGLOBAL fetched = nullptr;     // text read from the display while open
};
Clipboard& C() {
  static auto* c = new Clipboard;
  return *c;
}
bool OpenHere(Clipboard& c) { return c.open && c.opener == std::this_thread::get_id(); }

// The text of a block, up to its terminating NUL or its end.
std::u16string TextOf(HGLOBAL h) {
  std::lock_guard lk(gMemMu);
  Block* b = BlockOf(h);
  if (!b) return {};
  std::u16string t(b->bytes.size() / 2, u'\0');
  std::memcpy(t.data(), b->bytes.data(), t.size() * 2);
  return t.substr(0, t.find(u'\0'));
}

HGLOBAL BlockWithText(const std::u16string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * 2);
  GlobalUnlock(h);
  return h;
}

void FreeFetched(Clipboard& c) {
  if (c.fetched) GlobalFree(c.fetched);
  c.fetched = nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
  auto* b = new Block;
  b->bytes.assign(bytes, 0);
  std::lock_guard lk(gMemMu);
  Blocks().insert(b);
  return b;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard lk(gMemMu);
  Block* b = BlockOf(mem);
  if (!b) return nullptr;
  ++b->locks;
  return b->bytes.empty() ? nullptr : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard lk(gMemMu);
  Block* b = BlockOf(mem);
  if (!b || b->locks == 0) return FALSE;
  return --b->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL mem) {
  std::lock_guard lk(gMemMu);
  Block* b = BlockOf(mem);
  return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  std::lock_guard lk(gMemMu);
  Block* b = BlockOf(mem);
  if (!b) return mem;
  Blocks().erase(mem);
  delete b;
  return nullptr;
}

BOOL OpenClipboard(HWND owner) {
  auto& c = C();
  std::lock_guard lk(c.mu);
  if (c.open && !OpenHere(c)) return FALSE;
  c.open = true;
  c.opener = std::this_thread::get_id();
  c.openedBy = owner;
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& c = C();
  std::lock_guard lk(c.mu);
  if (!OpenHere(c)) return FALSE;
  for (auto& [format, h] : c.data) GlobalFree(h);
  c.data.clear();
  FreeFetched(c);
  c.owner = c.openedBy;
  c.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
  auto& c = C();
  std::lock_guard lk(c.mu);
  {
    std::lock_guard mk(gMemMu);
    if (!OpenHere(c) || !BlockOf(mem)) return nullptr;
  }
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != mem) GlobalFree(it->second);
  c.data[format] = mem;
  c.changed = true;
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  auto& c = C();
  std::lock_guard lk(c.mu);
  if (!OpenHere(c)) return nullptr;
  if (format == CF_UNICODETEXT && !c.changed) {  // the display knows whether another program copied since
    FreeFetched(c);
    if (auto text = display::Current().ClipboardText()) c.fetched = BlockWithText(*text);
    return c.fetched;
  }
  auto it = c.data.find(format);
  return it == c.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& c = C();
  {
    std::lock_guard lk(c.mu);
    if (format != CF_UNICODETEXT) return c.data.count(format) ? TRUE : FALSE;
  }
  return display::Current().ClipboardText() ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  auto& c = C();
  std::lock_guard lk(c.mu);
  return c.owner;
}

BOOL CloseClipboard() {
  auto& c = C();
  std::lock_guard lk(c.mu);
  if (!OpenHere(c)) return FALSE;
  if (c.changed) {
    auto it = c.data.find(CF_UNICODETEXT);
    display::Current().SetClipboardText(it == c.data.end() ? std::nullopt
                                                           : std::optional<std::u16string>(TextOf(it->second)));
  }
  FreeFetched(c);
  c.open = c.changed = false;
  c.openedBy = nullptr;
  return TRUE;
}

}  // namespace win
