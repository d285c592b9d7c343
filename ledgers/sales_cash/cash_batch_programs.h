// The programs of the sales ledger that post a stored batch of cash
// receipts (cash_entry, slcash.m) or of customer refunds (refund_entry,
// slrefd.m): the clerk names the batch and the sales cash and refund
// posting run posts it, asking its own questions. Entering the records of
// a batch is not part of them.
#pragma once

#include "platform/screen/tmain.h"

int cash_entry(program_params params);
int refund_entry(program_params params);
