// The stock roll's work table and the rules that turn its entries into
// roll lines: which entries show, how each kind moves the free balance,
// where the planning fences fall and when a line is marked short.
#include "planning/stock_roll/roll_lines.h"

#include "planning/stock_roll/roll_sources.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_allocations/stock_allocations.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// The handles of the run's work table, set back to -1 whenever the runtime
// closes them, and the name it was made under, resolved in the company open
// then (so that it names that company's work store whatever is open later).
int work_table = -1;
// A second handle on the same table, opened and closed together with work_table and handed to
// callers of mr_roll_open_tables that ask for it.
int work_second = -1;
// Empty means that there is no table to drop.
std::string work_name;

// Drops the work table by the name it was made under (nothing when none
// was made) and forgets the name.
void drop_work_table() {
    if (work_name.empty()) return;
    dbi_discrete_beginx();
    dbi_drop(work_name.c_str(), 0, 0);
    dbi_discrete_commitx();
    // An empty name turns a second call into nothing, which matters because both the company-open
    // hook and mr_roll_drop_work come here.
    work_name.clear();
}

// A company opened anew closed the handles: the table left behind lies in
// the other company's work store, where nothing of this process will read
// it again, so it goes now (by its resolved name, never a table of the
// same name in the company now open, which may be another run's).
[[maybe_unused]] const bool work_forgotten_on_open = (db_on_company_open("stock roll work table", [] {
                                                          // A handle that is still open means that the table
                                                          // is in use, so it stays. The test works because
                                                          // HandleResetOnClose sets both variables to -1 when
                                                          // the runtime closes them.
                                                          if (work_table >= 0 || work_second >= 0) return;
                                                          const errcode_kept kept;
                                                          drop_work_table();
                                                      }),
                                                      true);

// Uses the format that mr_roll_product_setup built last, so that setup must run for a product
// before its quantities are shown. With two decimals 12.5 becomes "12.50".
std::string qty(double q) {
    char text[64];
    std::snprintf(text, sizeof text, mr_roll_init(0).quantity_format, q);
    return text;
}

// Fields are of fixed width and need not end in a zero byte, hence the width. Leading blanks are
// kept.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The six digits are copied out first because the next key byte can be a digit too: day 012345
// followed by rank 3 would otherwise read as 123453.
long day_of_key(const mrroll_row& e) {
    char digits[7];
    std::memcpy(digits, e.day, 6);
    digits[6] = '\0';
    return std::atol(digits);
}

// A fatal end of the roll that cannot go on: a fence day that the work
// table's key cannot carry.
[[noreturn]] void bad_fence(long day) { aborterr(fmsg("bad_fence_key", day)); }

// Skips empty texts, so it cannot clear what a row showed before; blank_row has to run first.
// Without a form it does nothing, which lets a page be filled without a screen.
void put_row(const char* form, int row, const mr_roll_fields& fields) {
    if (!form) return;
    for (const auto& [field, text] : fields)
        if (!text.empty()) putarray(form, field, row, text);
}

// Every screen field that mr_roll_line or a fence row can fill must be listed here, or its text
// from the previous page would stay on the screen.
const char* const ROW_FIELDS[] = {"order", "date", "cdate", "po_qty", "bflag", "purchase_type", "used_qty",
                                  "used_real_qty", "prod_qty", "prod_real_qty", "mflag", "so_qty", "so_real_qty",
                                  "gflag", "rflag", "dflag", "free_qty", "time_fence"};

void blank_row(const char* form, int row) {
    if (!form) return;
    for (const char* f : ROW_FIELDS) putarray(form, f, row, "");
}

}  // namespace

