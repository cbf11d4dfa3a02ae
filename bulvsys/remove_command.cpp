// remove NAME: a player taken out of the game, and every place that names him made consistent.

#include <istream>
#include <ostream>
#include <string>

#include "bulvsys/removal.h"
#include "bulvsys/sysop_tool.h"
#include "data/company_table.h"
#include "data/game_lock.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/output.h"
#include "visitlog/visit_log.h"

namespace bulvsys {
namespace {

int CountPlaces(const data::CompanyTable& table, const std::string& name, bool owners) {
  int count = 0;
  for (int i = 1; i <= kCompanies; ++i) {
    count += owners ? table.ownerName[i].Equals(name) : table.runnerUpName[i].Equals(name);
  }
  return count;
}

bool Confirmed(Tool& tool, int number, const std::string& name) {
  tool.out << "Remove player " << number << ", " << Shown(name) << ", from the game? [y/N] ";
  tool.out.flush();
  std::string answer;
  if (!std::getline(tool.in, answer)) answer.clear();
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

}  // namespace

RemovalReport TakePlayerOut(Tool& tool, int record, std::string_view logFields) {
  std::vector<data::PlayerRecord> records = data::ReadAllPlayerRecords(tool.door);
  const data::PlayerRecord removed = records[static_cast<size_t>(record)];
  const std::string name = removed.name.Text();
  data::CompanyTable table = data::ReadCompanyTable(tool.door);
  const int number = record + 1;

  // Each file is written whole, in an order in which a run cut short leaves no name behind that
  // points at nobody: his messages first, then the market, then his record. The three are one
  // change: a kill on the way leaves it to be undone whole.
  const data::WholeChange change(tool.door.machine);
  RemovalReport report;
  const std::vector<std::string> addressees = AddresseesOf(name);
  data::RewriteMessagesTo(tool.door, addressees, [&](int, data::MessageRecord& message) {
    data::FreeMessage(message);
    ++report.messagesFreed;
    return true;
  });
  TakeOutOfMarket(table, removed, report);
  data::WriteCompanyTable(tool.door, table);
  records.erase(records.begin() + record);
  data::ReplacePlayerFile(tool.door, records);
  visitlog::LogEvent(tool.door, "remove",
                     visitlog::LogQuoted("name", name) +
                         visitlog::LogField("player", std::to_string(number)) +
                         std::string(logFields));
  return report;
}

int RemovePlayer(Tool& tool, const Invocation& invocation) {
  if (!tool.TakeGameLock()) return kExitRefused;
  const std::optional<int> found = FindPlayerRecord(tool, invocation.operands[0]);
  if (!found) return kExitRefused;
  if (*found == 0) {
    tool.Complain("the founding shareholder holds the market together: he cannot be removed");
    return kExitRefused;
  }
  std::vector<data::PlayerRecord> records = data::ReadAllPlayerRecords(tool.door);
  const data::PlayerRecord removed = records[static_cast<size_t>(*found)];
  const std::string name = removed.name.Text();
  data::CompanyTable table = data::ReadCompanyTable(tool.door);
  const int number = *found + 1;

  tool.out << "Player " << number << ", " << Shown(name) << ": net worth "
           << door::NumberText(removed.netWorth) << ", owner of " << CountPlaces(table, name, true)
           << " and runner-up of " << CountPlaces(table, name, false) << " companies.\n";
  if (!invocation.yes && !Confirmed(tool, number, name)) {
    tool.out << "Nothing removed.\n";
    return kExitRefused;
  }

  records.erase(records.begin() + *found);  // as TakePlayerOut leaves them
  const RemovalReport report = TakePlayerOut(tool, *found, "");
  tool.out << "Removed " << Shown(name) << ".";
  if (number <= static_cast<int>(records.size())) {
    tool.out << " Players " << number + 1 << " to " << records.size() + 1 << " are now " << number
             << " to " << records.size() << ".";
  }
  tool.out << "\n"
           << report.companiesHandedOn << " company(ies) passed to the runner-up, "
           << report.placesFreed << " runner-up place(s) given to " << data::kSentinelName << ", "
           << report.companiesOwnerless << " company(ies) left with no shareholder, "
           << report.messagesFreed << " message(s) and notice(s) freed.\n";
  return kExitDone;
}

}  // namespace bulvsys
