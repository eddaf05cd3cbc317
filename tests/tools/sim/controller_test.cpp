// The controller alone: framing, checksum judgement, the built-in commands and the handler registry; the Дилок 7Т2
// units behind it.
#include "tools/sim/controller.h"

#include <gtest/gtest.h>

#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "tools/sim/dilok7t2.h"

namespace {

using sim::Controller;
using sim::Frame;

// One complete command line in, its reply (unframed) out.
std::string Ask(Controller& c, std::string_view text) {
  auto replies = c.Receive(Frame(text));
  return replies.size() == 1 ? replies[0] : "<" + std::to_string(replies.size()) + " replies>";
}

TEST(SimChecksum, SumOfBytesAsTwoUpperCaseDigits) {
  EXPECT_EQ(sim::Checksum("\n"), "0A");        // 10
  EXPECT_EQ(sim::Checksum("\x80\x80"), "00");  // 256 wraps
  EXPECT_EQ(sim::Checksum("!LTRT"), "67");     // 0x21+0x4C+0x54+0x52+0x54 = 0x167
  EXPECT_EQ(Frame("!LTRT"), "!LTRT67\n");
  EXPECT_EQ(Frame("#DK7001u1", '\r'), "#DK7001u1" + sim::Checksum("#DK7001u1") + "\r");
  EXPECT_TRUE(sim::ChecksumOk("$LTRA007EE"));
  EXPECT_FALSE(sim::ChecksumOk("$LTRA007ee"));  // lower-case digits do not match
  EXPECT_FALSE(sim::ChecksumOk("5B"));          // nothing under the sum
  EXPECT_FALSE(sim::ChecksumOk(""));
}

TEST(SimController, BadLinesAnswerKAndExecuteNothing) {
  Controller c;
  struct Case {
    std::string line;
    std::string reply;
  } cases[] = {
      {"!LTRA00700\n", "$LTRK"},                                        // wrong sum
      {"!LTVR111111" + sim::Checksum("!LTVR111111") + "x\n", "$LTVK"},  // garbage after the digits
      {"!\n", "$LTRK"},                                                 // too short to carry a sum
      {"!LTRa" + std::string("1d") + "\n", "$LTRK"},                    // lower-case digits
  };
  for (const auto& k : cases) {
    auto replies = c.Receive(k.line);
    ASSERT_EQ(replies.size(), 1u) << k.line;
    EXPECT_EQ(replies[0], k.reply) << k.line;
  }
  EXPECT_EQ(c.checksumErrors, 4);
  EXPECT_TRUE(c.commands.empty());
  EXPECT_EQ(c.values["!LTRa"], "005");
  EXPECT_EQ(c.values["!LTVr"], "000000");
}

TEST(SimController, LinesAreCutAtLfWithNoiseAndRepeatCrDropped) {
  Controller c;
  std::string a = Frame("!LTRA123"), b = Frame("!LTRa");
  // Split across reads, noise before the first, the CR of a repeat before the second, a line without "!" between.
  EXPECT_TRUE(c.Receive("xx\r" + a.substr(0, 4)).empty());
  auto replies = c.Receive(a.substr(4) + "noise\n\r" + b);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], "$LTRA123");
  EXPECT_EQ(replies[1], "$LTRa123");
  EXPECT_EQ(c.commands, (std::vector<std::string>{"!LTRA123", "!LTRa"}));
}

TEST(SimController, SettingsGuardChannelsVersionAndUnknownCommands) {
  Controller c;
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"!LTVR101001", "$LTVR101001"},
      {"!LTVr", "$LTVr101001"},
      {"!LTRE0600500", "$LTRE0600500"},
      {"!LTRe", "$LTRe0600500"},
      {"!LTRX2", "$LTRX2"},
      {"!LTRx", "$LTRx2"},
      {"!LTRW10000001", "$LTRW10000001"},
      {"!LTRw", "$LTRw10000001"},
      {"!LTRO1", "$LTRO1"},
      {"!LTVW31", "$LTVW31Y"},
      {"!LTVW9", "$LTVW9N"},
      {"!LTRV", "$LTRVLTR40 v1.0"},
      {"!LTRI", "$LTRI"},
      {"!LTRQ", "$LTRN"},
      {"!LTVQ", "$LTVN"},
      {"!LTR1Y", ""},  // an acknowledgement with no event list under way: no reply
  };
  for (const auto& k : cases) {
    auto replies = c.Receive(Frame(k.command));
    EXPECT_EQ(replies.empty() ? "" : replies[0], k.reply) << k.command;
  }
  EXPECT_EQ(c.guard, '2');  // guard off
  c.Receive(Frame("!LTRO0"));
  EXPECT_EQ(c.guard, '0');
}

