// Stock record maintenance (vstr_stkcr): clerks create, amend, delete and
// enquire stock records (stock.m, one row per warehouse and product) over
// the pages that the run's option chooses. A record is read with a row
// lock at the key prompt and held, in one transaction, until its dialogue
// ends; every change is written to the system log.
//
// The program is also called for a single record by another program
// (st_stock_maint with a warehouse and a product), which gets control back
// when the record is left.
//
// Later parts of the system plug in through the hooks below; with nothing
// registered each choice is either not offered or answered with a clear
// "not available" message, and nothing is written on its behalf.
#pragma once

struct stkcr_state;
struct stock_row;
struct stock_x;

// Runs the program: option (page set), mode (blank, "S" or "ENQ"),
// warehouse and product (both given: the single record to show), caller
// ("EXTERNAL": the screen is not blanked) and project (handed to the
// non-stock archive link). Returns 0 after a single-record call whose
// record was read or created; otherwise the run ends inside with finish(0)
// (F1 at the key prompt), or fatally with a non-zero status.
int st_stock_maint(const char* option, const char* mode, const char* warehouse, const char* product,
                   const char* caller, const char* project);

// ---------------------------------------------------------------- hooks

// Reproduction of the record on the screen: key 4 into other
// warehouses, key 8 under other product codes or as a family. The record
// is in state.rec (with state.x); the reproduction saves it first
// (stkcr_save_record) and answers 0 when it left it unsaved, 1 when it
// saved it and -1 when the save failed (the transaction is then
// aborted). It sets state.recall_key to the last new key, offered once by
// F3 at the next key prompt. By default the reproduction of stock records
// (stock/reproduction); a test may register another, null gives the
// default back.
using st_repro_fn = int (*)(stkcr_state& state, int key);
void st_set_reproduction(st_repro_fn fn);

// The EC trade details of a stock item (its stocke.m row, 70 bytes).
struct st_ec_services {
    // -1 with the row when the item has one, else 0 (row zeroed).
    int (*item_read)(const char* stock_key, char* row);
    // Rewrites (mode 'R') or writes ('W') the row; -1 when done.
    int (*item_save)(const char* row, char mode);
    // The EC details form of the item with its weight; mode 0 edit, 2 view.
    void (*item_screen)(const stock_row& record, double weight, int mode);
    // Erases the item's row.
    void (*item_delete)(const stock_row& record);
    // The decimals of the EC mass and whether the weight option is on.
    void (*decimals)(int* mass_decimals, int* weight_option);
};
// Without services the item has no EC row, F13 tells that EC trade is not
// available, and nothing is updated or erased.
void st_set_ec_services(const st_ec_services* services);

// The non-stock archive: whether a stock key is linked to it, and linking
// a new product (0 when it could not be linked). Without a hook no key is
// linked and a link is refused with a message.
using st_ns_archived_fn = int (*)(const char* stock_key);
using st_ns_link_fn = int (*)(const char* stock_key, const char* project);
void st_set_nonstock(st_ns_archived_fn archived, st_ns_link_fn link);
// -1 when the stock key is linked to the non-stock archive, else 0.
int st_ns_archived(const char* stock_key);
// Links a new product to a non-stock archive code; 0 when it was not.
int st_ns_link(const char* stock_key, const char* project);

// Contract billing models (RB_INSTAL): the check of a model number (-1
// valid; blank allowed when bit 2 of flags is set) and its browse (-1 with
// the chosen model in model). Without hooks a non-blank model cannot be
// checked and is refused with a message; the browse is not available.
using st_model_check_fn = int (*)(const char* model, int flags);
using st_model_browse_fn = int (*)(char* model);
void st_set_models(st_model_check_fn check, st_model_browse_fn browse);

// Bills of materials, works orders and routes (BM_INSTAL, WS_INSTAL): the
// first use of the stock record that forbids its deletion (mode 0) or a
// change of its unit (mode 1). The result names it: 0 none, 1 an assembly
// of the product, 2 the product a component, 3 a works order line, 4 a
// route. Without a hook, with either module installed, nothing is deleted
// and no unit changed (the uses cannot be checked).
using st_usage_fn = int (*)(const stock_row& record, int mode);
void st_set_usage_check(st_usage_fn fn);

// The technical description pages of the stock item (stock key, maintain
// flag, first and last page, archive flag): their own screen unless a
// test registers another (null gives the screen back).
using st_techdesc_fn = void (*)(const char* stock_key, int maintain, int first, int last, int archive);
void st_set_techdesc(st_techdesc_fn fn);

// ---------------------------------------------------------------- side details

// The deletion (mode 0) and unit-change (mode 1) check of the record in
// the state: -1 when deleted (mode 0) or when the change is allowed
// (mode 1); 0 after the pop-up that refuses it. A deletion erases nothing
// until every check passed, and runs in the record dialogue's transaction.
int st_delete_check(stkcr_state& state, int mode);
// Erases every stock queue row of the stock key from the queue in the
// stock directory; a row held by another user is asked about
// ("queue_locked") and tried again. -1 when all were erased, 0 when one
// could not be (errcode holds its status).
int st_queue_delete(const char* stock_directory, const char* stock_key);

// The legal-paper details form of a product (the row of 95 bytes of
// stockl.m, record type 4): mode 0 edit, 1 edit of a new record, 2 view.
// F1 gives the row back as it was. The row is written with the record.
void st_legpap_details(void* row, const stock_row& record, int mode);
// -1 when the row's ICMS and IPI operations, use code, UN number and
// class are valid; 0 with the number of the first failing field in
// *field (after its pop-up when show is set).
int st_legpap_valid(const void* row, int* field, int show);
// The Indian tax details of the extension: mode 0 edit, 2 view.
void st_india_tax_details(stock_x& x, int mode);
// -1 when the Indian tax fields are valid; 0 with the failing field.
int st_india_tax_valid(const stock_x& x, int* field, int show);
// 1 when the product groups A to F pass their checks and, with EPPGXREFS
// YES, the cross-reference of A, B and C; 0 with the index (0 for A to 5
// for F) of the failing group.
int st_pgroup_xref_valid(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f,
                         int* index);
// True when the fixed-asset integration flag is "V", "Y", "N" or blank.
bool st_fa_integration_valid(const char* flag);
