// tplan_export_main: the transport-plan batch program. The planner opens a
// batch by number (or takes the next number for a new one), gives the
// ranges of a new batch, and amends, prints, exports or deletes it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_batches.h"
#include "common/orders/transport_planning/transport_export.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/startup/programs.h"
#include "sales/transport_planning/tplan_export.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/dir_table.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock_groups.h"
#include "tables/transport_planning.h"

namespace {

// Slot 2 holds the lock of the open batch from lock_batch to FileUnlock. Browses and plain reads
// go through slot 1, and the lookups made for the rows of a browse use slot 3, so they do not
// disturb the place the browse has reached.
constexpr int LOCK_SLOT = 2;
constexpr int READ_SLOT = 1;
constexpr int SLCUST_FILE = 18;
constexpr int STKWH_FILE = 15;
constexpr int STKWH_ROW = 669;
constexpr int STOCK_ROW = 1734;
constexpr const char* MAIN = "main";
constexpr const char* RANGES = "create_new_batch";
constexpr const char* MORE = "more_create_ranges";

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

void prompt(const std::string& line, std::initializer_list<int> keys) {
    fkeys(line);
    keys_allow_only(keys);
    keys_apply();
}

// The ranges as the screens hold them.
struct range_fields {
    // Index 0 is the lower end and 1 the upper, and the text buffers have one byte more than the
    // field's width for the terminator. The screens bind these buffers as input fields, so what
    // the clerk types lands here directly. A blank upper text passes the order check; the
    // priorities have no blank and start as 1 to 9.
    char order[2][11] = {};
    char customer_order[2][21] = {};
    char status[2][2] = {};
    char carrier[2][11] = {};
    char delivery_method[2][11] = {};
    char region[2][7] = {};
    char territory[2][7] = {};
    char industry_class[2][7] = {};
    char zone[2][11] = {};
    int priority[2] = {1, 9};
    char account[2][9] = {};
    char alpha[2][9] = {};
    char customer_analysis[6][2][11] = {};
    char required_date[2][9] = {};
    char order_analysis[3][2][11] = {};
    char warehouse[2][3] = {};
    char product[2][21] = {};
    char product_group[6][2][11] = {};
    char description[41] = {};
    char plan_date[9] = {};
};

tplan_text_range range_of(const char (&r)[2][11]) { return {r[0], r[1]}; }
template <size_t N>
tplan_text_range range_of(const char (&r)[2][N]) {
    return {r[0], r[1]};
}

// Description and planning date are not part of the selection: ranges_screen puts them into the
// batch itself.
tplan_selection selection_of(const range_fields& f) {
    tplan_selection s;
    s.order = range_of(f.order);
    s.customer_order = range_of(f.customer_order);
    s.status = range_of(f.status);
    s.carrier = range_of(f.carrier);
    s.delivery_method = range_of(f.delivery_method);
    s.region = range_of(f.region);
    s.territory = range_of(f.territory);
    s.industry_class = range_of(f.industry_class);
    s.zone = range_of(f.zone);
    s.account = range_of(f.account);
    s.alpha = range_of(f.alpha);
    for (int i = 0; i < 6; ++i) s.customer_analysis[i] = range_of(f.customer_analysis[i]);
    s.required_date = range_of(f.required_date);
    for (int i = 0; i < 3; ++i) s.order_analysis[i] = range_of(f.order_analysis[i]);
    s.warehouse = range_of(f.warehouse);
    s.product = range_of(f.product);
    for (int i = 0; i < 6; ++i) s.product_group[i] = range_of(f.product_group[i]);
    s.priority_from = f.priority[0];
    s.priority_to = f.priority[1];
    return s;
}

// A range is after when its lower value compares above a non-blank upper.
bool after(const char* from, const char* to) { return !rtrim(to).empty() && _scomp(from, to) > 0; }

bool status_ok(const char* s) { return s[0] == '\0' || s[0] == ' ' || (s[0] >= '1' && s[0] <= '6'); }

void show_plan_day(const char* form, long plan_date) {
    char day[16];
    std::snprintf(day, sizeof day, "%d", plan_date > 0 ? weekday(plan_date) + 1 : 0);
    putfield(form, "trans_plan_day", day);
}

// ---------------------------------------------------------------- further ranges

// The product groups of stkpg.m in the directory of STFILESDD; the chosen
// code into code (11 bytes).
void product_group_browse(char* code) {
    dir_table groups("STFILESDD", "stkpg.m", 0, 0);
    if (!groups.ok()) return;
    stkpg_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    BrTitle(fmsg("select_pg"));
    BrFormat(1, fmsg("product_group"), BR_TEXT, 11, 0, row.code);
    BrFormat(2, fmsg("description"), BR_TEXT, 21, 0, row.description);
    // Key 9 is a choice; after any other result code keeps what was typed. The limit of 11 is ten
    // characters and the terminator, the size of a product group end in range_fields.
    if (browse(2, groups.handle, key, 10, 1, &row, sizeof row) == 9) std::snprintf(code, 11, "%s", text(row.code).c_str());
}

bool further_ranges(range_fields& f) {
    // The fields write straight into f, so leaving with key 1 has to put this copy back.
    // ranges_screen relies on that and does not look at the result.
    const range_fields kept = f;
    openform(MORE);
    // Six product groups are offered with project DA0512, else three. Without it the last three
    // stay blank, as ranges_screen cleared them.
    const bool six = using_da0512() != 0;
    const char* labels[6] = {"product_grp_prompta", "product_grp_promptb", "product_grp_promptc",
                             "product_grp_promptd", "product_grp_prompte", "product_grp_promptf"};
    const char* letters[6] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < (six ? 6 : 3); ++i) putfield(MORE, labels[i], fmsg("product_grp_prompt", letters[i]));
    int start = 1;
    for (;;) {
        // The fields are numbered again on every pass: dates 1 and 2, order analyses 3 to 8,
        // warehouses 9 and 10, products 11 and 12, groups from 13. The numbers kept in the
        // constants serve both the browse of key 2 and the jump to a field in error, so a field
        // put in between must go through n++ too.
        int n = 1;
        usefield(n++, "req_date_from", 0, f.required_date[0], "D8");
        usefield(n++, "req_date_to", 0, f.required_date[1], "D8");
        for (int i = 0; i < 3; ++i) {
            usefield(n++, "order_anal_from", i + 1, f.order_analysis[i][0], "S10");
            usefield(n++, "order_anal_to", i + 1, f.order_analysis[i][1], "S10");
        }
        const int warehouse_field = n;
        usefield(n++, "warehouse_from", 0, f.warehouse[0], "S2");
        usefield(n++, "warehouse_to", 0, f.warehouse[1], "S2");
        const int product_field = n;
        usefield(n++, "product_from", 0, f.product[0], "S20");
        usefield(n++, "product_to", 0, f.product[1], "S20");
        int group_field[6] = {};
        for (int i = 0; i < 3; ++i) {
            group_field[i] = n;
            usefield(n++, "product_grp_from", i + 1, f.product_group[i][0], "S10");
            usefield(n++, "product_grp_to", i + 1, f.product_group[i][1], "S10");
        }
        if (six) {
            const char* names[3][2] = {{"product_grpd_from", "product_grpd_to"},
                                       {"product_grpe_from", "product_grpe_to"},
                                       {"product_grpf_from", "product_grpf_to"}};
            for (int i = 0; i < 3; ++i) {
                group_field[3 + i] = n;
                usefield(n++, names[i][0], 0, f.product_group[3 + i][0], "S10");
                usefield(n++, names[i][1], 0, f.product_group[3 + i][1], "S10");
            }
        }
        prompt(fmsg("list_129"), {1, 2, 9});
        const int k = newget(start, 0);
        if (k == 1) {
            f = kept;
            closform(MORE);
            return false;
        }
        if (k == 2) {
            const int at = fieldnum;
            start = at;
            if (at == warehouse_field || at == warehouse_field + 1) {
                std::vector<char> row(STKWH_ROW, '\0');
                if (wh_browse(FileOpen(STKWH_FILE, READ_SLOT), row.data()))
                    field_set(f.warehouse[at - warehouse_field], field_text(row.data(), 2));
            } else if (at == product_field || at == product_field + 1) {
                std::vector<char> row(STOCK_ROW, '\0');
                if (stock_browse(nullptr, row.data()))
                    field_set(f.product[at - product_field], rtrim(field_text(row.data() + 2, 21)));
            } else {
                for (int i = 0; i < (six ? 6 : 3); ++i)
                    if (at == group_field[i] || at == group_field[i] + 1)
                        product_group_browse(f.product_group[i][at - group_field[i]]);
            }
            useform(MORE);
            continue;
        }
        if (k != 9) continue;
        int bad = 0;
        const long from = datchk(f.required_date[0]);
        const long to = datchk(f.required_date[1]);
        // An upper date is compared when datchk gives a value above zero; otherwise the dates
        // pass. The 1 is the number of the lower date's field.
        if (to > 0 && to < from) bad = 1;
        else if (after(f.warehouse[0], f.warehouse[1])) bad = warehouse_field;
        else if (after(f.product[0], f.product[1])) bad = product_field;
        // The first range out of order ends the loop. Order analysis i begins at field 3 + 2 * i,
        // so i = 2 gives 7; the test on i keeps the three analyses in bounds while the groups run
        // to six.
        for (int i = 0; !bad && i < (six ? 6 : 3); ++i) {
            if (i < 3 && after(f.order_analysis[i][0], f.order_analysis[i][1])) bad = 3 + 2 * i;
            else if (after(f.product_group[i][0], f.product_group[i][1])) bad = group_field[i];
        }
        if (bad) {
            fpopmsg("start_after_end_rng");
            start = bad;
            continue;
        }
        closform(MORE);
        return true;
    }
}

