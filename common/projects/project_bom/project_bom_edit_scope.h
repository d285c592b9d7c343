// The unit of work of the bill-of-materials tree maintenance and of the
// actuals booking: every write, rewrite and erase they make goes through
// here, so that an operation that fails halfway leaves nothing of itself.
//
// Outside any transaction a scope opens one, and a failure aborts it.
// Inside a caller's transaction an abort would end the caller's work
// whole (transactions nest, and any abort aborts them all), although a
// failed booking on the tree must not cost the caller its posting: there
// a failure puts back, newest first, every row the scope had written,
// changed or erased, and the caller's transaction goes on. A scope that
// succeeds hands what it did to the scope around it, so that a failure
// further out undoes it too.
#pragma once

class pb_edit_scope {
public:
    pb_edit_scope();
    // A scope that was neither committed nor failed fails.
    ~pb_edit_scope();
    pb_edit_scope(const pb_edit_scope&) = delete;
    pb_edit_scope& operator=(const pb_edit_scope&) = delete;
    // Ends the scope's level of the transaction: -1 when it committed (or
    // joined the caller's), 0 when the commit failed (errcode the status).
    int commit();
    // Undoes the scope's work as described above; errcode is kept.
    void fail();

private:
    bool in_caller_transaction_;
    int begun_;
    unsigned mark_;
    bool done_ = false;
};

// The writes of a scope, on slot 2 of the file, each checked: true when
// done (errcode the status otherwise). pb_rewrite and pb_erase act on the
// row of key (the first key_length bytes of the row), read again with its
// lock so that its image before the change is kept for the undo; the lock
// is the caller's until the transaction ends.
bool pb_write(int file, const void* row);
bool pb_rewrite(int file, const void* row);
bool pb_erase(int file, const char* key);
// The length of key 1 of the tree's tables (the leading bytes of a row).
int pb_key_length(int file);
