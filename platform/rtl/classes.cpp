#include "platform/rtl/classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <typeinfo>

#include "platform/rtl/codepage_internal.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/text_internal.h"

namespace rtl {

const char16_t kListIndexError[] = u"Индекс списка вне допустимых границ (%d)";

namespace {

const char16_t kListCapacityError[] = u"Ёмкость списка вне допустимых границ (%d)";
const char16_t kListCountError[] = u"Число элементов списка вне допустимых границ (%d)";

// "ns::Outer::TForm3" -> "TForm3"; template arguments are kept as they are.
std::string UnqualifiedName(const std::string& name) {
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<')
      ++depth;
    else if (c == '>')
      --depth;
    else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
      start = i + 2;
  }
  return name.substr(start);
}

// Runs `f` between the list's BeginUpdate and EndUpdate; EndUpdate runs when `f` raises too.
template <class List, class F>
void WhileUpdating(List& list, F&& f) {
  list.BeginUpdate();
  try {
    f();
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
}

}  // namespace

// ---- TObject ---------------------------------------------------------------------------------------------

String TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return Utf8ToString(UnqualifiedName(status == 0 && demangled ? demangled.get() : mangled));
}

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

// ---- TPersistent -----------------------------------------------------------------------------------------

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  String source = Source ? Source->ClassName() : String(u"nil");
  throw EConvertError(Format(u"Невозможно присвоить %s объекту %s", {source, ClassName()}));
}

// ---- TComponent ------------------------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() { ReleaseLinks(); }

// Free runs this while the object is still whole, so partners and the owner may look at it (its class, its
// fields) in their notifications, and owned components may still reach it; the destructor only repeats it
// for an object destroyed with delete.
void TComponent::BeforeDestruction() { ReleaseLinks(); }

void TComponent::ReleaseLinks() {
  Destroying();
  // Each partner's Notification takes its link away; the list is re-read after every call.
  while (!free_notifies_.empty()) {
    TComponent* partner = free_notifies_.back();
    free_notifies_.pop_back();
    std::erase(partner->free_notifies_, this);
    partner->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() { state_ |= csDestroying; }

void TComponent::SetState(TComponentState bits, bool on) {
  if (on)
    state_ |= bits;
  else
    state_ &= ~bits;
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) TList::Error(kListIndexError, Index);
  return components_[Index];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto it = std::find(owner_->components_.begin(), owner_->components_.end(), this);
  return it == owner_->components_.end() ? -1 : static_cast<int>(it - owner_->components_.begin());
}

TComponent* TComponent::FindComponent(const String& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, AName)) return c;
  return nullptr;
}

void TComponent::SetName(const String& NewName) {
  if (NewName == name_) return;
  if (owner_ && !NewName.empty()) {
    TComponent* other = owner_->FindComponent(NewName);
    if (other && other != this) throw EComponentError(Format(u"Компонент с именем %s уже существует", {NewName}));
  }
  name_ = NewName;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->owner_ == this) return;
  if (!AComponent->name_.empty()) {
    TComponent* other = FindComponent(AComponent->name_);
    if (other) throw EComponentError(Format(u"Компонент с именем %s уже существует", {AComponent->name_}));
  }
  if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
  components_.push_back(AComponent);
  AComponent->owner_ = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent->owner_ != this) return;
  Notification(AComponent, opRemove);
  std::erase(components_, AComponent);
  AComponent->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // Last created goes first; each one is taken out of the list before it is destroyed.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    if (c->state_ & csFreeNotification) {
      RemoveComponent(c);
    } else {
      components_.pop_back();
      c->owner_ = nullptr;
    }
    c->Free();
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Siblings already hear of each other through their common owner.
  if (!owner_ || AComponent->owner_ != owner_) {
    if (std::find(free_notifies_.begin(), free_notifies_.end(), AComponent) == free_notifies_.end()) {
      free_notifies_.push_back(AComponent);
      AComponent->FreeNotification(this);
    }
  }
  state_ |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotificationLink(AComponent);
  AComponent->RemoveNotificationLink(this);
}

