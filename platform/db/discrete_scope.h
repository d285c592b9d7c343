// A discrete transaction held by a scope.
#pragma once

// A discrete transaction owned by a scope, for the writes of a run's own
// work tables: they commit at the scope's end whatever becomes of a
// surrounding transaction, so that the work directory's store, which every
// clerk's work tables share, is not held while a program waits for its
// clerk with a surrounding transaction open. errcode stays as the scope's
// last call left it, unless the commit fails.
class dbi_discrete_scope {
public:
    dbi_discrete_scope();
    ~dbi_discrete_scope();
    dbi_discrete_scope(const dbi_discrete_scope&) = delete;
    dbi_discrete_scope& operator=(const dbi_discrete_scope&) = delete;

private:
    int status_;
};
