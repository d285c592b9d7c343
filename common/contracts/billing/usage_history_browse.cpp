// The usage history of one covered item and usage type, newest first: the
// readings of a metered usage type, else the consumption with its orders
// and products. The reading being entered can stand first as a new line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr int kKey = 69;
constexpr const char* kNewLineSequence = "999999";

struct history_screen {
    char row[RB_USAGE_ROW + 1] = {};
    bool ended_by_f8 = false;
    bool with_actions = false;
    std::string quantity_format;
};

history_screen* shown = nullptr;

const char* sequence_text(const void* value, int32_t) {
    static std::string text;
    const char* row = static_cast<const char*>(value);
    const std::string sequence(rtrim(field_text(row + 63, 6)));
    text = sequence == kNewLineSequence ? fmsg("new_hist") : sequence;
    return text.c_str();
}

const char* date_text(const void* value, int32_t) {
    static std::string text;
    std::int32_t day = 0;
    std::memcpy(&day, value, sizeof day);
    text = day > 0 ? datconv(day) : std::string();
    return text.c_str();
}

const char* quantity_text(const void* value, int32_t) {
    static char text[32];
    double number = 0;
    std::memcpy(&number, value, sizeof number);
    std::snprintf(text, sizeof text, "%s", rb_fmt_or_blank(shown ? shown->quantity_format.c_str() : "%-20f", number, 0));
    return text;
}

int history_key(lb_browse* b, void* data) {
    history_screen& s = *static_cast<history_screen*>(data);
    const bool paging = b->list && b->list->count > b->lines;
    fkeys(fnkey_prompt({"1", paging ? "f3_f6_f7_a" : "", s.with_actions ? "f8_post" : "", "f9_confirm", "10"}));
    allowkey({1, 3, 6, 7, 8, 9, 10, 31, 33, 34, 35, 36, 0});
    const int key = getkey();
    allowkey({0});
    if (key >= 1 && key <= 14) fnkey = key;
    return gotkey;
}

int history_post(lb_browse*, void* data) {
    static_cast<history_screen*>(data)->ended_by_f8 = true;
    return 0;
}

}  // namespace

void RBUsageHistoryBrowse(long reading_date, long effective_date, const char* value_type, const char* value_status,
                          double reading_value, double free_quantity, double quantity_used, const char* contract,
                          const char* user, const char* group, const char* system, const char* component,
                          const char* usage_type, int with_new_line, int with_actions) {
    const app_context_scope app("rb", "usage_history", 0);
    char type_row[RB_USAGE_TYPE_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", usage_type ? usage_type : "");
    const bool found = FileRead(RB_USAGE_TYPE, 2, 'D', 1, key, 0, type_row, 0) != 0;
    // Only an exact "Y" makes the type metered: the readings are shown
    // only then, the consumption otherwise.
    const bool metered = found && type_row[75] == 'Y';
    const char* form = metered ? "browse" : "consumeables";

    ll_list list{};
    list.data_size = RB_USAGE_ROW;
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_offset[0] = 0;
    list.key_length[0] = kKey;
    ll_create(&list);
    if (with_new_line) {
        char line[RB_USAGE_ROW + 1] = {};
        std::snprintf(line, kKey + 1, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%6s", contract ? contract : "",
                      user ? user : "", group ? group : "", system ? system : "", component ? component : "",
                      usage_type ? usage_type : "", kNewLineSequence);
        const std::int32_t effective = static_cast<std::int32_t>(effective_date);
        const std::int32_t reading = static_cast<std::int32_t>(reading_date);
        std::memcpy(line + 70, &effective, 4);
        std::memcpy(line + 74, &reading, 4);
        std::memcpy(line + 82, &reading_value, 8);
        std::memcpy(line + 90, &quantity_used, 8);
        std::memcpy(line + 115, &free_quantity, 8);
        std::snprintf(line + 217, 2, "%s", value_type ? value_type : "");
        std::snprintf(line + 123, 2, "%s", value_status ? value_status : "");
        line[219] = 'Y';
        ll_write(&list, line);
    }
    char row[RB_USAGE_ROW + 1] = {};
    int first = 1;
    while (RBNextUsageRecord(1, contract, user, group, system, component, usage_type, row, &first))
        if (row[219] == 'Y') ll_write(&list, row);

    history_screen s;
    s.with_actions = with_actions != 0;
    s.quantity_format = rb_utype_printfmt(usage_type ? usage_type : "");
    shown = &s;
    lb_browse b;
    lb_init(&b, &list, s.row, form, "record");
    for (int slot : {2, 35, 36}) lb_clear_action(&b, slot);
    if (with_actions) {
        lb_set_action(&b, 0, history_key, &s);
        lb_set_action(&b, 8, history_post, &s);
    }
    lb_column_fmt(&b, s.row, "record", sequence_text, 0);
    lb_column_fmt(&b, s.row + 70, "effective_date", date_text, 0);
    if (metered) {
        lb_column_fmt(&b, s.row + 74, "reading_date", date_text, 0);
        lb_column_fmt(&b, s.row + 82, "reading_value", quantity_text, 0);
        lb_column_fmt(&b, s.row + 90, "quantity_used", quantity_text, 0);
        lb_column_fmt(&b, s.row + 115, "free_quantity", quantity_text, 0);
        lb_column(&b, s.row + 217, "value_type");
    } else {
        lb_column_fmt(&b, s.row + 90, "quantity_used", quantity_text, 0);
        lb_column(&b, s.row + 106, "unit_code_tran");
        lb_column(&b, s.row + 127, "product");
        lb_column(&b, s.row + 148, "service");
        lb_column(&b, s.row + 190, "order_no");
        lb_column(&b, s.row + 201, "order_line_no");
        lb_column(&b, s.row + 221, "price_category");
    }
    lb_column(&b, s.row + 123, "value_status");
    lb_column(&b, s.row + 53, "usage_type");
    lb_set_key(&b, 0, 'D');
    lb_search(&b, "", 1);
    for (;;) {
        const int got = lb_dispatch(&b);
        if (got == 1 || s.ended_by_f8 || (got == 9 && list.count > 0)) break;
    }
    lb_close(&b);
    fkeys("");
    ll_destroy(&list);
    shown = nullptr;
    if (s.ended_by_f8) gotkey = 8;
}
