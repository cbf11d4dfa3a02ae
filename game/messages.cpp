// What players leave each other in BULV.MSG: at the start of a visit the caller reads the news, the
// messages to all and what was left for him (personal items are removed once shown, news and
// messages to all once they have expired); at the end he may write to one player or to all.

#include "game/messages.h"

#include <array>
#include <string>
#include <vector>

#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr int kPlayerNumberDigits = 2;
constexpr int kMessageChars = 70;
constexpr int kNoticeArrowColour = 6;  // news and notices from the game
constexpr int kPlayerArrowColour = 3;  // messages written by players

// Shows what record `record` holds for the caller and frees what has expired or been delivered;
// true when it freed the record. Only news and messages to all depend on the day, so the clock is
// read for those.
bool HandleMessage(data::Session& session, data::MessageRecord& record) {
  door::Door& door = session.door;
  const std::string& caller = door.caller.CallerName;
  const bool news = record.addressee.Equals(data::kNewsAddressee);
  const bool toAll = record.addressee.Equals(data::kAllAddressee);
  const uint8_t addresseeLength = record.addressee.length;
  const uint8_t textLength = record.text.length;

  if (news || toAll) {
    session.today = door::DayOfMonth(door);
    if (data::MessageExpired(record, session.today)) data::FreeMessage(record);
  }
  if (record.addressee.Equals(data::kNewsAddressee) && !record.text.Empty()) {
    ArrowLine(door, kNoticeArrowColour, record.text.Text());
  }
  if (record.addressee.Equals(data::kAllAddressee) && !record.text.Empty()) {
    ArrowLine(door, kPlayerArrowColour, record.text.Text());
  }
  if (record.addressee.Equals(caller)) {
    ArrowLine(door, kPlayerArrowColour, record.text.Text());
    data::FreeMessage(record);
  }
  if (record.addressee.Equals(caller + "+")) {
    ArrowLine(door, kNoticeArrowColour, record.text.Text());
    data::FreeMessage(record);
  }
  return record.addressee.length != addresseeLength || record.text.length != textLength;
}

// The players one may write to, by number: the sentinel and the caller himself are left out.
void ListAddressees(data::Session& session) {
  door::Door& door = session.door;
  const char rule[] = "----------------------------------";
  door::NewLine(door);
  door::SetColour(door, 1);
  door::PrintLineStoppable(door, "         ##           Name        ");
  door::SetColour(door, 3);
  door::PrintLineStoppable(door, rule);
  for (int j = 2; j <= session.playerCount; ++j) {
    if (session.playerNames[j] == door.caller.CallerName) continue;
    door::SetColour(door, 3);
    door::PrintStoppable(door, "---===> ");
    door::SetColour(door, 5);
    door::PrintStoppable(door, door::NumberText(j) + " ");
    door::SetColour(door, 2);
    door::PrintLineStoppable(door, session.playerNames[j]);
  }
  door::SetColour(door, 3);
  door::PrintLineStoppable(door, rule);
  door::ExtraLineFeed(door);
  door.OutputStopped = false;
}

std::string ReadMessageText(door::Door& door) {
  door::SetColour(door, 3);
  door::Print(door, "---===> ");
  return door::ReadText(door, kMessageChars, 0);
}

}  // namespace

void ShowMessages(data::Session& session) {
  door::Door& door = session.door;
  door::NewLine(door);
  door::SetColour(door, 0);
  door::PrintLine(door, "Messages and News");
  door::SetColour(door, 3);
  door::PrintLine(door, "-----------------");

  // One pass in record order; a record is written back right after it has been handled, and only
  // when its bytes have changed. Only records addressed to the news, to all, to the caller or to
  // his notices can be shown or freed: the others are passed over unread.
  const std::string& caller = door.caller.CallerName;
  const std::array<std::string, 4> concerned = {data::kNewsAddressee, data::kAllAddressee, caller,
                                                caller + "+"};
  data::RewriteMessagesTo(door, concerned, [&session](int, data::MessageRecord& record) {
    return HandleMessage(session, record);
  });
  session.today = door::DayOfMonth(door);  // the day as the pass ends, at the last record

  door::NewLine(door);
  door::PressSpace(door);
}

void SendMessage(data::Session& session) {
  door::Door& door = session.door;
  data::LoadPlayerNames(session);
  const int count = session.playerCount;
  const int allNumber = count + 1;

  int n = 0;
  do {
    door::NewLine(door);
    door::SetColour(door, 2);
    door::Print(door, "[ Player # ] ");
    door::SetColour(door, 0);
    door::Print(door, "[ ? = List ] [ " + door::NumberText(allNumber) + " = Send To All ] ");
    door::SetColour(door, 3);
    door::Print(door, "---===> ");
    n = Trunc(door::ReadNumber(door, kPlayerNumberDigits));
    door.OutputStopped = false;
    if (n == -2) ListAddressees(session);
  } while (n != allNumber && (n == 1 || n < 0 || n > count));

  if (n != 0 && n != allNumber) {
    const std::string& addressee = session.playerNames[n];
    door::Print(door, EraseTypedNumber(n));
    door::SetColour(door, 0);
    door::PrintLine(door, addressee);
    door::NewLine(door);
    door::SetColour(door, 3);
    door::Print(door, "---===> ");
    door::SetColour(door, 2);
    door::Print(door, "Enter Message To ");
    door::SetColour(door, 0);
    door::Print(door, addressee);
    door::SetColour(door, 2);
    door::PrintLine(door, " On Next Line ");
    const std::string message = ReadMessageText(door);
    data::PostMessage(door, addressee, message, data::kPostReuse);
  }
  if (n == allNumber) {
    door::Print(door, EraseTypedNumber(n));
    door::SetColour(door, 0);
    door::PrintLine(door, "TO ALL");
    door::NewLine(door);
    door::SetColour(door, 2);
    door::Print(door, "Enter Message ");
    door::SetColour(door, 0);
    door::Print(door, "TO ALL");
    door::SetColour(door, 2);
    door::PrintLine(door, " On Next Line ");
    const std::string message = ReadMessageText(door);
    data::PostMessage(door, data::kAllAddressee, message, data::kPostReuse);
  }
  door::NewLine(door);
}

}  // namespace game
