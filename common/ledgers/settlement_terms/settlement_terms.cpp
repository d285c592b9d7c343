// The terms record, its builders and copiers, and the category table.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/settlement_terms/settlement_terms.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "tables/sales_orders.h"
#include "tables/settlement_terms.h"

// Moves settlement terms between document rows and the terms record, and reads, describes and
// browses the discount categories. Each kind of row has a constant map of byte offsets; build()
// reads a row through its map and copy_back() writes the steps back through the same map, so a
// builder and its copier cannot disagree about a place. The public functions of each pair only
// choose the map. The category functions work on an open table whose handle the caller passes in,
// and a category row is handled as plain bytes until it is copied into a cesett_row.
static_assert(sizeof(cesett_row) == 51, "a settlement discount category is 51 bytes");
// These numbers are repeated in kOrder below. A change to the order header's layout stops the
// build here, and both places then have to be changed together.
static_assert(offsetof(ophead_row, settle_category) == 930 && offsetof(ophead_row, settlement_percent) == 390 &&
                  offsetof(ophead_row, settlement_days) == 422 && offsetof(ophead_row, settle_days1) == 933 &&
                  offsetof(ophead_row, settle_percent1) == 945 && offsetof(ophead_row, invoice_date) == 344 &&
                  offsetof(ophead_row, date_despatched) == 262 && offsetof(ophead_row, due_date) == 272,
              "the order header carries the terms where the builders look for them");

namespace {

// Where a document row keeps its terms. Rows that store amounts keep an
// amount (double) and a date per step; the others a rate (double) and
// days (int32).
struct row_map {
    int category;
    int doc_date;
    int doc_date_else;        // taken when the document date is blank; -1 none
    int due_date;
    bool today_when_blank;
    bool stores_amounts;
    int first_value;          // amount or rate of step 1
    int first_other;          // date or days of step 1
    int values[3];            // amounts or rates of steps 2-4
    int others[3];            // dates or days of steps 2-4
    // Counts the closing NUL: 9 holds DD/MM/YY and its NUL. It is 0 in the maps that store days,
    // where copy_back() does not look at it.
    int date_width;           // bytes of a stored step date
    // When false, build() leaves the rates, days and entry texts of an amounts row as they were in
    // the record, so the caller must have initialised them.
    bool clears_first;
};

// The order header counts from the invoice date, else the date despatched.
constexpr row_map kOrder{930, 344, 262, 272, true, false, 390, 422, {945, 953, 961}, {933, 937, 941}, 0, true};
// Steps 2 to 4 lie apart from step 1, which has its own older-style pair of offsets at 1062 and
// 1070. The dates are 9 bytes apart, exactly date_width, so a wider write would run into the next
// date.
constexpr row_map kPlinv{1278, 42, -1, 52, false, true, 1062, 1070, {1281, 1289, 1297}, {1305, 1314, 1323}, 9, true};
// Step 1 and both document dates lie where kPlinv has them; the category and steps 2 to 4 lie 17
// bytes earlier.
constexpr row_map kDocB{1261, 42, -1, 52, false, true, 1062, 1070, {1264, 1272, 1280}, {1288, 1297, 1306}, 9, true};
constexpr row_map kDocC{266, 32, -1, 42, false, true, 130, 208, {269, 277, 285}, {293, 303, 313}, 10, false};
// In this row the days of step 1 (314) come before its rate (318), the reverse of the order
// header.
constexpr row_map kPo{630, 70, -1, 106, true, false, 318, 314, {633, 641, 649}, {657, 661, 665}, 0, true};

// A date text of a row (at most 8 characters) into a 10-byte field.
void take_date(char (&out)[10], const char* row, int at) {
    std::snprintf(out, sizeof out, "%.*s", static_cast<int>(strnlen(row + at, 8)), row + at);
}

// The offsets need not be aligned for a double (945 is not a multiple of 8), so the bytes are
// copied out instead of being read through a cast pointer.
double get_double(const char* row, int at) {
    double v;
    std::memcpy(&v, row + at, sizeof v);
    return v;
}
int32_t get_int(const char* row, int at) {
    int32_t v;
    std::memcpy(&v, row + at, sizeof v);
    return v;
}

// Fills the record in a fixed order: clearing first, then the row's values, then the arguments,
// which would otherwise be wiped. The account must not point into *t, because the clearing would
// empty it before it is copied. A null account becomes an empty text, and a longer one is cut to
// 10 characters.
void build(const row_map& m, const void* row_in, setdisc_terms* t, const char* account, int account_handle,
           int category_handle, int decimals, double base) {
    const char* row = static_cast<const char*>(row_in);
    if (m.clears_first) std::memset(t, 0, sizeof *t);
    std::snprintf(t->category, sizeof t->category, "%.*s", static_cast<int>(strnlen(row + m.category, 2)),
                  row + m.category);
    take_date(t->doc_date, row, m.doc_date);
    // A date of spaces counts as blank, as rtrim leaves nothing of it. The fallback date may be
    // blank too, which is why the test for today comes after this one.
    if (m.doc_date_else >= 0 && rtrim(t->doc_date).empty()) take_date(t->doc_date, row, m.doc_date_else);
    if (m.today_when_blank && rtrim(t->doc_date).empty()) {
        gettime();
        std::snprintf(t->doc_date, sizeof t->doc_date, "%s", sysdate);
    }
    take_date(t->due_date, row, m.due_date);
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        // Step 1 has its own offsets; index s - 1 picks those of the later steps, so s = 3 reads
        // values[2], the rate or amount of step 4.
        const int value_at = s == 0 ? m.first_value : m.values[s - 1];
        const int other_at = s == 0 ? m.first_other : m.others[s - 1];
        if (m.stores_amounts) {
            t->amount[s] = get_double(row, value_at);
            take_date(t->step_date[s], row, other_at);
        } else {
            t->rate[s] = get_double(row, value_at);
            t->days[s] = get_int(row, other_at);
        }
    }
    t->base = base;
    std::snprintf(t->account, sizeof t->account, "%.10s", account ? account : "");
    t->account_handle = account_handle;
    t->category_handle = category_handle;
    t->decimals = decimals;
}

