#include "platform/rtl/classes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/rtl/strings.h"
#include "tests/platform/rtl/support/rtl_fixture.h"

namespace rtl {
namespace {

using rtl_test::ExpectRaises;

int destroyed = 0;
std::vector<std::string> events;

// Records what it is told and its own destruction ("~name", "~name@" while still owned).
class TProbe : public TComponent {
 public:
  explicit TProbe(TComponent* owner, const char* name = "") : TComponent(owner) { SetName(Utf8ToString(name)); }
  ~TProbe() override {
    ++destroyed;
    events.push_back("~" + StringToUtf8(Name()) + (Owner() ? "@" : ""));
  }
  void StartLoading() { SetState(csLoading, true); }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    events.push_back(StringToUtf8(Name()) + (op == opInsert ? " +" : " -") + StringToUtf8(c->Name()));
  }
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    destroyed = 0;
    events.clear();
  }
};

struct TForm3 : TComponent {
  using TComponent::TComponent;
};

TEST(ObjectTest, ClassNameIsTheUnqualifiedDynamicClass) {
  TComponent* form = new TForm3(nullptr);
  TObject* list = new TStringList;
  EXPECT_EQ(StringToUtf8(form->ClassName()), "TForm3");
  EXPECT_EQ(StringToUtf8(list->ClassName()), "TStringList");
  form->Free();
  FreeAndNil(list);
  EXPECT_EQ(list, nullptr);
  FreeAndNil(list);  // nil is allowed
}

TEST(ObjectTest, AssignBetweenUnrelatedClassesRaisesConvertError) {
  TStringList list;
  TCollection collection(TCollection::ItemClassOf<TCollectionItem>());
  ExpectRaises<EConvertError>([&] { list.Assign(&collection); },
                              u"Невозможно присвоить TCollection объекту TStringList");
  ExpectRaises<EConvertError>([&] { list.Assign(nullptr); }, u"Невозможно присвоить nil объекту TStringList");
}

TEST_F(ComponentTest, OwnerFreesEverythingItOwnsAndAFreedChildLeavesItsOwner) {
  auto* root = new TProbe(nullptr, "root");
  auto* a = new TProbe(root, "a");
  new TProbe(a, "a1");
  auto* b = new TProbe(root, "b");
  new TProbe(root, "c");
  ASSERT_EQ(root->ComponentCount(), 3);
  EXPECT_EQ(root->Components(1), b);
  EXPECT_EQ(b->ComponentIndex(), 1);

  b->Free();
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(StringToUtf8(root->Components(1)->Name()), "c");
  ExpectRaises<EListError>([&] { root->Components(2); }, u"Индекс списка вне допустимых границ (2)");

  events.clear();
  root->Free();
  EXPECT_EQ(destroyed, 5);
  // Owned components go first, last created first; each is out of its owner's list before it goes, so
  // nobody is told of it.
  EXPECT_THAT(events, ::testing::ElementsAre("~c", "~a1", "~a", "~root"));
}

TEST_F(ComponentTest, NamesAreUniquePerOwnerIgnoringCase) {
  TProbe root(nullptr, "root");
  auto* a = new TProbe(&root, "Button1");
  ExpectRaises<EComponentError>([&] { new TProbe(&root, "button1"); }, u"Компонент с именем button1 уже существует");
  EXPECT_EQ(root.ComponentCount(), 1);  // the refused one left its owner again
  a->SetName(u"Button1");               // its own name again
  a->SetName(u"BUTTON1");
  EXPECT_EQ(root.FindComponent(u"button1"), a);
  TProbe other(nullptr, "other");
  new TProbe(&other, "Button1");  // another owner may use it
  EXPECT_EQ(other.ComponentCount(), 1);
}

TEST_F(ComponentTest, OwnerHearsOfInsertAndRemoveAndPassesItOn) {
  auto* root = new TProbe(nullptr, "root");
  auto* a = new TProbe(root, "a");
  auto* b = new TProbe(root);
  b->SetName(u"b");
  b->Free();
  // A probe is named after it joined; the owner passes each notification on to what it owns (the leaving
  // one included), and all of it happens before the leaving one's destructor.
  EXPECT_THAT(events, ::testing::ElementsAre("root +", "a +", "root +", "b -b", "a -b", "root -b", "~b"));
  events.clear();
  a->Free();
  EXPECT_THAT(events, ::testing::ElementsAre("a -a", "root -a", "~a"));
  root->Free();
}

