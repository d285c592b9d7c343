// The state of one run of stock record maintenance, shared by the units of
// the program (frame, defaults and quantities, binding, validation, pages,
// deletion) and by the reproduction that plugs into it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/screens/context_stack/context_stack.h"
#include "common/screens/edition/edition_config.h"
#include "common/stock/ean_codes/ean_codes.h"
#include "common/stock/stock_record/stock_record.h"
#include "tables/brazil_taxes.h"
#include "tables/stock_maint.h"

// Texts of the numeric fields (and of the keys split for the form). A
// quantity, value or weight is edited through its own display string.
struct stkcr_strings {
    using num = char[22];
    num on_order, std_price, weight, weight_lo, last_cost, expected_cost;
    char standard_cost[32];
    char wholesale_price[32];
    num econ_order_qty, level, warning_level, max_level, reorder_rounding, lead_time, shelf_life;
    char lowest_level[4];
    num std_mat_cost, std_oh_cost, std_lab_cost, std_sub_cost;
    num cur_mat_cost, cur_oh_cost, cur_lab_cost, cur_sub_cost;
    num std_mat_oncost, std_oh_oncost, std_lab_oncost, std_subcon_oncost;
    num assess_value;
    char xtern_life[12];
    char super_ware[3], super_prod[21], super_date[9];
    char super_ware2[3], super_prod2[21], super_date2[9], super_date3[9], super_date4[9];
    char alt_wh[10][3];
    char alt_prod[10][21];
    char alt_priority[10][2];
    char reval_date[9];
    num width, length, height;
    num safety_days, reorder_days, review_time;
    num holding_cost, setup_cost, inspection_qty;
    num qty_spare[5], val_spare[5];
    num physical, allocated, back, forward, reserved_qty, held_stock, free, formula_free, value, lf_value;
    num average_sales, stock_take_tolerance;
    num month_sales[3], month_to_date[10], year_to_date[10];
    num demand[13], issues[13], issues_value[13];
    char period_asteroid[13][2];
    num selling_factor, purchase_factor, expected_yield, inspection_yield;
    char batches_received[12], inspection_cycle[12];
    num sample_percent, batches_passed, quantity_passed;
    char money[4][14];
    char number[4][8];
    char max_order_qty[12];
};

// Values remembered between validation passes of one record, so that a
// check or a question runs only when its value changed.
struct stkcr_remembered {
    char bin[11];
    char traceability[2];
    char alternatives[10][23];
    char super_key[23];
    char super_key2[23];
    double standard[5];  // labour, material, overhead, subcontract, total
    double current[5];
};

// Bind numbers of the fields to which validation and the look-ups return.
struct stkcr_fields {
    int description, unit, weight, weight_lo, number_of_dp, lead_time, level, warning_level, max_level,
        econ_order_qty, date_due, bin, wholesale_price, product_group[6], selling_units, selling_factor,
        purchase_units, purchase_factor, despatch_units, despatch_unit_usage, buyid, showdet, st_nl_cat, vat_type,
        shelf_life, bulk_issue, traceability, xtern_life, stock_type, serial_ind, super_ware, super_date,
        super_date2, super_ware2, super_date3, super_date4, alt_wh[10], alt_prod[10], alt_priority[10], width,
        length, height, model_number, fa_integration, package, vat_ind, std_mat_cost, std_oh_cost, std_lab_cost,
        std_sub_cost, cur_mat_cost, cur_oh_cost, cur_lab_cost, cur_sub_cost, make_or_buy, mrp_batching_mode,
        mrp_safe, pref_supplier, last_supplier, expected_yield, setup_cost, inspection_cycle, batches_passed,
        quantity_passed, inspection_yield, sample_percent, approved_suppliers, reorder_freeze, std_freeze,
        stock_take_tolerance, delivery_qty_tol, call_off_qty_tol, ean[4], consumer_unit, item_stat,
        pr_expense_code, pr_category_code, recover, default_structure, tax_basis, standard_cost, last_cost,
        reorder_rounding;
};

// One corrected quantity of the quantity update, for the system log.
struct stkcr_qty_change {
    std::string text;    // what changed
    std::string first;   // the stored value (the new unit for the unit)
    std::string second;  // the new value (the old unit)
};

struct stkcr_state {
    // ------------------------------------------------ the run
    char option[32] = {};
    char mode[8] = {};
    bool enquiry = false;     // mode "ENQ": nothing is written
    bool qty_update = false;  // mode "S": every save ends in the quantity update
    bool nonstock = false;    // form nonstock_main for main
    bool archive = false;     // enquiry reads astock.m; technical pages of atech.m
    bool single = false;      // called for one record
    bool external = false;    // called by another program
    bool nonstock_caller = false;  // the non-stock archive contents: its products stand in the archive
    char project[24] = {};
    bool wh_browse_prompt = false;
    int pages[8] = {};
    int page_count = 0;
    int page_index = 0;
    int last_page = 1;
    gosub_stack stack;

