// The controller's side of the controller window's lists and fixed-form settings: the polled-device list with
// its block and guard commands, and the two pump-drive texts, each refusing malformed data.
#include <gtest/gtest.h>

#include "tools/sim/controller.h"

namespace {

std::string Ask(sim::Controller& c, std::string_view text) {
  auto replies = c.Receive(sim::Frame(text));
  return replies.size() == 1 ? replies[0] : "<" + std::to_string(replies.size()) + " replies>";
}

TEST(SimControllerPages, DeviceListBlockAndGuard) {
  sim::Controller c;
  const struct {
    std::string command, reply;
  } steps[] = {
      {"!LTRc", "$LTRc00V"},
      {"!LTRC020001150022V10", "$LTRC020001150022V10"},
      {"!LTRc", "$LTRc020001150022V10"},
      {"!LTRC0200011V10", "$LTRN"},       // one entry short
      {"!LTRC020001150022X10", "$LTRN"},  // no "V"
      {"!LTRC020001150022V1", "$LTRN"},   // one flag short
      {"!LTRb15002", "$LTRb1"},
      {"!LTRb05002", "$LTRb0"},
      {"!LTRb15003", "$LTRbN"},  // not configured
      {"!LTRb1500", "$LTRN"},
      {"!LTRo10001", "$LTRo1"},
      {"!LTRo00001", "$LTRo0"},
      {"!LTRo05002", "$LTRoN"},           // guard only for the kind-0 units
      {"!LTRc", "$LTRc020001150022V10"},  // refused writes changed nothing
  };
  for (const auto& s : steps) EXPECT_EQ(Ask(c, s.command), s.reply) << s.command;
}

TEST(SimControllerPages, PumpDriveTextsHaveTheirLengths) {
  sim::Controller c;
  EXPECT_EQ(Ask(c, "!LTRm").size(), 5u + 79u);
  EXPECT_EQ(Ask(c, "!LTRp"), "$LTRp" + std::string(20, '0') + "1" + std::string(14, '0'));
  const std::string k(79, '1'), p(35, '2');
  EXPECT_EQ(Ask(c, "!LTRM" + k), "$LTRM" + k);
  EXPECT_EQ(Ask(c, "!LTRM" + k + "1"), "$LTRN");
  EXPECT_EQ(Ask(c, "!LTRP" + p), "$LTRP" + p);
  EXPECT_EQ(Ask(c, "!LTRP" + p.substr(1)), "$LTRN");
  EXPECT_EQ(Ask(c, "!LTRm"), "$LTRm" + k);
  EXPECT_EQ(Ask(c, "!LTRp"), "$LTRp" + p);
}

}  // namespace
