// make bench: every figure beside its target, measured in one run. The machine is shared and noisy,
// so each figure is a median of several runs (a percentile of many keys for the echo).
//
//   bulv_bench                       measures everything and prints the table
//   bulv_bench SECTION...            only those: idle echo board visit screen files crowd league
//   bulv_bench --door                the test door (started by the measuring side)
//   bulv_bench --plain-echo SLAVE    the plain blocking echo on a pty slave (likewise)

#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "bench/crowd_bench.h"
#include "bench/door_bench.h"
#include "bench/file_bench.h"
#include "bench/game_bench.h"
#include "bench/league_bench.h"

namespace {

struct Section {
  const char* key;
  const char* title;
  std::function<std::vector<bench::Figure>(const std::string& self)> measure;
};

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown CPU";
}

void PrintMachine() {
  utsname name{};
  uname(&name);
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("Bullvane benchmarks: %s, %u hardware threads, Linux %s, load %.2f %.2f %.2f\n",
              CpuModel().c_str(), std::thread::hardware_concurrency(), name.release, load[0],
              load[1], load[2]);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = "/proc/self/exe";
  if (argc > 1 && std::string(argv[1]) == "--door") return bench::RunTestDoor();
  if (argc > 2 && std::string(argv[1]) == "--plain-echo") return bench::RunPlainEcho(argv[2]);
  signal(SIGPIPE, SIG_IGN);

  const Section sections[] = {
      {"idle", "CPU of a core while waiting for a key: windows of 10 s, side by side (medians)",
       bench::IdleFigures},
      {"echo", "A key written at the pty master to its echo read back (the two programs in turn)",
       bench::EchoFigures},
      {"board", "The whole market board to a remote caller on a pty (medians)",
       [](const std::string&) { return bench::BoardFigures(); }},
      {"visit", "Visits of bulv on a pty, 100 player records, 1 000 messages (medians)",
       [](const std::string&) { return bench::VisitFigures(); }},
      {"screen", "The messages screen of bulv on a pty, a busy day (medians)",
       [](const std::string&) { return bench::MessagesScreenFigures(); }},
      {"files", "BULV.MSG inside the program, a local session with its screen in memory",
       [](const std::string&) { return bench::MessageFileFigures(); }},
      {"crowd",
       "Callers in one game at once (a process each): 16 pressing keys as fast as the door "
       "answers, then typists pausing 20 ms before each key, 16 and all 99 seats",
       [](const std::string&) { return bench::CrowdFigures(); }},
      {"league", "A league of 101 boards inside the program: this one and 100 of 99 players each",
       [](const std::string&) { return bench::LeagueFigures(); }},
  };
  std::set<std::string> chosen(argv + 1, argv + argc);

  PrintMachine();
  int missed = 0;
  try {
    for (const Section& section : sections) {
      if (!chosen.empty() && !chosen.count(section.key)) continue;
      const std::vector<bench::Figure> figures = section.measure(self);
      bench::PrintSection(section.title, figures);
      missed += bench::CountMissed(figures);
    }
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "bulv_bench: %s\n", error.what());
    return 1;
  }
  std::printf("\n%d figure(s) miss their target.\n", missed);
  return 0;
}