// Writes only the category and the steps. The document date, due date, account and base never go
// back to the row.
void copy_back(const row_map& m, void* row_out, const setdisc_terms* t) {
    char* row = static_cast<char*>(row_out);
    // Writes at most two characters and a NUL. In the order header these are bytes 930 to 932, and
    // the days of step 2 start at 933, so there is no room for more.
    std::snprintf(row + m.category, 3, "%.2s", t->category);
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        const int value_at = s == 0 ? m.first_value : m.values[s - 1];
        const int other_at = s == 0 ? m.first_other : m.others[s - 1];
        if (m.stores_amounts) {
            std::memcpy(row + value_at, &t->amount[s], sizeof(double));
            std::snprintf(row + other_at, static_cast<size_t>(m.date_width), "%.8s", t->step_date[s]);
        } else {
            std::memcpy(row + value_at, &t->rate[s], sizeof(double));
            std::memcpy(row + other_at, &t->days[s], sizeof(int32_t));
        }
    }
}

}  // namespace

// Empties the category and the steps but keeps the document date, due date, account, base,
// decimals and handles. Texts are cut at their first byte; the bytes behind it stay.
void setdisc_clear(setdisc_terms* t) {
    t->category[0] = '\0';
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        t->step_date[s][0] = '\0';
        t->rate_text[s][0] = '\0';
        t->days_text[s][0] = '\0';
        t->amount_text[s][0] = '\0';
        t->rate[s] = 0;
        t->amount[s] = 0;
        t->days[s] = 0;
    }
}

