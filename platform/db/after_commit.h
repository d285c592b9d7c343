// Work outside the stores that must follow the fate of a transaction.
#pragma once
#include <functional>

// Work outside the stores (a line appended to a text file) that must
// happen only for changes that were kept: outside a transaction it runs at
// once; inside one it runs when the outermost commit has committed, and is
// forgotten when the transaction is aborted or its commit fails. errcode is
// kept.
void dbi_after_commit(std::function<void()> work);
