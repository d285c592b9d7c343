#include "platform/db/locks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t waiter_offset = uint64_t{1} << 56;
constexpr uint64_t give_way_base = uint64_t{1} << 38;  // plus a process id
constexpr uint64_t turn_byte = uint64_t{1} << 39;
// How often a process that waits for the writer's turn looks whether the
// turn's holder asked it to give way.
constexpr long turn_look_ns = 5 * 1000000L;
// How long a holder of the turn goes on asking for a row whose holder
// waits for the turn (the wait would close a circle): asked to give way,
// that holder does so at its next look.
constexpr int circle_grace_ms = 200;
constexpr int lock_file_count = 16;
// Row bytes lie from row_base up; rows whose numbers share all but their
// last row_block_bits bits form a block of neighbouring bytes.
constexpr uint64_t row_base = uint64_t{1} << 40;
constexpr int row_block_bits = 10;

// The signal that ends a wait for a record lock when its time is up. Its
// handler does nothing: the signal only interrupts the waiting call.
int wait_signal() {
    static const int sig = [] {
        const int s = SIGRTMIN + 5;
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_DFL) {
            struct sigaction sa {};
            sa.sa_handler = [](int) {};
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = 0;  // no restart: the wait returns EINTR
            sigaction(s, &sa, nullptr);
        }
        return s;
    }();
    return sig;
}

struct flock byte_lock(uint64_t at, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(at);
    fl.l_len = 1;
    return fl;
}

// POSIX record locks on the bytes of the lock files. The system keeps the
// record locks of a file in one list that every new lock walks, so a
// transaction holding thousands of rows would slow with each row it takes.
// Two things keep that list short: the rows are spread over several files
// by their byte, each byte always in the same file; and neighbouring rows
// of a table have neighbouring bytes in one file (see row_byte), which the
// system holds as one lock of a span, so the rows a transaction writes
// together (an order's lines) cost a few entries, not one each.
class file_target final : public lock_target {
public:
    explicit file_target(std::vector<int> fds) : fds_(std::move(fds)) {}
    // Closing the descriptors gives back every lock of the process.
    ~file_target() override {
        for (int fd : fds_) close(fd);
    }
    bool set(uint64_t at, short type) override {
        struct flock fl = byte_lock(at, type);
        // Never waits: a held lock answers at once.
        return fcntl(fd_of(at), F_SETLK, &fl) == 0;
    }

    int wait(uint64_t at, int ms) override {
        const bool turn = at == turn_byte;
        // Behind those already in line, if any.
        if (!awaited(at) && set(at, F_WRLCK)) {
            if (turn) turn_held_ = true;
            else granted(at);
            return 0;
        }
        if (turn && asked_to_give_way()) return 2;
        if (!turn) refused(at);
        if (ms <= 0) return 1;
        // Seen by the holder for as long as this process waits.
        struct flock mark = byte_lock(at + waiter_offset, F_RDLCK);
        const bool marked = fcntl(fd_of(at), F_SETLK, &mark) == 0;
        const int got = wait_blocking(at, ms, turn);
        if (marked) {
            mark.l_type = F_UNLCK;
            fcntl(fd_of(at), F_SETLK, &mark);
        }
        if (got == 0) {
            if (turn) turn_held_ = true;
            else granted(at);
        }
        return got;
    }

    void refused(uint64_t at) override {
        if (!turn_held_) return;
        struct flock fl = byte_lock(at, F_WRLCK);
        if (fcntl(fd_of(at), F_GETLK, &fl) != 0) return;
        const pid_t holder = fl.l_type == F_UNLCK ? 0 : fl.l_pid;
        // Whoever held the row before has let go of it.
        let_be(at, holder);
        const asked_row a{holder, at};
        if (holder <= 0 || std::find(asked_.begin(), asked_.end(), a) != asked_.end()) return;
        if (!asking(holder) && !set(give_way_of(holder), F_RDLCK)) return;
        asked_.push_back(a);
    }

    void granted(uint64_t at) override {
        if (!asked_.empty()) let_be(at, 0);
    }

    void turn_ending() override {
        for (const auto& a : asked_) set(give_way_of(a.holder), F_UNLCK);
        asked_.clear();
        turn_held_ = false;
    }

    void holding_rows(bool holding) override { holding_rows_ = holding; }

    void forget() override {
        asked_.clear();
        turn_held_ = false;
    }

