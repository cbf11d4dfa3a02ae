// The door started the way Synchronet, Mystic and WWIV 5 start a native door, through the sysop's
// wrapper script: on a pseudo-terminal left in cooked mode (standard I/O) or on a TCP socket handed
// down as a descriptor, with the drop file written with LF line ends under a lower-case name in a
// node directory given as an absolute path. A short visit reaches the game's files; a hang-up in
// the middle of a dialog ends the door by itself, with the files as the last checkpoint wrote them;
// the terminal is given back as it was found.

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/player_file.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/socket_caller.h"
#include "tests/support/machine/source_tree.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::Caller;
using testing_support::DoorThroughWrapper;
using testing_support::FakeDate;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::kHangUpBoundMs;
using testing_support::MakeCooked;
using testing_support::NativeCallInfoBbs;
using testing_support::NativeChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using testing_support::SameTerminalSettings;
using testing_support::SocketCaller;

constexpr char kAlias[] = "ALICE SMITH";  // as the BBS writes it: upper case
constexpr int kBoughtCompany = 1;
constexpr int kBoughtShares = 5;
constexpr int kFreshShares = 100;  // GameFiles::Fresh

// A game directory with a node directory of the BBS inside it, named by its absolute path.
struct Board {
  Board() {
    game.WriteFiles(GameFiles::Fresh());
    std::filesystem::create_directories(node);
  }
  void WriteDropFile(const std::string& name, const std::string& text) const {
    game.dir.WriteFile("sbbs/node1/" + name, text);
  }
  // A file elsewhere below the game directory (another package's drop-file directory), its
  // directories made as needed.
  void WriteFileAt(const std::string& relativePath, const std::string& text) const {
    std::filesystem::create_directories(
        std::filesystem::path(game.dir.path() + "/" + relativePath).parent_path());
    game.dir.WriteFile(relativePath, text);
  }
  void RemoveDropFile(const std::string& name) const { std::filesystem::remove(node + "/" + name); }
  std::set<std::string> NodeFiles() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(node)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // The three files that a checkpoint writes, byte for byte.
  std::string Checkpoint() const {
    return game.Bytes("BULV.CMP") + game.Bytes("BULV.PLY") + game.Bytes("BULV.MSG");
  }

  GameDirectory game;
  const std::string node = game.dir.path() + "/sbbs/node1";
};

// The door with its standard input and output on a pseudo-terminal in cooked mode, as the BBS
// leaves it. With `controllingTerminal`, the pty is the door's controlling terminal (closing the
// master sends it SIGHUP); without, the door only sees its input end and its writes fail.
class StdioDoor {
 public:
  // `drop` is what the BBS passes for the drop file: the node directory, or the file itself.
  StdioDoor(const Board& board, const std::string& switchText, const std::string& drop,
            bool controllingTerminal = true)
      : StdioDoor(DoorThroughWrapper(board.game.dir.path(), switchText, drop),
                  controllingTerminal) {}
  // The door started by `setup` (the wrapper, or a script of the sysop's); with
  // `standardErrorOnTerminal`, its standard error is the caller's terminal too (as under WWIV).
  explicit StdioDoor(ProcessSetup setup, bool controllingTerminal = true,
                     bool standardErrorOnTerminal = false) {
    slave_ = terminal.OpenSlave();
    EXPECT_GE(slave_, 0);
    MakeCooked(slave_);
    EXPECT_EQ(tcgetattr(slave_, &before), 0);
    setup.stdinFd = slave_;
    setup.stdoutFd = slave_;
    if (standardErrorOnTerminal) {
      setup.stderrFd = slave_;
      setup.captureStderr = false;
    }
    setup.controllingTerminal = controllingTerminal;
    process.emplace(setup);
  }
  ~StdioDoor() {
    if (process) process->Kill();
    if (slave_ >= 0) close(slave_);
  }
  termios SettingsNow() const {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now;
  }

  Pty terminal;
  termios before{};
  std::optional<Process> process;

 private:
  int slave_ = -1;
};

