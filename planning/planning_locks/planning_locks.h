// The planning locks: system-wide locks held as rows of sysdir.m
// ("MRLOCK", "RCLOCK", "WSLOCK") that keep the planning runs and the
// programs that read their results apart. A row's value names the last
// holder: process number, the mode code (held exclusively) or the number
// of sharers, user and terminal; its description the program.
#pragma once

// Takes, tests or releases a planning lock. The request's first letter
// chooses the lock ('R' "RCLOCK", 'C' "WSLOCK", any other "MRLOCK"; a
// leading 'M' is passed over) and the next letter the action: 'E' take
// exclusively, 'L' take shared, 'T' test, 'U' release ("LOCK", "TEST",
// "UNLOCK" on "MRLOCK"). module chooses the messages (application
// "mr_locker"); application is the caller's and not used. -1 when the
// caller must not go on (the user gave up while another program held the
// lock, or the lock row could not be written), else 0. An unknown action
// ends the program ("bad_mrlock").
int mr_lock(const char* request, const char* module, const char* application);

// Releases this process's hold on the lock of the last mr_lock call (the
// finish handler that a take registers): a shared hold loses one sharer,
// this process's exclusive hold is freed. -1 when the lock is held
// exclusively by another process (nothing changes), else 0.
int mr_lock_release();

// Who takes the locks: the process number, user and terminal. By default
// the process's own; tests put others in place (0 and nulls: the
// process's own again).
void mr_lock_set_holder(long process, const char* user, const char* device);
