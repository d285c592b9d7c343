// The serial numbers of serial-tracked products: the enquiry that pages
// through the queue layers (one per unit) of a product in a warehouse, in
// the stock tables (STFILESDD) or the subcontract stock tables
// (SCFILESDD), and the browse and detail windows of one serial that it and
// the product search open: its batch and costs, the order it is allocated
// to, and where it went when it was despatched or scrapped.
//
// The windows work on the tables and settings of the running enquiry
// (sn_enquiry_state); without one they use the stock tables. Nothing here
// writes.
#pragma once
#include <string>

struct stque_row;
struct stque_ext;
struct stmem_row;

// The tables and settings the serial windows use.
struct sn_enquiry_state {
    int stock = -1;     // stock.m or scstock.m
    int queue = -1;     // stque.m or scque.m
    int allocs = -1;    // stalloc.m or scalloc.m
    bool subcontract = false;
    std::string stock_dir;  // STFILESDD (SCFILESDD in the subcontract mode)
    bool sales_orders = false;  // OP_INSTAL "Y"
    std::string sales_dir;      // OPFILESDD
    bool works_orders = false;  // BM_INSTAL "Y"
    std::string works_dir;      // BMFILESDD
    int value_decimals = 2;     // STVALDEC
};
// The state in use. sn_enquiry_reset puts the stock tables' defaults back
// (the tables then open by file number on demand).
sn_enquiry_state& sn_enquiry();
void sn_enquiry_reset();

// 1 when the stock record (1734 bytes) is serial-tracked ('S') and, under
// branch restrictions, the user may see its warehouse; else 0.
int st_is_serialised(const char* record);

// Browses the queue layers (the caller's 388-byte buffer) by serial number
// from start; F4 shows a serial's despatch, F9 its batch. Layers without a
// serial number, or of a warehouse the user may not see, are not shown.
// The key that ended the browse.
int sn_serial_browse(void* queue_row, const char* start);

// The batch window of one serial: the layer read again by its key with its
// extension, its costs and its allocation.
void sn_batch_details(const stque_row& layer, stque_ext& ext);

// Where a serial went: the despatch memo of the layer key, searched in the
// stock (or subcontract), works-order and sales-order memos in turn. True
// when found; the memo and its source stay for sn_despatch_details.
struct sn_memo_found {
    bool found = false;
    bool stock_memo = false;
    bool sales_memo = false;
    bool works_memo = false;
};
bool sn_alloc_lookup(const stque_row& layer);
const sn_memo_found& sn_last_memo();
const stmem_row& sn_last_memo_row();

// The despatch window of the memo sn_alloc_lookup found last.
void sn_despatch_details(const stque_row& layer);

// The allocation text of a layer with no free quantity: "alloc_work" or
// "alloc_sales" with the order and line, cut to 38; "" when it has no
// allocation row.
std::string sn_alloc_text(const char* layer_key);