    bool awaited(uint64_t at) override {
        struct flock fl = byte_lock(at + waiter_offset, F_WRLCK);
        // Finds only other processes' locks: this process never conflicts
        // with itself.
        return fcntl(fd_of(at), F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    }

private:
    // A row this process was refused while it held the writer's turn, and
    // the process that held it then.
    struct asked_row {
        pid_t holder;
        uint64_t at;
        bool operator==(const asked_row&) const = default;
    };

    static uint64_t give_way_of(pid_t p) { return give_way_base + static_cast<uint64_t>(p); }
    bool asking(pid_t holder) const {
        return std::any_of(asked_.begin(), asked_.end(), [holder](const asked_row& a) { return a.holder == holder; });
    }

    // Asks no longer for the row at `at` from holders other than keep; a
    // holder none of whose rows is asked for is let be.
    void let_be(uint64_t at, pid_t keep) {
        for (auto it = asked_.begin(); it != asked_.end();) {
            if (it->at != at || it->holder == keep) {
                ++it;
                continue;
            }
            const pid_t holder = it->holder;
            it = asked_.erase(it);
            if (!asking(holder)) set(give_way_of(holder), F_UNLCK);
        }
    }

    // True when the holder of the writer's turn asked this process to give
    // way (holds its give-way byte).
    bool asked_to_give_way() {
        // An ask outlives the row it was for: its asker keeps it until its
        // own turn ends, although the row was let go of meanwhile.
        if (!holding_rows_) return false;
        const uint64_t way = give_way_of(getpid());
        struct flock fl = byte_lock(way, F_WRLCK);
        return fcntl(fd_of(way), F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    }

    // A blocking lock call, interrupted by a timer of this thread when the
    // time is up. The timer goes on firing at short intervals after that,
    // so that a signal that came before the call began to wait cannot
    // leave it waiting for ever. A wait for the writer's turn is woken at
    // those intervals from the start, to look whether it must give way.
    int wait_blocking(uint64_t at, int ms, bool turn) {
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(ms);
        const auto grace = start + std::chrono::milliseconds(std::min(ms, circle_grace_ms));
        struct sigevent sev {};
        sev.sigev_notify = SIGEV_THREAD_ID;
        sev.sigev_signo = wait_signal();
        sev._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        timer_t timer {};
        if (timer_create(CLOCK_MONOTONIC, &sev, &timer) != 0) return 1;
        struct itimerspec when {};
        if (turn) {
            when.it_value.tv_nsec = turn_look_ns;
        } else {
            when.it_value.tv_sec = ms / 1000;
            when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
        }
        when.it_interval.tv_nsec = turn_look_ns;
        timer_settime(timer, 0, &when, nullptr);
        int got = 1;
        for (;;) {
            struct flock fl = byte_lock(at, F_WRLCK);
            if (fcntl(fd_of(at), F_SETLKW, &fl) == 0) {
                got = 0;
                break;
            }
            const int why = errno;
            const auto now = std::chrono::steady_clock::now();
            // EDEADLK: the holder waits, directly or not, for this process.
            // A holder that waits for this process's turn is asked to give
            // way, and the row is asked for again until it has.
            if (why == EDEADLK) {
                if (!turn && turn_held_ && now < grace) {
                    refused(at);
                    usleep(1000);
                    continue;
                }
                got = 2;
                break;
            }
            if (why != EINTR || now >= deadline) break;
            if (turn && asked_to_give_way()) {
                got = 2;
                break;
            }
        }
        timer_delete(timer);
        return got;
    }

    // The file of a byte (a waiter's mark goes with its byte). A row's
    // byte goes by its block, so that a block's rows share one file.
    int fd_of(uint64_t at) const {
        const uint64_t unit = at >= row_base ? at >> row_block_bits : at;
        return fds_[(unit ^ (unit >> 17)) % fds_.size()];
    }

    std::vector<int> fds_;
    bool turn_held_ = false;
    bool holding_rows_ = true;
    std::vector<asked_row> asked_;  // their holders are asked to give way
};

}  // namespace

lock_file::~lock_file() = default;

bool lock_file::open(const std::string& path, std::string& err) {
    std::vector<int> fds;
    for (int i = 0; i < lock_file_count; ++i) {
        const std::string name = i == 0 ? path : path + "." + std::to_string(i);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
        if (fd < 0) {
            err = std::strerror(errno);
            for (int opened : fds) close(opened);
            return false;
        }
        fds.push_back(fd);
    }
    target_ = std::make_unique<file_target>(std::move(fds));
    return true;
}

// The block of a row is a hash of the table and the row number less its
// last bits; within the block the row keeps those bits, so rows written one
// after another lie side by side.
uint64_t lock_file::row_byte(int64_t table, int64_t row) {
    const uint64_t number = static_cast<uint64_t>(row);
    uint64_t h = 1469598103934665603ull;
    for (uint64_t v : {static_cast<uint64_t>(table), number >> row_block_bits}) {
        for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
    }
    const uint64_t block = h & ((uint64_t{1} << (52 - row_block_bits)) - 1);
    return row_base + (block << row_block_bits) + (number & ((uint64_t{1} << row_block_bits) - 1));
}

bool lock_file::row_acquire(int64_t table, int64_t row) {
    const uint64_t at = row_byte(table, row);
    auto it = rows_.find(at);
    if (it != rows_.end()) {
        ++it->second;
        return true;
    }
    // A row somebody waits in line for goes to the waiter, not to a new
    // asker.
    if (!target_) return false;
    if (target_->awaited(at) || !target_->set_row(at, table, row, F_WRLCK)) {
        target_->refused(at);
        return false;
    }
    target_->granted(at);
    rows_.emplace(at, 1);
    return true;
}

void lock_file::row_release(int64_t table, int64_t row) {
    const uint64_t at = row_byte(table, row);
    auto it = rows_.find(at);
    if (it == rows_.end()) return;
    if (--it->second > 0) return;
    rows_.erase(it);
    set(at, F_UNLCK);
}

void lock_file::rows_release(const std::vector<std::pair<int64_t, int64_t>>& rows) {
    std::vector<uint64_t> freed;
    for (const auto& [table, row] : rows) {
        const uint64_t at = row_byte(table, row);
        auto it = rows_.find(at);
        if (it == rows_.end() || --it->second > 0) continue;
        rows_.erase(it);
        freed.push_back(at);
    }
    if (target_ && !freed.empty()) target_->unset_all(freed);
}

bool lock_file::row_held(int64_t table, int64_t row) const { return rows_.count(row_byte(table, row)) > 0; }

void lock_file::row_taken(int64_t table, int64_t row) { ++rows_[row_byte(table, row)]; }

bool lock_file::row_wait(int64_t table, int64_t row, int ms) {
    const uint64_t at = row_byte(table, row);
    auto it = rows_.find(at);
    if (it != rows_.end()) {
        ++it->second;
        return true;
    }
    if (!target_ || target_->wait_row(at, table, row, ms) != 0) return false;
    rows_.emplace(at, 1);
    return true;
}

int lock_file::writer_turn(int ms) {
    if (!target_) return 0;
    target_->holding_rows(!rows_.empty());
    return target_->wait(turn_byte, ms);
}

void lock_file::writer_turn_end() {
    if (target_) target_->turn_ending();
    set(turn_byte, F_UNLCK);
}

bool lock_file::rows_awaited() const {
    if (!target_) return false;
    for (const auto& [at, n] : rows_) {
        if (target_->awaited(at)) return true;
    }
    return false;
}

bool lock_file::lost(bool sure) {
    if (!target_ || (rows_.empty() && tables_.empty())) return false;
    // Only held rows are worth a question to the server.
    if (!target_->lost(sure && !rows_.empty())) return false;
    const bool rows = !rows_.empty();
    rows_.clear();
    // The tables stay open: their locks are taken again where they can be.
    for (const auto& [table, c] : tables_) set(static_cast<uint64_t>(table), c.exclusive > 0 ? F_WRLCK : F_RDLCK);
    return rows;
}

bool lock_file::table_acquire(int64_t table, bool exclusive) {
    count& c = tables_[table];
    const bool had_ex = c.exclusive > 0;
    const bool had_any = had_ex || c.shared > 0;
    // F_RDLCK is 0: whether to lock is kept apart from how.
    bool change = false;
    short want = F_RDLCK;
    if (exclusive && !had_ex) {
        change = true;
        want = F_WRLCK;
    } else if (!had_any) {
        change = true;
    }
    if (change && !set(static_cast<uint64_t>(table), want)) {
        if (!had_any) tables_.erase(table);
        return false;
    }
    (exclusive ? c.exclusive : c.shared)++;
    return true;
}

void lock_file::table_release(int64_t table, bool exclusive) {
    auto it = tables_.find(table);
    if (it == tables_.end()) return;
    count& c = it->second;
    int& n = exclusive ? c.exclusive : c.shared;
    if (n > 0) --n;
    if (c.exclusive > 0) return;
    if (c.shared > 0) {
        if (exclusive) set(static_cast<uint64_t>(table), F_RDLCK);  // back to shared
        return;
    }
    tables_.erase(it);
    set(static_cast<uint64_t>(table), F_UNLCK);
}