// Opens the stock table and makes the work table, each when the caller's handle is still negative.
// A work handle that is already open is taken as good and ends the call with true, in which case
// second is not set. On failure the clerk is told, false is answered and no work table is left
// behind.
bool mr_roll_open_tables(int* stock, int* work, int* second) {
    const mr_roll_settings& s = mr_roll_init(0);
    if (stock && *stock < 0) {
        char path[512] = {};
        buildpath(path, "STFILESDD", "stock.m");
        AOpen(path, nullptr, 0, stock, 0, 0);
    }
    // The order line tables the loaders read are made here when a company
    // has none yet, so that a first roll finds them.
    const std::pair<bool, std::pair<const char*, const char*>> sources[] = {
        {s.bm_installed, {"BMFILESDD", "bmwod.m"}},
        {s.po_installed, {"POFILESDD", "podet.m"}},
        {s.op_installed, {"OPFILESDD", "opdet.m"}}};
    // Each table is opened for the sake of its creation; the local handle is given up at the end
    // of the turn.
    for (const auto& [installed, table] : sources) {
        if (!installed) continue;
        char path[512] = {};
        buildpath(path, table.first, table.second);
        dbi_handle made;
        AOpen(path, nullptr, 0, made.out(), 0, 0);
    }
    if (work && *work >= 0) return true;
    // The work table is the process's own: its rows are stored at once, in
    // discrete transactions, never held with a caller's writes (on the
    // embedded back end the work directory's store, which every clerk's
    // roll writes) while the clerk reads the roll.
    dbi_discrete_beginx();
    // A table of this name left by an earlier run would bring its old entries into this roll.
    if (dbi_exists(s.work_table.c_str()) == 1) dbi_drop(s.work_table.c_str(), 0, 0);
    // The 33 key bytes are warehouse, product, day, rank and sequence, so that reading by the key
    // gives the roll in date order.
    const int created = dbi_create(s.work_table.c_str(), 0, sizeof(mrroll_row), -1, 1, {{0, 33}});
    // The commit may change errcode, and the message below has to tell why the creation failed.
    const int kept = errcode;
    dbi_discrete_commitx();
    errcode = kept;
    if (created < 0) {
        fpopmsg("roll_create_failed", s.work_table, errcode);
        return false;
    }
    dbi_handle h, h2;
    AOpen(s.work_table.c_str(), nullptr, 1, h.out(), 1, 0);
    AOpen(s.work_table.c_str(), nullptr, 0, h2.out(), 0, 0);
    if (!h.ok() || !h2.ok()) {
        fpopmsg("roll_create_failed", s.work_table, errcode);
        // Both handles are closed before the drop, even if one of them did open, and the message
        // comes earlier so that it still shows the errcode of the opening.
        h.reset();
        h2.reset();
        dbi_discrete_beginx();
        dbi_drop(s.work_table.c_str(), 0, 0);
        dbi_discrete_commitx();
        return false;
    }
    // The table can be made again after mr_roll_drop_work, but the finish handler is to be
    // registered once.
    static bool registered = false;
    if (!registered) {
        onfinish(1, mr_roll_drop_work);
        registered = true;
    }
    // Both stay open for the process, until mr_roll_drop_work.
    work_table = *work = h.release();
    work_second = h2.release();
    // If the runtime closes the handles, the variables go to -1. The company-open hook depends on
    // this to see that the table has been left behind.
    HandleResetOnClose(&work_table, nullptr);
    HandleResetOnClose(&work_second, nullptr);
    work_name = db_resolve_path(s.work_table);
    if (second) *second = work_second;
    return true;
}

// The work table's two handles live from mr_roll_open_tables to here (or
// to the finish handler), across every roll of the process.
void mr_roll_drop_work() {
    // Handles are closed before the table is dropped, and a handle of -1 is passed over. The
    // variables of this file are reset here; a caller that kept its own copy must make it negative
    // before it asks mr_roll_open_tables for a new table.
    if (work_table >= 0) dbi_close(work_table, 0);
    if (work_second >= 0) dbi_close(work_second, 0);
    work_table = work_second = -1;
    drop_work_table();
    mr_roll_settings_forget();
}

// Chooses the decimals from the product's own digit, then from STQTYDEC, then 2. The result goes
// into the shared settings, so it holds for all quantities until the next product is set up.
void mr_roll_product_setup(const stock_row& stock) {
    mr_roll_settings& s = mr_roll_init(0);
    const char d = stock.number_of_dp[0];
    if (d >= '0' && d <= '9') {
        s.quantity_decimals = d - '0';
    } else {
        const char* v = syskey_value("STQTYDEC");
        s.quantity_decimals = v && *v >= '0' && *v <= '9' ? *v - '0' : 2;
    }
    // The doubled percent sign leaves one in the result: 3 decimals give "%.3f".
    std::snprintf(s.quantity_format, sizeof s.quantity_format, "%%.%df", s.quantity_decimals);
}

