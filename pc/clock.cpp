#include "pc/clock.h"

#include <ctime>

namespace pc {
namespace {

constexpr int64_t kMsPerDay = 24LL * 3600 * 1000;

struct LocalNow {
  std::tm tm{};
  long nanoseconds = 0;
};

LocalNow ReadLocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalNow local;
  localtime_r(&now.tv_sec, &local.tm);
  local.nanoseconds = now.tv_nsec;
  return local;
}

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

DosTime SystemClock::TimeOfDay() {
  const LocalNow now = ReadLocalNow();
  return DosTime{now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec > 59 ? 59 : now.tm.tm_sec,
                 static_cast<int>(now.nanoseconds / 10'000'000)};
}

DosDate SystemClock::Date() {
  const LocalNow now = ReadLocalNow();
  return DosDate{now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_wday};
}

int64_t SystemClock::MicrosecondsOfDay() {
  const LocalNow now = ReadLocalNow();
  const int64_t seconds = now.tm.tm_hour * 3600 + now.tm.tm_min * 60 + now.tm.tm_sec;
  return seconds * 1'000'000 + now.nanoseconds / 1000;
}

void ScriptedClock::SetTime(int hours, int minutes, int seconds, int hundredths) {
  msOfDay_ = ((hours * 60LL + minutes) * 60 + seconds) * 1000 + hundredths * 10LL;
}

void ScriptedClock::SetDate(int year, int month, int day) {
  date_ = DosDate{year, month, day, DayOfWeek(year, month, day)};
}

void ScriptedClock::AdvanceMs(int64_t ms) {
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

}  // namespace pc
