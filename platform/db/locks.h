// Locks between processes on a store: POSIX record locks on one byte each of
// the store's lock file, or the locks of the store's database server, so
// that they vanish with the process that holds them, however it ends. Within
// a process a lock is counted: it is taken on the first acquire and given
// back on the last release.
//
// The byte of a table (its catalogue number) is held shared by every
// process that has the table open and exclusively by an exclusive open.
// Byte 2^39 is the writer's turn of the store. The
// byte of a row lies above 2^40, in a block of 1,024 bytes chosen by a hash
// of the table and the row number's block; neighbouring rows of a table
// have neighbouring bytes.
//
// A process may also queue for a row: it then waits on the lock itself, so
// that the row passes to a waiter the moment its holder lets go, and for no
// longer than the time it was given. While it waits it holds the row's
// waiter byte (2^56 above the row's byte) shared, so that the holder can
// see that somebody waits for it.
//
// The holder of the writer's turn that is refused a row (at once or after
// waiting for it) holds the give-way byte of the row's holder, 2^38 plus
// its process id, shared until its turn ends. A process that waits for the
// turn while its own give-way byte is held gives way: the two would wait
// for each other, the turn's holder asking again for the row while its
// holder waits for the turn.
#pragma once
#include <fcntl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Where the locks of a lock_file are held.
class lock_target {
public:
    virtual ~lock_target() = default;
    // Makes the lock at byte `at` F_RDLCK (shared), F_WRLCK (exclusive) or
    // F_UNLCK (none), never waiting: false when another process holds it in
    // a way that conflicts.
    virtual bool set(uint64_t at, short type) = 0;
    // set and wait for the lock of row `row` of table `table`, whose byte
    // is `at`: a target on a server names a row's lock by its table and
    // number, so that a statement that finds a row can take its lock.
    // Given back by set(at, F_UNLCK) like any other.
    virtual bool set_row(uint64_t at, int64_t, int64_t, short type) { return set(at, type); }
    virtual int wait_row(uint64_t at, int64_t, int64_t, int ms) { return wait(at, ms); }
    // Takes the lock at `at` exclusively, waiting in line for it up to ms
    // milliseconds. 0 when it is held; 1 when the time ran out; 2 when
    // waiting would close a circle of processes that wait for each other
    // (for the writer's turn: also when its holder asked this process to
    // give way).
    virtual int wait(uint64_t at, int ms) = 0;
    // True when another process waits (wait) for the lock at `at`.
    virtual bool awaited(uint64_t) { return false; }
    // This process was refused the lock at `at` (set failed, or wait did
    // not get it): while it holds the writer's turn, the lock's holder is
    // asked to give way should it wait for the turn.
    virtual void refused(uint64_t) {}
    // This process now holds the lock at `at` that it was refused.
    virtual void granted(uint64_t) {}
    // The writer's turn ends: whoever was asked to give way is let be.
    virtual void turn_ending() {}
    // Whether this process holds any row as it waits for the writer's
    // turn: one that holds none keeps nobody waiting, so it never gives
    // way, however long ago it was asked to.
    virtual void holding_rows(bool) {}
    // True when locks this target granted are no longer held although they
    // were not given back (the server's session that held them ended).
    // sure asks the server rather than judge by what is known already.
    // Once it has answered true, the target holds nothing.
    virtual bool lost(bool) { return false; }
    // In the child of a fork: the parent's locks are not the child's.
    virtual void forget() {}
    // Gives back every lock at `ats` at once (the end of a transaction):
    // a target on a server does it in one exchange.
    virtual void unset_all(const std::vector<uint64_t>& ats) {
        for (uint64_t at : ats) set(at, F_UNLCK);
    }
};

class lock_file {
public:
    lock_file() = default;
    ~lock_file();
    lock_file(const lock_file&) = delete;
    lock_file& operator=(const lock_file&) = delete;

    // Opens (creating) the lock file; false with the reason in err.
    bool open(const std::string& path, std::string& err);
    // Holds the locks with target instead of a lock file.
    void attach(std::unique_ptr<lock_target> target) { target_ = std::move(target); }

    // Row locks: false when another process holds the row.
    bool row_acquire(int64_t table, int64_t row);
    void row_release(int64_t table, int64_t row);
    // row_release of each (table, row), the locks that fall free given
    // back together.
    void rows_release(const std::vector<std::pair<int64_t, int64_t>>& rows);
    // True when this process holds the row.
    bool row_held(int64_t table, int64_t row) const;
    // Counts as row_acquire does a row lock that the target has taken by
    // itself, in the exchange of a read that found the row (see
    // pg_lock_read in pg_settings.h).
    void row_taken(int64_t table, int64_t row);
    // Where the locks are held (null before open or attach).
    lock_target* target() const { return target_.get(); }
    // The byte of a row.
    static uint64_t row_byte(int64_t table, int64_t row);
    // Takes the row, waiting in line up to ms milliseconds while another
    // process holds it: true when it is held (counted as row_acquire).
    bool row_wait(int64_t table, int64_t row, int ms);
    // True when another process waits in line for a row this process holds.
    bool rows_awaited() const;
    // The writer's turn of the store: one process at a time writes, and
    // the others wait for it in line, up to ms milliseconds. 0 when this
    // process has it; 1 when the time ran out; 2 when waiting would close
    // a circle (its holder waits for, or was refused and may ask again
    // for, a row this process holds): answered at once, or as soon as the
    // holder is refused such a row during the wait.
    int writer_turn(int ms);
    void writer_turn_end();
    // True when row locks this process held here were lost without being
    // given back (see lock_target::lost); their counts are then dropped, as
    // nothing is held any more. The locks of the open tables are taken
    // again where they can be.
    bool lost(bool sure);

    // Table locks: false when another process holds the table in the way
    // that conflicts (any exclusive, or for an exclusive any holder).
    bool table_acquire(int64_t table, bool exclusive);
    void table_release(int64_t table, bool exclusive);

    // In the child of a fork: record locks are not inherited, so the
    // counts of the parent's locks are dropped.
    void forget() {
        rows_.clear();
        tables_.clear();
        if (target_) target_->forget();
    }

private:
    struct count {
        int shared = 0;
        int exclusive = 0;
    };
    bool set(uint64_t at, short type) { return target_ && target_->set(at, type); }

    std::unique_ptr<lock_target> target_;
    std::unordered_map<uint64_t, int> rows_;
    std::unordered_map<int64_t, count> tables_;
};
