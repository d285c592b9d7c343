// vstr_poprint: the settings, the screens, the selection of a run, the run
// loop with its buyer checks and run log, and the instant print of one
// order for purchase order entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/startup/programs.h"
#include "common/stock/tech_pages/tech_print.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "purchasing/order_browses/order_browses.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/print_run/print_run_internal.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "tables/purchase_users.h"

namespace {

constexpr const char* VERSION = "Z9/6.92.1.5";

// Removes trailing blanks and keeps leading ones. The width must be the size of the field itself,
// as a bare pointer carries no length.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    // Takes the width from the array type, so it fits real array members; a char pointer needs the
    // two-argument form, as in range_browse.
    return text_of(field, N);
}
bool blank(std::string_view text) { return trim(text).empty(); }

// A key's value with trailing blanks removed ("" when missing).
std::string key_value(const char* name) {
    char value[33] = {};
    if (!syskey_copy(name, value)) return "";
    return std::string(rtrim(value));
}

// Reads a count of decimals from 0 to 9. A missing value, one that does not start with a digit, or
// one above 9 gives the fallback: "3" gives 3, while "", "-1" and "12" with fallback 2 give 2.
int key_decimals(const char* name, int fallback) {
    const std::string text = key_value(name);
    if (text.empty() || text[0] < '0' || text[0] > '9') return fallback;
    const int d = std::atoi(text.c_str());
    return d > 9 ? fallback : d;
}

// Fills the settings once at start, so a key changed during a run has no effect on it. It must
// come before open_tables, which decides by pl_multi and edi_on what to open.
void read_settings(poprint_settings& s) {
    sizecol_load_config(&s.sizecol);
    // The matrix print switch off: no line is grouped into size rows.
    if (s.sizecol.po_matrix_print == 0) s.sizecol.family_length = 0;
    s.stock_value_dp = key_decimals("STVALDEC", 2);
    s.qty_dp = key_decimals("STQTYDEC", 0);
    s.local_dp = key_decimals("LOCALDEC", 2);
    // The doubled percent sign leaves a format to be used later: with 2 decimals the stored text
    // is "%20.2f", a number right-aligned in 20 places.
    std::snprintf(s.stock_value_format, sizeof s.stock_value_format, "%%20.%df", s.stock_value_dp);
    std::snprintf(s.qty_format, sizeof s.qty_format, "%%20.%df", s.qty_dp);
    std::snprintf(s.local_format, sizeof s.local_format, "%%20.%df", s.local_dp);
    field_set(s.tech_pages, key_value("POTECHPAGE"));
    const std::string prices = key_value("POPRTPRICE");
    // Two flags for three states: with the key missing or holding another word, both stay false.
    s.prices_hidden = prices == "NO";
    s.prices_yes = prices == "YES";
    s.addresses = syskey_yes("POPRNT", "00") != 0;
    if (s.addresses)
        for (int i = 0; i < 6; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "COMPADDR%1d", i + 1);
            // Cut to 31 characters per address line. company_lines may later replace these lines
            // with those of the chosen company.
            field_set(s.company[i], key_value(key).substr(0, 31));
        }
    s.multi_company = syskey_yes("PLMULTCOMP", "00") != 0;
    s.edi_on = syskey_yes("EO_INSTAL", "00") && syskey_yes("EOPOPORDER", "00");
    s.edi_trans = syskey_yes("EOUSETRANS", "00") != 0;
    s.multi_unit = 0;
    // The unit mode is looked up only with ST_INSTAL on; otherwise it stays 0 whatever POMULTUNIT
    // holds. BUY gives 1, MULTIPLE gives 2, other words 0.
    if (syskey_yes("ST_INSTAL", "00")) {
        const std::string mode = key_value("POMULTUNIT");
        s.multi_unit = mode == "BUY" ? 1 : mode == "MULTIPLE" ? 2 : 0;
    }
    s.pl_price = syskey_yes("POPLPRICE", "00") != 0;
    s.copy_si = syskey_yes("POCOPYSI", "00") != 0;
    // 0 means no buyer check, 1 a check of the buyer in the header, 2 the same check after a blank
    // buyer has been looked for in the lines; buyer_refusal acts on it.
    const std::string authority = key_value("POBUYAUTH");
    s.buyer_auth = authority == "YES" ? 1 : authority == "AUTO" ? 2 : 0;
    s.cost_in_currency = syskey_yes("POCURECDEC", "00") != 0;
    s.pl_multi = syskey_yes("POPLMULTI", "00") != 0;
    s.pr_instal = syskey_yes("PR_INSTAL", "00") != 0;
    s.ship_date = syskey_yes("POSHIPDATE", "00") != 0;
    s.exch_round_no = key_value("EXCHROUND") == "NO";
    field_set(s.base_currency, key_value("BASECURR").substr(0, 3));
    s.da0199 = using_da0199() != 0;
    s.da0399 = using_da0399() != 0;
    s.da0417 = using_da0417() != 0;
    s.da0533 = using_da0533() != 0;
    s.da0569 = using_da0569() != 0;
    s.da0659 = using_da0659() != 0;
    s.da0596 = using_project("DA0596", 0) != 0;
    s.legal_paper = using_legal_paper_doc() != 0;
}

