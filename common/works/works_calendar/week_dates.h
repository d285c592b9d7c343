// Dates on day numbers: the calendar year and day of the year of a day,
// the leap-year rule, and week-years anchored at a start day; and arrays
// of equal-sized zeroed blocks.
//
// A week-year anchored at a start day: the first begins on the start day;
// each following one begins 364 days after the one before, or 371 days when
// that keeps its beginning within a week of the start day's calendar date,
// so that it has 52 or 53 weeks. Weeks count from 1 at the week-year's
// first day; a week's last day is its seventh.
//
// None of these calls touches errcode.
#pragma once
#include <cstddef>

// The calendar year (four digits) of the date the day number stands for;
// 0 for a day number that is no date.
int year_of_day(long day);
// The day of the year of that date, 0 for 1 January.
int day_of_year(long day);
// The calendar year of day2 less the day of the year of day1.
int year_of_offset_day(long day1, long day2);
// 1 for a leap year (divisible by 4 and not by 100, or by 400), else 0.
int leap_year(int year);

// 52 or 53: the weeks of the week-year `year` anchored at start_day.
int week_year_weeks(long start_day, int year);
// The week and week-year of day; a day before start_day is in week 1 of
// the start day's year.
void week_and_year(long start_day, long day, int* week_out, int* year_out);
// The last day of week `week` of week-year `year` (week 0 gives the day
// before the week-year's first day).
long week_end_day(long start_day, int week, int year);
// The last day of the week (counted from start_day) that holds day.
long week_last_day(long start_day, long day);

// An array of count pointers to zeroed blocks of size bytes; null when the
// memory cannot be had (nothing is then kept).
char** block_array_new(int count, size_t size);
// The array of count blocks with more zeroed blocks added after them; null
// when the memory cannot be had, the array given then still whole and
// valid.
char** block_array_grow(char** array, int count, int more, size_t size);
// Frees the count blocks and the array. -1.
int block_array_free(char** array, int count);
