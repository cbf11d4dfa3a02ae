// The player commands that read or mend one record: list, show and turns.

#include <ostream>
#include <string>

#include "bulvsys/sysop_tool.h"
#include "data/company_table.h"
#include "data/game_config.h"
#include "data/market_entries.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/input.h"
#include "door/output.h"
#include "visitlog/visit_log.h"

namespace bulvsys {
namespace {

constexpr size_t kNameColumn = 25;
constexpr size_t kNumberColumn = 3;
constexpr size_t kAmountColumn = 12;
constexpr size_t kDayColumn = 10;
constexpr size_t kTurnsColumn = 12;
constexpr size_t kFieldColumn = 22;

std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A name from the files, cut or padded to `width` characters, as the terminal shows it.
std::string NameColumn(const std::string& cp437, size_t width) {
  std::string fitted = cp437.substr(0, width);
  fitted.resize(width, ' ');
  return Shown(fitted);
}

std::string Money(Real48 amount) { return door::NumberText(amount); }

std::string DayText(uint8_t day) {
  return day == data::kNeverPlayedDay ? "never" : std::to_string(day);
}

// The turns a player may play today: what his record holds when he last played today, else the
// day's ten. The founding shareholder never plays.
std::string TurnsToday(const data::PlayerRecord& record, int recordNumber, int today) {
  if (recordNumber == 0) return "-";
  if (record.lastPlayedDay == today) return std::to_string(record.turnsLeft);
  return std::to_string(data::kTurnsPerDay);
}

void Field(std::ostream& out, std::string_view label, const std::string& value) {
  std::string text = "  " + std::string(label);
  text.resize(kFieldColumn, ' ');
  out << text << value << "\n";
}

std::string YesNo(uint8_t flag) { return flag != 0 ? "yes" : "no"; }

// The companies whose owner or runner-up place carries the name.
std::string Places(const data::CompanyTable& table, const std::string& name, bool owners) {
  std::string places;
  for (int i = 1; i <= kCompanies; ++i) {
    const bool named =
        owners ? table.ownerName[i].Equals(name) : table.runnerUpName[i].Equals(name);
    if (named) places += (places.empty() ? "" : ", ") + std::to_string(i);
  }
  return places.empty() ? "none" : places;
}

}  // namespace

int ListPlayers(Tool& tool, const Invocation&) {
  const int today = door::DayOfMonth(tool.door);
  const std::vector<data::PlayerRecord> records = data::ReadAllPlayerRecords(tool.door);
  tool.out << Right("#", kNumberColumn) << "  " << NameColumn("Name", kNameColumn)
           << Right("Cash", kAmountColumn) << Right("Net Worth", kAmountColumn)
           << Right("Last Day", kDayColumn) << Right("Turns Today", kTurnsColumn) << "\n";
  for (size_t k = 0; k < records.size(); ++k) {
    const data::PlayerRecord& record = records[k];
    tool.out << Right(std::to_string(k + 1), kNumberColumn) << "  "
             << NameColumn(record.name.Text(), kNameColumn)
             << Right(Money(record.cash), kAmountColumn)
             << Right(Money(record.netWorth), kAmountColumn)
             << Right(DayText(record.lastPlayedDay), kDayColumn)
             << Right(TurnsToday(record, static_cast<int>(k), today), kTurnsColumn) << "\n";
  }
  tool.out << records.size() << " record(s), the founding shareholder and " << records.size() - 1
           << " player(s); the game holds at most " << data::kMaxPlayerRecords << ".\n";
  return kExitDone;
}

int ShowPlayer(Tool& tool, const Invocation& invocation) {
  const std::optional<int> found = FindPlayerRecord(tool, invocation.operands[0]);
  if (!found) return kExitRefused;
  const data::PlayerRecord record = data::ReadPlayerRecord(tool.door, *found);
  const data::GameConfig config = data::ReadGameConfig(tool.door);
  const data::CompanyTable table = data::ReadCompanyTable(tool.door);
  const std::string name = record.name.Text();
  const int today = door::DayOfMonth(tool.door);

  tool.out << "Player " << *found + 1 << ": " << Shown(name) << "\n";
  Field(tool.out, "Cash", Money(record.cash));
  Field(tool.out, "Net worth",
        Money(record.netWorth) + " as last saved, " +
            Money(data::NetWorthAt(record.cash, record.holdings, table.price)) +
            " at today's prices");
  if (record.installmentsLeft > 0 || record.loanInstallment != Real48(0)) {
    Field(tool.out, "Loan",
          Money(record.loanInstallment) + " a turn, " + std::to_string(record.installmentsLeft) +
              " installment(s) left");
  } else {
    Field(tool.out, "Loan", "none");
  }
  Field(tool.out, "Last played",
        record.lastPlayedDay == data::kNeverPlayedDay
            ? "never"
            : "day " + std::to_string(record.lastPlayedDay) + " of the month");
  Field(tool.out, "Turns left",
        std::to_string(record.turnsLeft) + " stored, " + TurnsToday(record, *found, today) +
            " today");
  Field(tool.out, "ANSI colour", YesNo(record.ansiColour));
  Field(tool.out, "Line feeds", YesNo(record.lineFeeds));
  Field(tool.out, "Spare byte", std::to_string(record.spareByte));
  Field(tool.out, "Owner of", Places(table, name, true));
  Field(tool.out, "Runner-up of", Places(table, name, false));
  tool.out << "  Holdings:\n";
  bool any = false;
  for (int i = 1; i <= kEntries; ++i) {
    if (record.holdings[i] == Real48(0)) continue;
    any = true;
    const std::string company = i <= kCompanies ? config.companyName[i].Text()
                                                : (i == kCertificates ? data::kCertificatesName
                                                   : i == kBonds      ? data::kBondsName
                                                                      : data::kGoldName);
    tool.out << Right(std::to_string(i), 6) << "  " << NameColumn(company, 42)
             << Right(Money(record.holdings[i]), 10) << " at " << Money(table.price[i]) << "\n";
  }
  if (!any) tool.out << "    none\n";
  return kExitDone;
}

int RestoreTurns(Tool& tool, const Invocation& invocation) {
  if (!tool.TakeGameLock()) return kExitRefused;
  const std::optional<int> found = FindPlayerRecord(tool, invocation.operands[0]);
  if (!found) return kExitRefused;
  if (*found == 0) {
    tool.Complain("the founding shareholder never plays: he has no turns to give back");
    return kExitRefused;
  }
  data::PlayerRecord record = data::ReadPlayerRecord(tool.door, *found);
  const int before = record.turnsLeft;
  // Ten stored turns also lift the rule that a caller back with turns unused takes no risks.
  record.turnsLeft = data::kTurnsPerDay;
  data::WritePlayerRecord(tool.door, *found, record, tool.lock->Held());
  visitlog::LogEvent(tool.door, "turns",
                     visitlog::LogQuoted("name", record.name.Text()) +
                         visitlog::LogField("before", std::to_string(before)));
  tool.out << Shown(record.name.Text()) << " has " << data::kTurnsPerDay
           << " turns today (the record held " << before << ").\n";
  return kExitDone;
}

}  // namespace bulvsys
