#pragma once
// Taking a player out of the game: what every file that names him becomes, worked out on records
// in memory, so that the sysop's tool can write each file whole afterwards.

#include <string>
#include <string_view>
#include <vector>

#include "data/company_table.h"
#include "data/message_file.h"
#include "data/player_file.h"

namespace bulvsys {

// What a removal changed, for the sysop's report.
struct RemovalReport {
  int companiesHandedOn = 0;   // he was the owner: his runner-up leads now
  int placesFreed = 0;         // he was the runner-up (or both): the founding shareholder stands in
  int companiesOwnerless = 0;  // nobody holds a share any more (whatever places he had there)
  int messagesFreed = 0;
};

// The company table without the player `removed` (his record as it is in the player file):
// - his holdings leave the shares outstanding (never below 0);
// - a runner-up place of his goes to the founding shareholder "Mr. BIG BUCKS" with no stake, which
//   the game's rules never hand the lead to;
// - a company he owned passes to its runner-up with the runner-up's recorded stake, as when an
//   owner sells out under his runner-up;
// - a company whose shares outstanding come to 0 is ownerless, as the end-of-turn update marks it.
void TakeOutOfMarket(data::CompanyTable& table, const data::PlayerRecord& removed,
                     RemovalReport& report);

// The addressees of the records meant for `name`: his personal messages and his notices, as a post
// cuts them (none for an empty name, whose addressee would be a free record's).
std::vector<std::string> AddresseesOf(const std::string& name);

struct Tool;

// Takes player record `record` (1 or more) out of the game under the tool's game lock: his
// messages and notices freed, the market made whole without him, his record taken out of the
// player file (each file written whole), and a "remove" line in the visit log with `logFields`
// after the name and number. What changed, for the report.
RemovalReport TakePlayerOut(Tool& tool, int record, std::string_view logFields);

}  // namespace bulvsys
