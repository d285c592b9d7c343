/*
 * Keeps sums of posting lines in a linked list held in key order. cursum_init has to come first;
 * cursum_add then finds the entry of the same key and adds to it, or writes a new one; cursum_next
 * steps through the entries and takes the key apart again. The layout of the key text is therefore
 * shared by cursum_add and cursum_next and must change in both together.
 */
#include "common/ledgers/posting_file/posting_summary.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/ledgers/currencies/currency_conversion.h"
#include "platform/base/strings.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

namespace {

#pragma pack(push, 1)
// The list stores entries as raw bytes of this size, so the layout is fixed. Packed, the four
// texts take 45 + 9 + 11 + 2 = 67 bytes, and three numbers of 8 bring that to 91, where euro_rates
// begins.
struct summary_entry {
    char key[CURSUM_KEY + 1];
    char field_a[9];
    char field_b[11];
    char op[2];
    double amount1;
    double amount2;
    double rate;
    rate_record euro_rates;
    char code[3][11];
};
#pragma pack(pop)
static_assert(sizeof(summary_entry) == 259, "posting summary entry");
static_assert(offsetof(summary_entry, amount1) == 67 && offsetof(summary_entry, euro_rates) == 91);

const char* text(const char* s) { return s ? s : ""; }

// Copies a piece of the key into out (width + 1 bytes).
void key_part(char* out, const char* key, size_t from, size_t width) {
    std::memcpy(out, key + from, width);
    out[width] = '\0';
}

}  // namespace

void cursum_init(ll_list* list) {
    std::memset(list, 0, sizeof *list);
    // ll_create gets its settings from these fields, so they are filled in before the call.
    list->data_size = sizeof(summary_entry);
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = 0;
    list->key_length[0] = CURSUM_KEY;
    ll_create(list);
}

void cursum_add(ll_list* list, const char* kind, const char* currency, double amount1, double amount2, double rate,
                const char* op, const char* group, const char* subcode, const char* field_a,
                const char* posting_code, const char* reference, const char* date, const char* field_b,
                const char* code1, const char* code2, const char* code3) {
    summary_entry e{};
    // The pieces start at kind 0, group 1, sub-code 5, currency 7, posting code 10, reference 26
    // and date 36, and end at 44. Each is cut and padded to its width, so a short or long text
    // cannot shift its neighbours; cursum_next relies on these offsets.
    std::snprintf(e.key, sizeof e.key, "%1.1s%-4.4s%-2.2s%-*.*s%-16.16s%-10.10s%-8.8s", text(kind), text(group),
                  text(subcode), 3, 3, text(currency), text(posting_code), text(reference), text(date));
    summary_entry found{};
    // found is a copy of the whole entry, so the carried fields and analysis codes of the first
    // line survive the rewrite.
    if (ll_read(list, 'D', 0, e.key, &found)) {
        found.amount1 += amount1;
        found.amount2 += amount2;
        found.rate = rate;
        field_set(found.op, text(op));
        ll_rewrite(list, &found);
        return;
    }
    if (intphase_check()) field_set(e.field_a, text(field_a));
    field_set(e.field_b, text(field_b));
    e.amount1 = amount1;
    e.amount2 = amount2;
    field_set(e.code[0], text(code1));
    field_set(e.code[1], text(code2));
    field_set(e.code[2], text(code3));
    if (using_da0659()) {
        e.euro_rates = curr_last_rate();
        e.rate = 0;
    } else {
        e.rate = rate;
        field_set(e.op, text(op));
    }
    ll_write(list, &e);
}

int cursum_next(ll_list* list, int first, char* kind, char* currency, double* amount1, double* amount2,
                double* rate, char* op, char* group, char* subcode, char* field_a, char* posting_code,
                char* reference, char* date, char* field_b, char* code1, char* code2, char* code3, const char* mode) {
    summary_entry e{};
    if (!ll_read(list, first ? 'F' : 'N', 0, nullptr, &e)) return 0;
    key_part(kind, e.key, 0, 1);
    key_part(group, e.key, 1, 4);
    key_part(subcode, e.key, 5, 2);
    key_part(currency, e.key, 7, 3);
    std::memcpy(field_a, e.field_a, sizeof e.field_a);
    std::memcpy(field_b, e.field_b, sizeof e.field_b);
    *amount1 = -e.amount1;
    *amount2 = -e.amount2;
    *rate = e.rate;
    std::memcpy(op, e.op, sizeof e.op);
    if (intphase_check()) {
        key_part(posting_code, e.key, 10, 16);
        key_part(reference, e.key, 26, 10);
        key_part(date, e.key, 36, 8);
    }
    if (using_da0659()) curr_set_last_rate(e.euro_rates);
    if (!mode || std::strcmp(mode, "BATCH") != 0) {
        std::memcpy(code1, e.code[0], sizeof e.code[0]);
        std::memcpy(code2, e.code[1], sizeof e.code[1]);
        std::memcpy(code3, e.code[2], sizeof e.code[2]);
    }
    return 1;
}

const char* pl_trans_key(const char* account, const char* reference) {
    static char key[19];
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s", 8, 8, text(account), 10, 10, text(reference));
    return key;
}
