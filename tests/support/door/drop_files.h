#pragma once
// Drop files for tests, as BBS packages write them: built line by line for the door kit's start-up
// tests, and whole for a caller of the game (the WWIV CHAIN.TXT that /W reads, with DOS line ends),
// for the sysop at the console, and as a Linux BBS writes them for a native door (LF line ends).
// No test framework here: the fuzzers use it as well.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// The lines, each followed by `ending`.
inline std::string Lines(const std::vector<std::string>& lines, std::string_view ending = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + std::string(ending);
  return text;
}

// Replaces the lines numbered (from 1) in `changes`.
inline void ReplaceLines(std::vector<std::string>& lines,
                         std::initializer_list<std::pair<int, std::string>> changes) {
  for (const auto& [number, text] : changes) lines[static_cast<size_t>(number - 1)] = text;
}

// CHAIN.TXT as WWIV 5 writes it (37 lines), with lines replaced by number (1-based).
inline std::vector<std::string> ChainLines(
    std::initializer_list<std::pair<int, std::string>> changes = {}) {
  std::vector<std::string> lines = {"1",
                                    "JOHN DOE",
                                    "John Doe",
                                    "",
                                    "30",
                                    "M",
                                    "      120.00",
                                    "01/01/90",
                                    "80",
                                    "25",
                                    "255",
                                    "1",
                                    "1",
                                    "1",
                                    "1",
                                    "    3540.00",
                                    "C:\\WWIV\\GFILES\\",
                                    "C:\\WWIV\\DATA\\",
                                    "LOG.TXT",
                                    "2400",
                                    "1",
                                    "My BBS",
                                    "WWIV",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "0"};
  ReplaceLines(lines, changes);
  return lines;
}

// CALLINFO.BBS of `count` lines: the caller's name on line 1, `line28` (REMOTE or LOCAL) on line
// 28.
inline std::vector<std::string> CallInfoLines(int count, const std::string& line28) {
  std::vector<std::string> lines(static_cast<size_t>(count), "x");
  lines[0] = "Jane Caller";
  lines[27] = line28;
  return lines;
}

// A LASTUSER.BBS user record: the name field of 36 bytes, then binary fields (including bytes that
// look like line ends).
inline std::string LastUser(std::string_view nameField) {
  std::string record(nameField);
  record.resize(36, '\0');
  for (int i = 0; i < 150; ++i) record += static_cast<char>(i % 7 == 0 ? 0x0A : i);
  return record;
}

// DOOR.SYS in its newer form of 52 lines, as ENiGMA writes it: the port on line 1 ("COM1:", or
// "COM0:" for a local session), the node on line 4, the full name on line 10, the time left on
// lines 18 (seconds) and 19 (minutes), the alias on line 36. Lines replaced by number (1-based).
inline std::vector<std::string> DoorSysLines(
    std::initializer_list<std::pair<int, std::string>> changes = {}) {
  std::vector<std::string> lines = {"COM1:",
                                    "57600",
                                    "8",
                                    "3",
                                    "57600",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Alice Smith",
                                    "Anywhere",
                                    "123-456-7890",
                                    "123-456-7890",
                                    "NOPE",
                                    "30",
                                    "12",
                                    "12/22/26",
                                    "15360",
                                    "256",
                                    "GR",
                                    "24",
                                    "N",
                                    "1,2,3,4,5,6,7",
                                    "1",
                                    "01/01/99",
                                    "7",
                                    "Z",
                                    "0",
                                    "0",
                                    "0",
                                    "999999",
                                    "01/01/90",
                                    "X:\\MAIN\\",
                                    "X:\\GEN\\",
                                    "SysOp",
                                    "ALICE",
                                    "00:05",
                                    "Y",
                                    "Y",
                                    "Y",
                                    "7",
                                    "256",
                                    "07/07/90",
                                    "12:00",
                                    "12:00",
                                    "9999",
                                    "0",
                                    "0",
                                    "0",
                                    "None",
                                    "0",
                                    "0"};
  ReplaceLines(lines, changes);
  return lines;
}

// DOOR.SYS in its original form: the first 31 lines.
inline std::vector<std::string> ShortDoorSysLines(
    std::initializer_list<std::pair<int, std::string>> changes = {}) {
  std::vector<std::string> lines = DoorSysLines(changes);
  lines.resize(31);
  return lines;
}

