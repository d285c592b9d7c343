// The stock roll of a product: the settings read once per run, the work
// table of roll entries (tables/planning.h, mrroll_row) and the loaders
// that fill it from the order tables, one entry per outstanding line.
//
// An entry's key is warehouse, product, day number, sort class ("3"
// supply, "5" MRP change, "6" demand) and the load sequence, so the
// table's own order is the roll's order.
#pragma once
#include <string>

#include "tables/planning.h"
#include "tables/stock.h"

// Sort classes of an entry within a day.
inline constexpr char MR_SUPPLY = '3';
inline constexpr char MR_CHANGE = '5';
inline constexpr char MR_DEMAND = '6';

// The roll settings, shared by the roll and its loaders.
struct mr_roll_settings {
    bool read = false;
    bool bm_installed = false, po_installed = false, op_installed = false, mr_installed = false;
    bool st_installed = false;
    bool multi_warehouse = false;  // MRMULTIWH: all warehouses together
    long today = 0;
    bool so_dates = false;         // MRSOPDATES
    bool trial_works_orders = false;  // MRTRIALWO
    bool held_orders = false;      // MRHELDO
    bool credit_stopped = false;   // MRCRSTOPO
    int caller = 0;                // 1 module "mr", -1 no module, 0 otherwise
    bool include_rejected = false; // MRINCREJ
    bool reject = false;           // MRREJECT
    bool mrp_yield = false;        // MRP&RYIELD
    bool inspection = false;       // MRINSPECT
    bool hide_reschedule = false;  // MRHIDERESH
    bool mps_as_demand = false;    // MRMPSSHOW "DEMAND"
    int quantity_decimals = 2;     // STQTYDEC, then the product's
    char quantity_format[11] = "%.2f";
    std::string default_warehouse;  // STDEFLTWH
    std::string roll_order_format = "%-10.10s%-4.4s";  // MRROLLFMT
    std::string work_table;        // "mr%05d.t" in WORKDD
    char tagging = 'O';            // MRTAGGING: 'Y', 'N' or 'O'
    bool grp_use_up = false, mps_use_up = false;  // MRGRPUSEUP, MRMPSUSEUP
    int grp_fence[2] = {0, 0};     // MRGRPFENCE: demand and planning fence, days
    int mps_fence[2] = {0, 0};     // MRMPSFENCE
    char supplier_choice = ' ';    // MRSUPPSEL, first character
    bool supplier_lead = false;    // POLEADTIME "SUPPLIER"
    std::string requisition_statuses;  // MRREQSTAT (POREQS "YES")
    bool so_ship_dates = false, po_ship_dates = false;  // OPSHIPDATE, POSHIPDATE
};

// The settings: read from sysdir.m at the first call of a run, and again
// after a company is opened (the caller flag of that call is kept); later
// calls answer the same block. An invalid MRGRPFENCE or MRMPSFENCE ends the
// program.
mr_roll_settings& mr_roll_init(int caller);
// Marks the settings unread, so that the next mr_roll_init reads them again.
void mr_roll_settings_forget();

// The options of a roll showing; the loaders read include_project only.
struct mr_roll_options {
    int mrp = 0;
    int gross = 0;
    int mps = 0;
    int include_project = 0;
};

// The entry key "%-2.2s%-20.20s%06.6d%-1.1s%04.4d" written into the entry.
void mr_roll_entry_key(mrroll_row& entry, const char* warehouse, const char* product, long day, char sort_class,
                       int sequence);
// Writes an entry to the open work table under the next sequence number;
// false when the write failed (errcode tells).
bool mr_roll_write(int roll, int* sequence, mrroll_row& entry, const char* warehouse, const char* product, long day,
                   char sort_class);

// The loaders of orders: each reads the outstanding lines of the product
// (of the warehouse, or of all warehouses with MRMULTIWH) and writes one
// entry a line into the open work table roll, numbering them from the
// caller's counter. Each shows its loading pop-up and reports what it
// skips; none stops at a bad row.
void mr_roll_load_so(int roll, int* sequence, const char* warehouse, const char* product,
                     const mr_roll_options& options);
void mr_roll_load_po(int roll, int* sequence, const char* warehouse, const char* product, const stock_row& stock,
                     const mr_roll_options& options);
void mr_roll_load_req(int roll, int* sequence, const char* warehouse, const stock_row& stock);
void mr_roll_load_wo(int roll, int* sequence, const char* warehouse, const char* product,
                     const mr_roll_options& options);

// The loaders of forecasts and MRP recommendations belong to later work;
// until they are registered they load nothing. They are called only for a
// planning entry with MR installed.
struct mr_roll_later_loaders {
    void (*forecast)(int roll, int* sequence, const char* warehouse, const char* product, int gross_option,
                     int mps_option) = nullptr;
    void (*mrp)(int roll, int* sequence, const char* warehouse, const char* product, int mrp_option,
                const stock_row& stock) = nullptr;
};
void mr_roll_set_later_loaders(const mr_roll_later_loaders& loaders);
const mr_roll_later_loaders& mr_roll_later();

// The lead time in whole days of the product of the stock record from the
// supplier: the supplier information row's lead time, or the stock
// record's reorder time when there is no row or its lead time is -1.0; 0
// when the supplier information cannot be opened.
int mr_posinf_lead_time(const char* supplier, const stock_row& stock, const char* po_directory);
