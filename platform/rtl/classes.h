#pragma once
// The class library's base objects and containers: TObject, TPersistent, TComponent (ownership and free
// notifications), TList, TThreadList, TStrings/TStringList and TCollection. Semantics follow the platform's
// class library; properties are getter methods with a Set... counterpart.
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/types.h"

namespace rtl {

class TStream;

// ---- TObject ---------------------------------------------------------------------------------------------
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The unqualified name of the object's dynamic class ("TStringList", "TForm3").
  String ClassName() const;
  // Destroys the object (it must have been created with new); BeforeDestruction runs first.
  void Free();
  // Hooks around the object's life: a class that must call virtual methods of its descendants once they
  // are fully built does it in AfterConstruction, which the creating code calls right after new.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
};

// Creates an object as the class library does: the constructor, then AfterConstruction (which the constructor
// cannot reach in the descendants). An exception from AfterConstruction frees the object.
template <class T, class... Args>
T* CreateObject(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  ScopeExit unmade([obj] { delete obj; });
  obj->AfterConstruction();
  unmade.Dismiss();
  return obj;
}

// Frees the object and clears the pointer; a nil pointer is allowed, as with Free on nil.
template <class T>
void FreeAndNil(T*& obj) {
  T* p = obj;
  obj = nullptr;
  if (p) p->Free();
}

// ---- TPersistent -----------------------------------------------------------------------------------------
class TFiler;

class TPersistent : public TObject {
 public:
  // Copies Source into this object; the default asks Source to AssignTo this object, and raises
  // EConvertError "Невозможно присвоить <source class> объекту <this class>" when neither side knows how.
  virtual void Assign(TPersistent* Source);

 protected:
  friend class TFiler;
  virtual void AssignTo(TPersistent* Dest);
  // Names the properties a stream stores for this object (filer.h); a descendant calls its base first.
  virtual void DefineProperties(TFiler* Filer) {}
  [[noreturn]] void AssignError(TPersistent* Source);
};

// ---- TComponent ------------------------------------------------------------------------------------------
enum TComponentStateBit : unsigned {
  csLoading = 0x01,
  csReading = 0x02,
  csWriting = 0x04,
  csDestroying = 0x08,
  csDesigning = 0x10,
  csAncestor = 0x20,
  csUpdating = 0x40,
  csFixups = 0x80,
  csFreeNotification = 0x100,
  csInline = 0x200,
  csDesignInstance = 0x400,
};
using TComponentState = unsigned;

enum TOperation { opInsert, opRemove };

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TPersistent {
 public:
  // An owned component is freed by its owner; it must be created with new. Free (not delete) is the way to
  // destroy a component: it tells partners and the owner, and frees what it owns, before any destructor runs.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int Index) const;               // EListError when out of range
  int ComponentIndex() const;                            // position in the owner's list, -1 without owner
  TComponent* FindComponent(const String& AName) const;  // case-insensitive, nullptr if absent

  const String& Name() const { return name_; }
  // Raises EComponentError "Компонент с именем %s уже существует" when a sibling has that name.
  virtual void SetName(const String& NewName);
  NativeInt Tag() const { return tag_; }
  void SetTag(NativeInt v) { tag_ = v; }
  TComponentState ComponentState() const { return state_; }

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();

  // After FreeNotification(C), C receives Notification(this, opRemove) when this component is destroyed, and
  // this one hears of C's end the same way (the link is mutual). Siblings of one owner need no link.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Ends loading: clears csLoading.
  virtual void Loaded();
  // Whether Loaded has run for this component (a component built in code gets it from the class library once).
  bool WasLoaded() const { return loaded_; }
  // Sets csDestroying; BeforeDestruction (Free) and the destructor call it.
  void Destroying();

 protected:
  // Sent to an owner (and passed on to everything it owns) when a component is inserted or removed, and to
  // free-notification partners when one is destroyed.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void SetState(TComponentState bits, bool on);
  friend class TReader;  // loading and writing states
  friend class TWriter;

 private:
  void RemoveNotificationLink(TComponent* AComponent);
  void ReleaseLinks();

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> free_notifies_;
  String name_;
  NativeInt tag_ = 0;
  TComponentState state_ = 0;
  bool loaded_ = false;
};

