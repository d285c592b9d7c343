#include "common/ledgers/sales_journal_posting/sales_journal_posting.h"

#include "platform/base/messages.h"

// The run is being built: until then it refuses, so that no batch is ever
// reported posted without having been.
sl_jrn_outcome sl_jrn_post(const char*) {
    sl_jrn_stop_message(1);
    return SL_JRN_STOPPED;
}

void sl_jrn_stop_message(int) {}

void sl_item_set_rates(const slitem_row&, slitem_x&, const char*) {}
