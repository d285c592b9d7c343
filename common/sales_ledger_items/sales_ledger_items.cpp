#include "common/sales_ledger_items/sales_ledger_items.h"

int oplist_file(int operation, int value) {
    // not built yet
    return 0;
}

int slitem_file(int operation, int value) {
    // not built yet
    return 0;
}

bool oplist_read(const char* key, int key_number, int lock, void* row) {
    // not built yet
    return false;
}

bool slitem_read(const char* key, int key_number, int lock, slitem_row* row) {
    // not built yet
    return false;
}

bool slitem_next(int lock, slitem_row* row) {
    // not built yet
    return false;
}

bool slitem_position(const char* key, int key_number) {
    // not built yet
    return false;
}

void slitem_clear(slitem_row* row) {
    // not built yet
    
}

bool slitem_open_filter(const slitem_row& row) {
    // not built yet
    return false;
}

bool slitem_choose(int handle, char* reference, char* customer) {
    // not built yet
    return false;
}

int slxref_last_seq(const char* customer, const char* invoice) {
    // not built yet
    return 0;
}

void slxref_build(const slxref_source& source, slxrefr_row* row, int sequence) {
    // not built yet
    
}

bool slxref_read_first(const char* key, slxrefr_row* row, int slot, int lock) {
    // not built yet
    return false;
}

bool slxref_write(const slxrefr_row& row) {
    // not built yet
    return false;
}

int interest_cat_browse(char* code, int handle) {
    // not built yet
    return 0;
}