// The door on a TCP connection that the BBS accepted and hands down as descriptor 3 (fd:3), or
// as the door's standard input and output (stdio, the wrapper's default).
class SocketDoor {
 public:
  enum class HandedAs { kDescriptor, kStandardStreams };
  explicit SocketDoor(const Board& board, HandedAs handedAs = HandedAs::kDescriptor) {
    ProcessSetup setup = DoorThroughWrapper(board.game.dir.path(), "/W", board.node);
    if (handedAs == HandedAs::kDescriptor) {
      setup.env.push_back("BULV_COM1=fd:3");
      setup.extraFds = {{3, line.doorSide()}};
    } else {
      setup.stdinFd = line.doorSide();
      setup.stdoutFd = line.doorSide();
    }
    process.emplace(setup);
    line.CloseDoorSide();
  }
  ~SocketDoor() {
    if (process) process->Kill();
  }

  SocketCaller line;
  std::optional<Process> process;
};

std::string Prompt(int turnsLeft) {
  return "[ " + std::string(turnsLeft < 10 ? " " : "") + std::to_string(turnsLeft) +
         " Turns Remain] --==> ";
}

// The credits' and the news' pauses.
void PastThePauses(Caller& caller) {
  caller.Expect("[PRESS SPACE]");
  caller.Type(" ");
  caller.Expect("[PRESS SPACE]");
  caller.Type(" ");
}

// A first visit: no colours, no line feeds (the transcript is plain text).
void LogInAsNewCaller(Caller& caller) {
  caller.Expect("Welcome, " + std::string(kAlias) + " To Bullvane");
  caller.Expect("Do You Want Ansi Colors [Y/N]");
  caller.Type("n");
  caller.Expect("Do You Need Line Feeds [Y/N]");
  caller.Type("n");
  PastThePauses(caller);
}

// Buys or sells: the command's echo is checked by the caller; this walks the dialog.
void Trade(Caller& caller, std::string_view quantity) {
  caller.Expect("[ Company Number ] [ ? = List ] --==> ");
  caller.Type(std::to_string(kBoughtCompany) + "\r");
  caller.Expect(" Max ] --==> ");
  caller.Type(quantity);
}

