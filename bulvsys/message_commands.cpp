// The message file: messages lists it, purge frees every record of it.

#include <ostream>
#include <string>

#include "bulvsys/sysop_tool.h"
#include "data/message_file.h"
#include "visitlog/visit_log.h"

namespace bulvsys {
namespace {

constexpr size_t kRecordColumn = 6;
constexpr size_t kDayColumn = 5;
constexpr size_t kAddresseeColumn = 27;

std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool IsFree(const data::MessageRecord& message) {
  return message.addressee.length == 0 && message.text.length == 0;
}

}  // namespace

int ListMessages(Tool& tool, const Invocation&) {
  const std::vector<data::MessageRecord> messages = data::ReadAllMessages(tool.door);
  tool.out << Right("Record", kRecordColumn) << Right("Day", kDayColumn) << "  ";
  std::string heading = "To";
  heading.resize(kAddresseeColumn, ' ');
  tool.out << heading << "Text\n";
  size_t used = 0;
  for (size_t k = 0; k < messages.size(); ++k) {
    const data::MessageRecord& message = messages[k];
    if (message.addressee.length == 0) continue;  // a free record: nobody reads it
    ++used;
    std::string addressee = message.addressee.Text().substr(0, kAddresseeColumn - 1);
    addressee.resize(kAddresseeColumn, ' ');
    tool.out << Right(std::to_string(k), kRecordColumn)
             << Right(std::to_string(message.postedDay), kDayColumn) << "  " << Shown(addressee)
             << Shown(message.text.Text()) << "\n";
  }
  tool.out << messages.size() << " record(s): " << used << " in use, " << messages.size() - used
           << " free.\n";
  return kExitDone;
}

int PurgeMessages(Tool& tool, const Invocation&) {
  if (!tool.TakeGameLock()) return kExitRefused;
  int freed = 0;
  data::RewriteMessages(tool.door, [&](int, data::MessageRecord& message) {
    if (IsFree(message)) return false;
    data::FreeMessage(message);
    ++freed;
    return true;
  });
  visitlog::LogEvent(tool.door, "purge", visitlog::LogField("freed", std::to_string(freed)));
  tool.out << freed << " record(s) freed; " << data::kMessageFile << " keeps its size.\n";
  return kExitDone;
}

}  // namespace bulvsys
