// Work that must come before a transaction writes anything.
#pragma once
#include <functional>

// While a dbi_first_write_scope lasts, the first write of each ordinary
// transaction (the write that takes its first store) runs the scope's
// work before any store is taken for writing. On SQLite a transaction
// that has written holds the company's one write lock until it ends, so a
// lock the transaction will need is taken there: a wait for it (a row
// another user holds, behind a pop-up) then keeps no other writer back.
// The work answers a status: a negative one fails that write with it,
// writing nothing, and the next write of the transaction runs the work
// again. When the store then refuses the write (it gave way to another
// writer that waits for a row this process holds, or stayed busy),
// give_back runs before the write answers: what the work took goes back,
// so that the other writer, which may need it, goes first, and the next
// write takes it again. Writes outside a transaction, and those of a
// discrete transaction that takes its store by itself, run no work; nor
// does a transaction that had written when the scope began. Scopes nest:
// each one's work runs, the oldest first. errcode is kept when the work
// succeeds; the work itself writes nothing.
class dbi_first_write_scope {
public:
    dbi_first_write_scope(std::function<int()> work, std::function<void()> give_back);
    ~dbi_first_write_scope();
    dbi_first_write_scope(const dbi_first_write_scope&) = delete;
    dbi_first_write_scope& operator=(const dbi_first_write_scope&) = delete;

private:
    std::function<int()> work_;
    std::function<void()> give_back_;
};