TEST_F(ComponentTest, FreeNotificationTellsThePartnerAndCanBeWithdrawn) {
  auto* images = new TProbe(nullptr, "images");
  auto* user = new TProbe(nullptr, "user");
  auto* other = new TProbe(nullptr, "other");
  images->FreeNotification(user);
  images->FreeNotification(other);
  images->RemoveFreeNotification(other);
  images->Free();
  EXPECT_THAT(events, ::testing::ElementsAre("user -images", "~images"));

  // The link is mutual: freeing the listener first leaves nothing dangling behind.
  events.clear();
  auto* source = new TProbe(nullptr, "source");
  source->FreeNotification(user);
  user->Free();
  EXPECT_THAT(events, ::testing::ElementsAre("source -user", "~user"));
  events.clear();
  source->Free();
  other->Free();
  EXPECT_THAT(events, ::testing::ElementsAre("~source", "~other"));
  EXPECT_EQ(destroyed, 4);
}

TEST_F(ComponentTest, NotificationsSeeTheLeavingComponentWhole) {
  struct TWatcher : TComponent {
    using TComponent::TComponent;
    std::string seen;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op == opRemove) seen += StringToUtf8(c->ClassName()) + (dynamic_cast<TProbe*>(c) ? "!" : "?");
    }
  };
  TWatcher watcher(nullptr);
  auto* images = new TProbe(nullptr, "images");
  images->FreeNotification(&watcher);
  images->Free();
  auto* child = new TProbe(&watcher, "child");
  child->Free();
  EXPECT_EQ(watcher.seen, "TProbe!TProbe!");
}

TEST_F(ComponentTest, LoadedClearsLoadingAndTagIsKept) {
  TProbe p(nullptr, "p");
  p.StartLoading();
  EXPECT_TRUE(p.ComponentState() & csLoading);
  p.Loaded();
  EXPECT_FALSE(p.ComponentState() & csLoading);
  p.SetTag(-7);
  EXPECT_EQ(p.Tag(), -7);
}

// ---- TList -----------------------------------------------------------------------------------------------

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(ListTest, IndexErrorsNameTheIndex) {
  TList list;
  list.Add(P(1));
  list.Add(P(2));
  struct Case {
    std::function<void()> op;
    const char16_t* message;
  };
  const Case cases[] = {
      {[&] { list.Items(-1); }, u"Индекс списка вне допустимых границ (-1)"},
      {[&] { list.Items(2); }, u"Индекс списка вне допустимых границ (2)"},
      {[&] { list.SetItems(5, nullptr); }, u"Индекс списка вне допустимых границ (5)"},
      {[&] { list.Delete(2); }, u"Индекс списка вне допустимых границ (2)"},
      {[&] { list.Insert(3, nullptr); }, u"Индекс списка вне допустимых границ (3)"},
      {[&] { list.Exchange(0, 2); }, u"Индекс списка вне допустимых границ (2)"},
      {[&] { list.Move(0, 9); }, u"Индекс списка вне допустимых границ (9)"},
      {[&] { list.Move(-1, 0); }, u"Индекс списка вне допустимых границ (-1)"},
      {[&] { list.SetCapacity(1); }, u"Ёмкость списка вне допустимых границ (1)"},
  };
  for (const Case& c : cases) ExpectRaises<EListError>(c.op, c.message);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], P(2));
}

