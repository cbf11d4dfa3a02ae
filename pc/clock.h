#pragma once
// The DOS clock: time of day and date, as the run time asks DOS for them; and beside it the
// machine's monotonic reading, which no setting of the clock moves, for the door's own timers.

#include <cstdint>

namespace pc {

struct DosTime {
  int hours = 0;       // 0..23
  int minutes = 0;     // 0..59
  int seconds = 0;     // 0..59
  int hundredths = 0;  // 0..99
};

struct DosDate {
  int year = 1980;
  int month = 1;      // 1..12
  int day = 1;        // 1..31
  int dayOfWeek = 0;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DosTime TimeOfDay() = 0;
  virtual DosDate Date() = 0;
  // Microseconds since local midnight: what Randomize seeds the generator from.
  virtual int64_t MicrosecondsOfDay() = 0;
  // Milliseconds since some fixed moment, never set back (a step of the time of day, by NTP or
  // daylight saving, leaves it alone): what durations such as the inactivity limit are measured in.
  virtual int64_t MonotonicMs() = 0;
};

// The machine's local clock (CLOCK_REALTIME through localtime, so faketime can set it). The local
// time of a second is worked out once: a program that reads the clock on every pass of a wait
// pays for the system clock only.
class SystemClock final : public Clock {
 public:
  DosTime TimeOfDay() override;
  DosDate Date() override;
  int64_t MicrosecondsOfDay() override;
  int64_t MonotonicMs() override;

 private:
  struct LocalNow {
    int year = 0, month = 0, day = 0, dayOfWeek = 0;  // month 1..12, dayOfWeek 0 = Sunday
    int hours = 0, minutes = 0, seconds = 0;
    long nanoseconds = 0;
  };
  LocalNow ReadLocalNow();

  int64_t knownSecond_ = INT64_MIN;  // the second whose local time `known_` holds
  LocalNow known_;
};

// A clock a test sets by hand. Every TimeOfDay and MonotonicMs read first advances it by
// `advancePerReadMs`, so a loop that waits for time to pass (the inactivity limit) gets there
// without real waiting. Setting the time of day (SetTime, StepTimeOfDayMs) is a step of the
// clock: the monotonic reading does not follow it; time that passes (AdvanceMs) moves both.
class ScriptedClock final : public Clock {
 public:
  void SetTime(int hours, int minutes, int seconds, int hundredths = 0);
  void SetDate(int year, int month, int day);
  void AdvanceMs(int64_t ms);        // rolls over midnight into the next day
  void StepTimeOfDayMs(int64_t ms);  // the clock set forward (or back, negative) by `ms`
  int64_t advancePerReadMs = 0;

  DosTime TimeOfDay() override;
  DosDate Date() override;
  int64_t MicrosecondsOfDay() override;
  int64_t MonotonicMs() override;

 private:
  int64_t msOfDay_ = 12 * 3600 * 1000;
  DosDate date_{2026, 12, 22, 2};
  int64_t monotonicMs_ = 0;
};

}  // namespace pc