// DOOR32.SYS, 11 lines: comm type 2 (telnet) with the handle -1 that ENiGMA writes while it runs
// the door on a pseudo-terminal, the alias on line 7, 546 minutes left, node 2.
inline std::vector<std::string> Door32Lines(
    std::initializer_list<std::pair<int, std::string>> changes = {}) {
  std::vector<std::string> lines = {
      "2", "-1", "115200", "Cedar Hollow BBS", "7", "Alice Smith", "ALICE", "30", "546", "1", "2"};
  ReplaceLines(lines, changes);
  return lines;
}

// DORINFOn.DEF, 13 lines: "COM1" on line 4, the caller's first and last names on lines 7 and 8,
// 60 minutes left on line 12.
inline std::vector<std::string> DorInfoLines(
    std::initializer_list<std::pair<int, std::string>> changes = {}) {
  std::vector<std::string> lines = {"Cedar Hollow BBS",
                                    "The",
                                    "Sysop",
                                    "COM1",
                                    "38400 BAUD,N,8,1",
                                    "0",
                                    "Alice",
                                    "Smith",
                                    "Springfield",
                                    "1",
                                    "30",
                                    "60",
                                    "-1"};
  ReplaceLines(lines, changes);
  return lines;
}

// chain.txt as WWIV 5 writes it on Linux for `alias` (in capitals, as WWIV writes it): 37 lines
// with LF line ends, but line 20 with CR LF.
inline std::string Wwiv5ChainTxt(std::string_view alias) {
  const std::vector<std::string> lines = ChainLines({{2, std::string(alias)}});
  std::string text;
  for (size_t number = 1; number <= lines.size(); ++number) {
    text += lines[number - 1] + (number == 20 ? "\r\n" : "\n");
  }
  return text;
}

// CHAIN.TXT of WWIV for `caller` of the game: line 15 is 1 for a remote caller, 0 for a local
// session.
inline std::string WwivChainTxt(std::string_view caller, bool remote) {
  return Lines({"1", std::string(caller), "Real Name", "ALIAS", "30", "M", "    0.00", "12/22/26",
                "80", "24", "255", "0", "0", "0", remote ? "1" : "0", "    3540.00", "C:\\BBS\\",
                "C:\\BBS\\DATA\\", "NODE1.LOG"});
}

// CHAIN.TXT of the sysop at the console (line 15 = 0), with LF line ends, as the reroll is run.
inline constexpr char kSysopChainTxt[] =
    "1\nSysop\nSysop\nSysop\n30\nM\n0\n01/01/90\n1440\n30\n255\n0\n0\n0\n0\n3540.00\nCOM1\n"
    "Cedar Hollow BBS\nSysop\n";

// The drop files of a Linux BBS for a native door, with LF line ends only.
// CHAIN.TXT of 30 lines as Synchronet writes it: the alias (line 2) as given (the BBS upper-cases
// it), line 7 a large whole number of credits, line 15 1 for a remote caller.
inline std::string NativeChainTxt(std::string_view alias, bool remote) {
  return Lines({"7",
                std::string(alias),
                "Alice Smith",
                "",
                "34",
                "F",
                "10485760000",
                "12/21/26",
                "80",
                "24",
                "50",
                "0",
                "0",
                "1",
                remote ? "1" : "0",
                "3540",
                "/sbbs/text/",
                "/sbbs/data/",
                "/sbbs/data/logs/20261222.log",
                "115200",
                "1",
                "Cedar Hollow BBS",
                "The Sysop",
                "0",
                "0",
                "0",
                "0",
                "0",
                "0",
                "8N1"},
               "\n");
}
// CALLINFO.BBS of 31 lines: the name on line 1, REMOTE or LOCAL on line 28.
inline std::string NativeCallInfoBbs(std::string_view name, bool remote) {
  return Lines({std::string(name),
                "9",
                "Springfield, OR",
                "",
                "0",
                "NONE",
                "ANSI",
                "0",
                "0",
                "12/22/26",
                "60",
                "12:00",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "0",
                "50",
                "12/22/26",
                "12/31/99",
                "60",
                "0",
                "0",
                "Y",
                remote ? "REMOTE" : "LOCAL",
                "",
                "",
                ""},
               "\n");
}

}  // namespace testing_support