// Opens a table of the directory key by path; a table that cannot be
// opened ends the program.
int open_table(const char* dirkey, const char* name, int mode, int writable) {
    char path[512];
    buildpath(path, dirkey, name);
    int handle = -1;
    if (AOpen(path, nullptr, mode, &handle, writable, 0) < 0) aborterr(fmsg("cant_open_table", path, errcode));
    return handle;
}

// The headers and lines are opened writable because printing changes them; posinf and stock are
// opened for reading. A failed open_table ends the program, so the handles it gives need no test
// later.
void open_tables(poprint_run& run) {
    run.head = open_table("POFILESDD", "pohead.m", 1, 1);
    run.lines = open_table("POFILESDD", "podet.m", 1, 1);
    run.posinf = open_table("POFILESDD", "posinf.m", 0, 0);
    run.currencies = cencur_file(1, 0);
    // With pl_multi on and no currency pair tables, the currency file opened just above is given
    // up again and its handle set to -1, the mark for no table.
    if (run.s.pl_multi && !using_currency_pair_tables()) {
        cencur_file(2, 0);
        run.currencies = -1;
    }
    if (run.s.edi_on) poprint_edi_open(run);
    run.stock = open_table("STFILESDD", "stock.m", 0, 0);
}

// The number of size columns of the print: the elements of print_form_2's
// array field "size" (1 to 10, else 10).
int size_columns() {
    // arraylim works on the form in use, so the question has to stand between useprint and
    // endprint. A count of 0 or 12 gives 10.
    useprint("print_form_2");
    int first = 0, last = 0;
    const int count = arraylim("size", &first, &last);
    endprint("print_form_2");
    return count < 1 || count > 10 ? 10 : count;
}

// The order matters: open_tables reads the settings in run.s, so read_settings goes first. Both
// the run and the instant print begin here.
void start(poprint_run& run) {
    read_settings(run.s);
    open_tables(run);
    setapp("po", "po_printing", 2);
    run.size_columns = size_columns();
}

// ---------------------------------------------------------------- screens

int buyer_row_shown(const char* row) {
    // Row filter for the browse, which hands over the raw record; it must therefore have the
    // layout of pouser_row. Users whose first status is not y or Y are left out of the list.
    const auto& user = *reinterpret_cast<const pouser_row*>(row);
    return user.status_1 == 'y' || user.status_1 == 'Y';
}

// The buyers who may authorise, in key order; F9 copies the chosen id.
void buyer_browse(char* field, size_t size) {
    // The handle object owns the table and closes it on leaving the function, whichever key ends
    // the browse.
    const dbi_handle users(open_table("POFILESDD", "pouser.m", 0, 0));
    pouser_row row{};
    char key[16] = {};
    // The columns point into row, which the browse fills record by record, so row must outlive the
    // browse call.
    BrFormat(1, fmsg("buyer_id"), BR_TEXT, 8, 0, row.user_id);
    BrFormat(2, fmsg("name"), BR_TEXT, 20, 0, row.users_name);
    BrSelrec(buyer_row_shown);
    BrTitle(fmsg("buyer_browse"));
    if (browse(2, users.get(), key, 8, 1, &row, sizeof row) == 9) field_set(field, size, text_of(row.user_id));
}

// F2 on a field of the range screen.
void range_browse(poprint_run& run, int field) {
    // The field numbers are those given out in bind_ranges; a change there must be repeated here.
    // At most one of the three pointers is set, and the date fields 7 and 8 set none, which leads
    // to the no_browse message.
    poprint_ranges& r = run.ranges;
    char* supplier = field == 1 ? r.from_supp : field == 2 ? r.to_supp : nullptr;
    char* order = field == 3 ? r.from_order : field == 4 ? r.to_order : nullptr;
    char* buyer = field == 5 ? r.from_buyer : field == 6 ? r.to_buyer : nullptr;
    if (supplier) {
        // The browse works on a wider copy, so a longer code cannot overrun the 9 byte field; 8
        // characters are taken back, and nothing if the browse is left without a choice.
        char code[16] = {};
        field_set(code, text_of(supplier, 9));
        if (browse_generic(-1, code, fmsg("supplier_browse").c_str(), 0, 0, run.ledger_company, 1, 0, nullptr))
            field_set(supplier, 9, text_of(code, sizeof code).substr(0, 8));
    } else if (order) {
        pohead_row row{};
        if (po_browse_orders_by_number_all(run.head, order, &row) == 9) field_set(order, 11, text_of(row.order_no));
    } else if (buyer) {
        buyer_browse(buyer, 9);
    } else {
        fpopmsg("no_browse");
    }
}