// ---------------------------------------------------------------- range screens

// The ranges of a new batch (mode -1) or of more orders for one (mode 0).
bool ranges_screen(tpexpb_row& batch, range_fields& f, int mode) {
    // Ranges left from an earlier screen are dropped, and the status range starts as 1 to 6,
    // everything status_ok takes besides blank.
    f = range_fields{};
    field_set(f.status[0], "1");
    field_set(f.status[1], "6");
    // A batch without a date gets today's before the screen opens, so the date field starts
    // filled.
    if (batch.plan_date <= 0) batch.plan_date = static_cast<int32_t>(today());
    std::snprintf(f.plan_date, sizeof f.plan_date, "%s", datconv(batch.plan_date).c_str());
    std::snprintf(f.description, sizeof f.description, "%s", text(batch.description).c_str());
    openform(RANGES);
    int start = 1;
    for (;;) {
        // The weekday is worked out on each pass from the text in the field, so it follows the
        // date after every key that brings the loop round.
        show_plan_day(RANGES, datchk(f.plan_date));
        if (mode != -1) putfield(RANGES, "trans_plan_date", f.plan_date);
        int n = 1;
        usefield(n++, "batch_desc", 0, f.description, "S40");
        const int order_field = n;
        usefield(n++, "order_no_from", 0, f.order[0], "S10");
        usefield(n++, "order_no_to", 0, f.order[1], "S10");
        const int cust_field = n;
        usefield(n++, "cust_order_from", 0, f.customer_order[0], "S20");
        usefield(n++, "cust_order_to", 0, f.customer_order[1], "S20");
        const int status_field = n;
        usefield(n++, "status_from", 0, f.status[0], "S1");
        usefield(n++, "status_to", 0, f.status[1], "S1");
        struct pair_field {
            const char* from;
            const char* to;
            char* lo;
            char* hi;
            size_t size;
            int number;
        };
        // lo and hi point into f, and number is filled in below as the fields are set up. The
        // browse uses the first two entries by position, carrier and then delivery method, so
        // these must stay first.
        pair_field pairs[] = {
            {"carrier_from", "carrier_to", f.carrier[0], f.carrier[1], 11, 0},
            {"del_meth_from", "del_meth_to", f.delivery_method[0], f.delivery_method[1], 11, 0},
            {"region_from", "region_to", f.region[0], f.region[1], 7, 0},
            {"territory_from", "territory_to", f.territory[0], f.territory[1], 7, 0},
            {"ind_class_from", "ind_class_to", f.industry_class[0], f.industry_class[1], 7, 0},
            {"zone_from", "zone_to", f.zone[0], f.zone[1], 11, 0},
        };
        for (pair_field& p : pairs) {
            p.number = n;
            usefield(n++, p.from, 0, field_ref(p.lo, p.size));
            usefield(n++, p.to, 0, field_ref(p.hi, p.size));
        }
        const int priority_field = n;
        usefield(n++, "priority_from", 0, &f.priority[0], "N1");
        usefield(n++, "priority_to", 0, &f.priority[1], "N1");
        const int account_field = n;
        usefield(n++, "account_from", 0, f.account[0], "S8");
        usefield(n++, "account_to", 0, f.account[1], "S8");
        const int alpha_field = n;
        usefield(n++, "alpha_from", 0, f.alpha[0], "S8");
        usefield(n++, "alpha_to", 0, f.alpha[1], "S8");
        // The date is an input for a new batch alone; with mode 0 it is just shown, above. That
        // shifts what follows: the first analysis is field 27 for a new batch and 26 otherwise,
        // which is why anal_field is filled as the numbers are given out.
        if (mode == -1) usefield(n++, "trans_plan_date", 0, f.plan_date, "D8");
        int anal_field[6];
        for (int i = 0; i < 6; ++i) {
            anal_field[i] = n;
            usefield(n++, "analcode_from", i + 1, f.customer_analysis[i][0], "S10");
            usefield(n++, "analcode_to", i + 1, f.customer_analysis[i][1], "S10");
        }
        prompt(fmsg("list_1269"), {1, 2, 6, 9});
        const int k = newget(start, 0);
        if (k == 1) {
            closform(RANGES);
            return false;
        }
        if (k == 6) {
            // The result is not needed: f holds either the accepted ranges or those from before.
            further_ranges(f);
            useform(RANGES);
            continue;
        }
        if (k == 2) {
            const int at = fieldnum;
            start = at;
            if (at == order_field || at == order_field + 1) {
                const int side = at - order_field;
                char number[16] = {};
                std::snprintf(number, sizeof number, "%s", f.order[side]);
                if (order_browse(number, FileOpen(OPHEAD_FILE, READ_SLOT)) == 9)
                    field_set(f.order[side], rtrim(number));
            } else if (at == pairs[0].number || at == pairs[0].number + 1 || at == pairs[1].number ||
                       at == pairs[1].number + 1) {
                // Carrier is fields 8 and 9 and delivery method 10 and 11, so one comparison tells
                // them apart. Types 003 and 002 pick the matching narrative codes.
                const bool carrier = at < pairs[1].number;
                char* target = carrier ? f.carrier[at - pairs[0].number] : f.delivery_method[at - pairs[1].number];
                char code[11] = {};
                std::snprintf(code, sizeof code, "%s", target);
                if (narr_code_browse(carrier ? "003" : "002", code, nullptr)) std::snprintf(target, 11, "%s", code);
            } else if (at == account_field || at == account_field + 1 || at == alpha_field || at == alpha_field + 1) {
                // This branch is entered for account, 22 and 23, and alpha, 24 and 25. Either
                // browse fills the whole customer, and the field decides which of its two codes is
                // taken.
                const bool alpha = at >= alpha_field;
                char* target = alpha ? f.alpha[at - alpha_field] : f.account[at - account_field];
                char code[16] = {};
                slcust_row chosen{};
                if (cust_browse(FileOpen(SLCUST_FILE, READ_SLOT), code, "", alpha ? 1 : 2, 0, "", 0, 0, 0, &chosen))
                    std::snprintf(target, 9, "%s", text(alpha ? chosen.alpha : chosen.customer).c_str());
            } else {
                for (int i = 0; i < 6; ++i) {
                    if (at != anal_field[i] && at != anal_field[i] + 1) continue;
                    char type[4];
                    // The six analyses are narrative types 011 to 016: i = 2 gives "013".
                    std::snprintf(type, sizeof type, "%03d", 11 + i);
                    char* target = f.customer_analysis[i][at - anal_field[i]];
                    char code[11] = {};
                    std::snprintf(code, sizeof code, "%s", target);
                    if (narr_code_browse(type, code, nullptr)) std::snprintf(target, 11, "%s", code);
                }
            }
            useform(RANGES);
            continue;
        }
        if (k != 9) continue;
        const char* message = "start_after_end_rng";
        int bad = 0;
        // The first failure found wins, since the later checks are skipped once bad is set. The
        // message stays the general one unless a check gives its own, and bad is the field the
        // cursor goes back to.
        if (after(f.order[0], f.order[1])) bad = order_field;
        else if (after(f.customer_order[0], f.customer_order[1])) bad = cust_field;
        else if (after(f.status[0], f.status[1])) bad = status_field;
        else if (!status_ok(f.status[0])) message = "status_in_1to6_range", bad = status_field;
        else if (!status_ok(f.status[1])) message = "status_in_1to6_range", bad = status_field + 1;
        for (const pair_field& p : pairs)
            if (!bad && after(p.lo, p.hi)) bad = p.number;
        if (bad) {
        } else if (after(f.account[0], f.account[1])) {
            bad = account_field;
        } else if (after(f.alpha[0], f.alpha[1])) {
            bad = alpha_field;
        } else if (f.priority[0] < 1 || f.priority[0] > 9) {
            message = "invalid_priority", bad = priority_field;
        } else if (f.priority[1] < 1 || f.priority[1] > 9) {
            message = "invalid_priority", bad = priority_field + 1;
        } else if (f.priority[1] < f.priority[0]) {
            bad = priority_field;
        }
        for (int i = 0; !bad && i < 6; ++i)
            if (after(f.customer_analysis[i][0], f.customer_analysis[i][1])) bad = anal_field[i];
        if (bad) {
            fpopmsg(message);
            start = bad;
            continue;
        }
        // A date that does not hold is passed over, and the batch keeps the one it came in with.
        // Say the clerk clears the field of a new batch: today's date, set before the screen
        // opened, stands.
        const long date = datchk(f.plan_date);
        if (date > 0) batch.plan_date = static_cast<int32_t>(date);
        field_set(batch.description, f.description);
        closform(RANGES);
        return true;
    }
}

