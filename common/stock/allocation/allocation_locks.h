// How the stock engine waits for a row another process holds, in both
// kinds of run: a screen run (the stock settings' run mode below 2) shows
// the pop-up of the row's message and reads again when the clerk closes
// it; a run without pop-ups tries again a second apart (a hundredth where
// SLEEP is set) and, after about a minute, writes the message with the
// row's key to the run log and gives up.
#pragma once
#include <initializer_list>
#include <string>

#include "records/access/waiting_read.h"

// 1 while the stock settings' run mode is 2 or more (no pop-ups).
bool alloc_unattended();
// Tells message with text: a pop-up in a screen run, a run-log line
// otherwise. errcode is left as it was.
void alloc_tell(const char* message, const std::string& text);

// As alloc_tell, for what only needs telling during a write: told once
// the outermost transaction has ended (fpopmsg_after_end), so that the
// clerk reading it holds none of its writes. errcode is left as it was.
void alloc_tell_after_end(const char* message, const std::string& text);

// While one stands, a write of an allocation that failed only because the
// store gave way to another writer (dbi_ways_given) is not told: its
// caller runs the allocation again or tells it as a lock, once its
// transaction is rolled back. They nest.
class alloc_give_way_to_caller {
public:
    alloc_give_way_to_caller();
    ~alloc_give_way_to_caller();
    alloc_give_way_to_caller(const alloc_give_way_to_caller&) = delete;
    alloc_give_way_to_caller& operator=(const alloc_give_way_to_caller&) = delete;
};

// Tells "alloc_write_failed" with text (as alloc_tell), unless an
// alloc_give_way_to_caller stands and the store has given way since ways (what
// dbi_ways_given answered before the writes). errcode is left as it was.
void alloc_tell_write_failed(const std::string& text, unsigned long ways);

// The pop-up list of text answered with one of keys; the key. errcode is
// kept.
int alloc_ask(std::initializer_list<int> keys, const std::string& text);

// The stock engine's wait for a locked row (for wait_for_row_lock): a
// screen run shows the pop-up of message with key_text before each new
// try; a run without pop-ups pauses a second between tries and, after
// about a minute, writes message with key_text to the run log and gives up.
row_lock_policy alloc_lock_policy(const char* message, const std::string& key_text);
// One wait of alloc_lock_policy for a caller that tries again itself,
// counted in tries (start at 0 for each row): true to read again; false
// (after the run-log line, tries starting again) to give up. errcode is
// kept.
bool alloc_lock_wait(int& tries, const char* message, const std::string& key_text);

// Reads the row of key (key keyno, equal) through handle with lock into
// row, waiting with alloc_lock_policy while another process holds it. The
// read's status, also in errcode: 0 or more when read and locked, LOCKED
// when given up, MISSING or another status as the read gave it.
int alloc_read_locked(int handle, int keyno, const char* key, void* row, int length, const char* message,
                      const std::string& key_text);

// Reads again, without taking a lock, the row of key (key keyno, equal)
// that this process already holds locked, so that it becomes the handle's
// current row for a rewrite or an erase; the lock it holds is not asked
// for a second time. The read's status, also in errcode.
int alloc_reposition(int handle, int keyno, const char* key, void* row, int length);