// Ties the screen fields straight to the members of r, so input lands there without a copy step.
// The names are also those poprint_ranges_check reports, which lets range_screen place the cursor
// on a faulty field.
void bind_ranges(poprint_ranges& r) {
    usefield(1, "from_supp", 0, field_ref(r.from_supp), "S8");
    usefield(2, "to_supp", 0, field_ref(r.to_supp), "S8");
    usefield(3, "from_order", 0, field_ref(r.from_order), "S10");
    usefield(4, "to_order", 0, field_ref(r.to_order), "S10");
    usefield(5, "from_buyer", 0, field_ref(r.from_buyer), "S8");
    usefield(6, "to_buyer", 0, field_ref(r.to_buyer), "S8");
    usefield(7, "from_date", 0, field_ref(&r.from_date), "D8");
    usefield(8, "to_date", 0, field_ref(&r.to_date), "D8");
}

// The range screen until F1 (the ranges cleared) or F9 with valid ranges.
int range_screen(poprint_run& run) {
    int start_field = 1;
    for (;;) {
        // Bound afresh on each pass, since a browse may have run since the last input.
        bind_ranges(run.ranges);
        allowkey({1, 2, 9, 0});
        WRecordSourceLocation("GET", "poprint", 2);
        const int key = newget(start_field, 0);
        // Remembers where the cursor stood, so that after a browse or a message input goes on in
        // the same field.
        start_field = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) {
            // The members are reset in place and bound again, then newput shows the empty values,
            // so no old range is left on the screen or in the run.
            run.ranges = poprint_ranges{};
            bind_ranges(run.ranges);
            newput();
            return 1;
        }
        if (key == 2) {
            range_browse(run, start_field);
            continue;
        }
        if (key != 9) continue;
        const char* field = nullptr;
        // The check gives a message key and the name of the field at fault. The name is turned
        // into a number for the cursor, with field 1 as the way out when it is not found.
        if (const char* fault = poprint_ranges_check(run.ranges, &field)) {
            fpopmsg(fault);
            start_field = getfieldno(field);
            if (start_field <= 0) start_field = 1;
            continue;
        }
        return 9;
    }
}

