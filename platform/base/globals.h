// The runtime's shared globals: the status of the last table call, the key
// and field that ended the last read, the current system record, the current
// company, user group and module, and the system date and time.
// One owner: globals.cpp defines them all.
#pragma once

// Status codes left in errcode by every table call.
constexpr int MISSING = -2;    // no row with that key
constexpr int DUPLICATE = -3;  // a unique key already holds that value
constexpr int ENDFILE = -4;    // no further row in that direction
constexpr int FLOCKED = -6;    // the table is held exclusively by another process
constexpr int LOCKED = -8;     // the row is locked by another process

// One row of sysdir.m: key name (12), value text (from 12, up to 31 chars and
// NUL), description (from 44, up to 50 chars and NUL).
struct sysdir_rec {
    char key[12];
    char value[32];
    char descr[52];
};
static_assert(sizeof(sysdir_rec) == 96, "sysdir.m rows are 96 bytes");
static_assert(__builtin_offsetof(sysdir_rec, value) == 12);
static_assert(__builtin_offsetof(sysdir_rec, descr) == 44);

extern int errcode;     // status of the last table call
extern int fnkey;       // function key that ended the last field read (0 = Enter)
extern int gotkey;      // key answered at the last key or list prompt
extern int fieldnum;    // field on which the last read ended
extern int printerr;    // -1 when the last printed section did not fit the page
extern int _testing;    // non-zero under the scripted driver or a test

extern sysdir_rec syrec;  // the shared sysdir.m record

// Keeps errcode as it was when the guard was made and puts it back on
// every way out of the scope: for a call whose own status the caller must
// not see (a trace, an audit, a look-up on the side).
class errcode_kept {
public:
    errcode_kept() : saved_(errcode) {}
    ~errcode_kept() { errcode = saved_; }
    errcode_kept(const errcode_kept&) = delete;
    errcode_kept& operator=(const errcode_kept&) = delete;

private:
    int saved_;
};

extern char _wdname[64];   // current company
extern char _mdpath[512];  // master directory
extern char _ugroup[16];   // current user group
extern char _module[8];    // current module ("op", "st", ...)
extern char sysdate[9];    // "DD/MM/YY", set by gettime()
extern char systime[9];    // "HH:MM:SS", set by gettime()