void setdisc_from_order(const void* row, setdisc_terms* t, const char* account, int account_handle,
                        int category_handle, int decimals, double base) {
    build(kOrder, row, t, account, account_handle, category_handle, decimals, base);
}
void setdisc_from_plinv(const void* row, setdisc_terms* t, const char* account, int account_handle,
                        int category_handle, int decimals, double base) {
    build(kPlinv, row, t, account, account_handle, category_handle, decimals, base);
}
void setdisc_from_doc_b(const void* row, setdisc_terms* t, const char* account, int account_handle,
                        int category_handle, int decimals, double base) {
    build(kDocB, row, t, account, account_handle, category_handle, decimals, base);
}
void setdisc_from_doc_c(const void* row, setdisc_terms* t, const char* account, int account_handle,
                        int category_handle, int decimals, double base) {
    build(kDocC, row, t, account, account_handle, category_handle, decimals, base);
}
void setdisc_from_po(const void* row, setdisc_terms* t, const char* account, int account_handle,
                     int category_handle, int decimals, double base) {
    build(kPo, row, t, account, account_handle, category_handle, decimals, base);
}

// Each copier must name the map of its builder. With another map the steps would land on unrelated
// bytes of the row.
void setdisc_to_order(void* row, const setdisc_terms* t) { copy_back(kOrder, row, t); }
void setdisc_to_plinv(void* row, const setdisc_terms* t) { copy_back(kPlinv, row, t); }
void setdisc_to_doc_b(void* row, const setdisc_terms* t) { copy_back(kDocB, row, t); }
void setdisc_to_doc_c(void* row, const setdisc_terms* t) { copy_back(kDocC, row, t); }
void setdisc_to_po(void* row, const setdisc_terms* t) { copy_back(kPo, row, t); }

int setdisc_cat_read(const char* category, int category_handle, void* row) {
    char key[4];
    // Pads the code with spaces to the two characters of the key: "A" is looked up as "A" and a
    // space, and a null category as two spaces.
    std::snprintf(key, sizeof key, "%-2.2s", category ? category : "");
    return ARead(category_handle, DBI_EQUAL, key, 1, 0, row, sizeof(cesett_row)) >= 0 ? 1 : 0;
}

void setdisc_cat_describe(char* out, size_t size, const void* category_row) {
    cesett_row c;
    std::memcpy(&c, category_row, sizeof c);
    const int32_t days[SETDISC_STEPS] = {c.days1, c.days2, c.days3, c.days4};
    const double rates[SETDISC_STEPS] = {c.rate1, c.rate2, c.rate3, c.rate4};
    // Only empty steps at the end are dropped. Days of 10, 0, 30, 0 leave three steps in use, and
    // the second is shown with 0 days.
    int used = SETDISC_STEPS;
    while (used > 0 && days[used - 1] == 0) --used;
    std::string text;
    for (int s = 0; s < used; ++s) {
        char pair[48];
        std::snprintf(pair, sizeof pair, "%s%.7s %d", s ? ", " : "", encnum(rates[s], 2).c_str(), days[s]);
        text += pair;
    }
    if (size) std::snprintf(out, size, "%s", text.c_str());
}

namespace {
int describe_column(char* out, size_t size, const char* row) {
    // At most 59 characters and a NUL, the width given to the description column in
    // setdisc_cat_browse().
    setdisc_cat_describe(out, size < 60 ? size : 60, row);
    return 0;
}
}  // namespace

// The code is both the starting key and the result, so it needs 3 bytes. It changes only when
// browse() returns 9; after any other key the caller's code stays as it was.
int setdisc_cat_browse(char* code, int category_handle) {
    // The titles are texts of the terms' own application.
    app_context_scope app("sy", "settlement_discount", 0);
    cesett_row row{};
    char key[4];
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    BrTitle(fmsg("sett_disc_cats"));
    BrFormat(1, fmsg("cat"), BR_TEXT, 2, 0, row.code);
    BrFormat(2, fmsg("description"), BR_TEXT, 59, 0, nullptr);
    // The description is not a field of the row, so column 2 has no address above and gets its
    // text from this function.
    brfmtfld(2, describe_column);
    if (browse(2, category_handle, key, 2, 1, &row, sizeof row) != 9) return 0;
    if (code) std::snprintf(code, 3, "%.2s", row.code);
    return 1;
}
