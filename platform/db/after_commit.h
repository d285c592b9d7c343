// Work outside the stores that must follow the fate of a transaction.
#pragma once
#include <functional>

// Work outside the stores (a line appended to a text file) that must
// happen only for changes that were kept: outside a transaction it runs at
// once; inside one it runs when the outermost commit has committed, and is
// forgotten when the transaction is aborted or its commit fails. errcode is
// kept.
void dbi_after_commit(std::function<void()> work);

// Work that must wait until no write of this process is open, mostly what
// a clerk is to be told: on SQLite a transaction that has written holds the
// company's one write lock until it ends, so no pop-up may wait for a key
// inside one. Outside a transaction the work runs at once (committed
// true). Inside one it runs once the outermost transaction has ended,
// told whether that one committed: an abort at any depth, or a commit that
// fails, gives false. A discrete transaction inside an ordinary one does
// not end it: work added there follows the ordinary transaction. Work
// added inside a discrete transaction alone follows that one. Either way
// it runs only once neither kind is open, in the order it was added; work
// added while such work runs runs too. Work still waiting when the process
// ends (the runtime's fatal end or its finish) is forgotten: nobody is
// there to be told. errcode is kept.
void dbi_after_end(std::function<void(bool committed)> work);
