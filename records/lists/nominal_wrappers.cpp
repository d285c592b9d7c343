/*
 * Forwards the record calls of four nominal tables to the shared record access layer, with the
 * table chosen at compile time. A class template with the file number as its parameter holds the
 * seven forwarding calls once, and the public functions just pick the instantiation for their
 * table. The result of the forwarded call comes back unchanged. No state is kept here: the slot
 * named by the caller identifies the current row, so a read and the rewrite or erase that follows
 * it must use the same slot.
 */
#include "records/lists/nominal_wrappers.h"

#include "records/access/record_access.h"
#include "records/tables/table_wrappers.h"

namespace {

// The file number is all that separates the tables. A wrong number would still compile and would
// send the calls to another table.
constexpr int NLMAST = 244;
constexpr int NLACC = 245;
constexpr int NLCOST = 246;
constexpr int NLFORC = 292;

// One table's seven operations, its file number fixed.
template <int File>
struct nominal_table {
    static int handle(int request, int slot) { return tw_handle(File, request, slot); }
    static int erase(int slot) { return FileErase(File, slot); }
    static int findkey(char* key, int slot, char mode, int keyno) { return FileFindKey(File, slot, mode, keyno, key); }
    // The arguments are reordered, and lock and slot are both int, so swapping them would compile
    // unnoticed. For NLMAST, read(rec, 1, 2, 'D', 1, key) becomes FileRead(244, 2, 'D', 1, key, 1,
    // rec, 0): slot 2, locked.
    static int read(void* record, int lock, int slot, char mode, int keyno, char* key) {
        return FileRead(File, slot, mode, keyno, key, lock, record, 0);
    }
    // No length goes with the record pointer, here or in read and write, so the caller's buffer
    // must hold a whole row of this table.
    static int rewrite(const void* record, int slot) { return FileRewrite(File, slot, record); }
    static int unlock(int slot) { return tw_unlock(File, slot); }
    static int write(const void* record, int slot, int flag) { return FileWrite(File, slot, record, flag); }
};

using nlmast_table = nominal_table<NLMAST>;
using nlacc_table = nominal_table<NLACC>;
using nlcost_table = nominal_table<NLCOST>;
using nlforc_table = nominal_table<NLFORC>;

}  // namespace

// The template is local to this file, so callers link to these plain functions. Their signatures
// are the same for the four tables, which lets them stand in a table of function pointers.
int nlmast_handle2(int request, int slot) { return nlmast_table::handle(request, slot); }
int nlmast_erase2(int slot) { return nlmast_table::erase(slot); }
int nlmast_findkey2(char* key, int slot, char mode, int keyno) { return nlmast_table::findkey(key, slot, mode, keyno); }
int nlmast_read2(void* record, int lock, int slot, char mode, int keyno, char* key) {
    return nlmast_table::read(record, lock, slot, mode, keyno, key);
}
int nlmast_rewrite2(const void* record, int slot) { return nlmast_table::rewrite(record, slot); }
int nlmast_unlock2(int slot) { return nlmast_table::unlock(slot); }
int nlmast_write2(const void* record, int slot, int flag) { return nlmast_table::write(record, slot, flag); }

int nlacc_handle2(int request, int slot) { return nlacc_table::handle(request, slot); }
int nlacc_erase2(int slot) { return nlacc_table::erase(slot); }
int nlacc_findkey2(char* key, int slot, char mode, int keyno) { return nlacc_table::findkey(key, slot, mode, keyno); }
int nlacc_read2(void* record, int lock, int slot, char mode, int keyno, char* key) {
    return nlacc_table::read(record, lock, slot, mode, keyno, key);
}
int nlacc_rewrite2(const void* record, int slot) { return nlacc_table::rewrite(record, slot); }
int nlacc_unlock2(int slot) { return nlacc_table::unlock(slot); }
int nlacc_write2(const void* record, int slot, int flag) { return nlacc_table::write(record, slot, flag); }

int nlcost_handle2(int request, int slot) { return nlcost_table::handle(request, slot); }
int nlcost_erase2(int slot) { return nlcost_table::erase(slot); }
int nlcost_findkey2(char* key, int slot, char mode, int keyno) { return nlcost_table::findkey(key, slot, mode, keyno); }
int nlcost_read2(void* record, int lock, int slot, char mode, int keyno, char* key) {
    return nlcost_table::read(record, lock, slot, mode, keyno, key);
}
int nlcost_rewrite2(const void* record, int slot) { return nlcost_table::rewrite(record, slot); }
int nlcost_unlock2(int slot) { return nlcost_table::unlock(slot); }
int nlcost_write2(const void* record, int slot, int flag) { return nlcost_table::write(record, slot, flag); }

int nlforc_handle2(int request, int slot) { return nlforc_table::handle(request, slot); }
int nlforc_erase2(int slot) { return nlforc_table::erase(slot); }
int nlforc_findkey2(char* key, int slot, char mode, int keyno) { return nlforc_table::findkey(key, slot, mode, keyno); }
int nlforc_read2(void* record, int lock, int slot, char mode, int keyno, char* key) {
    return nlforc_table::read(record, lock, slot, mode, keyno, key);
}
int nlforc_rewrite2(const void* record, int slot) { return nlforc_table::rewrite(record, slot); }
int nlforc_unlock2(int slot) { return nlforc_table::unlock(slot); }
int nlforc_write2(const void* record, int slot, int flag) { return nlforc_table::write(record, slot, flag); }