// The parameter screens: mode 2 a run, 1 an instant print of an order not
// printed yet, 0 of an order printed before. The key that ended them (9
// accepts).
int poprint_params(poprint_run& run, int mode) {
    openform("main");
    if (mode == 2) putfield("main", "dummy", "");
    // The keys stand in the form's own line, and only there.
    putfield("main", "fkey_line", fmsg("f1_f2_f9"));
    fkeys("");
    // Modes 1 and 2 never show this field, so it needs a valid value here to pass the Y or N test
    // below. Mode 0 replaces it with the first character of the form's initial value.
    field_set(run.amended, "N");
    if (mode == 0) {
        char initial[8] = {};
        getinitval("amended", initial);
        field_set(run.amended, std::string_view(initial).substr(0, 1));
    }
    // Proposes the current directory name as ledger company, padded with blanks to 8 characters.
    // Without multi_company the field is not shown and this value stands.
    std::snprintf(run.ledger_company, sizeof run.ledger_company, "%-8.8s", _wdname);
    field_set(run.pagedef, text_of(run.s.tech_pages));
    int key = 0;
    for (;;) {
        // Numbers are given out as fields are bound, because some are optional. With
        // multi_company, company is 1, plcomp 2, pagedef 3 and amended 4; without it, pagedef is 1
        // and amended 2. A number left at 0 means the field is not on the screen. They are bound
        // again on each outer pass because range_screen uses the same numbers for its own fields.
        int n = 0;
        int company_field = 0, pagedef_field = 0, amended_field = 0, plcomp_field = 0;
        if (run.s.multi_company) {
            usefield(company_field = ++n, "company", 0, field_ref(run.company_letter), "U1");
            usefield(plcomp_field = ++n, "plcomp", 0, field_ref(run.ledger_company), "S8");
        }
        usefield(pagedef_field = ++n, "pagedef", 0, field_ref(run.pagedef), "S30");
        if (mode == 0) usefield(amended_field = ++n, "amended", 0, field_ref(run.amended), "U1");
        int start_field = 1;
        for (;;) {
            allowkey({1, 2, 9, 0});
            WRecordSourceLocation("GET", "poprint", 1);
            key = newget(start_field, 0);
            start_field = fieldnum > 0 ? fieldnum : 1;
            if (key == 1) break;
            if (key == 2) {
                // The ledger company is the one field with a browse, and an instant print of an
                // order printed before does not offer it. The test for a nonzero number keeps an
                // absent field from matching.
                if (mode != 0 && start_field == plcomp_field && plcomp_field) {
                    char code[16] = {};
                    field_set(code, text_of(run.ledger_company));
                    if (dir_browse(code, co_is_po_company)) field_set(run.ledger_company, text_of(code, sizeof code));
                } else {
                    fpopmsg("no_browse");
                }
                continue;
            }
            if (key != 9) continue;
            if (!tech_pages_valid(run.pagedef)) {
                fpopmsg("invalid_page_def");
                start_field = pagedef_field;
                continue;
            }
            if (run.s.multi_company && blank(run.company_letter)) {
                fpopmsg("no_company");
                start_field = company_field;
                continue;
            }
            if (run.amended[0] != 'Y' && run.amended[0] != 'N') {
                fpopmsg("invalid_amended");
                // The cursor goes to the amended field where it exists, else to the first field.
                start_field = amended_field ? amended_field : 1;
                continue;
            }
            break;
        }
        // An instant print is done here, and so is F1 in mode 2; just an accepted first screen of
        // a run goes on to the ranges.
        if (key != 9 || mode != 2) break;
        key = range_screen(run);
        if (key == 9) break;
        // F1 on the ranges goes back to the first fields.
        if (!field_enquiry_ok("main", "pagedef") && !field_enquiry_ok("main", "company") &&
            !field_enquiry_ok("main", "plcomp"))
            break;
    }
    allowkey({0});
    // In mode 2 the form stays open for print_run, which clears the key line before closing it.
    if (mode != 2) closform("main");
    return key;
}

// ---------------------------------------------------------------- the run

void log_section(const char* section, const std::vector<print_pair>& fields) {
    sysopen();
    useprint("syslog_form");
    printfld_list(section, fields);
    endprint("syslog_form");
    sysclose();
}

// The order's value by the rule of the buyer's limit: each line's cost
// times its received quantity when complete, else its ordered quantity.
double order_value(const char* order_no) {
    char path[512];
    buildpath(path, "POFILESDD", "podet.m");
    dbi_handle lines(dbi_open(path, 0, 0, 0));
    double value = 0;
    if (!lines.ok()) return value;
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", order_no);
    podet_row line{};
    // This read takes no data and its status is not tested: it sets the position from which the
    // NEXT reads below go on. They end at the first line with another order number or at the end
    // of the table.
    dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, order_no, 10) == 0)
        value += line.tran_exp_cost * (line.status[0] == 'C' ? line.tran_recd_qty : line.tran_order_qty);
    return value;
}

// The reason the buyer may not let the order go ("" when he may); under
// AUTO a blank buyer is first taken from the lines.
std::string buyer_refusal(poprint_run& run) {
    if (run.s.buyer_auth == 0) return "";
    // The buyer found goes into run.header, the same record mark_printed later rewrites, so it is
    // stored with the order once that is printed.
    if (run.s.buyer_auth == 2 && blank(text_of(run.header.buyer_id))) poord_buyer_from_lines(run.header);
    const std::string buyer = text_of(run.header.buyer_id);
    if (buyer.empty()) return "buyer_not_set";
    pouser_row user{};
    if (!pouser_read(buyer.c_str(), &user) || !pouser_status_allowed(buyer.c_str(), '1')) return "buyer_invalid";
    // A value equal to the limit is within it.
    if (order_value(run.header.order_no) > user.order_limit) return "order_limit_exceeded";
    return "";
}

// The company address block of the chosen company letter.
void company_lines(poprint_run& run) {
    if (!run.s.addresses || !run.s.multi_company) return;
    for (int i = 0; i < 6; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%1.1sCOMPADDR%1d", run.company_letter, i + 1);
        char value[33] = {};
        if (syskey_copy(key, value)) field_set(run.s.company[i], std::string(rtrim(value)).substr(0, 31));
    }
}

