// The EC trade rows that go with customers, suppliers, services, stock
// records, warehouses, purchase and sales documents and stock transfers:
// one row per base row, keyed like it, read into and saved from the
// caller's buffer of the row's full width. The settings of EC trade
// (directories, own and non-EC state) are loaded once per process.
//
// Every operation answers -1 for done or found and 0 for not done, not
// found or EC trade not in use. A row that is missing is no error: the
// buffer comes back blank (all zero bytes of the row's width). A failed
// write leaves its status in errcode.
#pragma once

#include "tables/ec_parties.h"
#include "tables/ec_trade.h"
#include "tables/sales_orders.h"

#include <string>

struct ll_list;

// The kinds of EC row, by the base row they extend. 10 is not used.
enum ec_kind {
    EC_CUSTOMER = 0,
    EC_SUPPLIER = 1,
    EC_PO_SERVICE = 2,
    EC_SO_SERVICE = 3,
    EC_STOCK = 4,
    EC_WAREHOUSE = 5,
    EC_PO_HEADER = 6,
    EC_PO_LINE = 7,
    EC_SO_HEADER = 8,
    EC_INVOICE_HEADER = 9,
    EC_SO_LINE = 11,
    EC_INVOICE_LINE = 12,
    EC_PI_LINE = 13,
    EC_TRANSFER_LINE = 14,
};

// The settings of the process, each value without leading or trailing
// blanks (empty when its key is missing).
struct ec_settings {
    char is_files_dir[31];
    char po_files_dir[31];
    char sl_files_dir[31];
    char op_files_dir[31];
    char st_files_dir[31];
    char pl_files_dir[31];
    char non_ec_state[4];
    char our_state[4];
};

// True when EC trade is in use: decided on the first call and kept for the
// run (SL_INSTAL with slcuste.m, else ST_INSTAL with stocke.m, else
// PL_INSTAL with plsuppe.m, whichever first opens); the first call loads
// the settings.
bool ec_trade_in_use();
// Reads ISFILESDD, POFILESDD, SLFILESDD, OPFILESDD, STFILESDD, PLFILESDD,
// NONECSTATE and ECSTATE (first 3 characters of the last two) into the
// process's settings. The handle argument is kept for the callers that
// hold sysdir.m; the keys are read through the system-key services.
void ec_settings_load(int sysdir_handle);
const ec_settings& ec_settings_current();
// Copies of the own and the non-EC state (3 characters and a NUL).
void ec_our_state(char* out);
void ec_non_ec_state(char* out);

// STECKGDEC, STECSUDEC and STECWEIGHT "YES", read afresh; with the format
// buffers given (8 bytes each), the screen formats "N13.<decimals>".
void ec_decimals_load(int* weight_decimals, int* supp_decimals, bool* weight_from_stock, char* weight_format,
                      char* supp_format);
bool ec_weight_from_stock();
int ec_weight_decimals();
int ec_supp_decimals();
bool ec_stock_installed();
// 2 when ISEXTRAVAL is "STATISTICAL", else 1; read once per process.
int ec_extra_value_mode();

// The file number of the kind's table, or -1 for 10 and unknown kinds.
int ec_kind_file(int kind);
// The row length of the kind's table (0 for unknown kinds).
int ec_kind_length(int kind);

// The customer row (slcuste.m) or, with supplier set, the supplier row of
// company (plsuppe.m, opened for this read and closed after it; blank
// company: the own). With no buffer only the existence is answered.
int ec_party_ext_read(const char* account, void* buffer, int supplier, const char* company);

// The item row of kind 2, 3 or 4 (stock key "%-2.2s%-20.20s" or service
// code). Found and texts asked for (32 bytes each): the weight "%-.*f"
// with the weight decimals, the scalar with the supplementary ones;
// missing: the texts empty. Not in use: nothing touched.
int ec_item_read(const char* key, void* buffer, char* weight_text, char* supp_text, int kind);
// Mode "R" rewrites the stored row (nothing when it has none); any other
// mode writes a new one. -1 when the table call succeeded.
int ec_item_save(const void* row, int kind, const char* mode);
// The stock key of warehouse and product into out (23 bytes).
void ec_stock_key(char* out, const char* warehouse, const char* product);

