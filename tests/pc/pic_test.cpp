// The 8259 on its own: mask, request, in service, end of interrupt, priorities.

#include <gtest/gtest.h>

#include "pc/pic.h"

namespace {

using namespace pc;

TEST(Pic, MaskRegisterReadsBackAndGatesRequests) {
  Pic pic;
  EXPECT_EQ(pic.Read(kPicMaskPort) & 0x18, 0x18) << "the serial lines start masked";
  pic.SetRequest(4, true);
  EXPECT_EQ(pic.PendingIrq(), -1);
  pic.Write(kPicMaskPort, static_cast<uint8_t>(pic.Read(kPicMaskPort) & ~0x10));
  EXPECT_EQ(pic.PendingIrq(), 4);
  pic.SetRequest(4, false);
  EXPECT_EQ(pic.PendingIrq(), -1) << "a request is a level: gone when the line drops";
}

TEST(Pic, InServiceBlocksItselfAndLowerLinesUntilEoi) {
  Pic pic;
  pic.Write(kPicMaskPort, 0x00);
  pic.SetRequest(3, true);
  pic.SetRequest(4, true);
  ASSERT_EQ(pic.PendingIrq(), 3);
  pic.Acknowledge(3);
  EXPECT_EQ(pic.inService(), 0x08);
  EXPECT_EQ(pic.PendingIrq(), -1) << "IRQ 4 waits for the end of IRQ 3";
  pic.Write(kPicCommandPort, kPicEndOfInterrupt);
  EXPECT_EQ(pic.inService(), 0x00);
  EXPECT_EQ(pic.PendingIrq(), 3) << "a request still held up is taken again";
  EXPECT_EQ(pic.PendingIrq(0x08), 4);
}

TEST(Pic, HigherPriorityLineMayInterruptALowerOneInService) {
  Pic pic;
  pic.Write(kPicMaskPort, 0x00);
  pic.SetRequest(4, true);
  pic.Acknowledge(4);
  pic.SetRequest(3, true);
  EXPECT_EQ(pic.PendingIrq(), 3);
}

TEST(Pic, NonSpecificEoiEndsTheHighestInService) {
  Pic pic;
  pic.Acknowledge(4);
  pic.Acknowledge(3);
  pic.Write(kPicCommandPort, kPicEndOfInterrupt);
  EXPECT_EQ(pic.inService(), 0x10);
  pic.Write(kPicCommandPort, kPicSpecificEoi | 4);
  EXPECT_EQ(pic.inService(), 0x00);
}

TEST(Pic, CommandPortReadsIrrOrIsrAsOcw3Selects) {
  Pic pic;
  pic.SetRequest(4, true);
  pic.Acknowledge(3);
  EXPECT_EQ(pic.Read(kPicCommandPort), 0x10);
  pic.Write(kPicCommandPort, kPicOcw3 | kPicReadIsr);
  EXPECT_EQ(pic.Read(kPicCommandPort), 0x08);
  pic.Write(kPicCommandPort, kPicOcw3 | kPicReadIrr);
  EXPECT_EQ(pic.Read(kPicCommandPort), 0x10);
}

}  // namespace