    // ------------------------------------------------ settings of the run
    int qty_decimals = 2;    // the stock default (STQTYDEC)
    int value_decimals = 2;  // STVALDEC
    int weight_decimals = 3; // STWEIGHTDP
    char stock_dir[64] = {};
    char queue_letter = ' ';  // 'L' LIFO, 'F' FIFO, other: no queues
    bool weighted_cost = false;
    bool bins = false;
    bool inspect_forbidden = false;
    bool copy_std_costs = false, copy_alts = false;
    bool po = false, op = false, ws = false, bm = false, pl = false, pr = false, wp = false;
    char ws_dir[64] = {}, pl_dir[64] = {}, op_dir[64] = {};
    int last_period = 13;
    char take_tolerance[32] = {};
    char default_wh[32] = {};
    bool multi_unit = false;
    char weight_option = ' ';  // 'H', 'L' or the mean
    char formula[32] = {};
    char formula_letters[32] = {}, formula_signs[32] = {};
    char res_formula = ' ';
    bool opcos = false;
    int tech_pages = 999;
    bool legal = false, india = false;
    bool site_ext = false;  // VX18546: bsstockext.m
    bool check_obsolete = false;
    char default_expense[24] = {};
    int family_length = 6;
    vestra_code_config code_config{};  // the edition's family, size and colour codes
    char period[8] = {}, period_start[12] = {}, period_end[12] = {};
    int current_period = 0;
    char qty_disp[16] = {}, qty_field[12] = {}, val_disp[16] = {}, val_field[12] = {}, wgt_disp[16] = {},
         wgt_field[12] = {};

    // ------------------------------------------------ tables
    int stock_update = -1;  // stock.m for locked reads and writes
    int stock_read = -1;    // stock.m (astock.m in archive enquiry) for reads and the walk
    int site_ext_handle = -1;

    // ------------------------------------------------ the record
    char key[23] = {};
    char key_warehouse[3] = {};
    char key_product[21] = {};
    stock_row rec{};
    stock_x x{};
    bool exists = false;
    stock_row before{};
    stockl_row legal_row{};
    stbatw_row batw{};
    bool batw_exists = false;
    char batw_max_order[12] = {};
    stprex_row prex{};
    bool prex_exists = false;
    bsstockext_row site{};
    bool site_exists = false;
    char site_obsolete = 'N';
    ean_set eans{};
    bool initial_values_taken = false;
    char unit_as_read[11] = {};
    char unit_desc[32] = {};
    char bin_text[24] = {};
    char expense_desc[32] = {};
    char category_desc[32] = {};

    std::vector<stkcr_qty_change> qty_log;  // the quantity update's lines
    bool qty_log_pending = false;

    // ------------------------------------------------ the prompt
    char recall_key[23] = {};
    bool recall_offered = false;  // F3 is offered at the next prompt

    // ------------------------------------------------ the form
    stkcr_strings s{};
    stkcr_remembered memo{};
    stkcr_fields f{};
    char page_form[24] = {};
    int bind_count = 0;
};

// The form of page one (main, or nonstock_main in non-stock mode).
const char* stkcr_main_form(const stkcr_state& st);
// The record's quantity decimals: its number_of_dp, else the stock default.
int stkcr_qty_decimals(const stkcr_state& st);
// The stock key of the record, 22 characters and a NUL.
const char* stkcr_key(const stkcr_state& st);

// The subroutines of the program (each runs on the state's context stack).
void clear_flds(stkcr_state& st);
void get_qtys(stkcr_state& st);
// Writes the quantity update's lines to the system log (once the record
// is written) and forgets them.
void stkcr_log_quantities(stkcr_state& st);
void set_strings(stkcr_state& st);
void set_flds(stkcr_state& st);
void enquire_flds(stkcr_state& st);
void calc_value(stkcr_state& st);
void update_ec(stkcr_state& st);
int copy_cost(stkcr_state& st, const char* target_key);
// Whether the clerk has the master's new obsolete flag passed on to the
// rest of its family (asked only when the family has other records).
bool obs_family_confirmed(stkcr_state& st);
// Passes the master's obsolete flag on to every record of its family.
void update_obs(stkcr_state& st);
// Validates the whole record from its form strings: true when the page may
// be left; otherwise *resume is the bind number at which input resumes.
bool val_flds(stkcr_state& st, int* resume);
void page_one(stkcr_state& st);
void other_pages(stkcr_state& st);
void display_flds(stkcr_state& st);
// The on-queue test: errcode 0 when the product has stock queue rows, -1
// when not (or when stock is not held in queues).
void is_on_queue(stkcr_state& st);
void show_queue(stkcr_state& st);
void BROWSEP(stkcr_state& st);
void BROWSER(stkcr_state& st);
// The program header (with the period in enquiry).
void stkcr_header(const stkcr_state& st);
// Writes the system log lines of the record's key and one action text.
void stkcr_log_action(const stkcr_state& st, const char* text);
// The same for another stock key (22 characters).
void stkcr_log_key(const char* stock_key, const char* text);
// Saves the record of the state as F9 does (and as the reproduction does
// before it copies): true when written; false after the pop-up of the
// failed write, with the transaction aborted.
bool stkcr_save_record(stkcr_state& st);
// Stores what the record's dialogue has written (its transaction
// committed) and takes the record's lock again at once, so that the clerk,
// still on the record, holds none of the company's writes while a screen
// of his writes rows by themselves. Nothing to do outside a transaction.
// False after "write_failed" when the commit failed: nothing of the
// transaction is kept.
bool stkcr_store_so_far(stkcr_state& st);