// Replaces the quantities in stock by the sums over the records of the product in all warehouses.
// A negative handle leaves stock as it is; if no record is found, the four sums become 0.
void mr_roll_warehouse_totals(int stock_handle, stock_row& stock) {
    if (stock_handle < 0) return;
    double on_hand = 0, allocated = 0, due_in = 0, uninspected = 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", stock.product);
    stock_row r{};
    const std::string product = text_of(stock.product, sizeof stock.product);
    bool first = true;
    for (;;) {
        // The first turn tries the exact key and falls back to the next record when there is none.
        // Later turns set status to -1 and so go straight to the next record.
        const int status = first ? ARead(stock_handle, DBI_EQUAL, key, 2, 0, &r, sizeof r) : -1;
        if (!(first && status >= 0) && ARead(stock_handle, DBI_NEXT, key, 2, 0, &r, sizeof r) < 0) break;
        first = false;
        // The read runs on into the following product, and this comparison is what ends the sum.
        if (text_of(r.product, sizeof r.product) != product) break;
        on_hand += r.units;
        allocated += spall_allocated_total(r);
        due_in += r.on_order_qty;
        uninspected += r.uninspected;
    }
    stock.units = on_hand;
    stock.allocated_qty = allocated;
    stock.on_order_qty = due_in;
    stock.uninspected = uninspected;
}

// Builds the 22 characters that all entries of one roll share. With several warehouses in one roll
// the first two are blanks, so "01" and LAMP give two blanks and LAMP padded to twenty.
std::string mr_roll_key_of(const stock_row& stock) {
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", mr_roll_init(0).multi_warehouse ? "" : stock.warehouse,
                  stock.product);
    return key;
}

namespace {

void clear_lines(int work, const char* roll_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Day 000000, a blank rank and sequence 0000 sort ahead of the entries of the roll, so the
    // next read after this key gives the first of them.
    std::snprintf(key, sizeof key, "%-22.22s000000 0000", roll_key);
    mrroll_row e{};
    // No entry is expected under the start key itself, so MISSING is normal; any other error ends
    // the clearing.
    if (ARead(work, DBI_EQUAL, key, 1, 0, &e, sizeof e) < 0 && errcode != MISSING) return;
    while (ARead(work, DBI_NEXT, key, 1, 1, &e, sizeof e) >= 0 &&
           std::strncmp(reinterpret_cast<const char*>(&e), roll_key, 22) == 0) {
        // A failed erase ends the loop after one message, leaving the remaining entries in place.
        if (AErase(work) < 0) {
            fpopmsg("roll_write_failed", errcode);
            return;
        }
    }
}

// Calls the loaders in a fixed order: orders, purchases, requisitions and works orders first,
// forecasts and recommendations after them. Forecasts are consumed by orders already in the roll,
// so loading them earlier would leave them at their full quantity.
void load_lines(int work, const stock_row& stock, const mr_roll_options& options) {
    const mr_roll_settings& s = mr_roll_init(0);
    const std::string roll_key = mr_roll_key_of(stock);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s000000 0000", roll_key.c_str());
    mrroll_row e{};
    ARead(work, DBI_EQUAL, key, 1, 0, &e, sizeof e);
    // One entry under this roll key means that the roll is loaded, and loading again would double
    // it. To load afresh, mr_roll_clear_lines has to run first. A product without entries leaves
    // no sign and goes through the loaders each time.
    if (ARead(work, DBI_NEXT, key, 1, 0, &e, sizeof e) >= 0 &&
        std::strncmp(reinterpret_cast<const char*>(&e), roll_key.c_str(), 22) == 0)
        return;
    char warehouse[3];
    std::snprintf(warehouse, sizeof warehouse, "%-2.2s", stock.warehouse);
    char product[21];
    std::snprintf(product, sizeof product, "%-20.20s", stock.product);
    const std::string code(rtrim(product));
    // The counter is handed from loader to loader, so entries of different sources are numbered in
    // one series.
    int counter = 0;
    if (s.op_installed) mr_roll_load_so(work, &counter, warehouse, code.c_str(), options);
    if (s.po_installed) {
        mr_roll_load_po(work, &counter, warehouse, code.c_str(), stock, options);
        if (!s.requisition_statuses.empty()) mr_roll_load_req(work, &counter, warehouse, stock);
    }
    if (s.bm_installed) mr_roll_load_wo(work, &counter, warehouse, code.c_str(), options);
    // With caller 0 the roll stops at orders and stock; mr_roll_fence_due places no fences in that
    // case either.
    if (s.caller != 0 && s.mr_installed) {
        const mr_roll_later_loaders& later = mr_roll_later();
        // A loader that has not been registered is passed over without a message.
        if (later.forecast) later.forecast(work, &counter, warehouse, code.c_str(), options.gross, options.mps);
        if (later.mrp) later.mrp(work, &counter, warehouse, code.c_str(), options.mrp, stock);
    }
    fkeys("");
}

}  // namespace

