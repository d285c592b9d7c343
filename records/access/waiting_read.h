// The waiting read and the keyed read of the file-number layer, which
// report to the user themselves, and the row messages they share.
//
// Lock reactions of FileReadRetry: 0 give up at once; 4 log and wait;
// 1 ask F1 abandon / F9 retry; 2 tell and try again; any other tell and
// give up. Missing reactions: 1 pop-up and end the program; -1 pop-up;
// any other nothing. Results are the record layer's truth values (1 when
// errcode is 0 or more, else 0).
#pragma once
#include <cstddef>
#include <functional>
#include <string>

struct fx_definition;

// Tries of a row-lock wait between two decisions: about a minute at a try
// a second.
constexpr int ROW_LOCK_TRIES = 60;

// How a wait for a locked row goes on. Between tries it waits a second
// (a hundredth of a second while SLEEP is set). When bound tries have found the row locked:
// with a clerk present, ask decides (true: go on, false: give up without a
// log line), or with clerk_waits set the wait simply goes on; otherwise
// give_up writes its run-log line with the key and the wait gives up. With
// popup set and a clerk present, that pop-up (with popup_text) paces every
// try instead, with no pause and no bound; pace, when set, does so in its
// place with a pop-up of the caller's own (true: try again, false: give up
// without a log line). Whether a clerk is present is user_present() unless
// clerk says otherwise (a run whose own settings say it has no clerk).
struct row_lock_policy {
    int bound = ROW_LOCK_TRIES;
    bool clerk_waits = false;
    std::function<bool()> ask;
    const char* popup = nullptr;
    const char* popup_text = "";
    std::function<bool()> pace;
    std::function<bool()> clerk;
    std::function<void()> give_up;
    // Called at each try that found the row locked, before the pause: a
    // progress form says what the run waits for.
    std::function<void()> waiting;
    // How long the first try of a wait in line (the wait of a handle)
    // waits for the row before anything else: a caller that holds no
    // write, whose clerk would otherwise meet the pop-up for a row let go
    // a moment later. 0: the first try does not wait.
    int first_wait_ms = 0;
};

// The wait of a run that tells message with text, both as they stand: with
// a clerk present the pop-up of message with text paces every try; without
// one the wait gives up after about a minute with the line of message and
// text in the run log. text must outlast the wait (the pop-up reads it
// where it stands).
row_lock_policy row_lock_told(const char* message, const std::string& text);

// Reads through read (which answers the status of its try) until the row
// is no longer LOCKED or the policy gives up. The status of the last try,
// also left in errcode: LOCKED when given up. A caller whose "locked" is
// not a row of a table (a whole table held, a value that names another
// holder) answers LOCKED for it and keeps what it needs in its read.
int wait_for_row_lock(const std::function<int()>& read, const row_lock_policy& policy);
// The same for a locked read of handle (the arguments of dbi_read_wait):
// between tries the read waits in line for the row (as long as the pause
// would last) instead of pausing, so that the row passes to this process
// the moment its holder lets go.
int wait_for_row_lock(int handle, int mode, char* key, int keyno, void* buffer, int length,
                      const row_lock_policy& policy);

// Takes count rows, each at one try and in the order given (one order that
// every taker of such rows shares, so that two never hold one each while
// waiting for the other's): take(i) reads row i with its lock, LOCKED when
// another process holds it. When one is held, every row taken is given
// back (give_back), that one is waited for with nothing held (wait(i), a
// wait_for_row_lock: 0, or LOCKED when it was given up), given back too,
// and all are taken again. 0 when every row is held; LOCKED when the wait
// was given up; ROWS_TAKEN_AGAIN when others took a row again each time it
// was let go, for as many rounds as a wait has tries. *held is then the
// row waited for.
constexpr int ROWS_TAKEN_AGAIN = 1;
int rows_take_in_order(size_t count, const std::function<int(size_t)>& take, const std::function<void()>& give_back,
                       const std::function<int(size_t)>& wait, size_t* held);

// On SQLite a writer that waits for the store while the store's writer
// waits for a row this process holds is answered LOCKED at once. A number
// series then gives way: ROW_GIVEN_WAY is what its take answers after
// rewrite_giving_way gave every row of the handle back.
constexpr int ROW_GIVEN_WAY = -2;
// The answer to a store's write of a row of handle, given its status:
// ROW_GIVEN_WAY, with errcode LOCKED and no message, when the write was
// answered LOCKED, after every row of handle was given back for the other
// writer to go first; else the status as it was.
int give_way_when_locked(int handle, int written);
// Runs take (a read, search and store of a series, ending any transaction
// it began) again for as long as it answers ROW_GIVEN_WAY, a pause apart,
// at most ROW_LOCK_TRIES times. What take answered last: ROW_GIVEN_WAY, with
// errcode LOCKED, when the store still gave way; the caller tells it as its
// own failed store.
int take_giving_way(const std::function<int()>& take);
// Runs write (a transaction of its own, taken back whole when it answers
// LOCKED) again for as long as it answers LOCKED, a pause apart, at most
// ROW_LOCK_TRIES times: on SQLite a writer that another writer asked to
// give way is answered so before it writes. What write answered last.
int write_giving_way(const std::function<int()>& write);

int FileReadRetry(int file, int slot, char* key, void* record, void* x, int lock_reaction, int missing_reaction);
int FileReadKey(int file, int keyno, char* key, void* record, void* x, int missing_reaction, int blank_reaction);
// Shows a row message with the table's key caption and the key text; type
// 1 asks F1/F9. True when the caller is to try again.
bool FileRowError(int file, const char* key_text, const char* message, int type);
// The message key "file_<word>_<table>" or "file_<table>" (five buffers
// used in turn). errcode is kept.
const char* FileMsgKey(int file, const char* word);
// The key text for messages: the key cut to the table's primary key length.
void FileRowKeyText(int file, const char* key, const void* record, char* out);
void FileRowMissing(int file, const char* key_text, int reaction);
// Writes the lock (on) or release (off) lines to the run log.
void FileLockLog(int file, const char* key_text, bool on);
// The pop-up for a file number a routine does not know; empties field.
void FileNotDefined(const char* caption, int number, char* field);