TEST(ListTest, CapacityGrowsInThePlatformSteps) {
  TList list;
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    list.Add(P(i));
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  EXPECT_THAT(capacities, ::testing::ElementsAre(4, 8, 12, 28, 44, 60, 76, 95, 118));
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(ListTest, EditingOperations) {
  TList list;
  for (int v : {5, 0, 3, 0, 1}) list.Add(P(v));
  list.Pack();
  ASSERT_EQ(list.Count(), 3);
  list.Sort(
      [](void* a, void* b) { return static_cast<int>(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b)); });
  EXPECT_THAT(std::vector<void*>(list.begin(), list.end()), ::testing::ElementsAre(P(1), P(3), P(5)));
  list.Move(0, 2);
  list.Exchange(0, 1);
  list.Insert(0, P(9));
  EXPECT_THAT(std::vector<void*>(list.begin(), list.end()), ::testing::ElementsAre(P(9), P(5), P(3), P(1)));
  EXPECT_EQ(list.Remove(P(3)), 2);
  EXPECT_EQ(list.Remove(P(3)), -1);
  EXPECT_EQ(list.Extract(P(9)), P(9));
  EXPECT_EQ(list.Extract(P(9)), nullptr);
  EXPECT_EQ(list.IndexOf(P(1)), 1);
  EXPECT_EQ(list.First(), P(5));
  EXPECT_EQ(list.Last(), P(1));
}

TEST(ThreadListTest, LockedAddsFromTwoThreadsAreAllKeptAndDuplicatesIgnored) {
  TThreadList list;
  auto worker = [&](intptr_t base) {
    for (intptr_t i = 1; i <= 1000; ++i) {
      TList* l = list.LockList();
      l->Add(P(base + i));
      list.UnlockList();
    }
  };
  std::thread t1(worker, 0), t2(worker, 10000);
  t1.join();
  t2.join();
  list.Add(P(1));  // already there
  EXPECT_EQ(list.LockList()->Count(), 2000);
  list.UnlockList();
  list.SetDuplicates(dupError);
  ExpectRaises<EListError>([&] { list.Add(P(0x1F)); }, u"Список не допускает повторов ($01F)");
}

// ---- TCollection -----------------------------------------------------------------------------------------

struct TColumn : TCollectionItem {
  using TCollectionItem::TCollectionItem;
  ~TColumn() override { ++destroyed; }
  String caption;
  void Assign(TPersistent* source) override {
    if (auto* c = dynamic_cast<TColumn*>(source)) {
      caption = c->caption;
      Changed(false);
    } else {
      TCollectionItem::Assign(source);
    }
  }
  void Touch() { Changed(false); }
};

TEST(CollectionTest, ItemsJoinWithIdsMoveAndLeave) {
  destroyed = 0;
  TStringList owner;
  std::vector<TCollectionItem*> updates;
  {
    TCollection columns(TCollection::ItemClassOf<TColumn>(), &owner);
    columns.OnUpdate = [&](TCollectionItem* item) { updates.push_back(item); };
    auto* a = static_cast<TColumn*>(columns.Add());
    auto* b = static_cast<TColumn*>(columns.Add());
    auto* c = static_cast<TColumn*>(columns.Insert(0));
    EXPECT_EQ(columns.Owner(), &owner);
    EXPECT_EQ(c->Collection(), &columns);
    EXPECT_EQ((std::vector<int>{columns.Items(0)->ID(), columns.Items(1)->ID(), columns.Items(2)->ID()}),
              (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(b->Index(), 2);
    b->SetIndex(0);
    EXPECT_EQ(columns.Items(0), b);
    EXPECT_EQ(columns.FindItemID(2), c);
    ExpectRaises<EListError>([&] { columns.Items(3); }, u"Индекс списка вне допустимых границ (3)");

    updates.clear();
    a->Touch();
    columns.BeginUpdate();
    a->Touch();
    b->Touch();
    columns.EndUpdate();
    EXPECT_THAT(updates, ::testing::ElementsAre(a, nullptr));

    columns.Delete(columns.Items(1)->Index());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(columns.Count(), 2);

    TCollection other(TCollection::ItemClassOf<TColumn>());
    b->caption = u"Speed";
    other.Assign(&columns);
    EXPECT_EQ(static_cast<TColumn*>(other.Items(0))->caption, u"Speed");
    a->SetCollection(&other);
    EXPECT_EQ(columns.Count(), 1);
    EXPECT_EQ(other.Count(), 3);
    EXPECT_EQ(a->ID(), 2);  // a new ID in the new collection
  }
  EXPECT_EQ(destroyed, 5);
}

}  // namespace
}  // namespace rtl
