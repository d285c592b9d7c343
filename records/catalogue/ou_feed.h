// The organisation-unit interface feed: when organisation units are
// installed (OU_INSTAL is YES), changes that matter to a unit are appended
// to the interface tables 953 to 960 (directory OUFILESDD) for a separate
// system to read. Each row starts with the table's running 10-digit
// sequence number and an action letter, followed by fields copied from the
// source record. A warehouse takes part only when oupwhb.m (961) assigns
// it to a unit. Interface rows are only ever appended.
#pragma once

constexpr int OU_FIRST_FILE = 953;  // ouppl.m
constexpr int OU_LAST_FILE = 960;   // ouprma.m
constexpr int OU_WAREHOUSE_FILE = 961;  // oupwhb.m

// -1 when OU_INSTAL is YES, else 0; read on every call. errcode unchanged.
int OuInstalled();

// Writes one interface row to file (953 to 960) when the change from old
// (null: none, a new record) to new_image qualifies; flag 0 is a creation,
// any other a change. Nothing while the feed is suspended. errcode
// unchanged.
void ou_feed_change(int file, const char* new_image, const char* old_image, int flag);

// Builds the row of file from source and appends it with the next
// sequence number, then unlocks the table's slot 2. Another file number
// only unlocks. 1 written, 0 not (a failed write is noted in the run log).
int ou_feed_write(int file, const char* source, int flag);

// -1 when oupwhb.m has a row for the record's warehouse (its first 2
// characters) and, when code is not blank, for that 12-character code;
// else 0.
int ou_wh_allowed(const char* record, const char* code);

// The next sequence number of the table ("%010d"; "0000000000" for an
// empty table) into seq (11 bytes). The last row stays locked in slot 2
// until the write unlocks it. 0 when the last row stayed locked by another
// process for about a minute (the run log says so), else 1.
int ou_next_seq(int file, int length, char* seq);

// Reads the table's last row with lock into row; the status. A key of
// nines is positioned first.
int ou_last_row(int file, char* key, char* row);

// Replaces seq (11 bytes) by the next number ("%010d"; after the largest
// 32-bit number comes 0). Returns seq.
char* ou_seq_plus1(char* seq);

// The suspension switch: mode -1 with value -1 sets it (answer -1), mode
// -1 with value 0 clears it (answer 0); any other mode answers it.
int ou_feed_suspended(int mode, int value);

// The remembered selection codes: flag -1 remembers code (at most 11
// characters); the remembered code is answered (a static text).
const char* ou_sel_unit(int flag, const char* code);
const char* ou_sel_unit2(int flag, const char* code);

// "U" for a change (flag not 0), "C" for a creation.
const char* ou_action_letter(int flag);