// The order numbers of the run into the selection file: the header table
// filtered by the company letter, the status, the hold and the ranges
// (values, never SQL text), each row checked again here.
bool select_orders(poprint_run& run, const std::string& path) {
    FILE* out = file_open(path, "w");
    if (!out) return false;
    const poprint_ranges& r = run.ranges;
    const int h = run.head;
    // The letter is the first character of the supplier number. Letter B becomes the range from
    // "B" to "B" followed by seven high characters, which takes in the supplier numbers that begin
    // with B.
    if (!blank(run.company_letter)) {
        char to[16];
        const std::string high(7, HighChar());
        std::snprintf(to, sizeof to, "%1.1s%7.7s", run.company_letter, high.c_str());
        dbi_deffltr(h, "supplier_no", DBI_GE, std::string(run.company_letter, 1).c_str());
        dbi_deffltr(h, "supplier_no", DBI_LE, to);
    }
    dbi_deffltr(h, "status", DBI_EQ, " ");
    dbi_deffltr(h, "hold", DBI_NE, "H");
    db_filter_range(h, "supplier_no", r.from_supp, r.to_supp);
    db_filter_range(h, "buyer_id", r.from_buyer, r.to_buyer);
    db_filter_range(h, "order_no", r.from_order, r.to_order);
    if (!blank(run.ledger_company)) dbi_deffltr(h, "pl_company", DBI_EQ, text_of(run.ledger_company).c_str());
    char key[16];
    // Reading starts at the lower order number, padded to the key width of 10; with no lower
    // number the key is all blanks.
    std::snprintf(key, sizeof key, "%-10.10s", r.from_order);
    // The run reads each header again with lock before printing it: the
    // selection takes no locks and waits for no one.
    pohead_row row{};
    bool have = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    // The first pass uses the row of the EQUAL read if there was one. Otherwise, and on later
    // passes, NEXT fetches the row, so a lower number that does not exist still starts at the one
    // after it.
    for (;; have = false) {
        if (!have && dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0) break;
        // The rows come in order number sequence, so the first one past the upper end finishes the
        // search.
        if (!blank(r.to_order) && _scomp(text_of(row.order_no), text_of(r.to_order)) > 0) break;
        putfield("progress", "purchase_order", text_of(row.order_no));
        const bool company_ok = blank(run.company_letter) || row.supplier_no[0] == run.company_letter[0];
        if (company_ok && row.status[0] == ' ' && row.hold[0] != 'H' &&
            poprint_order_in_range(r, row.supplier_no, row.order_date, row.buyer_id, row.pl_company,
                                   text_of(run.ledger_company).c_str()))
            std::fprintf(out, "%s\n", text_of(row.order_no).c_str());
    }
    // The filters stay on the handle until cleared, and read_header uses the same handle for the
    // run. Left in place, they would also apply to its reads.
    dbi_clrfltr(h);
    std::fclose(out);
    return true;
}

// Reads the order's header with lock into the run; LOCKED when it stayed
// held by another process, else the read's status.
int read_header(poprint_run& run, const char* number, bool wait) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    auto read = [&] {
        // The columns are marked inside the lambda, so each new try marks them again before its
        // read.
        FXMarkColumns(POPRINT_POHEAD_FILE, -1);
        FileReadx(POPRINT_POHEAD_FILE, 1, run.head, 'D', 1, key, 1, &run.header, &run.header_x, 0,
                  sizeof run.header, sizeof run.header_x);
        return errcode;
    };
    return wait ? poprint_wait_row(read) : read();
}

// Marks the order printed and writes its lines' flags with it; false when
// the rewrite failed (logged, the order not counted).
bool mark_printed(poprint_run& run) {
    run.header.status[0] = 'P';
    FXMarkColumns(POPRINT_POHEAD_FILE, -1);
    const int written = FileRewritex(POPRINT_POHEAD_FILE, 1, run.head, &run.header, &run.header_x, nullptr,
                                     sizeof run.header, sizeof run.header_x);
    // Saved at once, since the calls below may set errcode anew before it is logged.
    const int status = errcode;
    if (!written || status < 0) {
        // Takes back the line flags along with the header, so an order whose mark failed is not
        // left half marked.
        dbi_abortx();
        dbi_unlock(run.head, 0);
        printlog(fmsg("header_write_failed", text_of(run.header.order_no), status));
        return false;
    }
    if (dbi_commitx() < 0) {
        dbi_unlock(run.head, 0);
        printlog(fmsg("header_write_failed", text_of(run.header.order_no), DBI_ERROR));
        return false;
    }
    // The lock is given up after the commit, so a process waiting for this header then finds
    // status P and does not print the order again.
    dbi_unlock(run.head, 0);
    return true;
}

