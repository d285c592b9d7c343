// Locks between processes on a store: POSIX record locks on one byte each of
// the store's lock file, or the locks of the store's database server, so
// that they vanish with the process that holds them, however it ends. Within
// a process a lock is counted: it is taken on the first acquire and given
// back on the last release.
//
// The byte of a table (its catalogue number) is held shared by every
// process that has the table open and exclusively by an exclusive open. The
// byte of a row lies above 2^40, at a hash of table and row number.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// Where the locks of a lock_file are held.
class lock_target {
public:
    virtual ~lock_target() = default;
    // Makes the lock at byte `at` F_RDLCK (shared), F_WRLCK (exclusive) or
    // F_UNLCK (none), never waiting: false when another process holds it in
    // a way that conflicts.
    virtual bool set(uint64_t at, short type) = 0;
    // In the child of a fork: the parent's locks are not the child's.
    virtual void forget() {}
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
    // True when this process holds the row.
    bool row_held(int64_t table, int64_t row) const;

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
    static uint64_t row_byte(int64_t table, int64_t row);

    std::unique_ptr<lock_target> target_;
    std::unordered_map<uint64_t, int> rows_;
    std::unordered_map<int64_t, count> tables_;
};
