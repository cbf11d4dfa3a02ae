// What players leave each other in BULV.MSG: at the start of a visit the caller reads the news, the
// messages to all and what was left for him (personal items are removed once shown, news and
// messages to all once they have expired); at the end he may write to one player or to all.

#include "game/messages.h"

#include <array>
#include <string>
#include <vector>

#include "data/game_lock.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/league_visit.h"
#include "game/news.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr int kPlayerNumberDigits = 2;
constexpr int kMessageChars = 70;
constexpr int kNoticeArrowColour = kWarningArrow;      // news and notices from the game
constexpr int kPlayerArrowColour = kInformationArrow;  // messages written by players
constexpr std::string_view kShownToAll = "TO ALL";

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
  if (record.addressee.Equals(NoticesOf(caller))) {
    ArrowLine(door, kNoticeArrowColour, record.text.Text());
    data::FreeMessage(record);
  }
  return record.addressee.length != addresseeLength || record.text.length != textLength;
}

// The players one may write to, by number: the sentinel and the caller himself are left out.
void ListAddressees(data::Session& session) {
  door::Door& door = session.door;
  const char rule[] = "----------------------------------";
  // (asked for at a prompt just after ResumeOutput: the listing's start changes nothing)
  const door::StoppableListing listing(door);
  door::NewLine(door);
  door::SetColour(door, door::kLightCyan);
  door::PrintLineStoppable(door, "         ##           Name        ");
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, rule);
  for (int j = 2; j <= session.playerCount; ++j) {
    if (session.playerNames[j] == door.caller.CallerName) continue;
    door::SetColour(door, kInformationArrow);
    door::PrintStoppable(door, kArrow);
    door::SetColour(door, door::kGreen);
    door::PrintStoppable(door, door::NumberText(j) + " ");
    door::SetColour(door, door::kYellow);
    door::PrintLineStoppable(door, session.playerNames[j]);
  }
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, rule);
  door::ExtraLineFeed(door);
}

// The number of the player to write to, allNumber for all, 0 for nobody. The sentinel, numbers
// past the roster and the list request are asked again.
int ChooseAddressee(data::Session& session, int allNumber) {
  door::Door& door = session.door;
  int n = 0;
  do {
    door::NewLine(door);
    // The prompt ends in an information arrow, not the "--==> " of the other questions.
    door::SetColour(door, door::kYellow);
    door::Print(door, "[ Player # ] ");
    door::SetColour(door, door::kWhite);
    door::Print(door, "[ ? = List ] [ " + door::NumberText(allNumber) + " = Send To All ] ");
    PrintArrow(door);
    n = Trunc(door::ReadNumber(door, kPlayerNumberDigits));
    door::ResumeOutput(door);
    if (n == door::kListRequest) ListAddressees(session);
  } while (n != allNumber && (n == 1 || n < 0 || n > session.playerCount));
  return n;
}

// The same question on a board of a league, where the answer may also be NAME@BOARD, a player of
// another board: the answer is a line of text. kOtherBoard, with the answer in `*otherBoard`, for
// such a name.
constexpr int kOtherBoard = -2;
constexpr int kLeagueAnswerChars = 72;

