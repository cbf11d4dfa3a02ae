#include "bulletin/score_bulletin.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "data/market_entries.h"
#include "door/output.h"
#include "pc/plain_file.h"

namespace bulletin {
namespace {

// The screen: 79 columns, so that a terminal that wraps at once after the 80th column shows no
// blank lines, and 24 rows, so that the BBS's own prompt after it fits the 25th.
constexpr size_t kInnerWidth = 77;  // between the frame's two sides
constexpr size_t kLeftPanel = 34;   // the brokers
constexpr size_t kRightPanel = 42;  // the companies
static_assert(kLeftPanel + 1 + kRightPanel == kInnerWidth);
constexpr size_t kListedRows = kCompanies;  // one row per company; as many brokers beside them

constexpr size_t kBoardNameChars = 50;  // as the game shows the board's name
constexpr size_t kRankWidth = 2;
constexpr size_t kBrokerWidth = 17;
constexpr size_t kWorthWidth = 11;
constexpr size_t kCompanyWidth = 19;
constexpr size_t kPriceWidth = 5;
constexpr size_t kOwnerWidth = 14;

// The colours, as the game uses them: the frame in magenta, names in yellow, money in green.
enum class Ink { kFrame, kBoard, kTitle, kDate, kHeading, kRank, kName, kMoney, kCompany, kOwner };
struct InkCode {
  Ink ink;
  const char* sequence;
};
constexpr std::array<InkCode, 10> kInkCodes = {{
    {Ink::kFrame, "\x1b[0;1;35;40m"},
    {Ink::kBoard, "\x1b[0;1;36;40m"},
    {Ink::kTitle, "\x1b[0;1;33;40m"},
    {Ink::kDate, "\x1b[0;1;37;40m"},
    {Ink::kHeading, "\x1b[0;1;36;40m"},
    {Ink::kRank, "\x1b[0;1;36;40m"},
    {Ink::kName, "\x1b[0;1;33;40m"},
    {Ink::kMoney, "\x1b[0;32;40m"},
    {Ink::kCompany, "\x1b[0;1;37;40m"},
    {Ink::kOwner, "\x1b[0;1;36;40m"},
}};
constexpr char kAnsiStart[] = "\x1b[0m\x1b[2J\x1b[H";
constexpr char kAnsiEnd[] = "\x1b[0m";
constexpr char kLineEnd[] = "\r\n";

// The frame's pieces: the CP437 double-line character and its ASCII stand-in.
struct FramePiece {
  char cp437;
  char ascii;
};
constexpr FramePiece kTopLeft{'\xC9', '+'};
constexpr FramePiece kTopRight{'\xBB', '+'};
constexpr FramePiece kBottomLeft{'\xC8', '+'};
constexpr FramePiece kBottomRight{'\xBC', '+'};
constexpr FramePiece kTeeLeft{'\xCC', '+'};
constexpr FramePiece kTeeRight{'\xB9', '+'};
constexpr FramePiece kTeeDown{'\xCB', '+'};
constexpr FramePiece kTeeUp{'\xCA', '+'};
constexpr FramePiece kVertical{'\xBA', '|'};
constexpr FramePiece kHorizontal{'\xCD', '='};

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Large amounts in a narrow column: thousands, millions, billions, trillions.
constexpr std::array<char, 4> kAmountUnits = {'K', 'M', 'B', 'T'};

const char* SequenceOf(Ink ink) {
  for (const InkCode& code : kInkCodes) {
    if (code.ink == ink) return code.sequence;
  }
  return kInkCodes[0].sequence;
}

// A text from the data files as each bulletin may show it: control bytes (which would drive the
// reader's terminal) become spaces; the plain bulletin shows a "?" for a character beyond ASCII.
std::string Shown(std::string_view text, bool ascii) {
  std::string shown(text);
  for (char& ch : shown) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) ch = ' ';
    if (ascii && byte >= 0x80) ch = '?';
  }
  return shown;
}