// ---- TList -----------------------------------------------------------------------------------------------
// The message of an index outside a list (%d: the index), for TList::Error and TStrings::Error: every list, the
// class library's and its controls' alike, says it in the same words.
extern const char16_t kListIndexError[];

using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

class TList : public TObject {
 public:
  ~TList() override = default;

  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int Remove(void* Item);     // index the item had, -1 if absent
  void* Extract(void* Item);  // removes without freeing; nullptr if absent
  int IndexOf(void* Item) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Pack();  // removes nil entries
  void Sort(const TListSortCompare& Compare);
  virtual void Clear();

  int Count() const { return static_cast<int>(items_.size()); }
  void SetCount(int NewCount);
  int Capacity() const { return capacity_; }
  void SetCapacity(int NewCapacity);
  void* Items(int Index) const;
  void SetItems(int Index, void* Item);
  void* operator[](int Index) const { return Items(Index); }
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }
  std::vector<void*>::const_iterator begin() const { return items_.begin(); }
  std::vector<void*>::const_iterator end() const { return items_.end(); }

  [[noreturn]] static void Error(const char16_t* Fmt, int Data);

 private:
  void CheckIndex(int Index) const;
  void Grow();

  std::vector<void*> items_;
  int capacity_ = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list guarded by a re-entrant lock. Add honours Duplicates (dupIgnore by default).
class TThreadList : public TObject {
 public:
  void Add(void* Item);
  void Remove(void* Item);
  void Clear();
  TList* LockList();
  void UnlockList();
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates v) { duplicates_ = v; }

 private:
  std::recursive_mutex lock_;
  TList list_;
  TDuplicates duplicates_ = dupIgnore;
};

// ---- TStrings --------------------------------------------------------------------------------------------
// How LoadFromStream read the text and how SaveToStream writes it. Default: detect a BOM on load (else the
// ANSI code page 1251); on save, the encoding the list was loaded with (ANSI when never loaded).
enum class TTextEncoding { Default, Ansi, UTF8, Unicode, BigEndianUnicode };

class TStrings : public TPersistent {
 public:
  virtual int Add(const String& S);
  virtual int AddObject(const String& S, TObject* AObject);
  void Append(const String& S) { Add(S); }
  void AddStrings(TStrings* Strings);
  void Assign(TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return update_count_; }
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  // Deletes Number strings from Index on: as many Deletes, or one change where the list can make it at once.
  virtual void DeleteRange(int Index, int Number);
  virtual void Insert(int Index, const String& S) = 0;
  virtual void InsertObject(int Index, const String& S, TObject* AObject);
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  virtual int IndexOf(const String& S) const;
  int IndexOfName(const String& Name) const;
  int IndexOfObject(TObject* AObject) const;
  bool Equals(const TStrings* Strings) const;

  virtual int Count() const = 0;
  String Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const String& S) { Put(Index, S); }
  String operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

  // Name=Value pairs.
  String Names(int Index) const;
  String Values(const String& Name) const;
  void SetValues(const String& Name, const String& Value);  // an empty value deletes the pair
  String ValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const String& Value);
  Char NameValueSeparator() const { return name_value_separator_; }
  void SetNameValueSeparator(Char c) { name_value_separator_ = c; }

  // Every line followed by CR LF; setting splits on CR LF, lone CR and lone LF.
  virtual String Text() const;
  virtual void SetText(const String& Value);
  String CommaText() const;
  void SetCommaText(const String& Value);
  String DelimitedText() const;
  void SetDelimitedText(const String& Value);
  Char Delimiter() const { return delimiter_; }
  void SetDelimiter(Char c) { delimiter_ = c; }
  Char QuoteChar() const { return quote_char_; }
  void SetQuoteChar(Char c) { quote_char_ = c; }
  bool StrictDelimiter() const { return strict_delimiter_; }
  void SetStrictDelimiter(bool v) { strict_delimiter_ = v; }

  void LoadFromStream(TStream* Stream, TTextEncoding Encoding = TTextEncoding::Default);
  void SaveToStream(TStream* Stream, TTextEncoding Encoding = TTextEncoding::Default) const;
  void LoadFromFile(const String& FileName, TTextEncoding Encoding = TTextEncoding::Default);
  void SaveToFile(const String& FileName, TTextEncoding Encoding = TTextEncoding::Default) const;
  TTextEncoding Encoding() const { return encoding_; }

  virtual int Capacity() const { return Count(); }
  virtual void SetCapacity(int) {}

 protected:
  virtual String Get(int Index) const = 0;
  virtual void Put(int Index, const String& S);
  virtual TObject* GetObject(int Index) const { return nullptr; }
  virtual void PutObject(int Index, TObject* AObject) {}
  virtual void SetUpdateState(bool Updating) {}
  // Compares two entries the way IndexOf and IndexOfName do (case-insensitive here).
  virtual int CompareStrings(const String& S1, const String& S2) const;
  [[noreturn]] void Error(const char16_t* Msg, int Data) const;

 private:
  String DelimitedWith(Char delimiter, Char quote, bool strict) const;
  void SetDelimitedWith(const String& Value, Char delimiter, Char quote, bool strict);

  int update_count_ = 0;
  Char delimiter_ = u',';
  Char quote_char_ = u'"';
  Char name_value_separator_ = u'=';
  bool strict_delimiter_ = false;
  TTextEncoding encoding_ = TTextEncoding::Default;
};

