// Finishing an order: what the order's transaction does after the lines,
// up to its commit.
#include <string>

#include "common/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/screen.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "sales/order_entry/order_entry_internal.h"

opord_next opord_finish(opord_run& r, dbi_transaction& txn) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const std::string number = opord_text(h.order_number, 10);
    if (!ophead_rewrite(r.h.header, h, o.x)) {
        fpopmsg("write_failed", number, errcode);
        txn.abort();
        return opord_next::number;
    }
    lp_record_write(5, 1, &o.legal, 8);
    audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
    dbi_unlock(r.h.header, 0);
    lp_record_unlock(1, 8);
    const int committed = txn.commit();
    if (committed < 0) opord_system_error(committed);
    return opord_next::number;
}
