#include "common/vat_analysis/vat_register_list.h"

int vatreg_list_start(const vat_register_entry& base, int multi_company) {
    // not built yet
    return 0;
}

int vatreg_list_add(const vat_register_entry& base, const char* account, char indicator) {
    // not built yet
    return 0;
}

int vatreg_list_count() {
    // not built yet
    return 0;
}

int vatreg_write_all() {
    // not built yet
    return 0;
}

int vatreg_invoice_entries(const char* invoice_key, const char* year, const char* period, int multi_company, int slinv_handle, char letter, const char* protocol, const char* protocol2, int decimals, int decimals2) {
    // not built yet
    return 0;
}

void vatreg_key_unpack(vat_register_entry* entry, const cevatrg_row& row, const void* extension) {
    // not built yet
    
}

void vatreg_row_unpack(vat_register_entry* entry, const cevatreg_row& row) {
    // not built yet
    
}

int vatreg_apportion_payment(const char* supplier, const char* invoice, int decimals, int decimals2) {
    // not built yet
    return 0;
}

void vatreg_set_allocations(vatreg_allocations_fn fn) {
    // not built yet
    
}
