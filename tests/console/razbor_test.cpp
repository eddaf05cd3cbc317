#include "console/Razbor.h"

#include <gtest/gtest.h>

#include "console/Kontroller.h"
#include "support/model_fixture.h"

namespace console::test {
namespace {

class Parsing : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    SozdatLTR(u"89001234567");
  }

  // Wraps every field kind's status parser so that its calls are recorded as "kind|line|time" (line without
  // its CR) before the common routine runs.
  void recordParsers() {
    for (int kod : {0, 1, 3, 5, 6}) {
      DeviceKind& k = *deviceKind(kod);
      k.Sostoyanie = [this, kod, inner = k.Sostoyanie](const rtl::String& s, const rtl::String& t) {
        EXPECT_EQ(s.back(), u'\r');
        calls.push_back(std::to_string(kod) + "|" + utf8(s.substr(0, s.size() - 1)) + "|" + utf8(t));
        inner(s, t);
      };
    }
  }

  // Every device must be drawable: its tile rows come from its own kind and its id has its rows.
  void expectConsistent() {
    for (rtl::Integer i = 0; i < spisok_ustroistv.Count(); ++i) {
      EXPECT_NO_THROW(zapolnit_plitku(i));
      if (ustroistvo(i).tip != kind::LTR40) {
        EXPECT_EQ(spisok_plitki.Count(), deviceKind(ustroistvo(i).tip)->strok());
      }
    }
    for (rtl::Integer p = 0; p < spisok_parametrov.Count(); ++p) EXPECT_GE(naiti_po_id(parametr(p).id), 0);
  }

  std::vector<std::string> calls;
};

TEST_F(Parsing, StatusMessageOfEveryKind) {
  recordParsers();
  razbor_sostoyaniya(u"$LTRT10120005\r0001a\r1002b\r3003c\r5004d\r60Ae\r61Ff\rZZZ\r");
  EXPECT_EQ(devices(), "9:,0:001,1:002,3:003,5:004,6:10,6:31");
  EXPECT_EQ(calls, (std::vector<std::string>{"0|0001a|", "1|1002b|", "3|3003c|", "5|5004d|", "6|60Ae|", "6|61Ff|"}));
  EXPECT_EQ(vremya_kontrollera, u"12:00:05");
  for (rtl::Integer id = 2; id <= 7; ++id) EXPECT_EQ(value(id, 0), "12:00:05") << id;
  EXPECT_EQ(value(1, 1), "Норма");
  EXPECT_EQ(view.rebuilds, 1);
  expectConsistent();
}

TEST_F(Parsing, StatusMessageReplacesTheFieldDevices) {
  razbor_sobytii(u"1000050007\r");  // an event for a Дилок 7Т not yet known adds it
  EXPECT_EQ(devices(), "9:,0:007");
  razbor_sostoyaniya(u"$LTRT10120005\r5004d\r");
  EXPECT_EQ(devices(), "9:,5:004");
  razbor_sostoyaniya(u"$LTRT10120005\r");
  EXPECT_EQ(devices(), "9:");
  EXPECT_EQ(spisok_parametrov.Count(), 5);
  EXPECT_EQ(view.rebuilds, 3);
}

// A status names at most as many devices as a controller relays. One naming more is refused whole, as it stands:
// the devices, their rows and the tiles stay those of the status before, and the event log says why. Device lines
// are counted as the parser reads them: by their first character, after CR or CR LF, the text after the last CR
// not at all, a device line that fails to parse among them.
TEST_F(Parsing, AStatusNamingMoreDevicesThanTheBoundIsRefusedWhole) {
  // `devices` device lines of the five kinds in turn, each of its own number, `end` after each line.
  const auto status = [](int devices, const char16_t* end, const char16_t* tail = u"") {
    rtl::String t = rtl::String(u"$LTRT10133333") + end + u"CTRL2" + end + u"2001" + end;
    for (int i = 0; i < devices; ++i) {
      const char16_t kod = u"01356"[i % 5];
      t += rtl::String(1, kod) + (kod == u'6' ? rtl::IntToHex(i, 2) : rtl::Format(u"%.3d", {i})) + u"a" + end;
    }
    return t + tail;
  };
  const struct {
    rtl::String text;
    bool applied;
  } cases[] = {
      {status(predel_ustroistv, u"\r"), true},
      {status(predel_ustroistv + 1, u"\r"), false},
      {status(predel_ustroistv, u"\r\n"), true},
      {status(predel_ustroistv + 1, u"\r\n"), false},
      {status(predel_ustroistv, u"\r", u"0999a"), true},        // a line not ended: no line
      {status(predel_ustroistv, u"\r", u"6ZZ\r"), false},       // a device line whose number is no number
      {status(predel_ustroistv, u"\r", u"\n\n0999a\r"), true},  // after CR LF, a line that starts with LF
      {status(predel_ustroistv * 40, u"\r"), false},
  };
  for (const auto& c : cases) {
    razbor_sostoyaniya(u"$LTRT10120005\r0001a\r5004d\r");
    const rtl::Integer id = ustroistvo(1).id;
    zapisat_parametr(id, 3, u"до", 1);
    view = {};
    EXPECT_EQ(razbor_sostoyaniya(c.text), c.applied) << utf8(c.text.substr(c.text.size() - 12));
    if (c.applied) {
      EXPECT_EQ(spisok_ustroistv.Count(), predel_ustroistv + 1);
      EXPECT_EQ(view.rebuilds, 1);
      expectConsistent();
      continue;
    }
    EXPECT_EQ(devices(), "9:,0:001,5:004");
    EXPECT_EQ(value(id, 3), "до");
    EXPECT_EQ(value(1, 3), "12:00:05");
    EXPECT_EQ(view.rebuilds, 0);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(utf8(view.lines[0].second), "Сообщение о состоянии называет больше 99 устройств: оно не разобрано");
  }
}