// ---------------------------------------------------------------- batch browse

char browse_filter = 'A';

// The browse hands over the stored row as bytes, so the status is found by its offset. 'X' takes
// all but status 2; the digits take their own status. The filter is a file variable, as the
// callback gets the row and nothing else.
int batch_filter(const char* row) {
    const char status = row[offsetof(tpexpb_row, status)];
    if (browse_filter == 'A') return 1;
    if (browse_filter == 'X') return status != '2';
    return status == browse_filter;
}

int status_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%15s", tplan_status_text(row[offsetof(tpexpb_row, status)]).substr(0, 15).c_str());
    return 0;
}

int date_column(char* out, size_t size, const char* row) {
    int32_t day = 0;
    std::memcpy(&day, row + offsetof(tpexpb_row, plan_date), sizeof day);
    std::snprintf(out, size, "%s", day > 0 ? datconv(day).c_str() : "");
    return 0;
}

bool batch_browse(char* number) {
    const int choice = pcselbrw({"select_all", "select_all_x", "select_unplanned", "select_in_progress",
                                 "select_planned", "select_replan"});
    if (choice == 0) return false;
    // Choices count from 2 and 0 means abandoned: choice 2 gives 'A' and choice 5 gives '1'.
    const char filters[] = {'A', 'X', '0', '1', '2', '3'};
    browse_filter = filters[choice - 2];
    tpexpb_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    BrTitle(fmsg("select_tpb"));
    BrFormat(1, fmsg("batch_number"), BR_TEXT, 8, 0, row.batch_number);
    BrFormat(2, fmsg("batch_status"), BR_TEXT, 15, 0, row.status);
    brfmtfld(2, status_column);
    BrFormat(3, fmsg("description"), BR_TEXT, 41, 0, row.description);
    // Bound to the batch number just to have a text field; date_column takes the date from the row
    // itself.
    BrFormat(4, fmsg("planning_date"), BR_TEXT, 10, 0, row.batch_number);
    brfmtfld(4, date_column);
    BrSelrec(batch_filter);
    if (browse(4, FileOpen(TPBATCH_FILE, READ_SLOT), key, 8, 1, &row, sizeof row) != 9) return false;
    std::snprintf(number, 9, "%s", text(row.batch_number).c_str());
    return true;
}

