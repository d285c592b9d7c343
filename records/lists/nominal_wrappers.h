// The access functions of the four nominal master tables that the nominal
// and project code validation calls with the suffix 2: nlmast.m (file
// 244), nlacc.m (245), nlcost.m (246) and nlforc.m (292). Each fixes its
// table's file number and forwards one call of the record access by file
// number and slot (records/access/record_access.h); nothing is checked on
// the way. Results are 1 when errcode is 0 or more, else 0; errcode holds
// the status of the forwarded call.
//
//   _handle2(request, slot)   request 3: the slot's handle (the table is
//                             opened on first use); any other request -1,
//                             nothing opened, errcode untouched
//   _erase2(slot)             erases the slot's current row
//   _findkey2(key, slot, mode, keyno)
//                             positions on a key without reading the row
//                             (modes 'D', 'F', 'L', 'N', 'P'; the key found
//                             comes back in key for modes other than 'D')
//   _read2(record, lock, slot, mode, keyno, key)
//                             reads a row, locked when lock is set
//   _rewrite2(record, slot), _write2(record, slot, flag)
//   _unlock2(slot)            releases the slot's locks, opening it first
#pragma once

int nlmast_handle2(int request, int slot);
int nlmast_erase2(int slot);
int nlmast_findkey2(char* key, int slot, char mode, int keyno);
int nlmast_read2(void* record, int lock, int slot, char mode, int keyno, char* key);
int nlmast_rewrite2(const void* record, int slot);
int nlmast_unlock2(int slot);
int nlmast_write2(const void* record, int slot, int flag);

int nlacc_handle2(int request, int slot);
int nlacc_erase2(int slot);
int nlacc_findkey2(char* key, int slot, char mode, int keyno);
int nlacc_read2(void* record, int lock, int slot, char mode, int keyno, char* key);
int nlacc_rewrite2(const void* record, int slot);
int nlacc_unlock2(int slot);
int nlacc_write2(const void* record, int slot, int flag);

int nlcost_handle2(int request, int slot);
int nlcost_erase2(int slot);
int nlcost_findkey2(char* key, int slot, char mode, int keyno);
int nlcost_read2(void* record, int lock, int slot, char mode, int keyno, char* key);
int nlcost_rewrite2(const void* record, int slot);
int nlcost_unlock2(int slot);
int nlcost_write2(const void* record, int slot, int flag);

int nlforc_handle2(int request, int slot);
int nlforc_erase2(int slot);
int nlforc_findkey2(char* key, int slot, char mode, int keyno);
int nlforc_read2(void* record, int lock, int slot, char mode, int keyno, char* key);
int nlforc_rewrite2(const void* record, int slot);
int nlforc_unlock2(int slot);
int nlforc_write2(const void* record, int slot, int flag);
