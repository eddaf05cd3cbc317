#pragma once
// The link tests played against the modem-and-controller simulator: the link window's port is the simulator's,
// and the terminal is started for the test controller.
#include <string>
#include <vector>

#include "console/Kontroller.h"
#include "tests/console/support/link_fixture.h"
#include "tools/sim/simulator.h"

namespace console::test {

class SimLinkTest : public LinkTest {
 protected:
  std::string PortPath() override { return sim_.PortPath(); }

  // Creates the test controller and runs "Пуск" until the modem is initialised and the link is free.
  Waited StartTerminal() {
    SozdatLTR(u"89001234567");
    ostalos_povtorov = 0;
    try {
      Form2->pusk_terminala();
    } catch (const std::exception& e) {
      return {false, std::string("the port did not open: ") + e.what() + "\n" + State()};
    }
    return RunUntil([] { return Form2->algoritm == 2 && !Form2->zanayt; }, 20000);
  }
  // The commands the controller executed so far.
  std::vector<std::string> Commands() {
    return sim_.WithController([](sim::Controller& c) { return c.commands; });
  }

  // The link's state and the simulator's side: its modem transcript and what it still has to send.
  std::string State() override { return LinkTest::State() + SimState(sim_); }

  sim::Simulator sim_;
};

}  // namespace console::test