void mr_roll_clear_lines(int work, const char* roll_key) {
    // The loop sits in a function of its own so that its early returns still reach the commit
    // below.
    dbi_discrete_beginx();
    clear_lines(work, roll_key);
    dbi_discrete_commitx();
}

void mr_roll_load(int work, const stock_row& stock, const mr_roll_options& options) {
    // All loaders write within this one discrete transaction, and the early return for a loaded
    // roll still ends it.
    dbi_discrete_beginx();
    load_lines(work, stock, options);
    dbi_discrete_commitx();
}

std::string mr_roll_default_warehouse() { return mr_roll_init(0).default_warehouse; }

// Takes the number of rows from the form's "order" array: rows 1 to 15 give 15. A form without
// that array, or with more rows than MR_ROLL_PAGE_MAX, gives MR_ROLL_PAGE_MAX. Without a form the
// one in use is measured.
int mr_roll_page_size(const char* form) {
    if (form) useform(form);
    int first = 0, last = 0;
    const int n = arraylim("order", &first, &last);
    if (n <= 0 || last < first) return MR_ROLL_PAGE_MAX;
    const int size = last - first + 1;
    return size > MR_ROLL_PAGE_MAX ? MR_ROLL_PAGE_MAX : size;
}

double mr_roll_opening_balance(const stock_row& stock) {
    const mr_roll_settings& s = mr_roll_init(0);
    double balance = stock.units;
    // Takes off the part of the uninspected stock that is expected to fail. With 100 units, 20 of
    // them uninspected, and a yield of 90, the balance opens at 100 - 20 * 10 / 100 = 98. A yield
    // of 0, or of 100 and more, takes nothing off.
    if (s.inspection && stock.uninspected > 0 && stock.inspection_yield > 0 && stock.inspection_yield < 100)
        balance -= stock.uninspected * (100 - stock.inspection_yield) / 100;
    return balance;
}

// Reads on from the position of the handle until an entry passes the options. The caller must have
// set the position, and must compare the first 22 characters itself, since the read does not stop
// at the end of the roll. Options work here and not at loading, so switching one needs no new
// load.
bool mr_roll_next_line(int work, const mr_roll_options& options, mrroll_row& e) {
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        if (ARead(work, DBI_NEXT, key, 1, 0, &e, sizeof e) < 0) return false;
        const char kind = e.entry_type;
        bool shows = true;
        switch (kind) {
            // An entry of quantity 0 shows if some of it was consumed and the option for schedules
            // is on; sales entries below follow the same rule with gross requirements.
            case 'F': shows = e.quantity != 0 || (options.mps && e.consumed > 0); break;
            case 'J':
            case 'S': shows = e.quantity != 0 || (options.gross && e.consumed > 0); break;
            case 'G':
            case 'X':
            // The continue goes on with the outer loop, to the next entry. Kinds that return here
            // do not meet the test on the action further down.
            case 'Y': if (!options.gross) continue; return true;
            case 'M': if (!options.mps) continue; return true;
            case 'P':
            case 'Q':
            case 'R':
            case 'W': if (!options.mrp) continue; return true;
            default: break;
        }
        if (!shows) continue;
        // Without recommendations, entries whose action is not 'N' are hidden. This keeps a move
        // whole: its outgoing half of kind 'P' is hidden above and its incoming half of kind 'B'
        // here, so neither shifts the balance alone.
        if (options.mrp || e.action == 'N') return true;
    }
}

