#include "common/orders/document_numbers/order_numbering.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/document_numbers/document_numbers.h"
#include "common/orders/document_numbers/document_series.h"
#include "common/orders/order_extras/order_extras.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

// Attempts at a back-order number with a raised suffix; after them every
// attempt draws a fresh number, and as many more end the search.
constexpr int BACKORDER_SUFFIX_TRIES = 100;

bool prefixes_in_use() { return !trim(std::string_view(syskey_get("OPPREFIX", "00"))).empty(); }

// The text of a number buffer without trailing blanks.
std::string number_of(const char* number) {
    return std::string(rtrim(std::string_view(number, strnlen(number, OP_NUMBER_SIZE - 1))));
}

// The last invoice number (its first six characters) or -1 when OPLASTINO
// cannot be read.
int last_invoice_number(int sysdir) {
    char key[sizeof(sysdir_rec{}.key) + 1] = "OPLASTINO";
    sysdir_rec row{};
    if (ARead(sysdir, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return -1;
    return std::atoi(std::string(field_text(row.value, sizeof row.value)).substr(0, 6).c_str());
}

}  // namespace

int op_next_number(int header_handle, const char* kind, char* number) {
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    if (!sysdir.ok()) {
        fpopmsg("system_key_missing", "sysdir.m");
        return -1;
    }

    const std::string typed = number_of(number);
    std::string prefix;
    if (prefixes_in_use() && !trim(typed).empty()) prefix = typed.substr(0, typed.size() < 2 ? typed.size() : 2);

    const char k = kind ? kind[0] : ' ';
    const bool sales_order = k != 'Q' && k != 'S';
    const std::string name = k == 'Q'   ? series_key(prefix, "OPLASTQUOT", "QU")
                              : k == 'S' ? series_key(prefix, "OPLASTSORD", "SO")
                                         : series_key(prefix, "OPLASTORD", "OR");
    const int last_invoice = sales_order ? last_invoice_number(sysdir.get()) : -1;

    int n = 0;
    // A store that gives way to another writer reads the series again.
    const auto take = [&]() -> int {
        sysdir_rec row{};
        if (series_read(sysdir.get(), name, row) < 0) return -1;

        // One full cycle at most: a series whose every number is taken gives
        // up rather than looping.
        n = std::atoi(series_value(row).c_str());
        bool found = false;
        for (int tries = 0; tries < series_cycle() && !found; ++tries) {
            n = n >= SERIES_LAST || n < 0 ? 1 : n + 1;
            if (n == last_invoice) continue;
            found = !series_taken(header_handle, series_number_text(n, prefix, false));
        }
        return series_store_found(sysdir.get(), name, row, n, found);
    };
    if (series_take_giving_way(name, take) < 0) return -1;
    std::snprintf(number, OP_NUMBER_SIZE, "%s", series_number_text(n, prefix, false).c_str());
    return 0;
}

const char* op_last_number_keys(const char* number, const char* mode) {
    static char result[3];
    result[0] = '\0';
    if (!number || !prefixes_in_use()) return result;
    const char m = mode ? mode[0] : 'O';
    if (m == 'C' && !syskey_yes("OPPSTPREFX", "00")) return result;
    const std::string text(number, strnlen(number, OP_NUMBER_SIZE - 1));
    const size_t from = m == 'C' ? 2 : 0;
    if (text.size() <= from) return result;
    for (size_t n = 2; n >= 1; --n) {
        const std::string candidate = text.substr(from, n);
        const std::string key = "OPLAST" + candidate + (m == 'I' || m == 'C' ? "IN" : "OR");
        if (key.size() <= sizeof(sysdir_rec{}.key) && syskey_exists(key.c_str())) {
            std::snprintf(result, sizeof result, "%s", candidate.c_str());
            return result;
        }
    }
    return result;
}

int opback_new_number(int header_handle, char* number, int report, const char* order) {
    char fresh[OP_NUMBER_SIZE] = {};
    std::snprintf(fresh, sizeof fresh, "%s", op_last_number_keys(order, "O"));
    if (op_next_number(header_handle, " ", fresh) < 0) {
        if (report) fpopmsg("no_more_numbers", "OPLASTORD");
        return 0;
    }
    std::snprintf(number, OP_NUMBER_SIZE, "%s", fresh);
    return -1;
}

int op_backorder_limit() {
    const int limit = syskey_int("OPBKORDLIM", "00");
    if (limit < 0) return 9;
    return limit > 99 ? 99 : limit;
}

namespace {

// Tells the clerk the refusal key (with its argument), or keeps it where
// the numbering's caller asked.
void backorder_refuse(const opback_numbering* state, const char* key, const std::string& argument) {
    if (state->kept) state->kept->push_back({key, {argument}});
    else fpopmsg(key, argument);
}

// A fresh number for the back order into number. 0; -1 after
// "no_more_numbers".
int backorder_fresh(opback_numbering* state, char* number) {
    if (opback_new_number(state->header_handle, number, state->kept ? 0 : 1, state->original)) return 0;
    if (state->kept) backorder_refuse(state, "no_more_numbers", "OPLASTORD");
    return -1;
}

// Puts candidate into number ("%-10.10s") unless it is too long for the
// order number without the override. 0; -1 after "ord_no_too_big".
int backorder_candidate(opback_numbering* state, const std::string& candidate, char* number) {
    if (candidate.size() > OP_NUMBER_SIZE - 1 && !state->override) {
        backorder_refuse(state, "ord_no_too_big", candidate);
        return -1;
    }
    std::snprintf(number, OP_NUMBER_SIZE, "%-10.10s", candidate.c_str());
    return 0;
}

// The number with its suffix raised by one when it has a suffix below the
// limit; "" when it has none or the suffix has reached the limit.
std::string raised_suffix(const std::string& text, int limit) {
    if (text.size() < 3) return "";
    const int s = order_suffix_len(text.c_str());
    if (s == 0) return "";
    const size_t slash = text.rfind('/');
    const int value = std::atoi(text.c_str() + slash + 1);
    if (value >= limit) return "";
    return text.substr(0, slash + 1) + std::to_string(value + 1);
}

}  // namespace

int opback_number_first(opback_numbering* state, int header_handle, const char* original, char* number,
                        std::vector<op_kept_message>* kept) {
    *state = opback_numbering{};
    state->header_handle = header_handle;
    state->kept = kept;
    std::snprintf(state->original, sizeof state->original, "%s", original ? original : "");
    state->limit = op_backorder_limit();
    state->override = syskey_yes("OPBCKOVRDE", "00") ? 1 : 0;
    const std::string text = number_of(state->original);
    if (state->limit == 0) return backorder_fresh(state, number);
    if (order_suffix_len(text.c_str()) > 0 && text.size() >= 3) {
        const std::string raised = raised_suffix(text, state->limit);
        if (raised.empty()) return backorder_fresh(state, number);
        return backorder_candidate(state, raised, number);
    }
    if (text.size() > 8 && !state->override) {
        backorder_refuse(state, "ord_no_too_big", text);
        return -1;
    }
    return backorder_candidate(state, std::string(rtrim(std::string_view(text).substr(0, 8))) + "/1", number);
}

int opback_number_next(opback_numbering* state, char* number) {
    ++state->attempts;
    if (state->attempts > 2 * BACKORDER_SUFFIX_TRIES) {
        backorder_refuse(state, "numbers_exhausted", "OPLASTORD");
        errcode = DBI_ERROR;
        return -1;
    }
    if (state->limit == 0 || state->attempts > BACKORDER_SUFFIX_TRIES) return backorder_fresh(state, number);
    const std::string raised = raised_suffix(number_of(number), state->limit);
    if (raised.empty()) return backorder_fresh(state, number);
    return backorder_candidate(state, raised, number);
}
