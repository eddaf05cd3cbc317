#include "console/TDRecLst.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/strings.h"

namespace console {
namespace {

struct Rec {
  std::int32_t v;
};

std::vector<int> values(const TtdRecordList& l) {
  std::vector<int> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.Item<Rec>(i).v);
  return out;
}

void fill(TtdRecordList& l, int n) {
  for (int i = 0; i < n; ++i) {
    Rec r{i};
    l.Add(&r);
  }
}

TEST(RecordList, StrideIsElementSizeRoundedUpToFourBytes) {
  for (auto [size, stride] : std::vector<std::pair<int, int>>{{1, 4}, {4, 4}, {5, 8}, {30, 32}, {32, 32}}) {
    TtdRecordList l(size);
    EXPECT_EQ(l.ElementSize(), stride) << size;
    EXPECT_EQ(l.MaxElementCount(), 2147483647 / stride) << size;
  }
  EXPECT_THROW(TtdRecordList(0), EtdException);
  EXPECT_THROW(TtdRecordList(2147483645), EtdException);
}

TEST(RecordList, InsertCopiesTheAskedSizeOnlyAndAddressesByStride) {
  for (int size : {30, 32}) {
    TtdRecordList l(size);
    l.SetCount(2);  // zero-filled elements
    l.Delete(1);
    l.Delete(0);
    std::array<unsigned char, 32> rec;
    rec.fill(0xAA);
    l.Add(rec.data());
    l.Add(rec.data());
    auto* first = static_cast<unsigned char*>(l.rlGetItem(0));
    EXPECT_EQ(static_cast<unsigned char*>(l.rlGetItem(1)) - first, 32);
    for (int b = 0; b < 32; ++b) EXPECT_EQ(first[b], b < size ? 0xAA : 0) << "size " << size << " byte " << b;
  }
}

TEST(RecordList, CapacityGrowsByFourThenSixteenThenAQuarter) {
  TtdRecordList l(sizeof(Rec));
  std::vector<int> seen{l.Capacity()};
  for (int i = 0; i < 106; ++i) {
    Rec r{i};
    l.Add(&r);
    if (l.Capacity() != seen.back()) seen.push_back(l.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 4, 20, 36, 52, 68, 85, 106}));
}

// A list of records so large that one is all it may hold: its block grows to that one, not to the usual four, and
// a further insert is refused before anything moves. The block is only reserved, never written.
TEST(RecordList, AListAtItsMostRecordsRefusesOneMore) {
  TtdRecordList l(1 << 30);
  ASSERT_EQ(l.MaxElementCount(), 1);
  l.AddSpace();
  EXPECT_EQ(l.Capacity(), 1);
  Rec r{7};
  try {
    l.Insert(1, &r);
    ADD_FAILURE() << "no exception";
  } catch (const EtdArrayException& e) {
    const std::string m = rtl::StringToUtf8(e.Message());
    EXPECT_NE(m.find("rlExpand"), std::string::npos) << m;
    EXPECT_NE(m.find("-unnamed-"), std::string::npos) << m;
  }
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Capacity(), 1);
}

// A record written into the space AddSpace gives leaves the list as Add of it does: count, capacity, order.
TEST(RecordList, AddSpaceGrowsAndOrdersAsAdd) {
  TtdRecordList added(sizeof(Rec)), spaced(sizeof(Rec));
  for (int i = 0; i < 106; ++i) {
    const Rec r{105 - i};
    added.Add(&r);
    std::memcpy(spaced.AddSpace(), &r, sizeof r);
    ASSERT_EQ(spaced.Count(), added.Count()) << i;
    ASSERT_EQ(spaced.Capacity(), added.Capacity()) << i;
    ASSERT_EQ(spaced.IsSorted(), added.IsSorted()) << i;
  }
  EXPECT_EQ(values(spaced), values(added));
}

// Records added many at once leave the list as the same records added one by one: count, capacity, sorted flag.
TEST(RecordList, AddSpaceOfManyGrowsAndOrdersAsSingleAdditions) {
  for (const std::vector<int>& runs : {std::vector<int>{1, 1, 2}, {0, 3, 0, 17, 40}, {106}, {4, 16, 16, 1}}) {
    TtdRecordList added(sizeof(Rec)), spaced(sizeof(Rec));
    int next = 0;
    for (int n : runs) {
      auto* first = static_cast<Rec*>(spaced.AddSpace(n));
      for (int i = 0; i < n; ++i, ++next) {
        const Rec r{next};
        added.Add(&r);
        std::memcpy(first + i, &r, sizeof r);
      }
      ASSERT_EQ(spaced.Count(), added.Count()) << n;
      ASSERT_EQ(spaced.Capacity(), added.Capacity()) << n;
      ASSERT_EQ(spaced.IsSorted(), added.IsSorted()) << n;
    }
    EXPECT_EQ(values(spaced), values(added));
  }
}

TEST(RecordList, ClearKeepsTheBlockAndNewRecordsReuseIt) {
  TtdRecordList l(sizeof(Rec));
  fill(l, 5);
  void* block = l.First();
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 20);
  fill(l, 3);
  EXPECT_EQ(l.First(), block);
  EXPECT_EQ(values(l), (std::vector<int>{0, 1, 2}));
}

