#include "platform/db/locks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// POSIX record locks on the bytes of the lock file.
class file_target final : public lock_target {
public:
    explicit file_target(int fd) : fd_(fd) {}
    // Closing the only descriptor gives back every lock of the process.
    ~file_target() override { close(fd_); }
    bool set(uint64_t at, short type) override {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(at);
        fl.l_len = 1;
        // Never waits: a held lock answers at once.
        return fcntl(fd_, F_SETLK, &fl) == 0;
    }

private:
    int fd_;
};

}  // namespace

lock_file::~lock_file() = default;

bool lock_file::open(const std::string& path, std::string& err) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0) {
        err = std::strerror(errno);
        return false;
    }
    target_ = std::make_unique<file_target>(fd);
    return true;
}

uint64_t lock_file::row_byte(int64_t table, int64_t row) {
    uint64_t h = 1469598103934665603ull;
    for (int64_t v : {table, row}) {
        for (int i = 0; i < 8; ++i) {
            h = (h ^ ((static_cast<uint64_t>(v) >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
    }
    return (uint64_t{1} << 40) + (h & ((uint64_t{1} << 52) - 1));
}

bool lock_file::row_acquire(int64_t table, int64_t row) {
    const uint64_t at = row_byte(table, row);
    auto it = rows_.find(at);
    if (it != rows_.end()) {
        ++it->second;
        return true;
    }
    if (!set(at, F_WRLCK)) return false;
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

bool lock_file::row_held(int64_t table, int64_t row) const { return rows_.count(row_byte(table, row)) > 0; }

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