// The kinds '1' to '4' are the fence indexes 0 to 3 of mr_roll_fence_due plus one, so the two
// orders must stay the same.
std::string mr_roll_fence_text(char kind) {
    switch (kind) {
        case '1': return fmsg("grp_demand_fence");
        case '2': return fmsg("grp_plan_fence");
        case '3': return fmsg("mps_demand_fence");
        case '4': return fmsg("mps_plan_fence");
        default: return "";
    }
}

// Marks for purchase and production recommendations. Requirements of kind 'R' choose their own in
// mr_roll_line, because a change there works on the balance the other way round.
const char* mr_roll_action_mark(char action) {
    switch (action) {
        case 'C':
        case 'D': return "-";
        case 'N': return "m";
        case 'U': return "+";
        case 'X': return ">";
        case 'Y': return "<";
        default: return " ";
    }
}

// Answers the index of the first fence that has to be placed ahead of an entry of this day, or -1.
// It does not mark the fence, so the caller sets placed and asks again until -1 comes, as several
// fences can fall before one entry.
int mr_roll_fence_due(const stock_row& stock, const mr_roll_options& options, const bool (&placed)[4], long day,
                      long* fence_day) {
    const mr_roll_settings& s = mr_roll_init(0);
    if (s.caller == 0) return -1;
    const int counts[4] = {s.grp_fence[0], s.grp_fence[1], s.mps_fence[0], s.mps_fence[1]};
    for (int f = 0; f < 4; ++f) {
        // A count of 0 or less means that there is no such fence.
        if (placed[f] || counts[f] <= 0) continue;
        if (f == 0 && !options.gross) continue;
        // The demand fence of the schedule needs both the option and a product of MPS type 'M'.
        // The two planning fences depend on neither option.
        if (f == 2 && (!options.mps || stock.MPS_type[0] != 'M')) continue;
        // With today at 1000 and a count of 10, an entry of day 1009 does not bring the fence,
        // while one of day 1010 does and appears below it.
        if (day < s.today + counts[f]) continue;
        if (fence_day) *fence_day = s.today + counts[f];
        return f;
    }
    return -1;
}

