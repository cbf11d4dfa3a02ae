// What the packet fuzzer found: a member list carrying a generation (which no list has) was read,
// and the list written again from it differed from the file. Each packet has one form only.

#include <gtest/gtest.h>

#include "league/keys.h"
#include "league/packet.h"

namespace {

TEST(LeaguePacketFound, AMemberListWithAGenerationIsNoMemberList) {
  const league::KeyPair keys = league::MakeKeyPair();
  league::MemberList list;
  list.header.league = 7;
  list.header.sender = 1;
  list.header.sequence = 2;
  list.leagueName = "Test League";
  list.members = {{1, "Board A", "21:1/101", keys.publicKey}};
  std::string bytes = league::EncodeMemberList(list, keys.secretKey);
  std::string fault;
  ASSERT_TRUE(league::DecodeMemberList(bytes, &fault).has_value()) << fault;
  bytes[league::HeaderOffsets::kGeneration + 2] = 0x08;
  EXPECT_FALSE(league::DecodeMemberList(bytes, &fault).has_value());
  EXPECT_EQ(fault, "malformed");
}

}  // namespace
