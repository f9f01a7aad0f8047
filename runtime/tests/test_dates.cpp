/*
 * Calendar days and the clock. Python's datetime is the oracle: it gives the
 * day number of 1 January and the month lengths of every year from 1 to
 * 9999, and every day of those years is checked in both directions. Months
 * outside 1..12 count as whole years before or after.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

#include "trnm_rt.h"

namespace {

// Day numbers count from 1 January 1970, which is 0, because the script subtracts that date's
// ordinal.
struct YearFacts {
    int year;
    int jan1;
    int lengths[12];
};

/* One line per year from Python: year, day number of 1 January, month lengths. */
std::vector<YearFacts> python_years()
{
    const char *script =
        "python3 -c \"\n"
        "import datetime, calendar\n"
        "e = datetime.date(1970, 1, 1).toordinal()\n"
        "for y in range(1, 10000):\n"
        "    print(y, datetime.date(y, 1, 1).toordinal() - e,"
        " *[calendar.monthrange(y, m)[1] for m in range(1, 13)])\n"
        "\"";
    std::vector<YearFacts> years;
    FILE *p = popen(script, "r");
    if (!p)
        return years;
    YearFacts f;
    while (fscanf(p, "%d %d", &f.year, &f.jan1) == 2) {
        // f is reused for each year, so a length that cannot be read is set to 0 instead of
        // keeping the value of the year before.
        for (int &len : f.lengths)
            if (fscanf(p, "%d", &len) != 1)
                len = 0;
        years.push_back(f);
    }
    pclose(p);
    return years;
}

struct Date {
    int y, m, d;
};

Date to_date(int jdn)
{
    Date r{};
    TRNMjdn2date(jdn, &r.y, &r.m, &r.d);
    return r;
}

} // namespace

