// The steps that the numbering of sales documents shares: the key of a
// series, the text of a number, the series row read with lock, whether a
// number is taken, and the bound of one cycle of a series. Used by the
// numbering units of this folder only.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "records/access/waiting_read.h"

struct sysdir_rec;

// The last number of a series; the next after it is 1.
constexpr int SERIES_LAST = 999999;

// The series key of a suffix ("IN", "OR", ...): "OPLAST" + prefix + suffix
// with a prefix, else the plain key.
std::string series_key(std::string_view prefix, const char* plain, const char* suffix);
// The document number of n: "%06d    ", or prefix, number and blanks to
// 10; with cn "CN" in front, still 10 wide.
std::string series_number_text(int n, std::string_view prefix, bool cn);
// The series row read with lock on the sysdir.m handle into row. A clerk
// is asked by "system_key_locked" for as long as it stays held; a run
// without a clerk waits a second between tries and gives up after about a
// minute with the message in the run log. 0 when read; -1 after the
// message of a row that is missing or stayed locked.
int series_read(int sysdir, const std::string& name, sysdir_rec& row);
// The value of a series row, blanks cut.
std::string series_value(const sysdir_rec& row);
// True when text is a key of the table of handle (equal read, no lock).
bool series_taken(int handle, const std::string& text);
// How many numbers one search may try: the full cycle, or the shorter one
// a test set with tran_series_cycle_set.
int series_cycle();
// Stores n ("%06d") as the value of the series row read with lock and
// rewrites it. 0; -1 after "system_key_not_written" with the status;
// SERIES_GIVEN_WAY, with no message, when the rewrite was answered LOCKED:
// the store's writer waits for a row this process holds, so every row of
// sysdir is given back for that writer to go first, and the caller reads
// the series again.
constexpr int SERIES_GIVEN_WAY = ROW_GIVEN_WAY;
int series_store(int sysdir, const std::string& name, sysdir_rec& row, int n);
// series_store for the number a search found; when it found none (found
// false), "numbers_exhausted" and -1, nothing written.
int series_store_found(int sysdir, const std::string& name, sysdir_rec& row, int n, bool found);
// Runs take (a read, search and store of a series) again for as long as
// its store gives way, a pause apart and a bounded number of times (about
// a minute); what take answered
// last, a store still giving way told as "system_key_not_written".
int series_take_giving_way(const std::string& name, const std::function<int()>& take);