// ---------------------------------------------------------------- main screen

enum class choice { none, existing, fresh };

// Reads the batch with lock without waiting: 1 read, 0 missing, -1 held.
int lock_batch(const char* number, tpexpb_row& batch) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number);
    // The 1 after the key asks for the lock. errcode is tested straight after the read, as a
    // further file call could change it, and tells a record held by someone else from one that
    // does not exist.
    if (FileRead(TPBATCH_FILE, LOCK_SLOT, 'D', 1, key, 1, &batch, 0)) return 1;
    return errcode == LOCKED ? -1 : 0;
}

bool batch_exists(const char* number) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number);
    tpexpb_row b{};
    return FileRead(TPBATCH_FILE, READ_SLOT, 'D', 1, key, 0, &b, 0) != 0;
}

// Asks "all_deleted" for a batch of removed members only: true to go on.
bool all_deleted_confirmed() {
    return poplist_keys({fmsg("all_deleted"), fnkey_prompt({"f9_confirm", "f1_abandon"})}, {1, 9}) == 9;
}

void delete_from_main(const char* number) {
    tpexpb_row batch{};
    // Nothing is deleted without the lock; every way out after this gives it back.
    if (lock_batch(number, batch) != 1) {
        fpopmsg("could_not_lock_batch", number);
        return;
    }
    const char status = batch.status[0];
    // An unplanned batch goes straight to the question. Otherwise the contents decide: 0 refuses,
    // 1 means that all members were removed and has to be confirmed on its own, and any other
    // value goes on to the question.
    if (!(status == '\0' || status == ' ' || status == '0')) {
        const int contents = tplan_batch_contents(number);
        if (contents == 0) {
            fpopmsg("not_unplanned_no_delete");
            FileUnlock(TPBATCH_FILE, LOCK_SLOT);
            return;
        }
        if (contents == 1 && !all_deleted_confirmed()) {
            FileUnlock(TPBATCH_FILE, LOCK_SLOT);
            return;
        }
    }
    if (confirm(fmsg("erase_batch", number))) tplan_batch_delete(number);
    FileUnlock(TPBATCH_FILE, LOCK_SLOT);
}

