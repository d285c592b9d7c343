// The presence of the holders of a lock that is a stamp in a row (a
// system key that names its holder, a count of sharers). A stamp stays
// when its holder is killed or loses its line; the presence does not: each
// holder also holds a work table of WORKDD named after the lock, through
// the database runtime, which lets go of it when the process ends however
// it ends. A stamp with no presence behind it names a holder that is gone.
//
// Take and give back a presence while the lock's row is read with lock,
// so that a look at the presence never meets a holder half in.
#pragma once

// Takes a hold of the presence table name (a plain name such as
// "mrlock.t"), exclusively or shared, making the table when it is
// missing: 0; FLOCKED while another process holds it in a way that
// conflicts; another negative status when it cannot be had (the lock then
// goes without its presence). errcode as it was.
int presence_take(const char* name, bool exclusive);

// Gives back one hold of that kind taken by presence_take. errcode as it
// was.
void presence_give_back(const char* name, bool exclusive);

// Whether a process other than this one holds the presence table name.
// Where that cannot be told the answer is yes, so that no living holder is
// ever taken for gone.
bool presence_others_hold(const char* name);