int ec_warehouse_read(const char* warehouse, void* buffer);
// The warehouse's VAT state: its own VAT state once the warehouse screen
// saved the row, else its SSD state. Through the keyed list made by
// ec_wh_cache_create: a warehouse not yet listed is read once and added.
// The handle argument (-1 for the table's own) names the stkwhe.m handle.
void ec_wh_vat_state_cached(char* state, const char* warehouse, int handle, ll_list* cache);
ll_list* ec_wh_cache_create();
void ec_wh_cache_free(ll_list* cache);

int ec_po_head_read(const char* order_no, void* buffer);
// Texts formatted "%-13.*f" with the two decimals (32 bytes each).
int ec_po_line_read(const char* line_key, char* weight_text, char* supp_text, void* buffer);
int ec_po_line_save(const podete_row& row);
// Sets the purchase order line's row from its stock item ('P') or service
// ('S'); any other line type deletes the row. -1 when done.
int ec_po_line_set(const char* line_key, const char* warehouse, const char* item, char line_type,
                   double line_weight);

// Header rows of kind 8 and 9, through handle when use_handle is set,
// else the table in slot 2.
int ec_head_read(const char* key, void* buffer, int kind, int handle, int use_handle);
// Nothing (0) when the key is empty. Mode "W" writes a new row; any other
// mode reads the stored row and rewrites it. Order headers are column
// audited (creation or amendment). A blank own VAT state is stored as the
// own state.
int ec_head_save(const void* row, const char* mode, int kind, int handle, int use_handle);
// The defaults of a new header row of kind 8 or 9 from the party of
// account (customer; other kinds: the supplier of company).
void ec_head_defaults(const char* account, void* header, int kind, const char* company);
void ec_head_from_party(void* header, const void* party, int kind);

// Line rows of kind 11, 12 and 13.
int ec_line_read(const char* key, void* buffer, int kind, int handle, int use_handle);
int ec_line_save(const void* row, const char* mode, int kind, int handle, int use_handle);
// The stock transfer line row (stkaude.m).
int ec_transfer_line_read(const char* key, void* buffer, int handle, int use_handle);
int ec_transfer_line_save(const void* row, bool exists);

// Writes (exists false) or rewrites the row of a kind in the own
// company's table: -1 when done.
int ec_row_store(int kind, const void* row, bool exists);

// Erases the row of that kind and key when it has one (-1 when erased or
// already missing, 0 when the erase failed). Without a handle the table is
// opened in slot 2 and closed again after the erase; the supplier table in
// the directory of company. Order headers are column audited. Kind 10 and
// kinds above 14 do nothing (0).
int ec_record_delete(const char* key, int kind, int handle, int use_handle, const char* company);

// Creates or refreshes the EC row of a transaction line (kind 11, 12 or
// 13). Mode 1 stores silently (-1); mode 0 lets the user edit and save on
// the line screen (-1 saved with F9, 0 left with F1); mode 2 shows it (-1).
int ec_line_stats_build(const char* line_key, const char* account, const char* item_code, int item_kind,
                        const char* vat_code, int kind, int mode, int value_decimals, int base_decimals,
                        double exchange_rate, double line_weight, int handle, int use_handle, const char* company,
                        int arrival, const char* po_line_key);
// The row of a line as modes 0 and 1 build it (created or refreshed from
// the party and the item), without storing or showing it; -1 when the row
// was stored before.
int ec_line_prepare(opdete_row& row, const char* line_key, const char* account, const char* item_code,
                    int item_kind, int kind, double line_weight, int handle, int use_handle, const char* company,
                    const char* po_line_key);

// The EC fields of a printed order line: for a product or bundle line
// (type 'P', 'B' or 'b') the warehouse's own state (ours when it has none)
// and the stock item's commodity code; for other lines the service's. The
// buffers hold 4 and 21 bytes; blank when EC trade is not in use.
void ec_print_line_fields(const char* line_type, const char* warehouse, const char* product, char* state,
                          char* commodity);
// The EC fields of a printed order: our VAT state and our number there, the
// client's VAT state and number; false when the order has no EC row.
bool ec_print_head_fields(const char* order, std::string* our_state, std::string* our_regno,
                          std::string* client_state, std::string* client_regno);