void QuitAndLeave(Caller& caller) {
  caller.Type("q");
  caller.Expect("[ Exit Bullvane ] --==> [Y/N] <==--");
  caller.Type("y");
  caller.Expect("[ View Company Board ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("[ View Player Rankings ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("Now returning you to Test Board...");
}

// Buy, wait, quit. Before the purchase the caller types the keys a cooked terminal would take as
// signals or flow control; in raw mode they are plain keys, which the command prompt ignores.
void BuyWaitAndQuit(Caller& caller) {
  LogInAsNewCaller(caller);
  caller.Expect(Prompt(10));
  caller.Type("\x03\x1c\x1a\x13\x11p");  // Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S, Ctrl-Q, then P
  EXPECT_EQ(caller.Expect("<==--"), "Purchase <==--");  // one echo, the door's
  Trade(caller, std::to_string(kBoughtShares) + "\r");
  caller.Expect(Prompt(9));
  caller.Type("w");
  EXPECT_EQ(caller.Expect("<==--"), "Wait <==--");
  caller.Expect(Prompt(8));
  QuitAndLeave(caller);
}

// Where the visit leaves the files: the caller's record with the shares and two turns used.
void ExpectTheVisitInTheFiles(int turnsLeft, int shares) {
  const GameFiles after = GameFiles::Read();
  ASSERT_EQ(after.players.size(), 2u) << "the caller has one record, found by the name as written";
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_TRUE(alice.name.Equals(kAlias)) << alice.name.Text();
  EXPECT_EQ(alice.holdings[kBoughtCompany], Real48(shares));
  EXPECT_EQ(alice.turnsLeft, turnsLeft);
  EXPECT_EQ(alice.lastPlayedDay, FakeDate{}.day);
  EXPECT_EQ(alice.ansiColour, 0);
  EXPECT_EQ(after.table.sharesOutstanding[kBoughtCompany], Real48(kFreshShares + shares));
}

// Line ends reach the caller as the door sends them: CR LF, never a CR added by the terminal.
void ExpectLineEndsAsSent(const std::string& transcript) {
  EXPECT_EQ(transcript.find("\r\r"), std::string::npos) << transcript;
  size_t lineFeeds = 0, lineEnds = 0;
  for (size_t i = 0; i < transcript.size(); ++i) {
    if (transcript[i] != '\n') continue;
    ++lineFeeds;
    if (i > 0 && transcript[i - 1] == '\r') ++lineEnds;
  }
  EXPECT_GT(lineFeeds, 10u);
  EXPECT_EQ(lineEnds, lineFeeds);
}

// Up to the command prompt of the second turn: the checkpoint before it holds one turn's changes.
// Then into the purchase dialog, half a company number typed (the question comes whatever the
// turn did to the market, where a quantity's would not: the company may have gone bankrupt).
// Returns the files as that checkpoint wrote them.
std::string IntoADialogAfterACheckpoint(Caller& caller, const Board& board) {
  LogInAsNewCaller(caller);
  caller.Expect(Prompt(10));
  caller.Type("w");
  caller.Expect(Prompt(9));
  const std::string checkpoint = board.Checkpoint();
  caller.Type("p");
  caller.Expect("[ Company Number ] [ ? = List ] --==> ");
  caller.Type("1");
  return checkpoint;
}

TEST(StdioDoor, AVisitOnACookedTerminalAndASecondWithCallInfo) {
  Board board;
  board.WriteDropFile("chain.txt", NativeChainTxt(kAlias, /*remote=*/true));
  {
    StdioDoor door(board, "/W", board.node + "/");  // as Synchronet's %n has it
    ASSERT_TRUE(door.before.c_lflag & ECHO);
    ASSERT_TRUE(door.before.c_oflag & ONLCR);
    Caller caller(door.terminal);
    BuyWaitAndQuit(caller);
    EXPECT_EQ(door.process->Wait(kE2eTimeoutMs), 0) << door.process->Errors();
    EXPECT_TRUE(SameTerminalSettings(door.SettingsNow(), door.before));
    ExpectLineEndsAsSent(caller.transcript);
    EXPECT_EQ(door.process->Errors(), "");
  }
  ExpectTheVisitInTheFiles(/*turnsLeft=*/8, kBoughtShares);
  EXPECT_EQ(board.NodeFiles(), std::set<std::string>{"chain.txt"});
  EXPECT_EQ(board.game.Bytes("CHAIN.TXT"), "");

  // The next call of the same day, from a BBS that writes CALLINFO.BBS and names the file itself
  // (as WWIV's command-line codes do): the same player, with 8 turns left.
  board.RemoveDropFile("chain.txt");
  board.WriteDropFile("callinfo.bbs", NativeCallInfoBbs(kAlias, /*remote=*/true));
  {
    StdioDoor door(board, "/C", board.node + "/callinfo.bbs");
    Caller caller(door.terminal);
    PastThePauses(caller);
    caller.Expect(Prompt(8));
    caller.Type("s");
    EXPECT_EQ(caller.Expect("<==--"), "Sell <==--");
    Trade(caller, std::to_string(kBoughtShares) + "\r");
    caller.Expect(Prompt(7));
    QuitAndLeave(caller);
    EXPECT_EQ(door.process->Wait(kE2eTimeoutMs), 0) << door.process->Errors();
    EXPECT_TRUE(SameTerminalSettings(door.SettingsNow(), door.before));
    ExpectLineEndsAsSent(caller.transcript);
  }
  ExpectTheVisitInTheFiles(/*turnsLeft=*/7, /*shares=*/0);
}

// However the caller goes, the door leaves by itself, at once, with exit code 0 and the files as
// the last checkpoint wrote them; where the terminal is still there, it gets its settings back.
TEST(StdioDoor, AHangUpInADialogEndsTheDoorAtOnce) {
  enum class Way { kCloseTerminal, kSignal };
  const struct {
    const char* what;
    Way way;
    bool controllingTerminal;
    int signalNumber;
  } cases[] = {
      {"the BBS closes the pty: SIGHUP, then end of input", Way::kCloseTerminal, true, 0},
      {"the pty closes, no signal: end of input, failed writes", Way::kCloseTerminal, false, 0},
      {"SIGHUP alone, the pty still open", Way::kSignal, true, SIGHUP},
      {"SIGTERM, as packages send after a hang-up", Way::kSignal, true, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.WriteDropFile("chain.txt", NativeChainTxt(kAlias, /*remote=*/true));
    StdioDoor door(board, "/W", board.node, c.controllingTerminal);
    Caller caller(door.terminal);
    const std::string checkpoint = IntoADialogAfterACheckpoint(caller, board);
    if (c.way == Way::kCloseTerminal) {
      door.terminal.CloseMaster();
    } else {
      door.process->Signal(c.signalNumber);
    }
    EXPECT_EQ(door.process->Wait(kHangUpBoundMs), 0) << door.process->Errors();
    EXPECT_EQ(board.Checkpoint(), checkpoint);
    if (c.way == Way::kSignal) {
      EXPECT_TRUE(SameTerminalSettings(door.SettingsNow(), door.before));
    }
  }
}

TEST(SocketDoor, AVisitOnAHandedDownSocket) {
  Board board;
  board.WriteDropFile("chain.txt", NativeChainTxt(kAlias, /*remote=*/true));
  {
    SocketDoor door(board);
    Caller caller(door.line);
    BuyWaitAndQuit(caller);
    EXPECT_EQ(door.process->Wait(kE2eTimeoutMs), 0) << door.process->Errors();
    ExpectLineEndsAsSent(caller.transcript);
    EXPECT_EQ(door.process->Errors(), "");
  }
  ExpectTheVisitInTheFiles(/*turnsLeft=*/8, kBoughtShares);
}

// The connection's end reaches the door as the end of its input: it leaves by itself.
TEST(SocketDoor, ThePeerClosingTheSocketEndsTheDoor) {
  const struct {
    const char* what;
    SocketDoor::HandedAs handedAs;
  } cases[] = {
      {"handed down as fd:3", SocketDoor::HandedAs::kDescriptor},
      {"as standard input and output", SocketDoor::HandedAs::kStandardStreams},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.WriteDropFile("chain.txt", NativeChainTxt(kAlias, /*remote=*/true));
    SocketDoor door(board, c.handedAs);
    Caller caller(door.line);
    const std::string checkpoint = IntoADialogAfterACheckpoint(caller, board);
    door.line.Close();
    EXPECT_EQ(door.process->Wait(kHangUpBoundMs), 0) << door.process->Errors();
    EXPECT_EQ(board.Checkpoint(), checkpoint);
  }
}

// ---- The door entries of the sysop's guide, each started as its package starts the door ----

std::string Guide() { return testing_support::SourceText("docs/SYSOP.md"); }

// A first visit on the BBS's pseudo-terminal to the closing screen: one turn waited, then quit.
// The door ends by itself with exit code 0, gives the terminal its settings back, and leaves the
// caller's record with one turn used.
void AVisitToTheClosingScreen(StdioDoor& door) {
  Caller caller(door.terminal);
  LogInAsNewCaller(caller);
  caller.Expect(Prompt(10));
  caller.Type("w");
  EXPECT_EQ(caller.Expect("<==--"), "Wait <==--");
  caller.Expect(Prompt(9));
  QuitAndLeave(caller);
  EXPECT_EQ(door.process->Wait(kE2eTimeoutMs), 0) << door.process->Errors();
  EXPECT_TRUE(SameTerminalSettings(door.SettingsNow(), door.before));
  ExpectLineEndsAsSent(caller.transcript);
  EXPECT_EQ(caller.transcript.find("bulv:"), std::string::npos) << caller.transcript;
  ExpectTheVisitInTheFiles(/*turnsLeft=*/9, /*shares=*/0);
}

// Every other drop file as a package writes it, each the start of a whole visit: ENiGMA's DOOR.SYS
// of 52 lines in CR LF (the alias on line 36), the original 31-line form in lower case with LF
// (the name on line 10), a DORINFO1.DEF, and a node's only DORINFOn.DEF.
TEST(DropFileVisit, DoorSysAndDorInfo) {
  using testing_support::DoorSysLines;
  using testing_support::DorInfoLines;
  using testing_support::Lines;
  using testing_support::ShortDoorSysLines;
  const struct {
    const char* fileName;
    std::string text;
    const char* switchText;
  } cases[] = {
      {"DOOR.SYS", Lines(DoorSysLines({{36, kAlias}})), "/D"},
      {"door.sys", Lines(ShortDoorSysLines({{10, kAlias}}), "\n"), "/D"},
      {"DORINFO1.DEF", Lines(DorInfoLines({{7, "ALICE"}, {8, "SMITH"}})), "/I"},
      {"dorinfo3.def", Lines(DorInfoLines({{7, "ALICE"}, {8, "SMITH"}}), "\n"), "/I"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    Board board;
    board.WriteDropFile(c.fileName, c.text);
    StdioDoor door(board, c.switchText, board.node);
    AVisitToTheClosingScreen(door);
  }
}

// Synchronet: CHAIN.TXT in the node directory, %n with its slash (and the first test above).
TEST(PackageEntry, Synchronet) {
  ASSERT_NE(Guide().find("| Command Line | `/usr/local/bin/bulv-door /home/bbs/doors/bullvane /W "
                         "%n` |"),
            std::string::npos);
  Board board;
  board.WriteDropFile("CHAIN.TXT", NativeChainTxt(kAlias, /*remote=*/true));
  StdioDoor door(board, "/W", board.node + "/");
  AVisitToTheClosingScreen(door);
}

// WWIV 5: a chain in STDIO exec mode whose command names chain.txt itself (%C), of at most 79
// characters; WWIV's chain.txt (37 lines, LF but line 20 in CR LF, the alias in capitals); the
// door's standard error on the caller's screen, where nothing of the door's own must appear.
TEST(PackageEntry, Wwiv5) {
  const std::string command = "/usr/local/bin/bulv-door /home/bbs/doors/bullvane /W %C";
  ASSERT_NE(Guide().find("| Filename (the command line) | `" + command + "` |"), std::string::npos);
  EXPECT_LE(command.size(), 79u) << "WWIV's command field holds 79 characters";
  Board board;
  board.WriteDropFile("chain.txt", testing_support::Wwiv5ChainTxt(kAlias));
  StdioDoor door(DoorThroughWrapper(board.game.dir.path(), "/W", board.node + "/chain.txt"),
                 /*controllingTerminal=*/true, /*standardErrorOnTerminal=*/true);
  AVisitToTheClosingScreen(door);
}

// Mystic: the menu action DD with the node's temporary directory (%P); its own door32.sys there,
// in lower case with LF line ends, comm type 2 with the socket number of the BBS's own process,
// which is no descriptor of the door's.
TEST(PackageEntry, Mystic) {
  ASSERT_NE(Guide().find("    /usr/local/bin/bulv-door /home/bbs/doors/bullvane /3 %P\n"),
            std::string::npos);
  Board board;
  board.WriteFileAt(
      "mystic/temp1/door32.sys",
      testing_support::Lines(testing_support::Door32Lines({{2, "77"}, {7, kAlias}}), "\n"));
  StdioDoor door(board, "/3", board.game.dir.path() + "/mystic/temp1/");
  AVisitToTheClosingScreen(door);
}

// ENiGMA: abracadabra on a pseudo-terminal with the drop file's full path ({dropFilePath}), no
// commType key (its door32.sys always says comm type 2 with handle -1), encoding cp437, io stdio;
// its door32.sys in CR LF with 546 minutes, which the guide's preCmd, run as written, turns into
// the time the sysop chose before the door starts.
TEST(PackageEntry, Enigma) {
  const std::string guide = Guide();
  ASSERT_NE(guide.find("            dropFileType: DOOR32\n"
                       "            cmd: /usr/local/bin/bulv-door\n"
                       "            args: [ \"/home/bbs/doors/bullvane\", \"/3\", "
                       "\"{dropFilePath}\" ]\n"
                       "            encoding: cp437\n"
                       "            nodeMax: 1\n"
                       "            io: stdio\n"),
            std::string::npos);
  EXPECT_EQ(guide.find("commType"), std::string::npos) << "ENiGMA has no such key";
  const std::string preCmd =
      "            preCmd: /bin/sed\n"
      "            preCmdArgs: [ \"-i\", \"9s/.*/60/\", \"{dropFilePath}\" ]\n";
  ASSERT_NE(guide.find(preCmd), std::string::npos);

  Board board;
  const std::string drop = board.game.dir.path() + "/enigma/drop/node1/door32.sys";
  board.WriteFileAt("enigma/drop/node1/door32.sys",
                    testing_support::Lines(testing_support::Door32Lines({{2, "-1"}, {7, kAlias}})));
  ProcessSetup sed;
  sed.program = "/bin/sed";
  sed.args = {"-i", "9s/.*/60/", drop};
  Process(sed).Wait(kE2eTimeoutMs);
  const std::string written = board.game.Bytes("enigma/drop/node1/door32.sys");
  EXPECT_NE(written.find("\r\n30\r\n60\n"), std::string::npos) << written;

  StdioDoor door(board, "/3", drop);
  AVisitToTheClosingScreen(door);
}

// WWIV 5 with several callers: the chain's command with /D in place of /W, as the guide has it,
// for two instances, each with its own temporary directory where WWIV writes chain.txt beside
// door.sys (line 4 the instance) and puts WWIV_INSTANCE in the door's environment; both callers
// play at once, each on his own node.
TEST(PackageEntry, Wwiv5SeveralCallers) {
  ASSERT_NE(Guide().find("      /usr/local/bin/bulv-door /home/bbs/doors/bullvane /D %C\n"),
            std::string::npos);
  Board board;
  board.game.dir.WriteFile("BULVNODE.CFG", "2\r\n");
  std::vector<std::unique_ptr<StdioDoor>> doors;
  std::vector<std::unique_ptr<Caller>> callers;
  for (const auto& [instance, alias] :
       std::vector<std::pair<std::string, std::string>>{{"1", "ALICE SMITH"}, {"2", "BOB JONES"}}) {
    const std::string temp = "wwiv/e/" + instance + "/temp/";
    board.WriteFileAt(temp + "chain.txt", testing_support::Wwiv5ChainTxt(alias));
    board.WriteFileAt(
        temp + "door.sys",
        testing_support::Lines(testing_support::DoorSysLines({{4, instance}, {36, alias}}), "\n"));
    ProcessSetup setup = DoorThroughWrapper(board.game.dir.path(), "/D",
                                            board.game.dir.path() + "/" + temp + "chain.txt");
    setup.env.push_back("WWIV_INSTANCE=" + instance);
    doors.push_back(std::make_unique<StdioDoor>(setup, /*controllingTerminal=*/true,
                                                /*standardErrorOnTerminal=*/true));
    callers.push_back(std::make_unique<Caller>(doors.back()->terminal));
    callers.back()->Expect("Do You Want Ansi Colors [Y/N]");
    callers.back()->Type("n");
    callers.back()->Expect("Do You Need Line Feeds [Y/N]");
    callers.back()->Type("n");
    PastThePauses(*callers.back());
    callers.back()->Expect(Prompt(10));
  }
  callers[1]->Type("b");
  const std::string listing = callers[1]->Expect("[Y/N]");
  EXPECT_NE(listing.find("   1   ALICE SMITH"), std::string::npos) << listing;
  EXPECT_NE(listing.find("   2   BOB JONES"), std::string::npos) << listing;
}

// Talisman: RUNDOOR runs the sysop's script with the node number; the script, as the guide has
// it (its paths this machine's), runs the door on the node's door32.sys in Talisman's temporary
// directory.
TEST(PackageEntry, Talisman) {
  const std::string line =
      "    exec /usr/local/bin/bulv-door /home/bbs/doors/bullvane /3 /talisman/temp/$1\n";
  ASSERT_NE(Guide().find(line), std::string::npos);
  Board board;
  const std::string root = board.game.dir.path();
  std::string exec = line.substr(4);
  const auto replace = [&exec](const std::string& from, const std::string& to) {
    exec.replace(exec.find(from), from.size(), to);
  };
  replace("/usr/local/bin/bulv-door", std::string(BULV_SOURCE_DIR) + "/scripts/bulv-door.sh");
  replace("/home/bbs/doors/bullvane", root);
  replace("/talisman/", root + "/talisman/");
  board.game.dir.WriteFile("talisman.sh", "#!/bin/sh\n" + exec);
  board.WriteFileAt(
      "talisman/temp/1/door32.sys",
      testing_support::Lines(testing_support::Door32Lines({{2, "77"}, {7, kAlias}}), "\n"));
  ProcessSetup setup = DoorThroughWrapper(root, "", "");
  setup.args = {root + "/talisman.sh", "1"};
  StdioDoor door(setup);
  AVisitToTheClosingScreen(door);
}

}  // namespace