// Turns an entry into field texts and moves balance by it. It must therefore run once for each
// entry shown and in key order; a second call would count the entry twice.
mr_roll_fields mr_roll_line(const mrroll_row& e, const stock_row& stock, double& balance, bool print) {
    const mr_roll_settings& s = mr_roll_init(0);
    mr_roll_fields f;
    const long day = day_of_key(e);
    const std::string date = day > 0 ? datconv(day) : "";
    std::string real;
    const char kind = e.entry_type;
    if (kind == 'F' || kind == 'J' || kind == 'S') {
        // The figure in brackets is the quantity before consumption: 20 left of 50, with some
        // consumed, adds "(50)".
        if (e.quantity != e.use_up && e.consumed > 0) real = "(" + qty(e.use_up) + ")";
    } else if (e.quantity != e.real_quantity) {
        real = "(" + qty(e.real_quantity) + ")";
    }
    // The column stays empty unless requisitions are part of the roll, as there is otherwise
    // nothing to tell apart. The text is cut to 20 characters.
    const std::string purchase_type = s.requisition_statuses.empty()
                                          ? ""
                                          : fmsg(kind == 'V' || kind == 'Q' ? "requisition" : "purchase").substr(0, 20);
    const char* move_mark = e.action == 'Y' ? "<" : e.action == 'X' ? ">" : "";
    double q = e.quantity;
    switch (kind) {
        case 'B':
        case 'V':
        case 'Z':
            // Quantities are signed, so the incoming half of a move adds here, and the negative
            // outgoing half, which comes as a recommendation, lowers the balance by the same
            // amount.
            balance += q;
            f = {{"po_qty", qty(q)}, {"bflag", move_mark}, {"purchase_type", purchase_type}};
            break;
        case 'C':
            balance -= q;
            f = {{"used_qty", qty(q)}, {"used_real_qty", real}};
            break;
        case 'F':
            balance += q;
            f = {{"prod_qty", qty(q)}, {"prod_real_qty", real}, {"mflag", move_mark}};
            break;
        case 'G':
        case 'X':
            balance -= q;
            f = {{"so_qty", qty(q)}, {"gflag", "f"}, {"so_real_qty", real}};
            break;
        case 'J':
        case 'S':
            balance -= q;
            f = {{"so_qty", qty(q)}, {"so_real_qty", real}};
            break;
        case 'M':
            // The setting decides which side the schedule is on: as demand it lowers the balance
            // and shows under sales, otherwise it raises it and shows under production.
            if (s.mps_as_demand) {
                balance -= q;
                f = {{"so_qty", qty(q)}, {"gflag", "s"}, {"so_real_qty", real}};
            } else {
                balance += q;
                f = {{"prod_qty", qty(q)}, {"mflag", "m"}, {"so_real_qty", real}};
            }
            break;
        case 'P':
        case 'Q':
            balance += e.action == 'D' ? -q : q;
            f = {{"po_qty", qty(e.action == 'D' ? -q : q)},
                 {"bflag", mr_roll_action_mark(e.action)},
                 {"purchase_type", purchase_type}};
            break;
        case 'W':
            balance += e.action == 'D' ? -q : q;
            f = {{"prod_qty", qty(e.action == 'D' ? -q : q)}, {"mflag", mr_roll_action_mark(e.action)}};
            break;
        // Requirements use up stock, so N, U and X take q off, D adds it and C adds its size
        // whatever the sign. A new requirement of 8 brings a balance of 50 down to 42.
        case 'R': {
            const char* mark = " ";
            switch (e.action) {
                case 'C': balance += std::fabs(q), mark = "+"; break;
                case 'D': balance += q, mark = "-"; break;
                case 'N': balance -= q, mark = "-"; break;
                case 'U': balance -= q, mark = "+"; break;
                case 'X': balance -= q, mark = ">"; break;
                case 'Y':
                    q = -q;
                    balance += q;
                    mark = "<";
                    break;
                // An unknown action is told and leaves the balance alone, but the line is still
                // shown.
                default: fpopmsg("bad_tpaction", std::string(1, e.action)); break;
            }
            f = {{"used_qty", qty(q)}, {"rflag", mark}};
            break;
        }
        case 'Y':
            balance -= q;
            f = {{"used_qty", qty(q)}, {print ? "gflag" : "rflag", "f"}, {"used_real_qty", real}};
            break;
        // An unknown kind is told and changes no balance; the line then carries just order, date,
        // balance and shortage mark.
        default: fpopmsg("bad_tptype", std::string(1, kind)); break;
    }
    char order[64];
    // The format comes from the settings and must take two strings, reference and line number, in
    // that order. Longer results are cut at 63 characters.
    std::snprintf(order, sizeof order, s.roll_order_format.c_str(), text_of(e.reference, sizeof e.reference).c_str(),
                  text_of(e.line_number, sizeof e.line_number).c_str());
    // Marks a negative balance that falls too early for the product to be made in time. With today
    // at 1000 and a lead of 10, -5 on day 1009 gets the star and -5 on day 1010 does not.
    const bool short_of = s.today + static_cast<long>(stock.manufactured_lead) > day && balance < 0;
    f.push_back({"order", order});
    f.push_back({!print && kind == 'Z' ? "cdate" : "date", date});
    f.push_back({"free_qty", qty(balance)});
    f.push_back({"dflag", short_of ? "*" : ""});
    return f;
}

// Resets balance, fences and keys and sets the handle just before the first entry of the roll. It
// has to run before the first mr_roll_fill_page; the page size is not set here and must come from
// the caller.
void mr_roll_first_page(int work, mr_roll_page& page, const stock_row& stock) {
    std::snprintf(page.roll_key, sizeof page.roll_key, "%s", mr_roll_key_of(stock).c_str());
    std::memset(page.last_key, 0, sizeof page.last_key);
    for (bool& p : page.fence_placed) p = false;
    page.balance = mr_roll_opening_balance(stock);
    page.ended = false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s000000 0000", page.roll_key);
    mrroll_row e{};
    ARead(work, DBI_EQUAL, key, 1, 0, &e, sizeof e);
}