// Prints the order read with lock in one transaction with its flags; true
// when printed and marked.
bool print_and_mark(poprint_run& run) {
    dbi_beginx();
    if (!poprint_print_order(run)) {
        // The print may have ended the transaction itself before it failed, so it is aborted only
        // if still open.
        if (dbi_intrans()) dbi_abortx();
        dbi_unlock(run.head, 0);
        dbi_unlock(run.lines, 0);
        return false;
    }
    return mark_printed(run);
}

// Counts the order, frees its header for other users and logs the reason. It takes the number and
// buyer from run.header, so it has to be called before the next header is read. The reason is a
// message key.
void skip_order(poprint_run& run, const std::string& reason) {
    ++run.skipped;
    dbi_unlock(run.head, 0);
    gettime();
    log_section("order_skipped", {{"skip_date", sysdate},
                                  {"skip_pdate", sysdate},
                                  {"skip_time", systime},
                                  {"order_number", text_of(run.header.order_no)},
                                  {"buyer_id", text_of(run.header.buyer_id)},
                                  {"skip_reason", fmsg(reason)}});
}

void show_counts(const poprint_run& run) {
    putfield("progress", "number_spooled", std::to_string(run.paper_count));
    putfield("progress", "edi_no_spooled", std::to_string(run.edi_count));
    putfield("progress", "number_skipped", std::to_string(run.skipped));
}

// Works in phases: screens, selection into a work file, then for each number a locked read, the
// checks, print and mark, and at the end the trailer, the spools and the revision print. Each
// order has its own transaction, so a failure in one leaves those before it printed and marked.
// Both ways out go through finish, so it does not return.
[[noreturn]] void print_run(poprint_run& run) {
    blkscn();
    header(fmsg("title"), VERSION);
    if (poprint_params(run, 2) != 9) finish(0);
    putfield("main", "fkey_line", "");
    closform("main");
    openform("progress");
    putfield("progress", "progress", fmsg("run_in_progress"));
    flushscr();
    gettime();
    log_section("sys_header", {{"date", sysdate}, {"time", systime}});
    company_lines(run);

    char work[512];
    buildpath(work, "WORKDD", "");
    char name[32];
    // Keeps the last five digits of the unique number, filled with zeros: 1234567 gives po34567.t
    // and 42 gives po00042.t.
    std::snprintf(name, sizeof name, "po%05ld.t", uniqueno() % 100000);
    // The slash is added only if the work path is not empty and does not end in one.
    const std::string selection = std::string(work) + (work[0] && work[std::strlen(work) - 1] != '/' ? "/" : "") + name;
    if (!select_orders(run, selection)) aborterr(fmsg("cant_open_table", selection, -1));
    if (run.s.da0199) po_revision_begin(run.revisions);
    if (run.s.da0399) {
        char path[512];
        buildpath(path, "POFILESDD", "poserv.m");
        // Opened directly and not with open_table, so a failure here does not end the program.
        run.poserv = dbi_open(path, 0, 0, 0);
    }
    if (FILE* in = file_open(selection, "r")) {
        char number[16];
        // Takes up to 12 characters, enough for a 10 character number with its line end, so one
        // read never splits a number.
        while (std::fgets(number, 13, in)) {
            number[std::strcspn(number, "\n")] = '\0';
            // Waits for a header in use, as a run can afford to; an order still held after that is
            // logged and left with its blank status for a later run.
            const int status = read_header(run, number, true);
            if (status == LOCKED) {
                // Not printed: the run log names it, the count says so.
                printlog(fmsg("po_locked", number));
                ++run.skipped;
                continue;
            }
            // Any other failed read, such as an order deleted since the selection, is passed over
            // and not counted.
            if (status < 0) continue;
            if (run.s.da0659 && !blank(text_of(run.header.currency_code)))
                curr_convert_with_rates(text_of(run.header.currency_code).c_str(), run.s.base_currency,
                                        run.header_x.exrate1, run.header_x.exop1, run.header_x.exrate2,
                                        run.header_x.exop2, run.header.required_date, run.header.pl_company, 0, -1);
            putfield("progress", "purchase_order", text_of(run.header.order_no));
            show_counts(run);
            flushscr();
            // Tested again under the lock, because another process may have printed the order
            // since the selection. It is then done, so it is not counted as skipped.
            if (run.header.status[0] != ' ') {
                dbi_unlock(run.head, 0);
                continue;
            }
            // A hold set since the selection does count as skipped and is logged, since the order
            // still waits to be printed.
            if (run.header.hold[0] == 'H') {
                skip_order(run, "order_on_hold");
                continue;
            }
            // Asked with the header locked and before the transaction begins, so a refused order
            // has nothing to roll back.
            const std::string refusal = buyer_refusal(run);
            if (!refusal.empty()) {
                skip_order(run, refusal);
                continue;
            }
            if (!print_and_mark(run)) {
                // Its line or header was held elsewhere, or its mark could
                // not be written: the run log says which.
                ++run.skipped;
                continue;
            }
            // Read after printing, to count the order under the way it went out. Only an order
            // both printed and marked gets this far.
            if (run.edi.order_edi)
                ++run.edi_count;
            else
                ++run.paper_count;
        }
        std::fclose(in);
    }
    gettime();
    log_section("sys_trailer", {{"end_time", systime},
                                {"number_spooled", std::to_string(run.paper_count)},
                                {"edi_no_spooled", std::to_string(run.edi_count)},
                                {"number_skipped", std::to_string(run.skipped)}});
    putfield("progress", "progress", "");
    putfield("progress", "purchase_order", "");
    putfield("progress", "detail_line", "");
    putfield("progress", "completed", fmsg("completed"));
    show_counts(run);
    flushscr();
    if (run.skipped > 0) fpopmsg("orders_skipped", run.skipped);
    file_remove(selection);
    putfield("progress", "progress", fmsg("print_std"));
    // The run's orders share these spools, so they are closed once, after the last order. A number
    // below 0 means that no order of that kind opened one.
    if (run.spool_paper >= 0) spoolcl(run.spool_paper);
    putfield("progress", "progress", fmsg("print_edi"));
    if (run.spool_edi >= 0) spoolcl(run.spool_edi);
    run.spool_paper = run.spool_edi = -1;
    putfield("progress", "progress", fmsg("print_complete"));
    putfield("progress", "progress", "");
    flushscr();
    if (run.s.edi_on) poprint_edi_close(run);
    if (run.s.da0199) po_revision_print(run.revisions);
    run_end_read(fmsg("f9_continue"));
    finish(0);
}