// An event list adds the devices it names that the model does not hold, up to as many field devices as a
// controller relays, counting those the model held before. An event of a device beyond them is skipped and its
// device not added, and the event log says once for the list how many events were; events of known devices and of
// the controller still apply. A status after such a list replaces its devices as it replaces any others.
TEST_F(Parsing, AnEventListAddsNoDeviceBeyondTheBound) {
  // The n-th device: kinds 0, 3 and 5 in turn, each with numbers from "000".
  const auto kod = [](int n) { return rtl::String(1, u"035"[n % 3]) + rtl::Format(u"%.3d", {n / 3}); };
  const auto status = [&](int first, int count) {
    rtl::String t = u"$LTRT10120005\r";
    for (int n = first; n < first + count; ++n) t += kod(n) + u"a\r";
    return t;
  };
  // An event at 12:00:01 for each of the devices first..first+count-1, and one of the controller at 12:00:02.
  const auto events = [&](int first, int count, int times = 1) {
    rtl::String t;
    for (int n = first; n < first + count; ++n)
      for (int i = 0; i < times; ++i) t += u"120001" + kod(n) + u"\r";
    return t + u"120002LTR10\r";
  };
  const auto expected = [&](int first, int count) {
    std::string d = "9:";
    for (int n = first; n < first + count; ++n)
      d += "," + std::to_string(u"035"[n % 3] - u'0') + ":" + utf8(kod(n)).substr(1);
    return d;
  };
  const int bound = predel_ustroistv;
  const struct {
    int known;                // devices 0..known-1 the model holds before the list
    int first, count, times;  // the list names devices first..first+count-1, each `times` times
    int skipped;              // events skipped: one log line when any
  } cases[] = {
      {0, 0, bound, 1, 0},                            // exactly as many new devices as fit
      {0, 0, bound + 1, 2, 2},                        // one more, named twice: both its events skipped
      {50, 0, bound, 1, 0},                           // 50 known, 49 new: the model is full
      {50, 0, bound + 1, 1, 1},                       // one more than fits with those known
      {bound, 0, bound + 3, 1, 3},                    // the model full: the known apply, three new do not
      {0, 0, 3000, 1, 3000 - bound},                  // thousands of distinct devices
      {bound, bound, 3000 - bound, 1, 3000 - bound},  // the model full, none known
  };
  razbor_sostoyaniya(u"$LTRT10120005\r");
  const rtl::Integer ryadyLTR = spisok_parametrov.Count();
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.known) + "+" + std::to_string(c.skipped);
    razbor_sostoyaniya(status(0, c.known));
    view = {};
    razbor_sobytii(events(c.first, c.count, c.times));
    EXPECT_EQ(devices(), expected(0, bound)) << name;
    for (rtl::Integer i = 1; i < spisok_ustroistv.Count(); ++i)
      EXPECT_EQ(value(ustroistvo(i).id, 0), i > c.first ? "12:00:01" : "12:00:05") << name << " " << i;
    EXPECT_EQ(value(1, 3), "12:00:02") << name;
    EXPECT_EQ(view.rebuilds, 1) << name;
    if (c.skipped == 0) {
      EXPECT_TRUE(view.lines.empty()) << name;
    } else {
      ASSERT_EQ(view.lines.size(), 1u) << name;
      EXPECT_EQ(utf8(view.lines[0].second),
                "Список событий называет устройства сверх 99, их события не разобраны: " + std::to_string(c.skipped))
          << name;
    }
    expectConsistent();

    // A status of as many other devices replaces those the list added, rows and all.
    ASSERT_TRUE(razbor_sostoyaniya(status(2000, bound))) << name;
    EXPECT_EQ(devices(), expected(2000, bound)) << name;
    rtl::Integer ryady = ryadyLTR;
    for (rtl::Integer i = 1; i < spisok_ustroistv.Count(); ++i) ryady += deviceKind(ustroistvo(i).tip)->strok();
    EXPECT_EQ(spisok_parametrov.Count(), ryady) << name;
    expectConsistent();
  }
}