TEST(SimController, TelephoneSlotsAndPermissions) {
  Controller c;
  EXPECT_EQ(Ask(c,
                "!LTRF1890012345671"
                "1"),
            "$LTRF1890012345671"
            "1");
  EXPECT_EQ(Ask(c, "!LTRF30000000000000"), "$LTRF30000000000000");
  EXPECT_EQ(Ask(c,
                "!LTRF6890012345670"
                "0"),
            "$LTRN");                        // no slot 6
  EXPECT_EQ(Ask(c, "!LTRF18900"), "$LTRN");  // short slot
  EXPECT_EQ(Ask(c, "!LTRf"), "$LTRf8900123456711\r0000000000000\r0000000000000\r0000000000000\r0000000000000");
  EXPECT_EQ(Ask(c, "!LTVU2TS"), "$LTVU2TS");
  EXPECT_EQ(Ask(c, "!LTVu2"), "$LTVu2TS");
  EXPECT_EQ(Ask(c, "!LTVu1"), "$LTVu1");
}

TEST(SimController, BlocksAreStoredAndReadBack) {
  Controller c;
  std::string block = "<enable>1\r<period>5\r<name>PUMP1\r";
  EXPECT_EQ(Ask(c, "!LTVF<ftp>" + block + "</ftp>"), "$LTVF<ftp>" + block + "</ftp>");
  EXPECT_EQ(Ask(c, "!LTVf<ftp>"), "$LTVf<ftp>" + block + "</ftp>");
  EXPECT_EQ(c.blocks["<ftp>"], block);
  // A write with nothing after the tag reads (the time-synchronisation page reads that way).
  c.blocks["<ntp>"] = "<server>pool\r";
  EXPECT_EQ(Ask(c, "!LTVF<ntp>"), "$LTVF<ntp><server>pool\r</ntp>");
  EXPECT_EQ(Ask(c, "!LTVf<unknown>"), "$LTVf<unknown></unknown>");
  EXPECT_EQ(Ask(c, "!LTVfnotag"), "$LTVN");
  EXPECT_EQ(Ask(c, "!LTVf<open"), "$LTVN");
}

TEST(SimController, StatusCarriesFlagsClockAndLines) {
  rtl::clock::UseVirtualTime(true);
  Controller c;
  c.SetClock(rtl::EncodeDate(2024, 3, 7) + rtl::EncodeTime(9, 5, 3, 0));
  c.guard = '1';
  c.statusLines = {"0001ABC", "OUT5"};
  EXPECT_EQ(Ask(c, "!LTRT"), "$LTRT10090503\r0001ABC\rOUT5\r");
  // The console sets the time, then the date and time.
  EXPECT_EQ(Ask(c, "!LTRt101500"), "$LTRt");
  EXPECT_EQ(Ask(c, "!LTRT").substr(0, 13), "$LTRT10101500");
  EXPECT_EQ(Ask(c, "!LTVD251231235958"), "$LTVD");
  rtl::Word y, mo, d, h, mi, s, ms;
  rtl::DecodeDateTime(c.Now(), y, mo, d, h, mi, s, ms);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2025, 12, 31, 23, 59, 58}));
  EXPECT_EQ(Ask(c, "!LTRt2599"), "$LTRN");  // short or impossible times change nothing
  EXPECT_EQ(Ask(c, "!LTVD25133100000"), "$LTVN");
  rtl::clock::UseVirtualTime(false);
}

TEST(SimController, RelayedFramesReachTheirDevice) {
  Controller c;
  std::string seen;
  c.OnDevice("#DK7", [&](Controller&, std::string_view number, std::string_view body) -> std::optional<std::string> {
    seen = std::string(number) + "|" + std::string(body);
    if (body == "x") return std::nullopt;  // the device does not answer
    return std::string(number) + "u123";
  });
  auto relay = [](std::string inner) { return "!" + Frame(inner, '\r'); };
  EXPECT_EQ(Ask(c, relay("#DK7001u1")), "$~001u123");
  EXPECT_EQ(seen, "001|u1");
  EXPECT_EQ(Ask(c, relay("#DK7002x")), "$~S");
  EXPECT_EQ(Ask(c, relay("#GLT000u1")), "$~N");  // no such device kind
  EXPECT_EQ(Ask(c, relay("#DK7")), "$~N");       // no number
  EXPECT_EQ(Ask(c, "!#DK7001u100\r"), "$~S");    // inner sum wrong: the device ignores the frame
  EXPECT_EQ(Ask(c, "!#DK7001u1"), "$~S");        // no inner frame at all
}

