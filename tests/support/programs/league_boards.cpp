#include "tests/support/programs/league_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"

namespace testing_support {
namespace fs = std::filesystem;
namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string FlowStem(int node) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "0001%04x", node);
  return stem;
}

}  // namespace

League::League(int boards, int players, int members) {
  if (members < 0) members = boards;
  for (int number = 1; number <= boards; ++number) {
    LeagueBoard board;
    board.number = number;
    board.name = "Board " + std::string(1, static_cast<char>('A' + number - 1));
    board.address = "21:1/" + std::to_string(100 + number);
    board.game = std::make_shared<GameDirectory>();
    board.dir = board.game->dir.path();
    const std::string mail = root_.path() + "/board" + std::to_string(number) + "-mail";
    board.outbound = mail + "/out";
    board.inbound = mail + "/in";
    fs::create_directories(board.outbound);
    fs::create_directories(board.inbound);
    fs::current_path(board.dir);
    GameFiles files = GameFiles::Fresh();
    for (int k = 1; k <= players; ++k) {
      const std::string name =
          std::string(1, static_cast<char>('A' + number - 1)) + " Player " + std::to_string(k);
      data::PlayerRecord record = GameFiles::NewPlayer(name, Real48(1000 * (10 * number + k)));
      record.netWorth = record.cash;
      files.players.push_back(record);
    }
    files.Write();
    fs::current_path(root_.path());
    WriteAll(board.dir + "/BULVLEAG.CFG",
             "# a league of the tests\n"
             "league_name = Test League\n"
             "league_number = 7\n"
             "board_number = " +
                 std::to_string(number) +
                 "\n"
                 "board_name = " +
                 board.name +
                 "\n"
                 "address = " +
                 board.address +
                 "\n"
                 "outbound = " +
                 board.outbound +
                 "\n"
                 "inbound = " +
                 board.inbound +
                 "\n"
                 "coordinator = 1\n");
    boards_.push_back(board);
  }
  for (int number = 1; number <= boards; ++number) MustRun(number, {"league", "keys"});
  MustRun(1, {"league", "create"});
  for (int number = 2; number <= members; ++number) AddAndJoin(number);
}

void League::AddAndJoin(int number) {
  const LeagueBoard& board = Board(number);
  std::string key = ReadAll(board.dir + "/BULVLEAG.PUB");
  key.erase(key.find('\n'));
  MustRun(1, {"league", "add", std::to_string(number), board.name, board.address, key});
  MustRun(number, {"league", "join", Board(1).dir + "/BULVLEAG.LST"});
}

ToolResult League::Bulvsys(int number, const std::vector<std::string>& args) {
  const LeagueBoard& board = Board(number);
  ProcessSetup setup;
  setup.program = std::string(BULV_BINARY_DIR) + "/bulvsys";
  setup.args = {"-d", board.dir};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  setup.workingDirectory = "/";
  setup.captureStdout = true;
  setup.captureStderr = true;
  setup.env = FakeTimeEnvironment(board.date);
  setup.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  Process run(setup);
  const std::optional<int> code = run.Wait(kE2eTimeoutMs);
  return {code, run.Output(), run.Errors()};
}

std::string League::MustRun(int number, const std::vector<std::string>& args) {
  const ToolResult result = Bulvsys(number, args);
  std::string line;
  for (const std::string& arg : args) line += " " + arg;
  EXPECT_EQ(result.code, 0) << "board " << number << ":" << line << "\n"
                            << result.out << result.err;
  return result.out;
}

int League::Carry(const std::function<::testing_support::Carry(const std::string&, int)>& decide) {
  std::vector<std::pair<std::string, int>> round = std::move(delayed_);
  delayed_.clear();
  std::vector<std::pair<std::string, int>> fresh;
  for (const LeagueBoard& from : boards_) {
    for (const LeagueBoard& to : boards_) {
      const fs::path flow = fs::path(from.outbound) / (FlowStem(100 + to.number) + ".flo");
      if (!fs::exists(flow)) continue;
      std::istringstream lines(ReadAll(flow));
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) fresh.push_back({line, to.number});
      }
      fs::remove(flow);
    }
  }
  std::reverse(fresh.begin(), fresh.end());  // a mailer keeps no order between sessions either
  int delivered = 0;
  const auto deliver = [&](const std::string& path, int to) {
    const fs::path target = fs::path(Board(to).inbound) / fs::path(path).filename();
    WriteAll(target, ReadAll(path));
    ++delivered;
  };
  for (const auto& [path, to] : round) deliver(path, to);
  for (const auto& [path, to] : fresh) {
    switch (decide(fs::path(path).filename().string(), to)) {
      case Carry::kDeliver:
        deliver(path, to);
        break;
      case Carry::kDrop:
        break;
      case Carry::kDuplicate:
        deliver(path, to);
        delayed_.push_back({path, to});
        break;
      case Carry::kDelay:
        delayed_.push_back({path, to});
        break;
    }
  }
  return delivered;
}

int League::CarryAll() {
  return Carry([](const std::string&, int) { return Carry::kDeliver; });
}

std::vector<std::string> League::LogLines(int number, const std::string& event) {
  std::istringstream lines(ReadAll(Board(number).dir + "/BULV.LOG"));
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" " + event + " ") != std::string::npos) found.push_back(line);
  }
  return found;
}

std::vector<std::string> League::BadFiles(int number) {
  std::vector<std::string> names;
  const fs::path bad = fs::path(Board(number).inbound).parent_path() / "bad";
  if (!fs::exists(bad)) return names;
  for (const auto& entry : fs::directory_iterator(bad)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