// Goes on from where the handle stands and with the balance the last page ended on, so pages must
// be filled in sequence. Answers the number of rows used by entries and fences, without the
// closing message row.
int mr_roll_fill_page(int work, mr_roll_page& page, const stock_row& stock, const mr_roll_options& options,
                      const char* form) {
    // On later pages this is the balance after the last line of the page before.
    if (form) putfield(form, "opening_bal", qty(page.balance));
    for (int r = 0; r < page.size; ++r) {
        page.rows[r] = {};
        mr_roll_set_row_date(r + 1, "");
        blank_row(form, r + 1);
    }
    int used = 0;
    bool ended = false;
    mrroll_row e{};
    while (used < page.size) {
        // The ended flag is tested first, so that nothing is read beyond the end once it has been
        // reached.
        if (page.ended || !mr_roll_next_line(work, options, e) ||
            std::strncmp(reinterpret_cast<const char*>(&e), page.roll_key, 22) != 0) {
            ended = true;
            break;
        }
        const long day = day_of_key(e);
        long fence_day = 0;
        int fence = mr_roll_fence_due(stock, options, page.fence_placed, day, &fence_day);
        bool pushed = false;
        while (fence >= 0) {
            // The day has six digits in the key, so a later fence day could not be placed.
            if (fence_day > 999999) bad_fence(fence_day);
            // Marked in the page itself, so that the fence is not shown again when the waiting
            // entry opens the next page.
            page.fence_placed[fence] = true;
            mr_roll_page::row& row = page.rows[used];
            row.kind = static_cast<char>('1' + fence);
            row.fields = {{"date", datconv(fence_day)}, {"time_fence", mr_roll_fence_text(row.kind)}};
            put_row(form, used + 1, row.fields);
            ++used;
            if (used == page.size) {
                // The line that brought the fence opens the next page.
                char key[RECORD_KEY_MAX + 1] = {};
                // Goes back to the last line shown, so that the next read brings the waiting entry
                // again. If nothing but fences has been shown so far, it goes back to the start of
                // the roll. The balance has not yet moved for that entry, so it is counted once.
                if (page.last_key[0])
                    std::snprintf(key, sizeof key, "%s", page.last_key);
                else
                    std::snprintf(key, sizeof key, "%s000000 0000", page.roll_key);
                mrroll_row again{};
                ARead(work, DBI_EQUAL, key, 1, 0, &again, sizeof again);
                pushed = true;
                break;
            }
            fence = mr_roll_fence_due(stock, options, page.fence_placed, day, &fence_day);
        }
        if (pushed) break;
        mr_roll_page::row& row = page.rows[used];
        // The key fills all 33 bytes without a terminator, which is added below.
        std::memcpy(row.key, &e, 33);
        row.key[33] = '\0';
        std::snprintf(page.last_key, sizeof page.last_key, "%s", row.key);
        field_set(row.reference, text_of(e.reference, sizeof e.reference));
        row.kind = e.entry_type;
        field_set(row.mrp_key, text_of(e.mrp_key, sizeof e.mrp_key));
        row.fields = mr_roll_line(e, stock, page.balance, false);
        // Kinds 'J' and 'Z' keep their date with the row; the others pass an empty text on to
        // mr_roll_set_row_date.
        if (e.entry_type == 'J' || e.entry_type == 'Z') field_set(row.date, datconv(day));
        mr_roll_set_row_date(used + 1, row.date);
        put_row(form, used + 1, row.fields);
        ++used;
    }
    page.ended = ended;
    // The message needs a free row. A page that fills up exactly leaves ended at false, and the
    // next call finds the end.
    if (ended && used < page.size) {
        page.rows[used].fields = {{"order", fmsg(used == 0 ? "none" : "end")}};
        put_row(form, used + 1, page.rows[used].fields);
    }
    return used;
}

