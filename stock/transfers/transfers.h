// Stock transfers (st_transfers): stock moved from one warehouse to
// another (mode T, optionally with a cost uplift) or between bins of one
// warehouse (mode B), entered as numbered transactions of ten-line pages
// of the stock audit trail and posted through the stock issue, which
// receives each line in the destination at the issued cost. A warehouse
// transfer travels with a shipping note numbered per shipping department.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/tax/ec_trade/ec_screens.h"
#include "extensions/purchasing_stock.h"
#include "stock/goods_in/goods_in_page.h"
#include "stock/transaction_cycle/transaction_cycle.h"

struct stock_row;
struct stock_movement;

// The shipping part of a transfer page: the 557 bytes from offset 1902
// that goods in leaves unused.
#pragma pack(push, 1)
struct transfer_tail {
    char package[GRN_LINES][11];  // 1902: package code of each line (type "019")
    char shipnote[2];             // 2012: 'Y' print, 'P' printed, other: no note
    char delreason[11];           // 2014
    char shipper[3][11];          // 2025
    char shiptext[61];            // 2058
    char appear[61];              // 2119
    int32_t total_packages;       // 2180
    double total_weight;          // 2184
    char client[11];              // 2192
    char delmeth[11];             // 2203
    char address[6][33];          // 2214
    char payer_ref[11];           // 2412
    char payer_response[11];      // 2423
    char ship_number[11];         // 2434
    char client_lang[11];         // 2445
    char shipdept[3];             // 2456
};
#pragma pack(pop)
static_assert(sizeof(transfer_tail) == sizeof(goods_in_page::rest));
static_assert(offsetof(goods_in_page, rest) + offsetof(transfer_tail, shipnote) == 2012);
static_assert(offsetof(goods_in_page, rest) + offsetof(transfer_tail, total_packages) == 2180);
static_assert(offsetof(goods_in_page, rest) + offsetof(transfer_tail, client) == 2192);
static_assert(offsetof(goods_in_page, rest) + offsetof(transfer_tail, address) == 2214);
static_assert(offsetof(goods_in_page, rest) + offsetof(transfer_tail, ship_number) == 2434);
static_assert(offsetof(goods_in_page, rest) + offsetof(transfer_tail, shipdept) == 2456);

inline transfer_tail& trf_tail(goods_in_page& page) { return *reinterpret_cast<transfer_tail*>(page.rest); }
inline const transfer_tail& trf_tail(const goods_in_page& page) {
    return *reinterpret_cast<const transfer_tail*>(page.rest);
}

// The settings and state of one run.
// The line texts of a new entry's lines kept by its run, by page key and
// line digit.
using st_ship_texts = std::map<std::string, std::vector<std::string>>;

struct trf_run : st_trans_state {
    char mode = 'T';               // 'T' warehouse transfer, 'B' bin to bin
    bool uplift = false;           // second parameter 'U'
    double uplift_pct = 0;         // the header's uplift percent
    char retain = 'N';             // mode B: the issued layers' dates kept
    char costing = ' ';            // 'L', 'F' or other
    std::string lifo_fifo;         // STLIFOFIFO
    bool negative_confirm = false; // "no_phy_stock" may be accepted
    bool bin_track = false;        // STBINTRACK "YES"
    bool ship_totals = false;      // STSHIPTOT "YES"
    bool ec_installed = false;     // IS_INSTAL "YES"
    bool prod_conv = false;        // STPRODCONV "YES": the two records' conversions must agree
    bool currency_check = false;   // DA0398: the destination kept in the base currency
    bool texts_entered = false;
    bool ship_entered = false;
    long ship_packages = 0;        // the shipping totals confirmed before posting
    double ship_weight = 0;
    bool ship_totals_set = false;
    ec_transfer_block ec_block{};  // the header's EC defaults of the lines' details
    // The EC details of the lines of a new entry whose pages are held: kept
    // with them, and written with them when the posting begins.
    ec_transfer_rows ec_kept;
    st_ship_texts texts_kept;       // and the line texts
    bool ec_sales_list = false;    // the EC flags of the posting
    bool ec_trade = false;
};

trf_run& trf();
// Reads the settings of a run of mode (no tables opened). False with the
// text of "invalid_param" to show when the parameters do not fit.
bool trf_settings_read(trf_run& r, char mode, bool uplift);

// ---- posting