TEST_F(Parsing, StatusLinesSplitAtCrOnly) {
  recordParsers();
  razbor_sostoyaniya(u"$0001a\r\n0002b\r\n\n0003c\r0004d");  // CR LF is one line end; text after the last CR is ignored
  EXPECT_EQ(calls, (std::vector<std::string>{"0|0001a|", "0|0002b|"}));
  EXPECT_EQ(devices(), "9:,0:001,0:002");
}

TEST_F(Parsing, ADeviceListedTwiceIsOneDevice) {
  recordParsers();
  razbor_sostoyaniya(u"$3007a\r3007b\r");
  EXPECT_EQ(devices(), "9:,3:007");
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(spisok_parametrov.Count(), 5 + 17);
}

// Each status deletes every device and writes the rows again over the storage and indexes the one before left.
// Whatever came before, a status leaves the model and the log as it leaves a fresh one: the same devices in the
// same order, their ids one after another, the same rows in the same order with the same values and states, every
// lookup answering the same, and the same log lines.
TEST_F(Parsing, AStatusLeavesTheModelAsAFreshOneWhateverCameBefore) {
  const char16_t* const statuses[] = {
      u"$LTRT10120005\r0001a\r0001b\r6ZZx\r3002c\r5003d\r60Ae\r1004f\r6FFg\r",  // a device twice, a line that raises
      u"$LTRT10130000\r5009d\r6G1x\r0008a\r3002c\r",                            // others, fewer, in another order
      u"$LTRT10140000\r",                                                       // none
  };
  // Devices as their place in the list; rows as the place of their device, or their id when no device has it.
  const auto snapshot = [this] {
    std::vector<std::string> s;
    const auto mesto = [](rtl::Integer id) {
      const rtl::Integer i = naiti_po_id(id);
      return i < 0 ? "id " + std::to_string(id) : "device " + std::to_string(i);
    };
    for (rtl::Integer i = 0; i < spisok_ustroistv.Count(); ++i) {
      const zapis_ustroistva& u = ustroistvo(i);
      s.push_back(std::to_string(u.tip) + ":" + u.nomer.ansi() + " found as " +
                  mesto(naiti_ustroistvo(u.nomer.str(), u.tip)) + ", id after the last " +
                  std::to_string(i > 1 ? u.id - ustroistvo(i - 1).id : 0));
    }
    for (rtl::Integer p = 0; p < spisok_parametrov.Count(); ++p) {
      const zapis_parametra& r = parametr(p);
      s.push_back(mesto(r.id) + " row " + std::to_string(r.parametr) + " " + utf8(r.znachenie.str()) + " " +
                  std::to_string(r.sostoyanie) + (naiti_parametr(r.id, r.parametr) == p ? "" : " not found"));
    }
    for (auto& [log, text] : view.lines) s.push_back("log " + utf8(text));
    return s;
  };
  const auto apply = [&](int n) {
    view.lines.clear();
    razbor_sostoyaniya(statuses[n]);
    return snapshot();
  };
  std::vector<std::vector<std::string>> fresh;
  for (int n = 0; n < 3; ++n) {
    SetUp();
    fresh.push_back(apply(n));
  }
  for (int n : {0, 1}) EXPECT_EQ(fresh[n].back().rfind("log Ошибка разбора строки", 0), 0u) << n;
  SetUp();
  std::string before;
  for (int n : {0, 1, 0, 2, 0, 0, 1, 1, 2, 1}) {
    EXPECT_EQ(apply(n), fresh[n]) << "status " << n << " after " << before;
    before += std::to_string(n) + " ";
  }
}

TEST_F(Parsing, ControllerLinesRunEveryMatchingParser) {
  razbor_sostoyaniya(u"$LTRT01101010\rCTRL3\rLEE0\rMTH3725;60\rOUT5\ru27\rLEE1u42\r");
  EXPECT_EQ(value(1, 1), "Авария");
  EXPECT_EQ(value(1, 3), "10:10:10");
  EXPECT_EQ(value(1, 6), "Вкл. нет запрета дат");  // values keep 20 characters
  EXPECT_EQ(value(1, 5), "Запрещена");             // the last line matched both LEE and "u"
  EXPECT_EQ(value(1, 8), "1:2:5");
  EXPECT_EQ(value(1, 10), "Замкнут");
  EXPECT_EQ(value(1, 11), "Разомкнут");
  EXPECT_EQ(value(1, 7), "42");
}