void TComponent::RemoveNotificationLink(TComponent* AComponent) { std::erase(free_notifies_, AComponent); }

void TComponent::Loaded() {
  state_ &= ~csLoading;
  loaded_ = true;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Pass it on to owned components; one of them may free others meanwhile, so re-check the bound.
  for (size_t i = components_.size(); i-- > 0;) {
    if (i >= components_.size()) continue;
    components_[i]->Notification(AComponent, Operation);
  }
}

// ---- TList -----------------------------------------------------------------------------------------------

void TList::Error(const char16_t* Fmt, int Data) { throw EListError(Format(Fmt, {Int64(Data)})); }

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) Error(kListIndexError, Index);
}

void TList::Grow() {
  int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  SetCapacity(capacity_ + delta);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) Error(kListCapacityError, NewCapacity);
  capacity_ = NewCapacity;
  if (static_cast<size_t>(capacity_) < items_.capacity()) items_.shrink_to_fit();
  items_.reserve(capacity_);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) Error(kListCountError, NewCount);
  if (NewCount > capacity_) SetCapacity(NewCount);
  items_.resize(NewCount, nullptr);
}

int TList::Add(void* Item) {
  if (Count() == capacity_) Grow();
  items_.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) Error(kListIndexError, Index);
  if (Count() == capacity_) Grow();
  items_.insert(items_.begin() + Index, Item);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  items_.erase(items_.begin() + Index);
}

