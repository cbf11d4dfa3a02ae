#pragma once
// BULV.MSG, the message file: 113-byte records with no header, holding news, messages between
// players and notices. It never shrinks; a free record (empty addressee) is reused by later posts.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_lock.h"
#include "door/door.h"
#include "real48/short_string.h"

namespace data {

constexpr int kMessageRecordSize = 113;
// The file never shrinks, and the format sets no limit; a game keeps far fewer records than this (a
// post reuses a free record, and one that is shown is freed), so a file of more (30 MB) is no
// message file of the game and is refused by its size. A post that would grow the file past it is
// dropped.
constexpr int kMostMessageRecords = 262'144;
inline constexpr char kMessageFile[] = "BULV.MSG";
inline constexpr char kNewsAddressee[] = "NEWS";
inline constexpr char kAllAddressee[] = "ALL";
// A player's notices are addressed to his name and this suffix.
inline constexpr char kNoticeSuffix[] = "+";
inline constexpr char kWelcomeText[] = "Welcome To Bullvane Version 3.00";

struct MessageRecord {
  ShortString<40> addressee;  // empty: a free record
  ShortString<70> text;
  uint8_t postedDay = 0;  // day of the month it was written
};

MessageRecord DecodeMessageRecord(const uint8_t* bytes);  // kMessageRecordSize bytes
void EncodeMessageRecord(const MessageRecord& record, uint8_t* bytes);

// How a post finds its place (see PostMessage).
enum PostMode : int {
  kPostReuse = 1,  // dropped when any record holds the same text; else the first free record from 1
  kPostAppend = 2,  // dropped when any record holds the same text; else a new record at the end
  kPostAlways = 3,  // always a new record at the end
};

// Under the game lock, so that the free record found is still free when it is written.
void PostMessage(door::Door& door, std::string_view addressee, std::string_view message, int mode,
                 const LockHeld& held);

// A name that the file uses to address a record: a reserved addressee (NEWS, ALL) or a notice
// addressee (a name that ends in the notice suffix). A player with such a name would read, and
// free, what is addressed to everybody or to another player.
bool IsAddressingName(std::string_view name);

// NEWS and ALL records expire two days after posting, by the day of the month only; other records
// never do (they are freed once shown to their addressee).
bool MessageExpired(const MessageRecord& record, int today);
// Frees a record: both length bytes 0; the day and the old character bytes stay.
void FreeMessage(MessageRecord& record);

std::vector<MessageRecord> ReadAllMessages(door::Door& door);
void WriteMessageRecord(door::Door& door, int record, const MessageRecord& value);  // in place
// Reads every record in order (a block of records per read) and writes back in place, right away,
// each one that `change` reports it changed; records reported unchanged are not rewritten, their
// bytes stay.
void RewriteMessages(door::Door& door,
                     const std::function<bool(int record, MessageRecord& value)>& change);
// The same pass for the records addressed to one of `addressees` only (compared exactly, as
// ShortString::Equals does): the others are neither decoded nor handed to `change`.
void RewriteMessagesTo(door::Door& door, std::span<const std::string> addressees,
                       const std::function<bool(int record, MessageRecord& value)>& change);
// Creates BULV.MSG anew holding only `first` (the reroll's welcome record).
void CreateMessageFile(door::Door& door, const MessageRecord& first);

}  // namespace data