TEST_F(Parsing, EventListOfEveryKind) {
  recordParsers();
  vremya_kontrollera = u"09:00:00";
  razbor_sobytii(u"1200050011\r1200061022\r1200073033\r1200085044\r12000960FF\r120010LTR10\r120011X\r12\r");
  EXPECT_EQ(calls, (std::vector<std::string>{"0|0011|12:00:05", "1|1022|12:00:06", "3|3033|12:00:07", "5|5044|12:00:08",
                                             "6|60FF|12:00:09"}));
  // The ВЛ1 parser adds no device; the others do.
  EXPECT_EQ(devices(), "9:,0:011,3:033,5:044,6:15");
  EXPECT_EQ(value(2, 0), "12:00:05");
  EXPECT_EQ(value(1, 3), "12:00:10");  // the controller event, its flags read after the added "L"
  EXPECT_EQ(value(1, 2), "Открыто");
  EXPECT_EQ(vremya_kontrollera, u"09:00:00");
  EXPECT_EQ(view.rebuilds, 1);
  expectConsistent();
}

TEST_F(Parsing, EventsUpdateKnownDevices) {
  razbor_sostoyaniya(u"$LTRT10120005\r0011a\r");
  razbor_sobytii(u"1300000011\r");
  EXPECT_EQ(devices(), "9:,0:011");
  EXPECT_EQ(value(2, 0), "13:00:00");
}

TEST_F(Parsing, MalformedLinesLeaveTheModelConsistent) {
  recordParsers();
  razbor_sostoyaniya(u"$LTRT1\r0\r1\r3\r5\r6\r6G1x\r6-1x\r6 1x\r\r\n\rLTR\rMTH\rOUT\rCTRL\rLEE\ru\r3009a\r");
  EXPECT_EQ(devices(), "9:,0:,1:,3:,5:,3:009");
  // The three bad kind-6 addresses and the bare "6" are skipped with a log line each; parsing goes on.
  int logged = 0;
  for (auto& [log, text] : view.lines) logged += log == Log::Sobytiya && utf8(text).find("Ошибка разбора строки") == 0;
  EXPECT_EQ(logged, 4);
  EXPECT_NE(utf8(view.lines[1].second).find("\"6G1x\""), std::string::npos);
  EXPECT_EQ(calls.back(), "3|3009a|");
  EXPECT_EQ(view.rebuilds, 1);  // the tiles follow the device list even after a bad line
  expectConsistent();

  view = {};
  calls.clear();
  const std::string vremya = value(1, 3);
  razbor_sobytii(u"\r1\r12\r1234560\r1234566\r1234566Zx\rabcdefL\r12z0000011\r12 3451022\r");
  EXPECT_EQ(view.rebuilds, 1);
  // "6" and "6Zx"; and the events whose time is no six digits, which are skipped rather than shown at a garbled
  // time (the controller's, or the device's).
  ASSERT_EQ(view.lines.size(), 5u);
  EXPECT_NE(utf8(view.lines[2].second).find("\"abcdefL\""), std::string::npos);
  EXPECT_EQ(calls, (std::vector<std::string>{"0|0|12:34:56", "6|6|12:34:56", "6|6Zx|12:34:56"}));
  EXPECT_EQ(value(1, 3), vremya);
  expectConsistent();
}

TEST_F(Parsing, PastedText) {
  razobratTekstSoobshcheniya(u"  $LTRT10120005\r\n5004d\r\n");
  EXPECT_EQ(devices(), "9:,5:004");
  razobratTekstSoobshcheniya(u"\t1300000011");  // no final CR: one is added
  EXPECT_EQ(devices(), "9:,5:004,0:011");
  razobratTekstSoobshcheniya(u" \r\n ");
  EXPECT_EQ(devices(), "9:,5:004,0:011");
  EXPECT_EQ(view.rebuilds, 3);
}

// A status message that came whole, as against one cut anywhere (as a file the server cut short, or one still
// being uploaded), or whose controller time is not six digits.
TEST(StatusWhole, CutOrMalformedMessagesAreTold) {
  const struct {
    const char16_t* text;
    bool whole;
  } cases[] = {
      {u"$LTRT10120005\r0001a\r", true},
      {u"$LTRT10120005\r\n0001a\r\n", true},  // CR LF line ends
      {u"$LTRT10120005\r", true},             // the controller alone
      {u"$LTRT10120005\r0001a", false},       // the last line without its end
      {u"$LTRT10120005\r0001a\n", false},     // an LF alone ends no line
      {u"$LTRT1012", false},                  // cut inside the time
      {u"$LTRT1012x005\r", false},            // a time that is not digits
      {u"LTRT10120005\r", false},             // no "$"
      {u"$", false},
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sostoyanie_celo(c.text), c.whole) << rtl::StringToUtf8(c.text);
}

}  // namespace
}  // namespace console::test
