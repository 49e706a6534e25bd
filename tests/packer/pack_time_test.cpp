// Stored time values: the limits of the local-time conversion, and the way back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "packer/pack_time.h"

namespace {

// LocalCalendarTime is filled by aggregate initialisation, which assigns in member order, so the
// arguments must follow the struct's field order.
LocalCalendarTime Calendar(int year, int month, int day, int hour, int minute, int second) {
    return LocalCalendarTime{year, month, day, hour, minute, second};
}

// Calendar times before 1900 must give kNoTime, while 1950 (before the 1970 epoch) and 2100 (past
// the 32-bit range) must give kTimeOutOfRange; the way back refuses both results and INT32_MIN.
TEST(PackTime, LimitsOfTheStoredRange) {
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(1899, 12, 31, 23, 59, 59)), kNoTime);
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(1601, 1, 1, 0, 0, 0)), kNoTime);
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(1950, 6, 1, 12, 0, 0)), kTimeOutOfRange);
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(2100, 1, 1, 0, 0, 0)), kTimeOutOfRange);
    LocalCalendarTime ignored;
    EXPECT_FALSE(LocalCalendarFromStoredTime(kNoTime, &ignored));
    EXPECT_FALSE(LocalCalendarFromStoredTime(kTimeOutOfRange, &ignored));
    EXPECT_FALSE(LocalCalendarFromStoredTime(INT32_MIN, &ignored));
}

TEST(PackTime, StoredValuesGoBackToTheSameCalendarTime) {
    const LocalCalendarTime cases[] = {
        Calendar(1999, 12, 31, 23, 59, 59),
        Calendar(2004, 2, 29, 12, 30, 1),
        Calendar(2024, 7, 15, 8, 0, 0),
        Calendar(2037, 12, 31, 0, 0, 0),
    };
    for (const LocalCalendarTime& local : cases) {
        // The four years differ, so the traced year alone names the failing case.
        SCOPED_TRACE(local.year);
        int32_t stored = StoredTimeFromLocalCalendar(local);
        // ASSERT leaves the whole test, not just this pass, so a case that fails to convert also
        // skips the cases after it.
        ASSERT_GT(stored, 0);
        LocalCalendarTime back;
        ASSERT_TRUE(LocalCalendarFromStoredTime(stored, &back));
        EXPECT_EQ(back.year, local.year);
        EXPECT_EQ(back.month, local.month);
        EXPECT_EQ(back.day, local.day);
        EXPECT_EQ(back.hour, local.hour);
        EXPECT_EQ(back.minute, local.minute);
        EXPECT_EQ(back.second, local.second);
    }
}

#ifndef _WIN32
// Fixed zones pin the absolute values; the Windows runtime reads its zone from the system.
class PackTimeInZone : public ::testing::Test {
  protected:
    // tzset makes the C library read TZ again; without it the zone it had already loaded would
    // still be used.
    void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    // Unsetting TZ and calling tzset again puts later tests back in the default zone.
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

TEST_F(PackTimeInZone, UtcValues) {
    SetZone("UTC");
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(2001, 9, 9, 1, 46, 40)), 1000000000);
    // 2038-01-19 03:14:07 UTC is the last second that fits a signed 32-bit value; one second later
    // must give kTimeOutOfRange.
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(2038, 1, 19, 3, 14, 7)), INT32_MAX);
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(2038, 1, 19, 3, 14, 8)), kTimeOutOfRange);
}

TEST_F(PackTimeInZone, LocalTimeWithDaylightSavingDecidedByTheLibrary) {
    SetZone("Europe/Prague");
    // Winter: UTC+1; summer: UTC+2.
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(2001, 1, 1, 1, 0, 0)), 978307200);
    // Both are 00:00 UTC: 01:00 winter time less one hour gives 978307200, and 02:00 summer time
    // less two hours gives 978307200 + 181 days × 86400 = 993945600.
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(2001, 7, 1, 2, 0, 0)), 993945600);
    // 1970-01-01 00:30 local lies before the epoch in UTC.
    EXPECT_EQ(StoredTimeFromLocalCalendar(Calendar(1970, 1, 1, 0, 30, 0)), kTimeOutOfRange);
}
#endif

} // namespace