// Closes the spools, the EDI files and every table, for the return of an
// instant print.
void instant_end(poprint_run& run) {
    if (run.spool_paper >= 0) spoolcl(run.spool_paper);
    if (run.spool_edi >= 0) spoolcl(run.spool_edi);
    run.spool_paper = run.spool_edi = -1;
    if (run.s.edi_on) poprint_edi_close(run);
    cencur_file(2, 0);
    close_all_tables();
}

// Shared by the whole program and empty until poprint_set_ec_hooks is called; poprint_ec_fields
// tests each hook before using it.
poprint_ec_hooks ec_hooks;

}  // namespace

// ---------------------------------------------------------------- shared

int poprint_wait_row(const std::function<int()>& read) {
    row_lock_policy policy;
    policy.give_up = [] {};
    return wait_for_row_lock(read, policy);
}

void poprint_log_error(const std::string& text) { log_section("sys_error", {{"error_line", text}}); }

// Replaces both hooks together; a member left empty in the argument switches that one off.
void poprint_set_ec_hooks(const poprint_ec_hooks& hooks) { hook_note("poprint_set_ec_hooks", true); ec_hooks = hooks; }

// The state goes first because the registration number is looked up by it. Both texts are emptied
// at the start, so a missing hook leaves "" and not old content; without our_state the second hook
// is given an empty state.
void poprint_ec_fields(const char* order_no, char* state, char* regno) {
    state[0] = regno[0] = '\0';
    if (ec_hooks.our_state) ec_hooks.our_state(order_no, state);
    if (ec_hooks.vat_regno) ec_hooks.vat_regno(state, regno);
}

// Returns null when the ranges are valid, else the message key of the first fault in the order
// supplier, date, buyer, order number. A blank upper end or a date of 0 leaves the range open, and
// equal ends are valid: B100 to A900 is a fault, B100 to B100 is not. The field pointer may be
// null; if given, it is set to null for valid ranges.
const char* poprint_ranges_check(const poprint_ranges& r, const char** field) {
    auto reversed = [](const char* from, const char* to) { return !blank(to) && _scomp(from, to) > 0; };
    const char* fault = nullptr;
    const char* at = nullptr;
    if (reversed(r.from_supp, r.to_supp)) {
        fault = "supp_range_invalid";
        at = "from_supp";
    } else if (r.to_date != 0 && r.from_date > r.to_date) {
        fault = "date_range_invalid";
        at = "from_date";
    } else if (reversed(r.from_buyer, r.to_buyer)) {
        fault = "buyer_range_invalid";
        at = "from_buyer";
    } else if (reversed(r.from_order, r.to_order)) {
        fault = "order_range_invalid";
        at = "from_order";
    }
    if (field) *field = at;
    return fault;
}

