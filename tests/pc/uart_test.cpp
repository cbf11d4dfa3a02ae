// The 8250 register model on its own: what each register reads after what was written or received.

#include <gtest/gtest.h>

#include "pc/uart.h"

namespace {

using namespace pc;
using namespace pc::uart_reg;

// The transmitter bits read as set even at rest, because they report that there is room to send.
// Software that polls them before its first byte would otherwise wait forever.
TEST(Uart, ResetStateReadsAsAnIdle8250) {
  Uart uart;
  EXPECT_EQ(uart.Read(kInterruptEnable), 0x00);
  EXPECT_EQ(uart.Read(kInterruptId), kIirNonePending);
  EXPECT_EQ(uart.Read(kLineControl), 0x00);
  EXPECT_EQ(uart.Read(kModemControl), 0x00);
  EXPECT_EQ(uart.Read(kLineStatus), kLsrTransmitEmpty | kLsrTransmitterIdle);
  EXPECT_EQ(uart.Read(kModemStatus), 0x00);
  EXPECT_FALSE(uart.InterruptRequest());
}

TEST(Uart, WritableBitsOfIerAndMcrOnly) {
  Uart uart;
  uart.Write(kInterruptEnable, 0xFF);
  // The loop bit is left out because in loopback the modem status would mirror these outputs, and
  // the zero expected from it below would not hold.
  uart.Write(kModemControl, 0xFF & ~kMcrLoop);
  uart.Write(kScratch, 0x5A);
  // All ones were written, so what reads back shows which bits exist: the low four.
  EXPECT_EQ(uart.Read(kInterruptEnable), 0x0F);
  EXPECT_EQ(uart.Read(kModemControl), 0x0F);
  EXPECT_EQ(uart.Read(kScratch), 0x5A);
  // The status registers follow the line: writing them changes nothing.
  uart.Write(kModemStatus, 0x80);
  uart.Write(kLineStatus, 0x01);
  EXPECT_EQ(uart.Read(kModemStatus), 0x00);
  EXPECT_EQ(uart.Read(kLineStatus) & kLsrDataReady, 0);
}

TEST(Uart, ReceivedByteSetsDataReadyUntilRbrIsRead) {
  Uart uart;
  uart.Receive('A');
  EXPECT_TRUE(uart.ReceiverFull());
  EXPECT_EQ(uart.Read(kLineStatus) & kLsrDataReady, kLsrDataReady);
  // Reading the data register is what empties the receiver. The line status read before it left
  // the byte in place.
  EXPECT_EQ(uart.Read(kData), 'A');
  EXPECT_FALSE(uart.ReceiverFull());
  EXPECT_EQ(uart.Read(kLineStatus) & kLsrDataReady, 0);
}

TEST(Uart, OverrunIsReportedOnceAndClearedByReadingLsr) {
  Uart uart;
  uart.Receive('A');
  // The first byte has not been read yet, so this one replaces it: 'B' is read below and 'A' is
  // lost.
  uart.Receive('B');
  // This read returns the overrun flag and clears it, so the same read repeated on the next line
  // finds it gone.
  EXPECT_EQ(uart.Read(kLineStatus) & kLsrOverrun, kLsrOverrun);
  EXPECT_EQ(uart.Read(kLineStatus) & kLsrOverrun, 0);
  EXPECT_EQ(uart.Read(kData), 'B');
}

TEST(Uart, ThrHoldsTheByteWithThreClearUntilTheLineTakesIt) {
  Uart uart;
  uart.Write(kData, 'x');
  EXPECT_TRUE(uart.TransmitPending());
  EXPECT_EQ(uart.PendingTransmit(), 'x');
  // Comparing the masked pair with 0 demands that both bits are clear, not just one of them.
  EXPECT_EQ(uart.Read(kLineStatus) & (kLsrTransmitEmpty | kLsrTransmitterIdle), 0);
  // The line's half of the handshake: the byte stays pending until whoever carries it says it has
  // been taken.
  uart.TransmitTaken();
  EXPECT_FALSE(uart.TransmitPending());
  EXPECT_EQ(uart.Read(kLineStatus) & kLsrTransmitEmpty, kLsrTransmitEmpty);
}

TEST(Uart, ReceiveInterruptIsALevelGatedByOut2) {
  Uart uart;
  uart.Write(kInterruptEnable, kIerReceivedData);
  uart.Receive('A');
  // PendingSource looks at the enabled sources alone; InterruptRequest also needs OUT2. That is
  // why a source can be pending while the IRQ line is quiet.
  EXPECT_EQ(uart.PendingSource(), kIirReceivedData);
  EXPECT_FALSE(uart.InterruptRequest()) << "OUT2 off keeps the IRQ line quiet";
  uart.Write(kModemControl, kMcrDtr | kMcrRts | kMcrOut2);
  EXPECT_TRUE(uart.InterruptRequest());
  // Reading IIR does not end a receive interrupt; only reading the byte does.
  EXPECT_EQ(uart.Read(kInterruptId), kIirReceivedData);
  EXPECT_TRUE(uart.InterruptRequest());
  uart.Read(kData);
  EXPECT_FALSE(uart.InterruptRequest());
  EXPECT_EQ(uart.Read(kInterruptId), kIirNonePending);
}

TEST(Uart, IirNamesTheHighestPrioritySource) {
  Uart uart;
  // Enables all four sources, so below only their priority decides which one is named.
  uart.Write(kInterruptEnable, kIerWritable);
  uart.Write(kModemControl, kMcrOut2);
  // Enabling THRE interrupts with THR empty raises one at once.
  EXPECT_EQ(uart.Read(kInterruptId), kIirTransmitEmpty);
  EXPECT_EQ(uart.Read(kInterruptId), kIirNonePending) << "reading IIR ends a THRE interrupt";

  // The sources are raised from lowest to highest priority: modem status, transmitter, received
  // data, line status. They must be reported in the reverse order, so arrival order cannot pass
  // for priority.
  uart.SetModemInputs({.cts = true});
  // The IIR read above ended the first transmitter interrupt, so the holding register has to fill
  // and empty again to raise another.
  uart.Write(kData, 'x');
  uart.TransmitTaken();
  uart.Receive('A');
  uart.Receive('B');  // an overrun: a line status interrupt

  EXPECT_EQ(uart.Read(kInterruptId), kIirLineStatus);
  // Each source is ended by its own read: line status here, then the data register, and modem
  // status at the end. The transmitter source needs no extra read, as the IIR read that names it
  // ends it.
  uart.Read(kLineStatus);
  EXPECT_EQ(uart.Read(kInterruptId), kIirReceivedData);
  uart.Read(kData);
  EXPECT_EQ(uart.Read(kInterruptId), kIirTransmitEmpty);
  EXPECT_EQ(uart.Read(kInterruptId), kIirModemStatus);
  uart.Read(kModemStatus);
  EXPECT_EQ(uart.Read(kInterruptId), kIirNonePending);
}

TEST(Uart, DisabledSourcesRaiseNothing) {
  Uart uart;
  uart.Write(kModemControl, kMcrOut2);
  uart.Write(kInterruptEnable, kIerReceivedData);
  uart.SetModemInputs({.dcd = true});
  EXPECT_EQ(uart.PendingSource(), kIirNonePending) << "modem status interrupts are not enabled";
  // OUT2 is still on, so the quiet line below is due to the enable register and not to the gate.
  uart.Write(kInterruptEnable, 0);
  uart.Receive('A');
  EXPECT_FALSE(uart.InterruptRequest());
}

TEST(Uart, ModemStatusDeltasFollowEveryChangeAndClearOnRead) {
  struct Step {
    ModemLines lines;
    uint8_t expected;
  };
  // The rows build on each other. The second repeats the first one's lines and expects no deltas,
  // because the read in between cleared them; the third drops CTS and shows that a falling line
  // sets its delta too.
  const Step steps[] = {
      {{.cts = true, .dsr = true, .dcd = true},
       kMsrCts | kMsrDsr | kMsrDcd | kMsrDeltaCts | kMsrDeltaDsr | kMsrDeltaDcd},
      {{.cts = true, .dsr = true, .dcd = true}, kMsrCts | kMsrDsr | kMsrDcd},
      {{.cts = false, .dsr = true, .dcd = true}, kMsrDsr | kMsrDcd | kMsrDeltaCts},
      {{.cts = false, .dsr = true, .ri = true, .dcd = true}, kMsrDsr | kMsrRi | kMsrDcd},
      // RI sets its delta only on the trailing edge.
      {{.cts = false, .dsr = true, .ri = false, .dcd = true}, kMsrDsr | kMsrDcd | kMsrTrailingRi},
      {{.cts = false, .dsr = true, .dcd = false}, kMsrDsr | kMsrDeltaDcd},
  };
  Uart uart;
  for (const Step& step : steps) {
    uart.SetModemInputs(step.lines);
    EXPECT_EQ(uart.Read(kModemStatus), step.expected);
  }
}

TEST(Uart, DeltasAccumulateBetweenReads) {
  Uart uart;
  uart.SetModemInputs({.dcd = true});
  // DCD is back where it started, yet its delta stays: it records that a change happened, not a
  // difference from the last read.
  uart.SetModemInputs({.dcd = false});
  EXPECT_EQ(uart.Read(kModemStatus), kMsrDeltaDcd);
}

TEST(Uart, InitialModemInputsSetNoDelta) {
  Uart uart;
  // The levels are taken over without counting as changes, so no deltas appear for lines that were
  // already on.
  uart.SetModemInputs({.cts = true, .dcd = true}, /*initial=*/true);
  EXPECT_EQ(uart.Read(kModemStatus), kMsrCts | kMsrDcd);
}

TEST(Uart, DivisorLatchSharesThePortsOfRbrAndIer) {
  Uart uart;
  uart.Write(kInterruptEnable, kIerReceivedData);
  uart.Write(kLineControl, kLcrDivisorLatch | 0x03);
  // With the latch open, the data port holds the divisor's low byte and the interrupt enable port
  // its high byte: 0x04 and 0x17 make 0x0417, or 1047.
  uart.Write(kData, 0x17);
  uart.Write(kInterruptEnable, 0x04);
  EXPECT_EQ(uart.Read(kData), 0x17);
  EXPECT_EQ(uart.Read(kInterruptEnable), 0x04);
  EXPECT_FALSE(uart.TransmitPending()) << "a divisor write is no byte to send";
  uart.Write(kLineControl, 0x03);
  // The value written before the latch was opened; the 0x04 went to the divisor and left this
  // register alone.
  EXPECT_EQ(uart.Read(kInterruptEnable), kIerReceivedData);
  EXPECT_EQ(uart.Settings().divisor, 0x0417);
}

TEST(Uart, LineSettingsComeOutWhenTheLatchIsCleared) {
  Uart uart;
  EXPECT_FALSE(uart.TakeSettingsChange());
  // The baud-lock order: format, latch on, divisor, latch off.
  uart.Write(kLineControl, 0x1A);
  EXPECT_FALSE(uart.TakeSettingsChange()) << "nothing until the latch is cleared";
  uart.Write(kLineControl, 0x1A | kLcrDivisorLatch);
  // 115200 / 48 is 2400 bits per second.
  uart.Write(kData, 48);
  uart.Write(kInterruptEnable, 0);
  uart.Write(kLineControl, 0x1A);
  const auto settings = uart.TakeSettingsChange();
  // An assertion that stops the test, since the lines below dereference the result.
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->divisor, 48);
  EXPECT_EQ(settings->dataBits, 7);
  EXPECT_EQ(settings->parity, Parity::kEven);
  EXPECT_FALSE(settings->twoStopBits);
  EXPECT_FALSE(uart.TakeSettingsChange()) << "taken once";
  // Setting and clearing the latch without a change gives nothing new.
  uart.Write(kLineControl, 0x1A | kLcrDivisorLatch);
  uart.Write(kLineControl, 0x1A);
  EXPECT_FALSE(uart.TakeSettingsChange());
}

