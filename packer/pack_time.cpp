// Local-time conversions of stored time values through the C runtime, in 64 bits on every build.
#include "packer/pack_time.h"

#include <ctime>

namespace {

#ifdef _WIN32
using Time64 = __time64_t;

Time64 MakeLocalTime64(std::tm* fields) {
    return _mktime64(fields);
}

bool BreakLocalTime64(Time64 seconds, std::tm* fields) {
    // The non-_s form exists in every runtime version; the packer is single-threaded.
    const std::tm* result = _localtime64(&seconds);
    if (result == nullptr)
        return false;
    *fields = *result;
    return true;
}
#else
using Time64 = int64_t;
static_assert(sizeof(time_t) == 8, "native builds need a 64-bit time_t");

Time64 MakeLocalTime64(std::tm* fields) {
    return mktime(fields);
}

bool BreakLocalTime64(Time64 seconds, std::tm* fields) {
    time_t value = seconds;
    return localtime_r(&value, fields) != nullptr;
}
#endif

constexpr int kFirstYear = 1900;
constexpr Time64 kLargestStoredTime = INT32_MAX;

} // namespace

int32_t StoredTimeFromLocalCalendar(const LocalCalendarTime& local) {
    if (local.year < kFirstYear)
        return kNoTime;
    std::tm fields{};
    fields.tm_year = local.year - kFirstYear;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    Time64 seconds = MakeLocalTime64(&fields);
    // Times before 1970 are refused alike on every runtime (some give -1, some a negative value).
    if (seconds < 0 || seconds > kLargestStoredTime)
        return kTimeOutOfRange;
    return static_cast<int32_t>(seconds);
}

bool LocalCalendarFromStoredTime(int32_t stored, LocalCalendarTime* local) {
    if (stored <= 0)
        return false;
    std::tm fields{};
    if (!BreakLocalTime64(stored, &fields))
        return false;
    local->year = fields.tm_year + kFirstYear;
    local->month = fields.tm_mon + 1;
    local->day = fields.tm_mday;
    local->hour = fields.tm_hour;
    local->minute = fields.tm_min;
    local->second = fields.tm_sec;
    return true;
}