std::string Left(std::string_view text, size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string Right(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string Centred(std::string_view text, size_t width) {
  text = text.substr(0, width);
  const size_t before = (width - text.size()) / 2;
  return Left(std::string(before, ' ') + std::string(text), width);
}

// A whole amount as the game writes it, right-aligned; one too wide for the column is shown in
// thousands, millions, ... so that the frame stays whole.
std::string Amount(Real48 value, size_t width) {
  std::string text = door::NumberText(value);
  for (size_t unit = 0; text.size() > width && unit < kAmountUnits.size(); ++unit) {
    value = value / Real48(1000);
    text = door::NumberText(value) + kAmountUnits[unit];
  }
  return Right(text, width);
}

std::string DateText(const pc::DosDate& date, const pc::DosTime& time) {
  const size_t month = static_cast<size_t>(std::clamp(date.month, 1, 12));
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", time.hours, time.minutes);
  return std::string(kMonthNames[month - 1]) + " " + std::to_string(date.day) + ", " +
         std::to_string(date.year) + "  " + clock;
}

// Both bulletins, drawn piece by piece: each piece in its colour in the ANSI one, and as plain
// characters in the ASCII one.
class Canvas {
 public:
  Canvas() { bulletin_.ansi = kAnsiStart; }

  void Text(Ink ink, std::string_view text) { Put(ink, Shown(text, false), Shown(text, true)); }
  void Frame(FramePiece piece, size_t count = 1) {
    Put(Ink::kFrame, std::string(count, piece.cp437), std::string(count, piece.ascii));
  }
  void EndLine() {
    bulletin_.ansi += kLineEnd;
    bulletin_.ascii += kLineEnd;
  }
  Bulletin Finish() {
    bulletin_.ansi += kAnsiEnd;
    return bulletin_;
  }

 private:
  void Put(Ink ink, const std::string& ansi, const std::string& ascii) {
    if (ink_ != ink) bulletin_.ansi += SequenceOf(ink);
    ink_ = ink;
    bulletin_.ansi += ansi;
    bulletin_.ascii += ascii;
  }

  Bulletin bulletin_;
  std::optional<Ink> ink_;
};

void Rule(Canvas& canvas, FramePiece left, std::optional<FramePiece> middle, FramePiece right) {
  canvas.Frame(left);
  if (middle) {
    canvas.Frame(kHorizontal, kLeftPanel);
    canvas.Frame(*middle);
    canvas.Frame(kHorizontal, kRightPanel);
  } else {
    canvas.Frame(kHorizontal, kInnerWidth);
  }
  canvas.Frame(right);
  canvas.EndLine();
}

void Heading(Canvas& canvas, const data::GameSnapshot& game, size_t ranked, const pc::DosDate& date,
             const pc::DosTime& time) {
  const std::string board = game.config.bbsName.Text().substr(0, kBoardNameChars);
  canvas.Frame(kVertical);
  canvas.Text(Ink::kBoard, Centred(board, kInnerWidth));
  canvas.Frame(kVertical);
  canvas.EndLine();

  std::string title = " Bullvane Standings";
  if (ranked > kListedRows) {
    title += " (top " + std::to_string(kListedRows) + " of " + std::to_string(ranked) + ")";
  }
  const std::string when = DateText(date, time) + " ";
  canvas.Frame(kVertical);
  canvas.Text(Ink::kTitle, Left(title, kInnerWidth - when.size()));
  canvas.Text(Ink::kDate, when);
  canvas.Frame(kVertical);
  canvas.EndLine();
}

void ColumnHeadings(Canvas& canvas) {
  canvas.Frame(kVertical);
  canvas.Text(Ink::kHeading, " " + Right("#", kRankWidth) + " " + Left("Broker", kBrokerWidth) +
                                 " " + Right("Net Worth", kWorthWidth) + " ");
  canvas.Frame(kVertical);
  canvas.Text(Ink::kHeading, " " + Left("Company", kCompanyWidth) + " " +
                                 Right("Price", kPriceWidth) + " " + Left("Owner", kOwnerWidth) +
                                 " ");
  canvas.Frame(kVertical);
  canvas.EndLine();
}

void BrokerCell(Canvas& canvas, const std::vector<Standing>& ranking, size_t row) {
  if (row >= ranking.size()) {
    canvas.Text(Ink::kName, std::string(kLeftPanel, ' '));
    return;
  }
  const Standing& standing = ranking[row];
  canvas.Text(Ink::kRank, " " + Right(std::to_string(row + 1), kRankWidth) + " ");
  canvas.Text(Ink::kName, Left(standing.name, kBrokerWidth) + " ");
  canvas.Text(Ink::kMoney, Amount(standing.worth, kWorthWidth) + " ");
}

void CompanyCell(Canvas& canvas, const data::GameSnapshot& game, int company) {
  canvas.Text(Ink::kCompany,
              " " + Left(game.config.companyName[company].Text(), kCompanyWidth) + " ");
  canvas.Text(Ink::kMoney, Amount(game.table.price[company], kPriceWidth) + " ");
  canvas.Text(Ink::kOwner, Left(game.table.ownerName[company].Text(), kOwnerWidth) + " ");
}

}  // namespace

std::vector<Standing> RankPlayers(const data::GameSnapshot& game) {
  std::vector<Standing> ranking;
  for (const data::PlayerRecord& record : game.players) {
    ranking.push_back({data::RankedName(record),
                       data::NetWorthAt(record.cash, record.holdings, game.table.price)});
  }
  data::RankByWorth(ranking);
  return ranking;
}

Bulletin DrawBulletin(const data::GameSnapshot& game, const pc::DosDate& date,
                      const pc::DosTime& time) {
  const std::vector<Standing> ranking = RankPlayers(game);
  Canvas canvas;
  Rule(canvas, kTopLeft, std::nullopt, kTopRight);
  Heading(canvas, game, ranking.size(), date, time);
  Rule(canvas, kTeeLeft, kTeeDown, kTeeRight);
  ColumnHeadings(canvas);
  for (size_t row = 0; row < kListedRows; ++row) {
    canvas.Frame(kVertical);
    BrokerCell(canvas, ranking, row);
    canvas.Frame(kVertical);
    CompanyCell(canvas, game, static_cast<int>(row) + 1);
    canvas.Frame(kVertical);
    canvas.EndLine();
  }
  Rule(canvas, kBottomLeft, kTeeUp, kBottomRight);
  if (!ranking.empty()) {
    canvas.Text(Ink::kBoard, "The Current Bullvane Stock Master is ");
    canvas.Text(Ink::kName, ranking.front().name);
    canvas.Text(Ink::kBoard, ".");
    canvas.EndLine();
  }
  return canvas.Finish();
}

std::string WriteBulletin(door::Door& door) {
  std::string problem;
  const std::optional<data::GameSnapshot> game = data::ReadGameSnapshot(door, &problem);
  if (!game) return problem;
  const Bulletin drawn = DrawBulletin(*game, door.machine.GetDate(), door.machine.GetTime());
  for (const auto& [name, bytes] :
       {std::pair{kAnsiBulletin, &drawn.ansi}, std::pair{kAsciiBulletin, &drawn.ascii}}) {
    if (const int error = pc::ReplaceWholeFile(door.machine, name, *bytes); error != 0) {
      return std::string(name) + ": " + pc::FileErrorReason(error);
    }
  }
  return "";
}

}  // namespace bulletin