int ChooseLeagueAddressee(data::Session& session, int allNumber, std::string* otherBoard) {
  door::Door& door = session.door;
  while (true) {
    door::NewLine(door);
    door::SetColour(door, door::kYellow);
    door::Print(door, "[ Player # ] ");
    door::SetColour(door, door::kWhite);
    door::Print(
        door, "[ ? = List ] [ " + door::NumberText(allNumber) + " = Send To All ] [ Name@Board ] ");
    PrintArrow(door);
    const std::string answer = door::ReadText(door, kLeagueAnswerChars, door::kLightMagenta);
    door::ResumeOutput(door);
    if (answer == "?") {
      ListAddressees(session);
      continue;
    }
    if (NamesOtherBoard(answer)) {
      *otherBoard = answer;
      return kOtherBoard;
    }
    if (answer.empty() || answer == "Q" || answer == "q") return 0;
    if (answer.size() > kPlayerNumberDigits ||
        answer.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const int n = std::stoi(answer);
    if (n == allNumber || (n > 1 && n <= session.playerCount)) return n;
  }
}

// The chosen addressee in white over the number typed for him, and a blank line.
void EchoAddressee(door::Door& door, int n, std::string_view shown) {
  door::Print(door, EraseTypedNumber(n));
  door::SetColour(door, door::kWhite);
  door::PrintLine(door, shown);
  door::NewLine(door);
}

// "<lead><addressee> On Next Line", then the message typed on the next line after an arrow, posted
// to `addressee`.
void WriteMessage(data::Session& session, std::string_view lead, std::string_view shown,
                  std::string_view addressee) {
  door::Door& door = session.door;
  door::SetColour(door, door::kYellow);
  door::Print(door, lead);
  door::SetColour(door, door::kWhite);
  door::Print(door, shown);
  door::SetColour(door, door::kYellow);
  door::PrintLine(door, " On Next Line ");
  PrintArrow(door);
  const std::string message = door::ReadText(door, kMessageChars, door::kWhite);
  Effect(session, [&](const data::LockHeld& held) {
    data::PostMessage(door, addressee, message, data::kPostReuse, held);
  });
}

}  // namespace

void ShowMessages(data::Session& session) {
  door::Door& door = session.door;
  door::NewLine(door);
  door::SetColour(door, door::kWhite);
  door::PrintLine(door, "Messages and News");
  door::SetColour(door, door::kLightMagenta);
  door::PrintLine(door, "-----------------");

  // One pass in record order; a record is written back right after it has been handled, and only
  // when its bytes have changed. Only records addressed to the news, to all, to the caller or to
  // his notices can be shown or freed: the others are passed over unread.
  const std::string& caller = door.caller.CallerName;
  const std::array<std::string, 4> concerned = {data::kNewsAddressee, data::kAllAddressee, caller,
                                                NoticesOf(caller)};
  // Each record's write stands on its own: a message shown stays freed should the visit end on
  // the way, and is not shown again.
  Effect(session, [&] {
    const data::WritesOnTheirOwn eachOnItsOwn(door.machine);
    data::RewriteMessagesTo(door, concerned, [&session](int, data::MessageRecord& record) {
      return HandleMessage(session, record);
    });
  });
  session.today = door::DayOfMonth(door);  // the day as the pass ends, at the last record

  door::NewLine(door);
  door::PressSpace(door);
}

void SendMessage(data::Session& session) {
  door::Door& door = session.door;
  UnderGameLock(session, [&] { data::LoadPlayerNames(session); });
  const int allNumber = session.playerCount + 1;
  if (session.leagueSetUp) {
    // The answer was typed as a line, which has ended: the addressee goes on the next line.
    std::string otherBoard;
    const int n = ChooseLeagueAddressee(session, allNumber, &otherBoard);
    if (n == kOtherBoard) {
      WriteLeagueNote(session, otherBoard);
    } else if (n != 0) {
      const std::string addressee =
          n == allNumber ? std::string(kShownToAll) : session.playerNames[n];
      door::SetColour(door, door::kWhite);
      door::PrintLine(door, addressee);
      door::NewLine(door);
      if (n == allNumber) {
        WriteMessage(session, "Enter Message ", kShownToAll, data::kAllAddressee);
      } else {
        PrintArrow(door);
        WriteMessage(session, "Enter Message To ", addressee, addressee);
      }
    }
    door::NewLine(door);
    return;
  }
  const int n = ChooseAddressee(session, allNumber);
  if (n == allNumber) {
    EchoAddressee(door, n, kShownToAll);
    WriteMessage(session, "Enter Message ", kShownToAll, data::kAllAddressee);
  } else if (n != 0) {
    const std::string addressee = session.playerNames[n];
    EchoAddressee(door, n, addressee);
    PrintArrow(door);
    WriteMessage(session, "Enter Message To ", addressee, addressee);
  }
  door::NewLine(door);
}

}  // namespace game