// Comes back with existing and the batch locked and read, with fresh and an empty batch that has
// its number but no record yet, or with none to end the program. A batch with status 1 or held
// elsewhere keeps the clerk on the screen.
choice batch_screen(tpexpb_row& batch) {
    char number[9] = {};
    openform(MAIN);
    for (;;) {
        usefield(1, "batch_number", 0, number, "S8");
        prompt(fmsg("list_12569a"), {1, 2, 5, 6, 9, 10});
        int k = newget(1, 0);
        if (k == 1) return choice::none;
        // Key 9 without a number opens the browse, and a batch picked there goes on as if its
        // number had been typed and key 9 pressed.
        if (k == 9 && rtrim(number).empty()) k = 2;
        if (k == 2) {
            if (!batch_browse(number)) {
                number[0] = '\0';
                continue;
            }
            k = 9;
        }
        if (k == 9) {
            batch = tpexpb_row{};
            const int got = lock_batch(number, batch);
            if (got == 1 && batch.status[0] == '1') {
                fpopmsg("inprogress_no_update", number);
                FileUnlock(TPBATCH_FILE, LOCK_SLOT);
                continue;
            }
            if (got == 1) return choice::existing;
            if (got == -1) {
                fpopmsg("could_not_lock_batch", number);
                continue;
            }
            // The failed read may have left something in the batch, so it is cleared again before
            // the number goes in.
            batch = tpexpb_row{};
            field_set(batch.batch_number, number);
            return choice::fresh;
        }
        if (k == 5) {
            delete_from_main(number);
            number[0] = '\0';
            continue;
        }
        if (k == 6) {
            char next[16] = {};
            bool found = false;
            // One full cycle of the eight digits at most.
            for (long tries = 0; tries < 100000000L && !found; ++tries) {
                char value[16] = {};
                // Numbers already in use are passed over. A sequence key that gives no number ends
                // the screen with none, and so the program.
                if (seqkey_next("OPTPLLASTB", value, TPLAN_BATCH_NUMBER) == 0) return choice::none;
                // Pads with zeros to the width of a batch number: with a width of 8, "42" becomes
                // "00000042".
                std::snprintf(next, sizeof next, "%0*.0f", TPLAN_BATCH_NUMBER, numval(value));
                found = !batch_exists(next);
            }
            std::snprintf(number, sizeof number, "%s", next);
            putfield(MAIN, "batch_number", number);
            // True when the loop ran its full cycle without a free number, and also when another
            // clerk took the number meanwhile.
            if (batch_exists(number)) {
                fpopmsg("record_exists", number);
                continue;
            }
            batch = tpexpb_row{};
            field_set(batch.batch_number, number);
            return choice::fresh;
        }
        if (k == 10) {
            if (rtrim(number).empty()) {
                tplan_print_all_batches();
                continue;
            }
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", number);
            tpexpb_row b{};
            if (!FileRead(TPBATCH_FILE, READ_SLOT, 'D', 1, key, 0, &b, 0)) fpopmsg("batch_does_not_exist", number);
            else tplan_print_batch(b, 0, false, nullptr);
        }
    }
}

// ---------------------------------------------------------------- the export file