TEST(RecordList, InsertDeleteMoveExchangeKeepOrder) {
  TtdRecordList l(sizeof(Rec));
  fill(l, 4);
  Rec r{9};
  l.Insert(4, &r);  // at Count: appends
  l.Insert(1, &r);
  EXPECT_EQ(values(l), (std::vector<int>{0, 9, 1, 2, 3, 9}));
  l.Delete(1);
  l.Delete(4);
  EXPECT_EQ(values(l), (std::vector<int>{0, 1, 2, 3}));
  l.Move(0, 2);
  EXPECT_EQ(values(l), (std::vector<int>{1, 2, 0, 3}));
  l.Move(3, 0);
  EXPECT_EQ(values(l), (std::vector<int>{3, 1, 2, 0}));
  l.Exchange(0, 3);
  EXPECT_EQ(values(l), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(static_cast<Rec*>(l.Last())->v, 3);
  EXPECT_EQ(l.Items<Rec>().size(), 4u);
  EXPECT_EQ(l.Items<Rec>()[2].v, 2);
  using Pair = std::array<Rec, 2>;  // a record of another size
  EXPECT_THROW(l.Items<Pair>(), EtdException);
  l.SetCapacity(2);  // below the count: the count follows
  EXPECT_EQ(values(l), (std::vector<int>{0, 1}));
  l.Clear();
  EXPECT_EQ(l.Last(), nullptr);
}

TEST(RecordList, SortedFlagRules) {
  TtdRecordList l(sizeof(Rec));
  Rec r{1};
  struct Step {
    const char* what;
    std::function<void()> op;
    bool sorted;
  };
  const std::vector<Step> steps = {
      {"new list", [] {}, true},
      {"first insert", [&] { l.Add(&r); }, true},
      {"second insert", [&] { l.Add(&r); }, false},
      {"third insert", [&] { l.Insert(0, &r); }, false},
      {"delete leaving two", [&] { l.Delete(0); }, false},
      {"delete leaving one", [&] { l.Delete(0); }, true},
      {"insert again", [&] { l.Add(&r); }, false},
      {"clear", [&] { l.Clear(); }, true},
      {"count grown with zeros", [&] { l.SetCount(3); }, false},
      {"delete to one", [&] { l.Delete(2), l.Delete(1); }, true},
      {"equal move", [&] { l.Move(0, 0); }, true},
      {"exchange", [&] { l.Exchange(0, 0); }, false},
      {"delete to zero", [&] { l.Delete(0); }, true},
      {"two records moved", [&] { l.Add(&r), l.Add(&r), l.Move(0, 1); }, false},
  };
  for (const Step& s : steps) {
    s.op();
    EXPECT_EQ(l.IsSorted(), s.sorted) << s.what;
  }
}

TEST(RecordList, MisuseRaisesWithItsValuesAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(TtdRecordList&)> op;
    const char* method;
    int index;
  };
  Rec r{7};
  const std::vector<Case> cases = {
      {"insert past the end", [&](TtdRecordList& l) { l.Insert(4, &r); }, "Insert", 4},
      {"insert before the start", [&](TtdRecordList& l) { l.Insert(-1, &r); }, "Insert", -1},
      {"insert nil", [](TtdRecordList& l) { l.Insert(1, nullptr); }, "Insert", 1},
      {"get -1", [](TtdRecordList& l) { l.rlGetItem(-1); }, "rlGetItem", -1},
      {"get Count", [](TtdRecordList& l) { l.rlGetItem(3); }, "rlGetItem", 3},
      {"delete Count", [](TtdRecordList& l) { l.Delete(3); }, "Delete", 3},
      {"move from bad", [](TtdRecordList& l) { l.Move(5, 9); }, "Move", 5},
      {"move to bad", [](TtdRecordList& l) { l.Move(0, 3); }, "Move", 3},
      {"exchange with Count", [](TtdRecordList& l) { l.Exchange(1, 3); }, "Exchange", 3},
      {"capacity above the maximum", [](TtdRecordList& l) { l.SetCapacity(l.MaxElementCount() + 1); }, "rlSetCapacity",
       0},
  };
  for (const Case& c : cases) {
    TtdRecordList l(sizeof(Rec));
    fill(l, 3);
    const int capacity = l.Capacity();
    const bool sorted = l.IsSorted();
    try {
      c.op(l);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const EtdArrayException& e) {
      const std::string m = rtl::StringToUtf8(e.Message());
      for (std::string part : {std::string("TDRecLst"), std::string("TtdRecordList"), std::string(c.method),
                               std::string("-unnamed-"), std::to_string(c.index)})
        EXPECT_NE(m.find(part), std::string::npos) << c.what << ": " << m << " lacks " << part;
    }
    EXPECT_EQ(values(l), (std::vector<int>{0, 1, 2})) << c.what;
    EXPECT_EQ(l.Capacity(), capacity) << c.what;
    EXPECT_EQ(l.IsSorted(), sorted) << c.what;
    EXPECT_EQ(l.Name(), "-unnamed-");
  }
}

TEST(RecordList, NamedListCarriesItsNameInErrors) {
  TtdRecordList l(sizeof(Rec));
  l.SetName("parametry");
  try {
    l.Delete(0);
    FAIL();
  } catch (const EtdArrayException& e) {
    EXPECT_NE(rtl::StringToUtf8(e.Message()).find("parametry"), std::string::npos);
  }
}

}  // namespace
}  // namespace console
