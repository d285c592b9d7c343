// Work outside the stores that must follow the fate of a transaction.
#pragma once
#include <functional>

// Work outside the stores (a line appended to a text file) that must
// happen only for changes that were kept: outside a transaction it runs at
// once; inside one it runs when the outermost commit has committed, and is
// forgotten when the transaction is aborted or its commit fails. errcode is
// kept.
void dbi_after_commit(std::function<void()> work);

// Work that must not be done while a store is taken for writing (a message
// that waits for the user): it runs at once when no store is; else as soon
// as the transactions that hold them have ended, committed or not (an
// abort gives everything back at once, also one inside a transaction).
// errcode is kept.
void dbi_after_writes(std::function<void()> work);
