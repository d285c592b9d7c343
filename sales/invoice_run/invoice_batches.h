// The register of invoice batches, slbataud.m: one row per batch of
// slinv.m (kind 'I'), whose state says what the batch still waits for. A
// run registers its batch with its first document and settles it once its
// spool jobs are closed and its posting is done; the next run finds a
// batch that a killed run left behind, prints its documents again and, where
// the run posts to the sales ledger, posts it.
#pragma once
#include <string>
#include <vector>

// The states of a batch.
constexpr char INVP_BATCH_PRINTING = 'O';  // a run writes it: its documents stand in spool jobs not yet closed
constexpr char INVP_BATCH_ENTERED = 'E';   // its documents are closed; invoices of it await their posting
constexpr char INVP_BATCH_POSTED = 'P';    // every invoice of it is posted

// Registers the batch in the state, inside the caller's transaction: a
// batch without a row gets one; a row in another state takes the state when
// a run begins the batch (INVP_BATCH_PRINTING) or when a posted batch takes
// a new invoice. 0 registered; the failed read's or write's status
// otherwise.
int invp_register_batch(const char* batch, char state);

// What the earlier runs left: the batches whose run was killed while it
// printed them (their run gone: nobody holds their batch table), and, when
// posting is set, those of them and the entered batches that may hold
// invoices still to post. The run's own batch is passed by. Oldest first.
struct invp_batches_left {
    std::vector<std::string> unprinted;
    std::vector<std::string> unposted;
};
invp_batches_left invp_find_batches_left(const char* own_batch, bool posting);

// Whether a row of the batch in slinv.m is not posted yet.
bool invp_batch_unposted(const char* batch);

// Settles a batch whose documents are closed, in a transaction of its own:
// entered while an invoice of it is unposted, else posted. Nothing for a
// batch without a row. 0, or the failed read's or write's status.
int invp_settle_batch(const char* batch);
