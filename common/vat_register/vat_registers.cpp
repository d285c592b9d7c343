#include "common/vat_register/vat_registers.h"

int vatreg_browse(char* code, const char* mode) {
    // not built yet
    return 0;
}

int vatreg_validate(const char* code, const char* mode) {
    // not built yet
    return 0;
}

bool vatreg_read(const char* code, ceregs_row* row) {
    // not built yet
    return false;
}

void vatreg_normal_reg(const char* code, char* out) {
    // not built yet
    
}

int vatreg_allowed(const char* code, ceregs_row* row, int blank_ok, const char* types) {
    // not built yet
    return 0;
}

int vatreg_next_protocol(char* out, const char* register_code, const char* date, int refuse_earlier) {
    // not built yet
    return 0;
}

int vatreg_date_ok(const char* ignored, const char* register_code, const char* date, char* out_date) {
    // not built yet
    return 0;
}

int vatreg_next_protocols(char* out1, char* out2, const char* register1, const char* register2, const char* date, int refuse_earlier) {
    // not built yet
    return 0;
}

void vatreg_protocol_increment(char* number) {
    // not built yet
    
}

int vatreg_summary_create(ll_list* summary) {
    // not built yet
    return 0;
}

void vatreg_summary_add(ll_list* summary, const char* vat_code, double moved1, double moved2, const char* transfer_account, const char* vat_account, const char* currency) {
    // not built yet
    
}

int vatreg_nl_rows_create(ll_list* rows) {
    // not built yet
    return 0;
}

void vatreg_nl_summary(ll_list* rows, ll_list* summary, const char* year, const char* period, const char* date, const char* ignored, const char* op, double rate, const char* reference) {
    // not built yet
    
}

int vatreg_post(const void* item, double payment, const char* reference, const char* mode, const char* account, const char* currency, const char* ledger, int base_dec, int currency_dec, int refuse_earlier, const char* date, const char* period, const char* year, const char* default_transfer_account, const char* rounding_mode, int* result, ll_list* summary, const void* item_ext, const char* description) {
    // not built yet
    return 0;
}

int vatreg_find_item(const char* ledger, const char* account, const char* document, double document_amount, vatreg_found_item* out) {
    // not built yet
    return 0;
}

int vatreg_post_document(const char* ledger, const char* account, const char* document, double document_amount, const char* mode, int base_dec, int currency_dec, const char* date, const char* period, const char* year, const char* description) {
    // not built yet
    return 0;
}
