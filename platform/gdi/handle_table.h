#pragma once
// One table per kind of handle (GDI objects, DCs, icons): numbered from a base in steps of 4 and never reused
// within a run. Lookups are thread-safe; an object itself is used by one thread at a time, as on the platform.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace win::gdi {

template <class T>
class HandleTable {
 public:
  explicit HandleTable(std::uintptr_t first) : next_(first) {}

  std::uintptr_t Add(std::unique_ptr<T> object) {
    std::lock_guard lock(mutex_);
    const std::uintptr_t h = next_;
    next_ += 4;
    objects_.emplace(h, std::move(object));
    return h;
  }

  T* Find(const void* h) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(reinterpret_cast<std::uintptr_t>(h));
    return it == objects_.end() ? nullptr : it->second.get();
  }

  // Removes the entry and hands the object over, so that it is destroyed outside the lock (null: no such handle).
  std::unique_ptr<T> Take(const void* h) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::uintptr_t, std::unique_ptr<T>> objects_;
  std::uintptr_t next_;
};

}  // namespace win::gdi
