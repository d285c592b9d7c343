// A bundle used only by the tests of the screen runtime: its own program
// table handed to tmain like every bundle's, and small programs that use
// forms, field reads, pop-ups, browses and menus as the real programs do.
// Its forms and texts come from the test's own data folder (application
// ts/screen_test).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"

namespace {

// A customer row of the in-memory record source.
struct customer_row {
    char code[5];
    char name[21];
    double balance;
};

std::vector<customer_row>& customers() {
    static std::vector<customer_row> rows = [] {
        std::vector<customer_row> r;
        for (int i = 1; i <= 40; ++i) {
            customer_row c{};
            std::snprintf(c.code, sizeof c.code, "C%03d", i);
            std::snprintf(c.name, sizeof c.name, "Customer %d", i);
            c.balance = i * 10.5;
            r.push_back(c);
        }
        return r;
    }();
    return rows;
}

// Record source over the customers, by code (4 characters), with the
// position rules of a table: a missed equal read leaves the position
// where the key would stand.
int customer_read(int mode, char* key, int key_length, void* row, int row_length, void*) {
    static long pos = -1;  // index of the current row; between rows: x.5 stored as -2 - index
    static bool between = false;
    auto& rows = customers();
    const long n = static_cast<long>(rows.size());
    long at = -1;
    switch (mode) {
        case 1: {
            const std::string want(key, strnlen(key, static_cast<size_t>(key_length)));
            long i = 0;
            while (i < n && std::string(rows[static_cast<size_t>(i)].code) < want) ++i;
            if (i < n && want == rows[static_cast<size_t>(i)].code) {
                at = i;
                break;
            }
            pos = i;  // the next row is i, the previous i - 1
            between = true;
            return MISSING;
        }
        case 2:
            at = between ? pos : pos + 1;
            break;
        case 3:
            at = pos - 1;
            break;
        case 4:
            at = 0;
            break;
        case 5:
            at = n - 1;
            break;
        default:
            return -1;
    }
    if (at < 0 || at >= n) {
        between = true;
        pos = at < 0 ? 0 : n;
        return ENDFILE;
    }
    between = false;
    pos = at;
    const customer_row& c = rows[static_cast<size_t>(at)];
    std::memset(key, 0, static_cast<size_t>(key_length));
    std::memcpy(key, c.code, std::min<size_t>(4, static_cast<size_t>(key_length)));
    std::memcpy(row, &c, std::min<size_t>(sizeof c, static_cast<size_t>(row_length)));
    return 0;
}

int even_rows_only = 0;
int only_even(const char* row) {
    const customer_row* c = reinterpret_cast<const customer_row*>(row);
    return !even_rows_only || (c->code[3] - '0') % 2 == 0;
}

int balance_text(char* out, size_t size, const char* row) {
    const customer_row* c = reinterpret_cast<const customer_row*>(row);
    std::snprintf(out, size, "%s owes %.2f", c->code, c->balance);
    return 0;
}

customer_row* browsed_row = nullptr;
int show_code() {
    fpopmsg("ts_row", std::string(browsed_row->code, 4));
    return 0;
}

// Browses the customers from start; true with the chosen code when F9.
bool choose_customer(char* code, size_t size, int select, int nodupl = 0) {
    customer_row row{};
    browsed_row = &row;
    char key[5] = {};
    field_set(key, std::string_view(code).substr(0, 4));
    BrTitle(fmsg("ts_customers"));
    BrFormat(1, fmsg("ts_code"), BR_TEXT, 4, 0, row.code);
    BrFormat(2, fmsg("ts_name"), BR_TEXT, 20, 0, row.name);
    BrFormat(3, fmsg("ts_balance"), BR_NUMBER, 9, 2, &row.balance, 8);
    BrSelrec(only_even);
    brfunc(5, show_code);
    brfunc(8, brhold);
    if (select > 0) BrSelect(0, select, 0, 0);
    if (nodupl > 0) {
        BrNodupl(nodupl);
        brfmtfld(2, balance_text);
    }
    const int k = browse_records(3, customer_read, nullptr, key, 4, &row, sizeof row);
    if (k != 9) return false;
    field_set(code, size, std::string_view(row.code, 4));
    return true;
}

// Order entry of the tests: five fields, a customer browse on F2, a
// pop-up list to confirm, a message at the end.
int vstr_tsorder(program_params params) {
    setapp("ts", "screen_test", 10);
    blkscn();
    header(fmsg("ts_title"), "T/1.0", params[0]);
    if (openform("main") != 0) {
        fpopmsg("ts_no_form");
        finish(1);
    }
    char order[11] = "", cust[9] = "", date[9] = "", flag[2] = "";
    double qty = 0;
    usefield(1, "order_number", 0, order);
    usefield(2, "customer", 0, cust);
    usefield(3, "date_required", 0, date);
    usefield(4, "quantity", 0, &qty);
    usefield(5, "confirm", 0, flag);
    fkeys(fmsg("ts_keys"));
    allowkey({1, 2, 9, 0});
    int start = 1;
    bool first = true;
    for (;;) {
        WRecordSourceLocation("GET", "tsorder", 1);
        const int k = newget(start, first ? 1 : 0);
        first = false;
        start = fieldnum;
        if (k == 1) {
            fpopmsg("ts_left");
            finish(0);
        }
        if (k == 2) {
            if (fieldnum == 2 && choose_customer(cust, sizeof cust, 0)) {
                putfield("main", "customer_name", fmsg("ts_chosen", cust));
                newput();
            }
            continue;
        }
        if (k == 9) {
            if (!*order) {
                fpopmsg("ts_order_blank");
                start = 1;
                continue;
            }
            break;
        }
    }
    allowkey({1, 9, 0});
    const int answer = poplist({fmsg("ts_save_q", order), fmsg("ts_save_keys")});
    allowkey({0});
    if (answer == 9)
        fpopmsg("ts_saved", order, cust, date, encnum(qty, 2), flag);
    else
        fpopmsg("ts_not_saved", order);
    finish(0);
}

// The other calls: a choice list, a menu, a confirmation, a password, a
// browse of several choices and the language of the texts.
int vstr_tsmisc(program_params) {
    setapp("ts", "screen_test", 10);
    const int choice = pcselbrw({"ts_by_code", "ts_by_name"});
    openform("menu");
    char entries[3][24] = {"Invoices", "Cash", "Journals"};
    for (int i = 0; i < 3; ++i) usefield(i + 1, "type", i + 1, entries[i]);
    newput();
    allowkey({1, 9, 0});
    const int mk = menu(3, 1, 0);
    const int chosen = fieldnum;
    allowkey({0});
    const int sure = confirm(fmsg("ts_sure"));
    char password[16];
    const int pk = entpass(fmsg("ts_password"), password, sizeof password);
    char codes[5] = "";
    even_rows_only = 1;
    const bool picked = choose_customer(codes, sizeof codes, 3);
    even_rows_only = 0;
    std::string marked;
    for (int i = 0; *brselkey(i); ++i) marked += std::string(i ? "," : "") + brselkey(i);
    char group[5] = "";
    const bool grouped = choose_customer(group, sizeof group, 0, 3);
    savelang();
    chgelang("xx");
    const std::string other = fmsg("ts_hello");
    restlang();
    fpopmsg("ts_misc", choice, std::to_string(mk) + "/" + std::to_string(chosen), sure,
            std::to_string(pk) + (std::strcmp(password, "s3cret") == 0 ? " ok" : " wrong"),
            picked ? marked : std::string("none"), other + "/" + fmsg("ts_hello"), grouped ? group : "none");
    finish(0);
}

// Ends fatally while the screen is in use: the terminal must be given
// back all the same.
int vstr_tsfatal(program_params) {
    setapp("ts", "screen_test", 10);
    openform("main");
    newput();
    fpopmsg("ts_about_to_fail");
    aborterr("ts fatal end");
}

// A message longer than the screen is wide, and a list line as long.
int vstr_tsnotice(program_params) {
    setapp("ts", "screen_test", 10);
    openform("main");
    fpopmsg("ts_notice", "A100");
    poplist({fmsg("ts_notice", "A200"), fmsg("ts_save_keys")});
    finish(0);
}

// A browse over a table of the company: parameters key number, nodupl
// length, range from and to, and the columns that stay in place when the
// rows, then wider than the screen, scroll sideways.
int vstr_tstable(program_params p) {
    setapp("ts", "screen_test", 10);
    {
        const dbi_handle h(dbi_open("tsbrowse.m", 0, 0, 0));
        if (!h.ok()) {
            fpopmsg("ts_no_table", h.get());
            finish(1);
        }
        char row[40] = {};
        char key[16] = {};
        const int index = std::atoi(p[0]);
        BrTitle("Table");
        BrFormat(1, "Key", BR_TEXT, 4, 0, row);
        BrFormat(2, "Group", BR_TEXT, 5, 0, row + 11);
        BrFormat(3, "Name", BR_TEXT, 12, 0, row + 17);
        if (std::atoi(p[1]) > 0) BrNodupl(std::atoi(p[1]));
        if (*p[2]) brrange(p[2], p[3]);
        int columns = 3;
        if (*p[4]) {
            BrFormat(4, "Note", BR_TEXT, 40, 0, row + 17);
            BrFormat(5, "Last", BR_TEXT, 20, 0, row);
            BrHbrowse(std::atoi(p[4]));
            columns = 5;
        }
        const int k = browse(columns, h.get(), key, index == 2 ? 5 : 10, index, row, sizeof row);
        fpopmsg("ts_table_chosen", k, std::string(rtrim(key)), std::string(field_text(row + 17, 23)));
    }
    finish(0);
}

// The access checks for the user of the run.
int vstr_tsaccess(program_params) {
    setapp("ts", "screen_test", 10);
    std::string r;
    auto add = [&](int v) { r += std::to_string(v); };
    for (const char* code : {"A1", "B2", "C3", "ZZ"}) add(SecAccessCode(code, 0));
    add(SecAccessCode("A1", 1));
    r += " ";
    add(SecAccessCode(nullptr, 0));  // nothing noted yet
    AddSecTables("ts_projects", 85, -1, 0);
    {
        const dbi_handle h(dbi_open("tsproj.m", 0, 0, 0));
        char row[40];
        for (const char* project : {"P1", "P2", "P3"}) {
            char key[16] = {};
            field_set(key, project);
            dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, sizeof row);
            add(SecAccessNote("tsproj.m", row));
            add(SecAccessCode(nullptr, 0));
        }
        char key[16] = "P4";
        dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, sizeof row);
        r += " ";
        add(SecAccessRow("ts_projects", row, 0));
        DeleteSecTables(nullptr);
        add(SecAccessRow("ts_projects", row, 0));
    }
    fpopmsg("ts_access", r);
    finish(0);
}

const program_table_entry programs[] = {
    {"vstr_tsaccess", vstr_tsaccess},
    {"vstr_tsfatal", vstr_tsfatal},
    {"vstr_tsmisc", vstr_tsmisc},
    {"vstr_tsnotice", vstr_tsnotice},
    {"vstr_tsorder", vstr_tsorder},
    {"vstr_tstable", vstr_tstable},
    {nullptr, nullptr},
};

// Started by name only: the usage does not list it.
int ts_unlisted(program_params params) {
    fpopmsg("ts_unlisted", params[0]);
    finish(0);
}

const program_table_entry unlisted[] = {
    {"ts_unlisted", ts_unlisted},
    {nullptr, nullptr},
};

const version_record version = {"SCREENTEST", "No Master Version file", 0, "24/01/01", {0, 0, 0}};
const version_record* version_of_bundle() { return &version; }
const runtime_callback callbacks[runtime_callback_slots] = {version_of_bundle, nullptr, nullptr, nullptr};

int bundle_main(int argc, char** argv) {
    tmain(argc, argv, "screentest\tVQ5\tVQ", callbacks, programs, unlisted);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return bundle_main(argc, argv); }
