/*
 * Turns a status code and mode flags into a slot, the slot into a message key and the key into
 * screen text. The looked-up texts are shared in one static table, which op_status_text refills
 * when the flags differ from those of the last fill; op_status_key goes straight to the key and
 * never touches that table. The picking text is built apart from both, in a buffer of its own.
 */
#include "common/orders/order_status/order_status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/forms.h"

namespace {

constexpr int STATUS_SLOTS = 12;
constexpr int TEXT_WIDTH = 80;  // 79 characters and NUL

// The texts of slots 1 to 12 (index 0 unused) for the flags last asked.
struct status_texts {
    bool filled = false;
    int flags = 0;
    char text[STATUS_SLOTS + 1][TEXT_WIDTH] = {};
};
status_texts texts;

// The slot of a status: its leading digits, or 10 'S', 11 'Q', 12 'C'; 0
// for anything that is not a status code.
int slot_of(const char* status) {
    if (!status) return 0;
    switch (status[0]) {
    case 'S': return 10;
    case 'Q': return 11;
    case 'C': return 12;
    default: break;
    }
    // Only 1 to 9 count as numbers: "12" gives 0, so slots 10 to 12 are reached by their letters
    // alone. Text without leading digits, such as "X", also gives 0.
    const int n = std::atoi(status);
    return n >= 1 && n <= 9 ? n : 0;
}

const char* key_of_slot(int slot, int flags) {
    // Indexed by slot, so the order of the entries must match the numbers slot_of returns.
    static const char* const fixed[STATUS_SLOTS + 1] = {
        "",
        "forward_order",
        "credit_stopped",
        "credit_stop_border",
        "back_order",
        "awaiting_despatch",
        "despatch_note_sent",
        "order_despatched",
        "order_invoiced",
        "order_deleted",
        "standard_order",
        "quotation",
        "consolidated",
    };
    if (slot == 7 || slot == 8) {
        // Tested before the credit note bit, so flags 0x208 with slot 7 give "credit_reclaim".
        if (flags & OP_STATUS_CREDIT_RECLAIM) return slot == 7 ? "credit_reclaim" : "credit_reclaim_sent";
        if (flags & OP_STATUS_CREDIT_NOTE) return slot == 7 ? "credit_note" : "credit_note_sent";
    }
    return slot >= 1 && slot <= STATUS_SLOTS ? fixed[slot] : "";
}

void fill(int flags) {
    texts.filled = true;
    texts.flags = flags;
    for (int slot = 1; slot <= STATUS_SLOTS; ++slot)
        std::snprintf(texts.text[slot], TEXT_WIDTH, "%s", fmsg(key_of_slot(slot, flags)).c_str());
}

}  // namespace

const char* op_status_key(const char* status, int mode_flags) { return key_of_slot(slot_of(status), mode_flags); }

void op_status_text(const char* form, const char* status, int mode_flags, const char* hold) {
    errcode_kept kept;
    // Compares the whole flag word: going from 0 to 16 refills the table although the keys stay
    // the same.
    if (!texts.filled || texts.flags != mode_flags) fill(mode_flags);
    const int slot = slot_of(status);
    const std::string held = hold && hold[0] == 'H' ? fmsg("order_held") : std::string();
    putfield(form, "hold_message", held, "status_message", slot ? texts.text[slot] : "");
}

const char* openq_picked_text(const char* picking_list, int short_form) {
    static char text[TEXT_WIDTH];
    const errcode_kept kept;
    std::string number = picking_list ? picking_list : "";
    while (!number.empty() && number.back() == ' ') number.pop_back();
    // Trailing blanks are already gone, so " 17  " becomes "17" here and an all-blank number stays
    // empty, which selects the not-picked texts.
    const size_t first = number.find_first_not_of(' ');
    number = first == std::string::npos ? "" : number.substr(first);
    const std::string value = number.empty() ? fmsg(short_form ? "not_picked_flag" : "not_picked")
                              : short_form   ? fmsg("picked_flag")
                                             : fmsg("picked", number);
    std::snprintf(text, sizeof text, "%.79s", value.c_str());
    return text;
}
