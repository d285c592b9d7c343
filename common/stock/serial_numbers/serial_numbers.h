// Serial numbers a receipt gives out itself: one at a time from the
// system-wide counter STSNNEXT, or a block of them held in a list, each
// counted by the mask STSNFORMAT with the mask characters of STSNCHAR
// (letter position, then digit position); and the serial-number lock, the
// sysdir.m row STSNLOCK, that lets one process at a time run the serial
// part of a receipt.
//
// The counter row is read with lock, waiting a second between tries while
// another process holds it (none with SLEEP); a run without a user gives
// up after about a minute. Serial buffers hold SERIAL_SIZE bytes.
#pragma once

constexpr int SERIAL_SIZE = 21;  // 20 characters and the NUL

// One serial from STSNNEXT: 0 with the serial in serial (the counter as it
// stood) and the counter stored one step on (by the mask; without a mask
// from its last character); 1 when STSNFORMAT or STSNNEXT
// cannot be read (or stayed locked, or the counter could not be stored)
// or the serial is blank; 2 when the counter does not fit the mask
// (nothing stored). mask and counter (each SERIAL_SIZE bytes) receive the
// mask and the counter as read, blank-padded to 20.
int serial_next_number(char* mask, const char* chars, char* counter, char* serial);

// Fills the serial list with the count numbers after STSNNEXT and stores
// the last of them there, in a discrete transaction. 1 when the list holds
// count numbers, else 0 (also when the counter cannot be read or does not
// fit the mask).
int serial_list_load(int count, const char* chars);
// The first (first set) or next number of the list into serial: 0. A list
// used up is loaded again with reload numbers and read from its start; 1
// when no number can be had.
int serial_list_next(int first, char* serial, int reload, const char* chars);
// Destroys the list.
void serial_list_free();

// take 1 takes the serial-number lock: waits (a try a second) while
// STSNLOCK names another holder or its row is locked; then writes this
// process, user and device into it and makes sure it is released when the
// program ends (normally or fatally). Any other take releases it (waiting
// about a minute while its row is locked), blanking the value and keeping
// the row. 1 when done; 0 when the lock could not be had: a run without a
// user gives up after about a minute (run log "serial_lock_locked"), a
// clerk may give up after each minute.
int serial_lock(int take);
