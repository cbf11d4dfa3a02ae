#include "pc/clock.h"

#include <ctime>

#include "pc/monotonic_clock.h"

namespace pc {
namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Day of the week, 0 = Sunday (Sakamoto's method).
int DayOfWeek(int year, int month, int day) {
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

DosDate NextDay(DosDate date) {
  if (++date.day > DaysInMonth(date.year, date.month)) {
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      ++date.year;
    }
  }
  date.dayOfWeek = (date.dayOfWeek + 1) % 7;
  return date;
}

DosDate PreviousDay(DosDate date) {
  if (--date.day < 1) {
    if (--date.month < 1) {
      date.month = 12;
      --date.year;
    }
    date.day = DaysInMonth(date.year, date.month);
  }
  date.dayOfWeek = (date.dayOfWeek + 6) % 7;
  return date;
}

}  // namespace

SystemClock::LocalNow SystemClock::ReadLocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != knownSecond_) {
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    known_ = LocalNow{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    knownSecond_ = now.tv_sec;
  }
  LocalNow local = known_;
  local.nanoseconds = now.tv_nsec;
  return local;
}

DosTime SystemClock::TimeOfDay() {
  const LocalNow now = ReadLocalNow();
  return DosTime{now.hours, now.minutes, now.seconds > 59 ? 59 : now.seconds,
                 static_cast<int>(now.nanoseconds / 10'000'000)};
}

DosDate SystemClock::Date() {
  const LocalNow now = ReadLocalNow();
  return DosDate{now.year, now.month, now.day, now.dayOfWeek};
}

int64_t SystemClock::MicrosecondsOfDay() {
  const LocalNow now = ReadLocalNow();
  const int64_t seconds = now.hours * 3600 + now.minutes * 60 + now.seconds;
  return seconds * 1'000'000 + now.nanoseconds / 1000;
}

int64_t SystemClock::MonotonicMs() { return pc::MonotonicMs(); }

void ScriptedClock::SetTime(int hours, int minutes, int seconds, int hundredths) {
  msOfDay_ = ((hours * 60LL + minutes) * 60 + seconds) * 1000 + hundredths * 10LL;
}

void ScriptedClock::SetDate(int year, int month, int day) {
  date_ = DosDate{year, month, day, DayOfWeek(year, month, day)};
}

void ScriptedClock::AdvanceMs(int64_t ms) {
  monotonicMs_ += ms;
  StepTimeOfDayMs(ms);
}

void ScriptedClock::StepTimeOfDayMs(int64_t ms) {
  msOfDay_ += ms;
  while (msOfDay_ >= kMsPerDay) {
    msOfDay_ -= kMsPerDay;
    date_ = NextDay(date_);
  }
  while (msOfDay_ < 0) {
    msOfDay_ += kMsPerDay;
    date_ = PreviousDay(date_);
  }
}

DosTime ScriptedClock::TimeOfDay() {
  AdvanceMs(advancePerReadMs);
  const int64_t ms = msOfDay_;
  return DosTime{static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
                 static_cast<int>(ms / 1000 % 60), static_cast<int>(ms / 10 % 100)};
}

DosDate ScriptedClock::Date() { return date_; }

int64_t ScriptedClock::MicrosecondsOfDay() { return msOfDay_ * 1000; }

int64_t ScriptedClock::MonotonicMs() {
  AdvanceMs(advancePerReadMs);
  return monotonicMs_;
}

}  // namespace pc