// ---- TStringList -----------------------------------------------------------------------------------------
class TStringList;
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
 public:
  ~TStringList() override;

  int Add(const String& S) override;
  int Add(String&& S);  // takes the text over instead of copying it
  int AddObject(const String& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const String& S) override;
  void InsertObject(int Index, const String& S, TObject* AObject) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const String& S) const override;
  int Count() const override { return static_cast<int>(items_.size()); }
  // The entry itself, where Strings gives a copy: a walk over a long list allocates nothing. Valid until the list
  // changes.
  const String& StringRef(int Index) const;
  int Capacity() const override { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int NewCapacity) override;

  // Binary search in a sorted list: true when found; Index is the match or the insertion point.
  virtual bool Find(const String& S, int& Index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates v) { duplicates_ = v; }
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool Value);
  // When set, the list frees its objects on Delete, Clear and destruction.
  bool OwnsObjects() const { return owns_objects_; }
  void SetOwnsObjects(bool v) { owns_objects_ = v; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const String& S1, const String& S2) const override;
  virtual void Changed();
  virtual void Changing();
  void InsertItem(int Index, String S, TObject* AObject);

 private:
  struct Item {
    String text;
    TObject* object = nullptr;
  };
  void CheckIndex(int Index) const;
  int AddItem(String S, TObject* AObject);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  bool owns_objects_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

// ---- TCollection -----------------------------------------------------------------------------------------
class TCollection;

class TCollectionItem : public TPersistent {
 public:
  // Joins Collection (when not nil): gets the next ID and is appended.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  void SetCollection(TCollection* Value);  // moves the item to another collection
  int ID() const { return id_; }
  int Index() const;
  void SetIndex(int Value);            // moves the item within its collection
  virtual String DisplayName() const;  // the class name unless overridden

 protected:
  // Tells the collection this item (or, with AllItems, every item) changed.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
 public:
  using ItemFactory = std::function<TCollectionItem*(TCollection*)>;
  // The factory plays the role of the item class: it creates one item joined to the collection.
  explicit TCollection(ItemFactory ItemClass, TPersistent* Owner = nullptr);
  ~TCollection() override;

  template <class T>
  static ItemFactory ItemClassOf() {
    return [](TCollection* c) -> TCollectionItem* { return new T(c); };
  }

  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  void Assign(TPersistent* Source) override;
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateCount() const { return update_count_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* Items(int Index) const;
  void SetItems(int Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }
  TCollectionItem* FindItemID(int ID) const;
  TPersistent* Owner() const { return owner_; }

  // Called whenever items change (Item = nil: the whole collection) outside BeginUpdate/EndUpdate.
  std::function<void(TCollectionItem* Item)> OnUpdate;

 protected:
  virtual void Update(TCollectionItem* Item);
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);

  ItemFactory item_class_;
  TPersistent* owner_ = nullptr;
  std::vector<TCollectionItem*> items_;
  int update_count_ = 0;
  int next_id_ = 0;
};

}  // namespace rtl