TEST(SimController, RelayedModbusFramesKeepTheirCrLf) {
  EXPECT_EQ(sim::ModbusFrame({0x01, 0x03, 0x00, 0x00, 0x00, 0x24}), ":010300000024D8");
  Controller c;
  std::vector<std::uint8_t> seen;
  c.OnModbus([&](Controller&, const std::vector<std::uint8_t>& request) -> std::optional<std::vector<std::uint8_t>> {
    seen = request;
    if (request[0] != 1) return std::nullopt;  // only unit 1 is on the line
    return std::vector<std::uint8_t>{0x01, 0x03, 0x02, 0x00, 0x07};
  });
  // On the wire: "!#", the frame with its CR LF, the controller's two digits, LF; it may come in pieces.
  std::string line = Frame("!#:010300000024D8\r\n");
  EXPECT_TRUE(c.Receive(line.substr(0, 19)).empty());
  auto replies = c.Receive(line.substr(19));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], "$~" + sim::ModbusFrame({0x01, 0x03, 0x02, 0x00, 0x07}));
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x24}));
  EXPECT_EQ(Ask(c, "!#:020300000024D7\r\n"), "$~S");  // unit 2 is silent
  EXPECT_EQ(Ask(c, "!#:010300000024D9\r\n"), "$~S");  // LRC wrong
  EXPECT_EQ(Ask(c, "!#:010300000024d8\r\n"), "$~S");  // lower-case hex
  EXPECT_EQ(Ask(c, "!#:0103000000\r\n"), "$~S");      // LRC wrong (no LRC at all)
  EXPECT_EQ(Ask(c, "!#:01030\r\n"), "$~S");           // odd number of digits
  EXPECT_EQ(Ask(c, "!LTRa"), "$LTRa005");             // ordinary lines still end at their LF
}

// ltr40-sim's Дилок 7Т2 units: one per address, made on its first request, answering in the register map of the
// firmware version the controller's status line of that address gives (register 1 holds the unit's RS-485 address
// in the newer map, П02 in the older one).
TEST(SimController, Dilok7t2UnitsAnswerEveryAddressInTheMapTheirStatusLineGives) {
  const struct {
    const char* line;
    std::uint8_t address;
    std::uint16_t register1;
  } cases[] = {
      {"611 000001B0099", 0x11, 0x11},  // version 27
      {"611 000001A0099", 0x11, 25},    // version 26
      {"6A1", 0xA1, 25},                // no version
      {"611 0000zz1B", 0x11, 25},       // a version that is no number
      {"0011 N0123", 0x11, 25},         // a Дилок 7Т of that number is another device
  };
  for (const auto& c : cases) {
    Controller controller;
    sim::Dilok7t2Units units;
    units.Attach(controller);
    controller.statusLines = {c.line};
    const std::vector<std::uint8_t> read1 = {c.address, 3, 0, 1, 0, 1};
    EXPECT_EQ(Ask(controller, "!#" + sim::ModbusFrame(read1) + "\r\n"),
              "$~" + sim::ModbusFrame({c.address, 3, 2, std::uint8_t(c.register1 >> 8), std::uint8_t(c.register1)}))
        << c.line;
    // Later status lines do not remake a unit: what was written stays.
    controller.statusLines.clear();
    EXPECT_EQ(Ask(controller, "!#" + sim::ModbusFrame({c.address, 6, 0, 1, 0, 9}) + "\r\n"),
              "$~" + sim::ModbusFrame({c.address, 6, 0, 1, 0, 9}));
    EXPECT_EQ(Ask(controller, "!#" + sim::ModbusFrame(read1) + "\r\n"),
              "$~" + sim::ModbusFrame({c.address, 3, 2, 0, 9}));
  }
}

TEST(SimController, HandlersByLongestPrefix) {
  Controller c;
  c.On("!LTRf", [](Controller&, std::string_view) { return std::string("$LTRf<phones>"); });
  c.On("!LTRfx", [](Controller&, std::string_view t) { return "$LTRf" + std::string(t.substr(5)); });
  EXPECT_EQ(Ask(c, "!LTRf"), "$LTRf<phones>");
  EXPECT_EQ(Ask(c, "!LTRfx12"), "$LTRfx12");
  c.On("!LTRT", [](Controller&, std::string_view) -> std::optional<std::string> { return std::nullopt; });
  EXPECT_TRUE(c.Receive(Frame("!LTRT")).empty());
}

TEST(SimController, EventListPacketsFollowAcknowledgements) {
  Controller c;
  c.QueueEventList({"120000LTR10\r", "DATA\r", "120500LTR00\r"});
  EXPECT_EQ(c.OnAnsweredCall(), "$LTR31120000LTR10\r");
  EXPECT_TRUE(c.Receive(Frame("!LTR2Y")).empty());  // not the packet sent
  EXPECT_EQ(Ask(c, "!LTR1Y"), "$LTR32DATA\r");
  EXPECT_EQ(Ask(c, "!LTVD240307090503"), "$LTVD");  // the date the packet asked for
  EXPECT_EQ(Ask(c, "!LTR2Y"), "$LTR33120500LTR00\r");
  EXPECT_TRUE(c.Receive(Frame("!LTR3Y")).empty());
  // The list is delivered: the next answered call sends the status.
  EXPECT_EQ(c.OnAnsweredCall().substr(0, 5), "$LTRT");
}

}  // namespace
