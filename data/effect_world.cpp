/*
 * Refreshes a visit's memory from the files before an effect and stores the outcome after it.
 * Callers keep a copy of session.shared from ReadWorldAgain to pass to WriteWorldBack as `asRead`;
 * ChangePlayerRecord does its own reading and writing.
 */
#include "data/effect_world.h"

#include "data/company_table.h"
#include "data/market_entries.h"

namespace data {

void ReadWorldAgain(Session& session, const LockHeld& held) {
  ReloadMarket(session);
  session.shared = ReadSharedSession(session.door, held);
  // ReloadMarket leaves these flags alone, so they are copied from the shared session just read.
  for (int i = 1; i <= kCompanies; ++i) {
    session.market.collapsed[i] = session.shared.collapsed[i];
    session.market.bankrupt[i] = session.shared.bankrupt[i];
  }
  ReloadCallerHoldings(session);
}

void WriteWorldBack(Session& session, const SharedSession& asRead, const LockHeld& held) {
  for (int i = 1; i <= kCompanies; ++i) {
    // Reduced to 0 or 1, so a market count of 3 does not look like a change from a stored 1.
    session.shared.collapsed[i] = session.market.collapsed[i] != 0 ? 1 : 0;
    session.shared.bankrupt[i] = session.market.bankrupt[i];
  }
  // The shared session's write planned first, so that the caller, the market and it wait for the
  // disk once.
  const bool sharedChanged = session.shared != asRead;
  if (sharedChanged) JournalSharedSessionAhead(session.door, session.shared, held);
  StoreCallerAndMarket(session, held);
  if (sharedChanged) WriteSharedSession(session.door, session.shared, held);
}

bool ChangePlayerRecord(door::Door& door, int record,
                        const std::function<bool(PlayerRecord& value)>& change,
                        const LockHeld& held) {
  PlayerRecord value = ReadPlayerRecord(door, record);
  if (!change(value)) return false;
  WritePlayerRecord(door, record, value, held);
  return true;
}

}  // namespace data