// Walks the whole roll from its start with a balance and fence marks of its own, so the page on
// the screen keeps its figures. It does move the position of the work handle, which must be set
// again before another page is filled from it.
void mr_roll_print(int work, const stock_row& stock, const mr_roll_options& options, const char* roll_key) {
    const mr_roll_settings& s = mr_roll_init(0);
    int job = 0;
    if (spoolopn(4, getprog(), nullptr, &job) < 0) {
        fpopmsg("print_failed");
        return;
    }
    fkeys(fmsg("printing_in_progress"));
    useprint("print");
    const double opening = mr_roll_opening_balance(stock);
    char lead[32], reorder[32], safe[32];
    std::snprintf(lead, sizeof lead, "%-10.0f", stock.manufactured_lead);
    std::snprintf(reorder, sizeof reorder, "%-10.0f", stock.purchase_lead);
    std::snprintf(safe, sizeof safe, "%-10.0f", stock.safety_days);
    std::string supplier;
    // A supplier is named if supplier lead times are in use and the choice is 'P' or 'L'.
    // Otherwise supplier, lead time and both messages are printed empty.
    if (s.supplier_lead) {
        if (s.supplier_choice == 'P') supplier = text_of(stock.prefered_supplier, sizeof stock.prefered_supplier);
        if (s.supplier_choice == 'L') supplier = text_of(stock.last_supplier, sizeof stock.last_supplier);
    }
    std::string supp_lead, supp_msg, lead_msg;
    if (!supplier.empty()) {
        char dir[512] = {};
        buildpath(dir, "POFILESDD", "");
        char t[16];
        std::snprintf(t, sizeof t, "%-6d", mr_posinf_lead_time(supplier.c_str(), stock, dir));
        supp_lead = t;
        supp_msg = fmsg("mrp_chosen_supp_msg");
        lead_msg = fmsg("supp_lead_msg");
    }
    char warehouse[3];
    std::snprintf(warehouse, sizeof warehouse, "%-2.2s", stock.warehouse);
    printfld("header", "warehouse", std::string(warehouse), "product", text_of(stock.product, sizeof stock.product),
             "lead_time", std::string(lead), "reorder_time", std::string(reorder), "safe_time", std::string(safe),
             "allocated", qty(spall_allocated_total(stock)), "due_in", qty(stock.on_order_qty), "on_hand",
             qty(stock.units), "description", text_of(stock.description, sizeof stock.description), "bin_location",
             text_of(stock.standard_bin, sizeof stock.standard_bin), "units",
             text_of(stock.unit_code, sizeof stock.unit_code), "opening_stock", qty(opening), "supp_lead", supp_lead,
             "mrp_chosen_supp", supplier, "mrp_chosen_supp_msg", supp_msg, "supp_lead_msg", lead_msg);
    printfld("opening", "opening_stock", qty(opening));
    char key[RECORD_KEY_MAX + 1] = {};
    // Pads the roll key to 22 characters, so that the day starts at its fixed place even if the
    // key was given short.
    std::snprintf(key, sizeof key, "%-22.22s000000 0000", roll_key);
    mrroll_row e{};
    ARead(work, DBI_EQUAL, key, 1, 0, &e, sizeof e);
    bool placed[4] = {};
    double balance = opening;
    while (mr_roll_next_line(work, options, e) && std::strncmp(reinterpret_cast<const char*>(&e), roll_key, 22) == 0) {
        const long day = day_of_key(e);
        long fence_day = 0;
        // Fences go ahead of the entry that reaches them, and the loop prints all that are due
        // before it. There is no page limit here, so no step back is needed as in
        // mr_roll_fill_page.
        for (int f; (f = mr_roll_fence_due(stock, options, placed, day, &fence_day)) >= 0;) {
            placed[f] = true;
            printfld("time_fence", "date", fence_day > 0 ? datconv(fence_day) : std::string(), "time_fence",
                     mr_roll_fence_text(static_cast<char>('1' + f)));
        }
        std::vector<print_pair> fields;
        for (auto& [name, text] : mr_roll_line(e, stock, balance, true)) fields.push_back({name, text});
        printfld_list("detail", fields);
    }
    printfld("footer", "product", text_of(stock.product, sizeof stock.product));
    endprint("print");
    fkeys("");
    spoolcl(job);
}
