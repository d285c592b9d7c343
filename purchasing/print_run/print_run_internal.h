// The state of a purchase order print and the steps its files share.
#pragma once
#include <functional>
#include <string>

#include "common/screens/edition/edition_config.h"
#include "extensions/purchasing_stock.h"
#include "purchasing/print_run/print_run.h"
#include "purchasing/supplier_info/supplier_info.h"
#include "tables/purchase_orders.h"

constexpr int POPRINT_POHEAD_FILE = 48;
constexpr int POPRINT_PODET_FILE = 47;

// The settings read once at start.
struct poprint_settings {
    int qty_dp = 0, stock_value_dp = 2, local_dp = 2;
    char qty_format[16] = "%20.0f";
    char stock_value_format[16] = "%20.2f";
    char local_format[16] = "%20.2f";
    char tech_pages[31] = "";
    bool prices_hidden = false;  // POPRTPRICE NO
    bool prices_yes = false;     // POPRTPRICE YES: '*' units mark the trailer
    bool addresses = false;      // POPRNT YES
    char company[6][32] = {};
    bool multi_company = false;  // PLMULTCOMP
    bool edi_on = false;         // EO_INSTAL and EOPOPORDER
    bool edi_trans = false;      // EOUSETRANS
    int multi_unit = 0;          // 0 single, 1 BUY, 2 MULTIPLE
    bool pl_price = false;       // POPLPRICE
    bool copy_si = false;        // POCOPYSI
    int buyer_auth = 0;          // 0 off, 1 YES, 2 AUTO
    bool cost_in_currency = false;  // POCURECDEC
    bool pl_multi = false;       // POPLMULTI
    bool pr_instal = false;
    bool ship_date = false;      // POSHIPDATE
    bool exch_round_no = false;  // EXCHROUND NO
    char base_currency[4] = "";
    bool da0199 = false, da0399 = false, da0417 = false, da0533 = false, da0569 = false, da0596 = false,
         da0659 = false, legal_paper = false;
    vestra_code_config sizecol{};
};

// The EDI output of a run: the day files and the order under way.
struct poprint_edi {
    std::string directory;
    std::string header_path, detail_path;
    int header_table = -1, detail_table = -1;
    bool files_held = false;  // the header file stayed held by another process
    bool order_edi = false;   // the order goes out as EDI
    int answer = 0;           // 5 cancellation, 9 amendment
    double total = 0, rows = 0;
};

// The size rows of one order.
struct poprint_matrix {
    int rows = -1, lines = -1, sizes = -1;  // the three work tables
    std::string row_path, line_path, size_path;
    int family_length = 0;
};

struct poprint_run {
    poprint_settings s;
    bool instant = false;
    int head = -1, lines = -1, posinf = -1, stock = -1, poserv = -1, currencies = -1;
    int spool_paper = -1, spool_edi = -1;
    int paper_count = 0, edi_count = 0, skipped = 0, run_page = 0;
    int size_columns = 10;
    char pagedef[31] = "";
    char company_letter[2] = "";
    char ledger_company[9] = "";
    char amended[2] = "N";
    poprint_ranges ranges;
    po_revision_list revisions;
    poprint_edi edi;
    poprint_matrix matrix;

    // The order under way.
    pohead_row header{};
    pohead_x header_x{};
    bool printed_before = false;
    int value_dp = 2;
    char value_format[16] = "%20.2f";
    char cost_format[16] = "%20.2f";
    double paper_total = 0;
    char stars[2] = "";
    bool tba = false;
    char icms_value[24] = "";
    int item = 1, order_page = 0;
    bool overflow = false;
    char special[6][42] = {};
    int specials = 0;
    char buyer_name[21] = "", buyer_tel[21] = "", dept_code[11] = "", dept_name[61] = "";
    char currency_desc[33] = "";
    bool failed = false;  // the order could not be printed: leave it waiting
};

// Printing one order (print_order.cpp): the header is in run.header, read
// with lock. false when it could not be printed (it then stays waiting).
bool poprint_print_order(poprint_run& run);

// The size rows (print_matrix.cpp): built before the lines of an order
// (false when the work tables could not be made), the row table read in
// print order, the lines gathered into rows, the size rows printed after
// a row's detail, and the tables dropped.
bool poprint_matrix_build(poprint_run& run);
bool poprint_line_in_matrix(const poprint_run& run, const podet_row& line);
void poprint_matrix_sizes(poprint_run& run, const podet_row& row_line);
void poprint_matrix_drop(poprint_run& run);
// True when line is the first line of a matrix row: row_line is then the
// row's line copy with the summed quantities.
bool poprint_matrix_row_of(const poprint_run& run, const podet_row& line, podet_row& row_line);

// The EDI output (print_edi.cpp).
void poprint_edi_open(poprint_run& run);
void poprint_edi_close(poprint_run& run);
// The decision and the header row of the order; false when the order must
// not be printed now.
bool poprint_edi_start(poprint_run& run);
void poprint_edi_detail(poprint_run& run, const podet_row& line, bool comment);
void poprint_edi_finish(poprint_run& run);
// The kind of the day file names ("ph", "pd") for the date text DD/MM/YY.
std::string poprint_edi_file_name(const char* prefix, const char* date);

// Shared steps.
void poprint_page_header(poprint_run& run);
void poprint_continuation(poprint_run& run);
// The EC fields of the page header (blank while EC trade is not in use):
// state 4 bytes, regno 21.
void poprint_ec_fields(const char* order_no, char* state, char* regno);
// A line of section sys_error on the run log.
void poprint_log_error(const std::string& text);
// Reads through read (which answers its status) while the row is held by
// another process, a try a second, for about a minute; the last status
// (LOCKED when it stayed held).
int poprint_wait_row(const std::function<int()>& read);