TEST(Dates, EveryDayOfYears1To9999AgreesWithPython)
{
    std::vector<YearFacts> years = python_years();
    // With no python3 output the vector is empty and the loops below would pass without checking a
    // day, so the test stops here.
    ASSERT_EQ(years.size(), 9999u) << "python3 must be installed";
    int failures = 0;
    for (const YearFacts &f : years) {
        // Restarts from Python's number each year, then runs on across the months, so an error in
        // one year does not spread to the next.
        int jdn = f.jan1;
        for (int m = 1; m <= 12; m++) {
            for (int d = 1; d <= f.lengths[m - 1]; d++, jdn++) {
                int got = TRNMdate2jdn(f.year, m, d);
                Date back = to_date(jdn);
                // The right side of && runs only on a mismatch, so failures counts each wrong day
                // while only the first five are printed.
                if ((got != jdn || back.y != f.year || back.m != m || back.d != d) && failures++ < 5)
                    ADD_FAILURE() << f.year << "-" << m << "-" << d << ": date2jdn " << got
                                  << ", expected " << jdn << "; jdn2date " << back.y << "-"
                                  << back.m << "-" << back.d;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Dates, KnownDaysAndOverflowingDays)
{
    EXPECT_EQ(TRNMdate2jdn(1970, 1, 1), 0);
    EXPECT_EQ(TRNMdate2jdn(2000, 3, 1), 11017);
    EXPECT_EQ(TRNMdate2jdn(1969, 12, 31), -1);
    // February 2024 has 29 days, so day 30 is one past its end; in 2023 day 31 is three past day
    // 28. Day 0 is the day before the 1st, and day -30 lies 31 days before 1 January.
    EXPECT_EQ(TRNMdate2jdn(2024, 2, 30), TRNMdate2jdn(2024, 3, 1));
    EXPECT_EQ(TRNMdate2jdn(2023, 2, 31), TRNMdate2jdn(2023, 3, 3));
    EXPECT_EQ(TRNMdate2jdn(2023, 3, 0), TRNMdate2jdn(2023, 2, 28));
    EXPECT_EQ(TRNMdate2jdn(2023, 1, -30), TRNMdate2jdn(2022, 12, 1));
    Date d = to_date(0);
    EXPECT_EQ((d.y * 100 + d.m) * 100 + d.d, 19700101);
    d = to_date(-1);
    EXPECT_EQ((d.y * 100 + d.m) * 100 + d.d, 19691231);
    d = to_date(11017);
    EXPECT_EQ((d.y * 100 + d.m) * 100 + d.d, 20000301);
}

TEST(Dates, MonthsOutsideTheYearCountAsWholeYears)
{
    // The month is brought into range first, and the day is then counted from that month: 2024
    // month -10 is February 2023, whose day 29 runs over to 1 March.
    struct Case {
        int y, m, d, ey, em, ed;
    } cases[] = {
        {2023, 0, 15, 2022, 12, 15},  {2023, -1, 1, 2022, 11, 1},  {2023, -9, 1, 2022, 3, 1},
        {2023, -10, 1, 2022, 2, 1},   {2023, -11, 1, 2022, 1, 1},  {2023, -12, 1, 2021, 12, 1},
        {2023, -23, 5, 2021, 1, 5},   {2023, 13, 1, 2024, 1, 1},   {2023, 14, 29, 2024, 2, 29},
        {2023, 25, 1, 2025, 1, 1},    {2024, -10, 29, 2023, 3, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRNMdate2jdn(c.y, c.m, c.d), TRNMdate2jdn(c.ey, c.em, c.ed))
            << c.y << "/" << c.m << "/" << c.d;
}

TEST(Dates, YearsBeforeOneContinueTheCalendar)
{
    /* Year 0 is a leap year of the proleptic calendar. */
    EXPECT_EQ(TRNMdate2jdn(1, 1, 1) - TRNMdate2jdn(0, 1, 1), 366);
    EXPECT_EQ(TRNMdate2jdn(0, 12, 31) + 1, TRNMdate2jdn(1, 1, 1));
    EXPECT_EQ(TRNMdate2jdn(-1, 1, 1) + 365, TRNMdate2jdn(0, 1, 1));
    EXPECT_EQ(TRNMdate2jdn(-4, 3, 1) - TRNMdate2jdn(-4, 2, 28), 2);
    // The range spans two full 400-year leap cycles. Python has no years below 1, so this checks
    // only that both conversions undo each other.
    for (int j = TRNMdate2jdn(-801, 1, 1); j <= TRNMdate2jdn(1, 1, 1); j++) {
        Date d = to_date(j);
        ASSERT_EQ(TRNMdate2jdn(d.y, d.m, d.d), j) << d.y << "-" << d.m << "-" << d.d;
        ASSERT_TRUE(d.m >= 1 && d.m <= 12 && d.d >= 1 && d.d <= 31) << j;
    }
}

TEST(Dates, ExtremeArgumentsDoNotCrash)
{
    int vals[] = {INT_MIN, INT_MIN + 1, -1000000, 0, 1000000, INT_MAX - 1, INT_MAX};
    for (int a : vals) {
        // Results are discarded here; the calls only have to return for all 343 combinations.
        for (int b : vals)
            for (int c : vals)
                (void)TRNMdate2jdn(a, b, c);
        Date d = to_date(a);
        EXPECT_TRUE(d.m >= 1 && d.m <= 12 && d.d >= 1 && d.d <= 31) << a;
    }
}

TEST(Clock, UniversalAndLocalTime)
{
    // POSIX offsets are positive west of Greenwich, hence the minus sign.
    setenv("TZ", "XYZ-3", 1); /* three hours east of UTC, no summer time */
    tzset();
    int days = 0, ms = 0;
    time_t before = time(nullptr);
    int r = TRNMtime(&days, &ms, 0);
    time_t after = time(nullptr);
    EXPECT_EQ(r, ms);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 86400000);
    // ms / 1000 drops the fraction to match the whole seconds of time(). The cast matters from day
    // 24856 on, where the product exceeds an int.
    long long secs = (long long)days * 86400 + ms / 1000;
    EXPECT_GE(secs, (long long)before);
    EXPECT_LE(secs, (long long)after);

    int udays = 0, ums = 0, ldays = 0, lms = 0;
    TRNMtime(&udays, &ums, 2); /* only 1 asks for local time */
    TRNMtime(&ldays, &lms, 1);
    // Days must be included because the local date can be ahead: 22:00 UTC is 01:00 the next day,
    // and the milliseconds alone would differ by -21 hours.
    long long diff = ((long long)ldays * 86400000 + lms) - ((long long)udays * 86400000 + ums);
    // The two seconds of tolerance cover the time passing between the two calls.
    EXPECT_NEAR((double)diff, 3 * 3600000.0, 2000.0);
    unsetenv("TZ");
    tzset();
}