// Both ends of a range belong to it. The order number is not tested here; select_orders takes care
// of it by its start key and its stop. The raw fields come as pointers, so their widths are given
// in the calls to text_of.
bool poprint_order_in_range(const poprint_ranges& r, const char* supplier, const char* order_date, const char* buyer,
                            const char* pl_company, const char* ledger_company) {
    const std::string supp = text_of(supplier, 10), buyer_id = text_of(buyer, 9);
    // A blank lower end needs no test of its own, since no supplier sorts before the empty text; a
    // blank upper end does, or it would shut out every supplier.
    if (_scomp(supp, text_of(r.from_supp)) < 0) return false;
    if (!blank(r.to_supp) && _scomp(supp, text_of(r.to_supp)) > 0) return false;
    // The date stands as text in the record and is turned into a number to compare with the range,
    // where 0 means no limit.
    const long date = datchk(field_text(order_date, 10));
    if (r.from_date != 0 && date < r.from_date) return false;
    if (r.to_date != 0 && date > r.to_date) return false;
    if (_scomp(buyer_id, text_of(r.from_buyer)) < 0) return false;
    if (!blank(r.to_buyer) && _scomp(buyer_id, text_of(r.to_buyer)) > 0) return false;
    const std::string ledger = text_of(ledger_company, 9);
    // A blank ledger company accepts any order; otherwise the two must be equal once trailing
    // blanks are removed.
    return ledger.empty() || ledger == text_of(pl_company, 9);
}

// ---------------------------------------------------------------- entries

int poprint_instant(const char* order_no) {
    // The object lives on between calls, so it is reset at once: counts, handles and ranges of the
    // former print must not reach this one.
    static poprint_run run;
    run = poprint_run{};
    run.instant = true;
    start(run);
    const std::string number(rtrim(order_no ? order_no : ""));
    // Does not wait for a held order: the user gets a message and can try again. Other failures
    // return 0 without one.
    if (read_header(run, number.c_str(), false) < 0) {
        if (errcode == LOCKED) fpopmsg("po_locked", number);
        instant_end(run);
        return 0;
    }
    // Noted before mark_printed sets the status to P. It decides whether the amended field is
    // offered and which message goes into the log.
    const bool printed_before = run.header.status[0] == 'P';
    header(fmsg("title"), VERSION);
    if (poprint_params(run, printed_before ? 0 : 1) != 9) {
        // The header has been locked since before the screen opened, so leaving it with F1 must
        // release it.
        dbi_unlock(run.head, 0);
        instant_end(run);
        return 0;
    }
    if (run.s.da0199) po_revision_begin(run.revisions);
    if (run.s.da0399) {
        char path[512];
        buildpath(path, "POFILESDD", "poserv.m");
        run.poserv = dbi_open(path, 0, 0, 0);
    }
    // Begun after the screen, so no transaction stays open while the user is typing.
    dbi_beginx();
    const bool printed = poprint_print_order(run);
    if (printed) {
        // The spool is closed before the order is marked, whereas a run marks each order first and
        // closes its spools at the end.
        if (run.edi.order_edi && run.spool_edi >= 0) spoolcl(run.spool_edi);
        if (!run.edi.order_edi && run.spool_paper >= 0) spoolcl(run.spool_paper);
        run.spool_paper = run.spool_edi = -1;
    } else if (dbi_intrans()) {
        dbi_abortx();
    }
    gettime();
    log_section("instant", {{"print_mess", fmsg(printed_before ? "duplicate_mess" : "print_mess")},
                            {"inst_date", sysdate},
                            {"inst_time", systime},
                            {"inst_pono", number}});
    bool marked = false;
    if (printed) marked = mark_printed(run);
    // Needed when printing failed, as mark_printed, which otherwise releases the header, was not
    // called.
    dbi_unlock(run.head, 0);
    if (run.s.da0199) po_revision_print(run.revisions);
    instant_end(run);
    return marked ? 1 : 0;
}

int vstr_poprint(program_params params) {
    const char* order = params[0] ? params[0] : "";
    // The company comes first, since the table paths and keys used later depend on it. If it
    // cannot be opened, the message is shown and the program ends with 1.
    if (getco("PO", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    if (!blank(order)) {
        // Started by name with an order number: the instant print.
        poprint_instant(order);
        finish(0);
    }
    static poprint_run run;
    start(run);
    // Does not return, so no return value is needed after it.
    print_run(run);
}