TEST(Uart, LineControlFormatTable) {
  struct Case {
    uint8_t lcr;
    int dataBits;
    Parity parity;
    bool twoStopBits;
  };
  // Data bits are the low two bits plus 5, bit 2 adds the second stop bit, bit 3 turns parity on,
  // and bits 4 and 5 choose its kind. So 0x2B gives 3 + 5 = 8 data bits, one stop bit and mark
  // parity.
  const Case cases[] = {
      {0x03, 8, Parity::kNone, false}, {0x00, 5, Parity::kNone, false},
      {0x04, 5, Parity::kNone, true},  {0x0A, 7, Parity::kOdd, false},
      {0x1A, 7, Parity::kEven, false}, {0x2B, 8, Parity::kMark, false},
      {0x3F, 8, Parity::kSpace, true}, {0x05, 6, Parity::kNone, true},
  };
  for (const Case& c : cases) {
    Uart uart;
    uart.Write(kLineControl, c.lcr);
    // Settings reflects the format as soon as it is written; unlike TakeSettingsChange, it does
    // not wait for a latch cycle.
    const LineSettings s = uart.Settings();
    // Converted to int because a uint8_t would be printed as a character.
    EXPECT_EQ(s.dataBits, c.dataBits) << int(c.lcr);
    EXPECT_EQ(s.parity, c.parity) << int(c.lcr);
    EXPECT_EQ(s.twoStopBits, c.twoStopBits) << int(c.lcr);
  }
}

TEST(Uart, LoopbackSendsBytesAndModemOutputsBackToItself) {
  Uart uart;
  // The far side's lines are off, so the status bits seen next can only come from the UART's own
  // outputs.
  uart.SetModemInputs({.cts = false, .dcd = false});
  // In loopback RTS comes back as CTS and OUT2 as DCD. DTR is left off, so DSR must stay clear.
  uart.Write(kModemControl, kMcrLoop | kMcrRts | kMcrOut2);
  EXPECT_EQ(uart.Read(kModemStatus) & (kMsrCts | kMsrDcd | kMsrDsr), kMsrCts | kMsrDcd);
  uart.Write(kData, 0x55);
  // The byte went straight to the receiver, so there is nothing for the line to take.
  EXPECT_FALSE(uart.TransmitPending());
  EXPECT_EQ(uart.Read(kData), 0x55);
  // Leaving loopback shows the far side's lines again.
  uart.SetModemInputs({.cts = false, .dsr = true, .dcd = false});
  uart.Write(kModemControl, kMcrOut2);
  // The mask drops the low four delta bits, leaving only the current levels.
  EXPECT_EQ(uart.Read(kModemStatus) & 0xF0, kMsrDsr);
}

}  // namespace