int TList::IndexOf(void* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TList::Remove(void* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* Item) { return Remove(Item) >= 0 ? Item : nullptr; }

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(items_[Index1], items_[Index2]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(NewIndex);
  void* item = Items(CurIndex);
  items_.erase(items_.begin() + CurIndex);
  items_.insert(items_.begin() + NewIndex, item);
}

void TList::Pack() { std::erase(items_, nullptr); }

void TList::Sort(const TListSortCompare& Compare) {
  std::stable_sort(items_.begin(), items_.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

void TList::Clear() {
  items_.clear();
  SetCapacity(0);
}

void* TList::Items(int Index) const {
  CheckIndex(Index);
  return items_[Index];
}

void TList::SetItems(int Index, void* Item) {
  CheckIndex(Index);
  items_[Index] = Item;
}

// ---- TThreadList -----------------------------------------------------------------------------------------

void TThreadList::Add(void* Item) {
  std::lock_guard lock(lock_);
  if (duplicates_ == dupAccept || list_.IndexOf(Item) < 0)
    list_.Add(Item);
  else if (duplicates_ == dupError)
    TList::Error(u"Список не допускает повторов ($0%x)", static_cast<int>(reinterpret_cast<NativeInt>(Item)));
}

void TThreadList::Remove(void* Item) {
  std::lock_guard lock(lock_);
  list_.Remove(Item);
}

void TThreadList::Clear() {
  std::lock_guard lock(lock_);
  list_.Clear();
}

TList* TThreadList::LockList() {
  lock_.lock();
  return &list_;
}

void TThreadList::UnlockList() { lock_.unlock(); }

// ---- TStrings --------------------------------------------------------------------------------------------

void TStrings::Error(const char16_t* Msg, int Data) const { throw EStringListError(Format(Msg, {Int64(Data)})); }

int TStrings::Add(const String& S) {
  int index = Count();
  Insert(index, S);
  return index;
}

void TStrings::DeleteRange(int Index, int Number) {
  for (int i = 0; i < Number; ++i) Delete(Index);
}

int TStrings::AddObject(const String& S, TObject* AObject) {
  int index = Add(S);
  PutObject(index, AObject);
  return index;
}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(TStrings* Strings) {
  WhileUpdating(*this, [&] {
    for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  });
}

void TStrings::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TStrings*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  WhileUpdating(*this, [&] {
    Clear();
    delimiter_ = source->delimiter_;
    quote_char_ = source->quote_char_;
    name_value_separator_ = source->name_value_separator_;
    strict_delimiter_ = source->strict_delimiter_;
    AddStrings(source);
  });
}

void TStrings::BeginUpdate() {
  if (update_count_ == 0) SetUpdateState(true);
  ++update_count_;
}

void TStrings::EndUpdate() {
  if (update_count_ > 0 && --update_count_ == 0) SetUpdateState(false);
}

void TStrings::Put(int Index, const String& S) {
  TObject* object = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, object);
}

void TStrings::Exchange(int Index1, int Index2) {
  WhileUpdating(*this, [&] {
    String s1 = Get(Index1), s2 = Get(Index2);
    TObject* o1 = GetObject(Index1);
    TObject* o2 = GetObject(Index2);
    Put(Index1, s2);
    Put(Index2, s1);
    PutObject(Index1, o2);
    PutObject(Index2, o1);
  });
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  WhileUpdating(*this, [&] {
    String s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
  });
}

int TStrings::CompareStrings(const String& S1, const String& S2) const { return AnsiCompareText(S1, S2); }

int TStrings::IndexOf(const String& S) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const String& Name) const {
  for (int i = 0; i < Count(); ++i) {
    String s = Get(i);
    size_t p = s.find(name_value_separator_);
    if (p != String::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

bool TStrings::Equals(const TStrings* Strings) const {
  if (!Strings || Strings->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

String TStrings::Names(int Index) const {
  String s = Get(Index);
  size_t p = s.find(name_value_separator_);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(const String& Name) const {
  int i = IndexOfName(Name);
  return i < 0 ? String() : ValueFromIndex(i);
}

void TStrings::SetValues(const String& Name, const String& Value) {
  int i = IndexOfName(Name);
  if (!Value.empty()) {
    if (i < 0) i = Add(String());
    Put(i, Name + name_value_separator_ + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

String TStrings::ValueFromIndex(int Index) const {
  if (Index < 0) return String();
  String s = Get(Index);
  size_t p = s.find(name_value_separator_);
  return p == String::npos ? String() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const String& Value) {
  if (!Value.empty()) {
    if (Index < 0) Index = Add(String());
    Put(Index, Names(Index) + name_value_separator_ + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

String TStrings::Text() const {
  String result;
  for (int i = 0; i < Count(); ++i) {
    result += Get(i);
    result += u"\r\n";
  }
  return result;
}

void TStrings::SetText(const String& Value) {
  WhileUpdating(*this, [&] {
    Clear();
    SetCapacity(int(std::min<size_t>(std::count(Value.begin(), Value.end(), u'\n') + 1, INT32_MAX)));
    ForEachTextLine(Value, [&](std::u16string_view line) { Add(String(line)); });
  });
}

String TStrings::DelimitedWith(Char delimiter, Char quote, bool strict) const {
  int n = Count();
  if (n == 1 && Get(0).empty()) return String(2, quote);
  String result;
  for (int i = 0; i < n; ++i) {
    String s = Get(i);
    bool needs_quotes = std::any_of(s.begin(), s.end(), [&](Char c) {
      return c == u'\0' || c == quote || c == delimiter || (!strict && c <= u' ');
    });
    if (needs_quotes) {
      String q(1, quote);
      for (Char c : s) {
        q += c;
        if (c == quote) q += c;
      }
      s = q + quote;
    }
    if (i > 0) result += delimiter;
    result += s;
  }
  return result;
}

void TStrings::SetDelimitedWith(const String& Value, Char delimiter, Char quote, bool strict) {
  auto blank = [&](size_t p) { return !strict && p < Value.size() && Value[p] >= 1 && Value[p] <= u' '; };
  WhileUpdating(*this, [&] {
    Clear();
    size_t p = 0, n = Value.size();
    while (blank(p)) ++p;
    while (p < n) {
      String s;
      if (Value[p] == quote) {
        // Quoted item: doubled quotes stand for one; ends at the closing quote or the end of the text.
        ++p;
        while (p < n) {
          if (Value[p] == quote) {
            if (p + 1 < n && Value[p + 1] == quote) {
              s += quote;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          s += Value[p++];
        }
      } else {
        size_t start = p;
        while (p < n && Value[p] != delimiter && (strict || Value[p] > u' ')) ++p;
        s = Value.substr(start, p - start);
      }
      Add(s);
      while (blank(p)) ++p;
      if (p < n && Value[p] == delimiter) {
        if (p + 1 == n) Add(String());
        do ++p;
        while (blank(p));
      }
    }
  });
}

String TStrings::CommaText() const { return DelimitedWith(u',', u'"', false); }
void TStrings::SetCommaText(const String& Value) { SetDelimitedWith(Value, u',', u'"', false); }
String TStrings::DelimitedText() const { return DelimitedWith(delimiter_, quote_char_, strict_delimiter_); }
void TStrings::SetDelimitedText(const String& Value) {
  SetDelimitedWith(Value, delimiter_, quote_char_, strict_delimiter_);
}

namespace {

String DecodeUtf16(std::string_view bytes, size_t from, bool big_endian) {
  String s;
  s.reserve((bytes.size() - from) / 2);
  size_t i = from;
  for (; i + 1 < bytes.size(); i += 2) {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    s += static_cast<Char>(big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0));
  }
  if (i < bytes.size()) s += u'\uFFFD';  // a dangling odd byte
  return s;
}

std::string EncodeText(const String& text, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::UTF8: return "\xEF\xBB\xBF" + StringToUtf8(text);
    case TTextEncoding::Unicode:
    case TTextEncoding::BigEndianUnicode: {
      bool be = encoding == TTextEncoding::BigEndianUnicode;
      std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
      for (Char c : text) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += be ? hi : lo;
        out += be ? lo : hi;
      }
      return out;
    }
    default: return StringToAnsi(text, CP_ACP);
  }
}

}  // namespace

namespace {
// The bytes of Stream from its position to its end, the stream passed: a stream in memory is viewed where it lies;
// any other's are read into Room(size), a place for size bytes.
template <class Room>
std::string_view TakeStreamBytes(TStream* Stream, Room&& room) {
  const Int64 position = Stream->Position();
  const size_t size = static_cast<size_t>(std::max<Int64>(Stream->Size() - position, 0));
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream)) {
    Stream->Seek(static_cast<Int64>(size), soCurrent);
    return size ? std::string_view(static_cast<const char*>(memory->Memory()) + position, size) : std::string_view();
  }
  char* const at = room(size);
  Stream->ReadBuffer(at, static_cast<Int64>(size));
  return std::string_view(at, size);
}

struct StreamBytes {
  std::string copy;
  std::string_view bytes;
  explicit StreamBytes(TStream* Stream)
      : bytes(TakeStreamBytes(Stream, [this](size_t size) {
          copy.resize(size);
          return copy.data();
        })) {}
};

// The encoding Bytes are read in (Encoding unless it is Default: then the byte order mark's, or the code page's),
// and the bytes of the mark, which are not text.
TTextEncoding EncodingOf(std::string_view Bytes, TTextEncoding Encoding, size_t& Skip) {
  auto starts = [&](std::string_view bom) { return Bytes.compare(0, bom.size(), bom) == 0; };
  TTextEncoding found = TTextEncoding::Ansi;
  Skip = 0;
  if (starts("\xEF\xBB\xBF"))
    found = TTextEncoding::UTF8, Skip = 3;
  else if (starts("\xFF\xFE"))
    found = TTextEncoding::Unicode, Skip = 2;
  else if (starts("\xFE\xFF"))
    found = TTextEncoding::BigEndianUnicode, Skip = 2;
  if (Encoding != TTextEncoding::Default && Encoding != found) {
    found = Encoding;
    Skip = 0;
  }
  return found;
}

String DecodeText(std::string_view Bytes, TTextEncoding Encoding, size_t Skip) {
  switch (Encoding) {
    case TTextEncoding::UTF8: return Utf8ToString(Bytes.substr(Skip));
    case TTextEncoding::Unicode: return DecodeUtf16(Bytes, Skip, false);
    case TTextEncoding::BigEndianUnicode: return DecodeUtf16(Bytes, Skip, true);
    default: return AnsiToString(Bytes, CP_ACP);
  }
}
}  // namespace

String ReadStreamText(TStream* Stream, TTextEncoding Encoding, TTextEncoding& Found) {
  const StreamBytes read(Stream);
  size_t skip;
  Found = EncodingOf(read.bytes, Encoding, skip);
  return DecodeText(read.bytes, Found, skip);
}

std::unique_ptr<char16_t[]> ReadStreamBlock(TStream* Stream, size_t& Units,
                                            const std::function<void(std::string_view)>& Inspect) {
  // The bytes of a stream not in memory are read into the upper half of the block their text takes in a code page of
  // one byte a character, and widened there in place from the front: unit i covers bytes 2i and 2i + 1 of the block,
  // below byte i + 1 of the text (at n + i + 1 of n bytes), and the widening reads each byte before it writes its
  // unit. The bytes are then never held beside their text.
  std::unique_ptr<char16_t[]> block;
  const std::string_view bytes = TakeStreamBytes(Stream, [&block](size_t size) {
    block = std::make_unique_for_overwrite<char16_t[]>(size);
    return reinterpret_cast<char*>(block.get()) + size;
  });
  if (Inspect) Inspect(bytes);
  size_t skip;
  const TTextEncoding found = EncodingOf(bytes, TTextEncoding::Default, skip);
  if (found == TTextEncoding::Ansi) {
    if (!block) block = std::make_unique_for_overwrite<char16_t[]>(bytes.size());
    if (DecodeSingleByte(CP_ACP, bytes, block.get())) {
      Units = bytes.size();
      return block;
    }
  }
  // Any other encoding is decoded apart, from the bytes where they lie; its text then takes the block the bytes were
  // read into, which has room for a unit a byte (UTF-8 and UTF-16 give no more).
  const String text = DecodeText(bytes, found, skip);
  if (!block || text.size() > bytes.size()) block = std::make_unique_for_overwrite<char16_t[]>(text.size());
  std::copy(text.begin(), text.end(), block.get());
  Units = text.size();
  return block;
}

void TStrings::LoadFromStream(TStream* Stream, TTextEncoding Encoding) {
  SetText(ReadStreamText(Stream, Encoding, encoding_));
}

void TStrings::SaveToStream(TStream* Stream, TTextEncoding Encoding) const {
  if (Encoding == TTextEncoding::Default) Encoding = encoding_;
  std::string bytes = EncodeText(Text(), Encoding);
  Stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TStrings::LoadFromFile(const String& FileName, TTextEncoding Encoding) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream, Encoding);
}

void TStrings::SaveToFile(const String& FileName, TTextEncoding Encoding) const {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream, Encoding);
}

// ---- TStringList -----------------------------------------------------------------------------------------

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (owns_objects_)
    for (Item& item : items_) FreeAndNil(item.object);
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) Error(kListIndexError, Index);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::Add(const String& S) { return AddObject(S, nullptr); }

int TStringList::Add(String&& S) { return AddItem(std::move(S), nullptr); }

int TStringList::AddObject(const String& S, TObject* AObject) { return AddItem(S, AObject); }

int TStringList::AddItem(String S, TObject* AObject) {
  int index = Count();
  if (sorted_) {
    if (Find(S, index)) {
      if (duplicates_ == dupIgnore) return index;
      if (duplicates_ == dupError) throw EStringListError(u"Список строк не допускает повторов");
    }
  }
  InsertItem(index, std::move(S), AObject);
  return index;
}

void TStringList::Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
  if (sorted_) throw EStringListError(u"Операция недопустима для отсортированного списка");
  if (Index < 0 || Index > Count()) Error(kListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, String S, TObject* AObject) {
  Changing();
  items_.insert(items_.begin() + Index, Item{std::move(S), AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  TObject* object = items_[Index].object;
  items_.erase(items_.begin() + Index);
  if (owns_objects_ && object) object->Free();
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  old.swap(items_);
  if (owns_objects_)
    for (Item& item : old) FreeAndNil(item.object);
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  std::swap(items_[Index1], items_[Index2]);
  Changed();
}

String TStringList::Get(int Index) const { return StringRef(Index); }

const String& TStringList::StringRef(int Index) const {
  CheckIndex(Index);
  return items_[Index].text;
}

void TStringList::Put(int Index, const String& S) {
  if (sorted_) throw EStringListError(u"Операция недопустима для отсортированного списка");
  CheckIndex(Index);
  Changing();
  items_[Index].text = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return items_[Index].object;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  items_[Index].object = AObject;
  Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) Error(kListCapacityError, NewCapacity);
  items_.reserve(NewCapacity);
}

int TStringList::CompareStrings(const String& S1, const String& S2) const {
  int r = AnsiCompareText(S1, S2);
  // Case decides only between otherwise equal texts, lower case first, as the locale sorts.
  if (r == 0 && case_sensitive_) r = -CompareStr(S1, S2);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

bool TStringList::Find(const String& S, int& Index) const {
  bool found = false;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(items_[mid].text, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int TStringList::IndexOf(const String& S) const {
  int index;
  if (sorted_) return Find(S, index) ? index : -1;
  for (index = 0; index < Count(); ++index)
    if (CompareStrings(items_[index].text, S) == 0) return index;
  return -1;
}

void TStringList::Sort() {
  CustomSort(
      [](TStringList* list, int a, int b) { return list->CompareStrings(list->items_[a].text, list->items_[b].text); });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  if (sorted_ || Count() < 2) return;
  Changing();
  // The comparer sees the items in their old places; the order found is applied afterwards.
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  const auto before = [&](int a, int b) { return Compare(this, a, b) < 0; };
  // A list already in order (a server's listing often is) is left as it is after one pass.
  if (std::is_sorted(order.begin(), order.end(), before)) {
    Changed();
    return;
  }
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  if (Value) Sort();
  sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (case_sensitive_ == Value) return;
  case_sensitive_ = Value;
  if (sorted_) {
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

// ---- TCollection -----------------------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (collection_ == Value) return;
  if (collection_) collection_->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int current = Index();
  if (current < 0 || current == Value) return;
  auto& items = collection_->items_;
  if (Value < 0 || Value >= static_cast<int>(items.size())) TList::Error(kListIndexError, Value);
  items.erase(items.begin() + current);
  items.insert(items.begin() + Value, this);
  Changed(true);
}

String TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::Changed(bool AllItems) {
  if (collection_ && collection_->update_count_ == 0) collection_->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(ItemFactory ItemClass, TPersistent* Owner)
    : item_class_(std::move(ItemClass)), owner_(Owner) {}

TCollection::~TCollection() {
  update_count_ = 1;
  OnUpdate = nullptr;
  Clear();
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = item_class_(this);
  if (item->collection_ != this) item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Insert(int Index) {
  if (Index < 0 || Index > Count()) TList::Error(kListIndexError, Index);
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index) {
  Notify(Items(Index), cnDeleting);
  items_[Index]->Free();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  while (!items_.empty()) items_.back()->Free();
  EndUpdate();
}

void TCollection::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TCollection*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  WhileUpdating(*this, [&] {
    Clear();
    for (TCollectionItem* item : source->items_) Add()->Assign(item);
  });
}

void TCollection::BeginUpdate() { ++update_count_; }

void TCollection::EndUpdate() {
  if (update_count_ > 0) --update_count_;
  Changed();
}

void TCollection::Changed() {
  if (update_count_ == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem* Item) {
  if (OnUpdate) OnUpdate(Item);
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) TList::Error(kListIndexError, Index);
  return items_[Index];
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == ID) return item;
  return nullptr;
}

void TCollection::InsertItem(TCollectionItem* Item) {
  items_.push_back(Item);
  Item->collection_ = this;
  Item->id_ = next_id_++;
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  Notify(Item, cnExtracting);
  std::erase(items_, Item);
  Item->collection_ = nullptr;
  Changed();
}

}  // namespace rtl
