// Time values of packed files: seconds since 1970 UTC as the C runtime's local-time conversion
// gives them. Platform-neutral; the container turns file times into local calendar times.
#ifndef PACKER_PACK_TIME_H
#define PACKER_PACK_TIME_H

#include <cstdint>

// A local wall-clock time, month 1-12, day 1-31.
struct LocalCalendarTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

inline constexpr int32_t kNoTime = 0;
inline constexpr int32_t kTimeOutOfRange = -1;

// The stored time value of a local calendar time: kNoTime for a year before 1900, otherwise the
// library's local-time conversion (daylight saving decided by the library), and
// kTimeOutOfRange when that fails or falls outside 0 .. INT32_MAX. Computed with 64-bit time
// functions, so 32-bit and 64-bit builds agree.
int32_t StoredTimeFromLocalCalendar(const LocalCalendarTime& local);

// The local calendar time of a stored time value. Returns false for values that cannot be turned
// back (0, negative, or rejected by the library); the caller then leaves that time unchanged.
bool LocalCalendarFromStoredTime(int32_t stored, LocalCalendarTime* local);

#endif
