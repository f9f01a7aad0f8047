/*
 * Calendar days and the clock. Day numbers count days from 1970-01-01
 * (day 0) in the proleptic Gregorian calendar. Months outside 1..12 are
 * taken as whole years before or after (month 0 is December of the year
 * before, month 13 January of the year after); days outside a month run on
 * into the neighbouring months.
 */
#include <math.h>
#include <stdint.h>

#include "plat.h"
#include "trnm_rt.h"

/* Days from 1 March to the first of month m (3..14 for March to February). */
static const int month_start[15] = {275, 306, 337, 0,   31,  61,  92, 122,
                                    153, 184, 214, 245, 275, 306, 337};

static int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

TRNM_API int TRNMdate2jdn(int year, int month, int day)
{
    /* Whole years first, so that every month lands in 1..12. */
    int64_t y = (int64_t)year + floor_div((int64_t)month - 1, 12);
    int64_t m = (int64_t)month - 1 - 12 * floor_div((int64_t)month - 1, 12) + 1;
    if (m < 3)
        y -= 1; /* January and February count in the year that began the March before */
    int64_t days = 365 * y + day + month_start[m] + floor_div(y, 4) - floor_div(y, 100) +
                   floor_div(y, 400) - 719469;
    return (int)(uint32_t)days; /* wraps like the 32-bit arithmetic it stands for */
}

TRNM_API void TRNMjdn2date(int jdn, int *year, int *month, int *day)
{
    double b = (double)jdn + 678882 + 40587;
    double c = b - 0.25;
    double n = floor(c / 36524.25);
    double e = floor(0.25 * n);
    int y = (int)floor((c + n - e) / 365.25);
    double dd = n + b - e - floor(365.25 * y);
    int m = (int)(535.0 * dd + 48950) >> 14;
    int d = (int)(dd - month_start[m]);
    if (m > 12) {
        y += 1;
        m -= 12;
    }
    *year = y;
    *month = m;
    *day = d;
}

TRNM_API int TRNMtime(int *days, int *millis, int local)
{
    int64_t us = plat_time_us();
    int64_t ms = us / 1000;
    if (local == 1)
        ms += (int64_t)plat_utc_offset(us / 1000000) * 1000;
    int64_t d = floor_div(ms, 86400000);
    int rest = (int)(ms - d * 86400000);
    *days = (int)d;
    *millis = rest;
    return rest;
}