// Asks for the file and writes the batch into it: true when exported.
bool export_screen(tpexpb_row& batch) {
    useform(MAIN);
    putfield(MAIN, "batch_desc", text(batch.description));
    putfield(MAIN, "trans_plan_date", datconv(batch.plan_date));
    show_plan_day(MAIN, batch.plan_date);
    char path[33] = {};
    char name[9] = {};
    // The folder kept under OPTPLNEXP is offered first and may be typed over; without the key the
    // path starts empty. The file name starts as the batch number.
    const char* default_path = syskey_get("OPTPLNEXP", "10");
    std::snprintf(path, sizeof path, "%s", std::string(rtrim(default_path ? default_path : "")).c_str());
    std::snprintf(name, sizeof name, "%s", text(batch.batch_number).c_str());
    for (;;) {
        usefield(1, "filepath", 0, path, "S32");
        usefield(2, "filename", 0, name, "S8");
        prompt(fmsg("list_19"), {1, 9});
        if (newget(1, 0) == 1) return false;
        if (rtrim(name).empty()) {
            fpopmsg("no_filename");
            continue;
        }
        std::string full;
        if (!tplan_export_file_name(path, name, full)) {
            fpopmsg("failed_to_open_file", std::string(rtrim(path)) + "/" + std::string(rtrim(name)) + ".csv");
            continue;
        }
        // The file goes to the company's folders or the folder of
        // OPTPLNEXP: a typed path reaches no other.
        std::string inside;
        if (!clerk_path(full, {"OPTPLNEXP"}, inside)) {
            fpopmsg("path_outside", full);
            continue;
        }
        // From here on the path that clerk_path gave is used, not the one typed: testing one path
        // and opening another would undo the check.
        full = inside;
        // Opening for write empties the file, so an existing one is found by a read first and the
        // clerk is asked. The probe is closed before the question.
        if (FILE* probe = topen(full.c_str(), "r")) {
            tclose(probe);
            if (!confirm(fmsg("overwrite", full))) continue;
        }
        FILE* file = topen(full.c_str(), "w");
        if (!file) {
            fpopmsg("failed_to_open_file", full);
            continue;
        }
        return tplan_export_write(batch, file, full) == 1;
    }
}

// ---------------------------------------------------------------- amendment

int order_column(char* out, size_t size, const char* row, int which) {
    // A transport row's key begins with the order number in ten bytes, enough to read the header.
    // The two wrappers below fix which column is wanted, as brfmtfld takes a function without that
    // argument.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.10s", row);
    ophead_row h{};
    FileRead(OPHEAD_FILE, 3, 'D', 1, key, 0, &h, 0);
    std::snprintf(out, size, "%s", which == 0 ? text(h.customer).c_str() : text(h.cust_alpha).c_str());
    return 0;
}
int customer_column(char* out, size_t size, const char* row) { return order_column(out, size, row, 0); }
int alpha_column(char* out, size_t size, const char* row) { return order_column(out, size, row, 1); }

// The browse calls its key and filter functions without passing them the batch or the choice, so
// these three variables carry them. amend_orders sets them before the browse and reads add_choice
// after it.
std::string amend_batch_number;
optrnsd_row* amend_row = nullptr;  // the record buffer of the members' browse
int add_choice = 0;                // F2 choose orders, F6 by ranges

int live_member(const char* row) {
    const optrnsd_row* r = reinterpret_cast<const optrnsd_row*>(row);
    // Exactly eight bytes are compared, so amend_batch_number has to be padded to that length.
    // Removed members stay in the file with action 'D' and are hidden here.
    return std::memcmp(r->batch_number, amend_batch_number.c_str(), 8) == 0 && r->action[0] != 'D';
}

int remove_key() {
    if (amend_row) tplan_batch_remove_order(std::string(field_text(amend_row->trans_key, 14)).c_str());
    BrEnsue(-1);
    return 0;
}

int add_key() {
    const int k = poplist_keys({fmsg("add_orders_by"), fmsg("list_126")}, {1, 2, 6});
    if (k == 2 || k == 6) {
        // The choice is noted and the adding waits until the browse in amend_orders has returned,
        // because adding runs a browse or a screen of its own.
        add_choice = k;
        BrEnsue(1);
    } else {
        BrEnsue(0);
    }
    return 0;
}

