// The invoicing lock: one row of the system keys, "OPINVLOCK", whose value
// names its holder. The invoice run takes it exclusively ("EXCLUSIVE",
// the user and the device), invoice entry takes a share ("LOCK" and the
// number of entries sharing it), so that entries go together while no run
// goes, and a run starts only while nobody holds it.
//
// Every change is read with lock, tested, stamped, rewritten and unlocked,
// so two programs never change the count at once. A program gives back its
// hold once, by the direct call or at its end (normal or fatal). Each
// holder is also present through a hold of the database runtime that dies
// with its process: a run or an entry killed without its finish handlers
// leaves its stamp or its count, but the next program that asks finds
// every holder of it gone and takes the lock over ("Taken over" in the run
// log), and the last entry still there blanks a count that killed entries
// left too high. A count left by a version without presence is taken over
// the same way.
#pragma once

struct sysdir_rec;

// The stamp of the invoice run and of invoice entry (only the first
// character of a mode counts: 'E' exclusive, 'L' a share).
constexpr const char* INVLOCK_EXCLUSIVE = "EXCLUSIVE";
constexpr const char* INVLOCK_SHARE = "LOCK";
constexpr const char* INVLOCK_KEY = "OPINVLOCK";

// The answers of invlock_check.
constexpr int INVLOCK_FREE = 0;
constexpr int INVLOCK_SHARED = 1;
constexpr int INVLOCK_REFUSED = 2;

// Takes the lock in the mode through the open sysdir.m handle, row as the
// row buffer (the shared syrec for the programs). A missing row is made
// with the caller's stamp and the text of "oplock_msg". While another
// process holds the row the pop-up "record_locked" paces the tries for a
// clerk; without one, a try a second up to the usual bound, then the
// run-log line and a refusal. 0 when the caller holds the lock afterwards
// (its release then runs at the program's end as well), -1 when refused
// (after the pop-up of invlock_check) or when the row could not be
// written (errcode holds the status). Writes "Setting" with the key and
// value to the edition's run log.
int invlock_set(int handle, sysdir_rec* row, const char* mode);

// Gives back this program's hold, once: a share is counted down (the last
// entry still there blanks the value, as does a count of 0 or less), an
// exclusive hold is blanked. Nothing when this program holds nothing. Writes "Release"
// (or "Release FAILED" when sysdir.m cannot be opened, the row then left
// as it is) to the edition's run log; errcode as it was.
void invlock_release();

// The test of a read row against a mode: INVLOCK_FREE, INVLOCK_SHARED
// (a share held, another allowed) or INVLOCK_REFUSED, in which case the
// row has been unlocked through handle and the pop-up shown: an entry
// holds it: "inv_key_locked" with the text of "invoice_entry"; a run
// holds it: "inv_key_locked1" (a run asked) or "inv_key_locked" (an entry
// asked) with the text of "invoicing", the holder's user and device.
int invlock_check(const sysdir_rec* row, const char* mode, int handle);

// Writes the stamp of the mode into the row's value: "%-10.10s%-8.8s
// %-12.12s" of EXCLUSIVE, the user and the device; or "%-10.10s%8d" of
// LOCK and one more than the count the value held (1 for a blank value).
void invlock_stamp(sysdir_rec* row, const char* mode);

// Whether the lock writes its lines to the edition's run log: the
// purchase bundle turns them off at its start. On by default.
void invlock_set_logging(bool on);
