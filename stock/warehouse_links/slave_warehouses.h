// Master and slave warehouses: a warehouse may be the slave of a master
// warehouse that updates its stock records, bills of materials or routes
// (stslave.m, file 1074: one link per slave). These services warn when a
// clerk works on such a slave, browse warehouses and links, and delete
// the links of a warehouse with the field lists of their slaves
// (stfield.m, file 1073).
//
// Warehouse codes are two characters. Truth values are 1 and 0 unless a
// function says otherwise.
#pragma once

constexpr int SLAVE_FIELD_FILE = 1073;
constexpr int SLAVE_LINK_FILE = 1074;

// Warns when the warehouse is a slave whose master updates what type
// names: 1 stock records, 2 bills of materials, 3 routes (each unless its
// update flag is "N", either case), 4 any of them whatever the flags.
// With a warning (pop-up "warn_slave" with the master) the result is 1, 2,
// 3 or (type 4) 1; without one 0; an unknown type with a link -1, without
// a pop-up. A warehouse without a link gives 0.
int slave_wh_warn(const char* warehouse, int type);

// 1 when some link has the warehouse as master.
int slave_wh_is_master(const char* warehouse);
// 1 when the warehouse exists in stkwh.m.
int slave_wh_exists(const char* warehouse);
// The warehouse's description (20 characters), or 20 blanks when it is
// missing. A static text overwritten by the next call.
const char* slave_wh_desc(const char* warehouse);

// A menu of "standard_wh" (the warehouses) and "slave_wh" (the links) runs
// the chosen browse. 1 when the clerk chose with F9.
int slave_wh_lookup(char* field);
// The warehouses from the first two characters of field; F9 copies the
// chosen code into field (3 bytes or more).
int slave_wh_browse_std(char* field);
// The links; F9 copies the chosen 14-byte link row into field (15 bytes or
// more).
int slave_wh_browse(char* field);

// Deletes every link of the warehouse: its own link as a slave, with its
// field list, and every link that has it as master, each with the field
// list of that link's slave. A link held by another user is asked about
// ("slave_locked_retry", "master_locked_retry") and read again after each
// answer. 1 when every link is gone; 0 after a failed erasure (pop-up
// "slave_erase_failed" with the status; the links erased so far stay
// erased).
int slave_wh_unlink(const char* warehouse);

// Erases the field list of the warehouse (its stfield.m rows). A row held
// by another process is waited for a second at a time (none with SLEEP);
// after about a minute, or when an erasure fails, the run log gets
// "slave_fields_locked" or the pop-up "slave_erase_failed" shows, and the
// result is 0. 1 when the list is gone.
int slave_wh_fields_erase(const char* warehouse);