int addable_order(const char* row) {
    ophead_row h{};
    std::memcpy(&h, row, sizeof h);
    if (h.hold[0] == 'H' || h.status[0] < '1' || h.status[0] > '6') return 0;
    ophead_x hx{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.10s", h.order_number);
    FXMarkColumns(OPHEAD_FILE, -1);
    // The row of the browse has no extension columns, and planning level and status are there, so
    // the order is read once more.
    if (!FileReadx(OPHEAD_FILE, 3, -1, 'D', 1, key, 0, &h, &hx, 0, 0, 0)) return 0;
    const char status = hx.planning_status[0];
    // Level 0 plans the order as a whole: it must be unplanned and have no transport row under its
    // own key yet, so a row that is found means no. Level 1 plans by line and needs at least one
    // open line; any other level is left out.
    if (hx.planning_level[0] == '0') {
        if (!(status == '\0' || status == ' ' || status == '0')) return 0;
        optrnsd_row d{};
        std::snprintf(key, sizeof key, "%s", tplan_line_key(h.order_number, "").c_str());
        return FileRead(OPTRNSD_FILE, 3, 'D', 1, key, 0, &d, 0) ? 0 : 1;
    }
    return hx.planning_level[0] == '1' && tplan_order_has_open_lines(h.order_number) ? 1 : 0;
}

std::vector<std::string> choose_lines(const char* order_number);

void add_chosen_orders(tpexpb_row& batch) {
    ophead_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    BrTitle(fmsg("select_so"));
    BrFormat(1, fmsg("order_number"), BR_TEXT, 11, 0, row.order_number);
    BrFormat(2, fmsg("customer_code"), BR_TEXT, 9, 0, row.customer);
    BrFormat(3, fmsg("alpha_code"), BR_TEXT, 9, 0, row.cust_alpha);
    BrSelrec(addable_order);
    BrSelect(1, 20);
    if (browse(3, FileOpen(OPHEAD_FILE, READ_SLOT), key, 10, 1, &row, sizeof row) != 9) return;
    // The keys are taken out of the browse before any order is added, because choose_lines runs a
    // browse with selections of its own. The first blank key ends the list.
    std::vector<std::string> chosen;
    for (int i = 0; i < 20; ++i) {
        const std::string k(rtrim(brselkey(i)));
        if (k.empty()) break;
        chosen.push_back(k);
    }
    // Each order goes in by itself, its lines chosen before its first
    // write, and is committed before the clerk is told: a clerk reading
    // the message must not hold the company's store for the others. The
    // first order added marks the batch as having members in the same
    // commit, so that no stored batch has members under the wrong status.
    const std::string number = text(batch.batch_number, 8);
    for (const std::string& order : chosen) {
        dbi_transaction transaction;
        if (!tplan_batch_add_order(batch, order.c_str(), choose_lines)) {
            transaction.commit();
            continue;
        }
        // The status turns from 2 to 3 with the first order added, so later orders in the list
        // normally skip the rewrite and the new lock.
        const bool marked = batch.status[0] == '2';
        if (marked) {
            field_set(batch.status, "3");
            FileRewrite(TPBATCH_FILE, LOCK_SLOT, &batch);
        }
        transaction.commit();
        // The rewrite let the batch go; it stays this clerk's.
        if (marked && lock_batch(number.c_str(), batch) != 1) {
            // Orders committed so far stay in the batch; the rest of the list is not added without
            // the lock.
            fpopmsg("could_not_lock_batch", number);
            return;
        }
        fpopmsg("order_added_to_batch", order);
    }
}

// Ten bytes padded with blanks, as in the line key. With a bare "A100" the comparison in open_line
// would differ at the fifth byte and no line would be offered.
std::string lines_order;

int open_line(const char* row) {
    const opdet_row* l = reinterpret_cast<const opdet_row*>(row);
    if (std::strncmp(l->line_key, lines_order.c_str(), 10) != 0 || l->line_type[0] != 'P') return 0;
    opdet_row line{};
    opdet_x lx{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.14s", l->line_key);
    FXMarkColumns(OPDET_FILE, -1);
    if (!FileReadx(OPDET_FILE, 3, -1, 'D', 1, key, 0, &line, &lx, 0, 0, 0)) return 0;
    const char s = lx.planning_status[0];
    // A line is open when it is marked for planning, its status is blank or 0 and no transport row
    // exists for its key.
    if (lx.planning_required[0] != 'Y' || !(s == '\0' || s == ' ' || s == '0')) return 0;
    optrnsd_row d{};
    return FileRead(OPTRNSD_FILE, 3, 'D', 1, key, 0, &d, 0) ? 0 : 1;
}

std::vector<std::string> choose_lines(const char* order_number) {
    char padded[11];
    std::snprintf(padded, sizeof padded, "%-10.10s", order_number);
    lines_order = padded;
    opdet_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", padded);
    BrTitle(fmsg("select_lso", order_number));
    BrFormat(1, fmsg("warehouse"), BR_TEXT, 3, 0, row.warehouse);
    BrFormat(2, fmsg("product"), BR_TEXT, 21, 0, row.product);
    BrFormat(3, fmsg("description"), BR_TEXT, 21, 0, row.description);
    BrSelrec(open_line);
    BrSelect(1, 20);
    std::vector<std::string> chosen;
    if (browse(3, FileOpen(OPDET_FILE, READ_SLOT), key, 14, 1, &row, sizeof row) != 9) return chosen;
    for (int i = 0; i < 20; ++i) {
        const std::string k(brselkey(i));
        if (rtrim(k).empty()) break;
        chosen.push_back(k);
    }
    return chosen;
}

void amend_orders(tpexpb_row& batch) {
    amend_batch_number = std::string(field_text(batch.batch_number, 8));
    amend_batch_number.resize(8, ' ');
    optrnsd_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    // The browse runs on key 2, which is 19 bytes long; the batch number padded to that length
    // starts it at the batch's first member.
    std::snprintf(key, sizeof key, "%-19.19s", amend_batch_number.c_str());
    const int two = tplan_prodtype_index("WEIGHT") >= 0 && tplan_prodtype_index("VOLUME") >= 0;
    BrTitle(fmsg("select_plo"));
    BrFormat(1, fmsg("order_number"), BR_TEXT, 15, 0, row.trans_key);
    BrFormat(2, fmsg("customer_code"), BR_TEXT, 9, 0, row.trans_key);
    brfmtfld(2, customer_column);
    BrFormat(3, fmsg("alpha_code"), BR_TEXT, 9, 0, row.trans_key);
    brfmtfld(3, alpha_column);
    // type_qty_00 belongs to the product type with index 0, so its heading depends on which that
    // is. The second quantity has a column when both types are set up.
    const char* type0 = tplan_prodtype_index("WEIGHT") == 0 ? "WEIGHT" : "VOLUME";
    BrFormat(4, fmsg(type0), BR_NUMBER, 8, 2, &row.type_qty_00, 8);
    if (two) BrFormat(5, fmsg("VOLUME"), BR_NUMBER, 8, 2, &row.type_qty_01, 8);
    BrSelrec(live_member);
    brmsg(1, fnkey_prompt({"tp_remove_key", "tp_add_key", "f1_abandon"}));
    brfunc(5, remove_key);
    brfunc(6, add_key);
    amend_row = &row;
    add_choice = 0;
    browse(two ? 5 : 4, FileOpen(OPTRNSD_FILE, READ_SLOT), key, 19, 2, &row, sizeof row);
    // row goes out of scope with this function, so remove_key must not find a pointer to it later.
    amend_row = nullptr;
    if (add_choice == 2) {
        add_chosen_orders(batch);
    } else if (add_choice == 6) {
        range_fields f;
        if (ranges_screen(batch, f, 0)) tplan_batch_build(batch, selection_of(f), 0);
    }
}

// Expects the batch locked in LOCK_SLOT and gives the lock back at the end, whichever key closes
// the screen. Printing and a refused delete come round again; delete, amendment and export leave,
// so the batch is read anew the next time it is opened.
void amend_screen(tpexpb_row& batch) {
    const std::string number = text(batch.batch_number);
    useform(MAIN);
    for (;;) {
        const char status = batch.status[0];
        // Worked out on each pass, with the same rule as delete_from_main: a batch that has been
        // planned can be deleted once contents is not 0.
        const int contents = tplan_batch_contents(number.c_str());
        const bool may_delete = status == '\0' || status == ' ' || status == '0' || contents != 0;
        const bool may_export = status != '2';
        prompt(fnkey_prompt({"f1_abandon", "f8_amend_batch", "f10", may_delete ? "f5" : "",
                             may_export ? "f9_create_csv" : ""}),
               {1, 8, 10});
        // The two keys depend on the batch, so they are added to the fixed set and applied again;
        // the tests on k below repeat the condition.
        if (may_delete) keys_allow_more({5});
        if (may_export) keys_allow_more({9});
        keys_apply();
        putfield(MAIN, "batch_desc", text(batch.description));
        putfield(MAIN, "trans_plan_date", datconv(batch.plan_date));
        show_plan_day(MAIN, batch.plan_date);
        const int k = getkey();
        if (k == 1) break;
        if (k == 5 && may_delete) {
            if (contents == 1 && !all_deleted_confirmed()) continue;
            if (confirm(fmsg("erase_batch", number))) {
                tplan_batch_delete(number.c_str());
                break;
            }
            continue;
        }
        if (k == 8) {
            amend_orders(batch);
            break;
        }
        if (k == 9 && may_export) {
            export_screen(batch);
            break;
        }
        if (k == 10) tplan_print_batch(batch, 0, false, nullptr);
    }
    FileUnlock(TPBATCH_FILE, LOCK_SLOT);
}

}  // namespace

int tplan_lastb_check() {
    const char* value = syskey_get("OPTPLLASTB", "01");
    const std::string v(value ? value : "");
    const std::string t(rtrim(v));
    double n = 0;
    // The length must be that of a batch number, so "42" fails. "+1234567" has eight characters,
    // yet even if numchk takes it the digit loop below turns it away for its sign.
    if (t.empty() || numchk(t, 0, &n) != 0 || n < 0 || t.size() != static_cast<size_t>(TPLAN_BATCH_NUMBER)) return 0;
    for (char c : t)
        if (c < '0' || c > '9') return 0;
    return -1;
}

int tplan_export_main(program_params) {
    setapp("op", "dps_export", 10);
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    blkscn();
    header(fmsg("title"));
    if (!using_da0746_da0820()) {
        fpopmsg("projs_not_installed", "DA0746", "DA0820");
        finish(0);
    }
    // Key 6 takes new numbers from this system key, so a value that is not a full batch number
    // stops the program before the first screen.
    if (!tplan_lastb_check()) {
        fpopmsg("optpllastb_invalid");
        finish(0);
    }
    for (;;) {
        tpexpb_row batch{};
        const choice c = batch_screen(batch);
        if (c == choice::none) break;
        if (c == choice::existing) {
            amend_screen(batch);
        } else {
            range_fields f;
            if (ranges_screen(batch, f, -1)) {
                tplan_batch_build(batch, selection_of(f), -1);
                // The build works from the typed batch; the screen goes on with the stored record,
                // read under lock. If there is none, or it is held elsewhere, the clerk returns to
                // the batch number.
                tpexpb_row stored{};
                if (lock_batch(text(batch.batch_number).c_str(), stored) == 1) amend_screen(stored);
            }
        }
        // amend_screen and export_screen leave their values on the main form, which is cleared for
        // the next batch.
        useform(MAIN);
        putfield(MAIN, "filepath", "");
        putfield(MAIN, "filename", "");
        putfield(MAIN, "batch_desc", "");
        putfield(MAIN, "trans_plan_date", "");
        putfield(MAIN, "trans_plan_day", "");
    }
    finish(0);
}