// Posts every page of the transaction r.trans_key (or, in the per-line
// commit mode, its lines still 'U') and commits it with its shipping
// note's number before the note is offered: what the note prints and what
// a terminal closed at the offer leaves are on the books. True when every
// line was posted and committed (in the per-line mode also the shipping
// totals of its pages); a line whose page or commit failed is told and
// stays to be posted.
bool trf_post(trf_run& r);
// Lets go of the number held in stlock.m for the transaction entered.
void trf_lock_release(trf_run& r);
// The issue of a line: fifo_issue, or a double in tests.
using trf_issue_fn = double (*)(char movement, char* mode, int stock_handle, stock_row& stock, double qty,
                                const char* date, const char* account, const char* reference, const char* move_code,
                                const char* description, const char* second_ref, char* batch_text,
                                const char* move_time, int* failure, const char* project, stock_movement& move);
void trf_set_issue(trf_issue_fn fn);

// deltran: every page of the transaction erased (with the lines' EC
// details in mode T, and the shipping texts when texts were entered), or
// of an entry still held, what is held forgotten; the transaction is new
// again from page 1.
void deltran(trf_run& r);
// Writes the line texts and EC details kept of the lines of the pages held
// (st_trans_state's held_beside): 0, or the status of a failed write with
// its page's key.
int trf_kept_store(trf_run& r, std::string& page_key);
// update_ec_key: STESLPOST and STECVPOST set to "YES" as the posting's EC
// flags say (mode T), in a discrete transaction of its own.
void update_ec_key(trf_run& r);

// The EC trade statistics of a posted line and the erasure of a line's EC
// details, owned by the EC trade statistics. Until they are registered a
// site with IS_INSTAL "YES" is told that they are not in use and nothing
// is written.
struct ec_transfer_line {
    const char* key = "";          // page key + line index
    const char* from_wh = "";
    const char* to_wh = "";
    const char* product = "";
    int cost_dp = 2;
    const char* trans_key = "";
    const char* date = "";
    double quantity = 0;
    double value = 0;
    double unit_weight = 0;
    int isstat = -1;
};
using ec_transfer_stats_fn = int (*)(const ec_transfer_line& line, bool* sales_list, bool* trade);
using ec_record_delete_fn = int (*)(int type, const char* key);
void trf_set_ec_services(ec_transfer_stats_fn stats, ec_record_delete_fn erase);
ec_transfer_stats_fn trf_ec_stats();
ec_record_delete_fn trf_ec_delete();

// ---- shipping note

// st_ship_header_entry: the shipping note header of the page on form
// "ship_head" (application st/shipping_note). 0 abandoned, 1 accepted,
// 2 the form holds no shipping field.
int st_ship_header_entry(goods_in_page& page, bool* entered);
// The client's address into the page: 0 none found, 1 customer,
// 2 supplier, 3 general address.
int st_ship_client_address(goods_in_page& page);
// Shows page 1's shipping header read-only.
void st_ship_header_show(int audit, const char* trans_key);
// The packages and weight of the transaction's lines.
int st_ship_totals(trf_run& r, long* packages, double* weight);
// Line texts of line of the page in sttext.m, or with held in what the
// run keeps of a new entry until its posting.
void st_ship_text_entry(const goods_in_page& page, int line, st_ship_texts* held = nullptr);
// Writes the texts held of the lines of the pages held, in the posting's
// transaction, after erasing what an entry of the number that was never
// posted left: 0, or the status of a failed write with its row's key in
// failed.
int st_ship_texts_store(const char* trans_key, const std::vector<st_held_page>& pages, const st_ship_texts& held,
                        std::string& failed);
void st_ship_text_show(const goods_in_page& page);
void st_ship_texts_erase(const char* trans_key);
void st_ship_line_text_erase(const char* page_key, int line);
// After posting: offers the note of the transaction; -1 when printed.
int st_ship_print_offer(trf_run& r, const char* trans_key);
// Numbers the shipping note of a posted transfer in the caller's
// transaction: page 1 of trans_key, when it wants a note ('Y' or 'P') and
// has no number yet, takes the next number of its department (LASTSHNO +
// department) and is rewritten with it. number (11 bytes) gets the page's
// number, "" when the page wants no note or the department has no
// number key (the offer says so). False after the pop-up when the page
// could not be read or written or the number not taken.
bool st_ship_number_take(trf_run& r, const char* trans_key, char* number);
// Page definition and form number: 0 abandoned, 1 accepted.
int st_ship_pagedef_prompt(char* page_def, double* form_number);
// Prints the note of page 1 (opened spool, print forms, the run).
void st_ship_print(trf_run& r, goods_in_page& page1, const char* page_def, double form_number);
// The print run; -1.
int st_shipnote_print_run(trf_run& r, goods_in_page& page1, const char* page_def, const char* department,
                          double form_number, int* page_counter);
