// ratepin: pins a COM port to one speed and line format, e.g. "ratepin 1 19200 N 8 1".

#include <string>
#include <vector>

#include "pc/endpoints.h"
#include "pc/machine.h"
#include "pc/standard_options.h"
#include "ratepin/ratepin.h"

int main(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  if (pc::AnswerStandardOption(parameters, ratepin::kHelpText, ratepin::kVersionText)) return 0;
  pc::MachineSetup setup;
  setup.handleSignals = true;         // SIGPIPE ignored, SIGHUP and SIGTERM only flagged
  setup.awaitDeliveryAtExit = false;  // run at the sysop's shell, never behind a relay
  // The port is programmed, not spoken to: BULV_CHARSET, meant for the door, sends it nothing.
  setup.openLine = [](int com) { return pc::OpenPlainEndpoint(com, pc::EndpointName(com)); };
  try {
    pc::Machine machine(setup);
    ratepin::RunRatepin(machine, parameters);
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
}
