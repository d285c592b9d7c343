// The file layer under the SQLite stores.
//
// The library writes each frame of its log in two calls, the frame's
// header and then its page, so that a commit of a dozen pages costs two
// dozen writes and, the frames not lying on page bounds, three times as
// many touched pages of the system's cache. Here the writes that follow
// one another in the log are kept in memory and handed to the system as
// one, at the latest when the commit's own frame (its header carries the
// size of the database after the commit) has been written: the commit is
// in the file before the library publishes it to other processes, as it
// would be without this layer. A write of any other shape goes to the
// system at once, so that a library that wrote its log otherwise would only
// lose the gain. Anything else done with a log file (a
// read, a size, a truncation, a sync, a lock, its close) first writes out
// what is kept, so that the file is always as the library believes it.
// Every other file, and every other call, goes straight to the system's
// own layer.
#include "platform/db/sqlite_log_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Past this many bytes the kept writes are written out even before the
// commit (a transaction that spills pages from its cache).
constexpr size_t kept_max = 256 * 1024;
// The system layer writes less than 128 KiB in one call.
constexpr size_t write_max = 64 * 1024;
// The frame header of the log (its second word is the database's size in
// pages on a commit's frame, 0 on the others).
constexpr int frame_header = 24;

struct log_file {
    sqlite3_file base;
    sqlite3_file* real;  // the system layer's file, just after this one
    bool log;            // a store's log: its writes are kept
    bool header_kept;    // the last kept write was a frame's header
    bool commit_next;    // that header is a commit's
    sqlite3_int64 kept_at;
    std::vector<unsigned char>* kept;
};

sqlite3_vfs* real_vfs = nullptr;

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<log_file*>(f)->real; }

// Writes out what is kept: SQLITE_OK or the system layer's status.
int flush(log_file* f) {
    if (!f->kept || f->kept->empty()) return SQLITE_OK;
    int rc = SQLITE_OK;
    for (size_t done = 0; done < f->kept->size() && rc == SQLITE_OK; done += write_max) {
        const size_t n = std::min(write_max, f->kept->size() - done);
        rc = f->real->pMethods->xWrite(f->real, f->kept->data() + done, static_cast<int>(n),
                                       f->kept_at + static_cast<sqlite3_int64>(done));
    }
    f->kept->clear();
    f->header_kept = false;
    f->commit_next = false;
    return rc;
}

int flushed(sqlite3_file* f) { return flush(reinterpret_cast<log_file*>(f)); }

int log_close(sqlite3_file* file) {
    auto* f = reinterpret_cast<log_file*>(file);
    const int kept = flush(f);
    const int rc = f->real->pMethods->xClose(f->real);
    delete f->kept;
    f->kept = nullptr;
    return kept != SQLITE_OK ? kept : rc;
}

// A call on a file that first writes out what is kept of it, then goes to
// the system layer's file: `member` names the method.
template <auto member>
struct after_flush;
template <typename... Args, int (*sqlite3_io_methods::*member)(sqlite3_file*, Args...)>
struct after_flush<member> {
    static int call(sqlite3_file* file, Args... args) {
        if (const int rc = flushed(file); rc != SQLITE_OK) return rc;
        return (real_of(file)->pMethods->*member)(real_of(file), args...);
    }
};

// Keeps the writes of the log's frames as the library makes them, a header
// of frame_header bytes and then its page; any other write (the log's own
// header, a frame written again in place) goes to the system at once, after
// what is kept.
int log_write(sqlite3_file* file, const void* from, int amount, sqlite3_int64 at) {
    auto* f = reinterpret_cast<log_file*>(file);
    if (!f->log) return f->real->pMethods->xWrite(f->real, from, amount, at);
    std::vector<unsigned char>& kept = *f->kept;
    const bool follows = !kept.empty() && at == f->kept_at + static_cast<sqlite3_int64>(kept.size());
    const bool header = amount == frame_header;
    const bool page = !header && follows && f->header_kept;
    if (!follows || (!header && !page)) {
        if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    }
    if (!header && !page) return f->real->pMethods->xWrite(f->real, from, amount, at);
    if (kept.empty()) f->kept_at = at;
    const auto* bytes = static_cast<const unsigned char*>(from);
    kept.insert(kept.end(), bytes, bytes + amount);
    f->header_kept = header;
    if (header) {
        f->commit_next = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
        return SQLITE_OK;
    }
    if (f->commit_next || kept.size() >= kept_max) return flush(f);
    return SQLITE_OK;
}

int log_reserved(sqlite3_file* file, int* out) {
    return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}

int log_sector(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }

int log_device(sqlite3_file* file) { return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file)); }

// The shared index and the mapped reads belong to the database file; the
// system layer's file answers them, where it has them.
bool has_version(sqlite3_file* file, int v) { return real_of(file)->pMethods->iVersion >= v; }

int log_shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** at) {
    if (!has_version(file, 2)) return SQLITE_IOERR_SHMMAP;
    return real_of(file)->pMethods->xShmMap(real_of(file), region, size, extend, at);
}

int log_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
    if (!has_version(file, 2)) return SQLITE_IOERR_SHMLOCK;
    return real_of(file)->pMethods->xShmLock(real_of(file), offset, n, flags);
}

void log_shm_barrier(sqlite3_file* file) {
    if (has_version(file, 2)) real_of(file)->pMethods->xShmBarrier(real_of(file));
}

int log_shm_unmap(sqlite3_file* file, int erase) {
    if (!has_version(file, 2)) return SQLITE_OK;
    return real_of(file)->pMethods->xShmUnmap(real_of(file), erase);
}

int log_fetch(sqlite3_file* file, sqlite3_int64 at, int amount, void** p) {
    *p = nullptr;
    if (!has_version(file, 3)) return SQLITE_OK;
    if (const int rc = flushed(file); rc != SQLITE_OK) return rc;
    return real_of(file)->pMethods->xFetch(real_of(file), at, amount, p);
}

int log_unfetch(sqlite3_file* file, sqlite3_int64 at, void* p) {
    if (!has_version(file, 3)) return SQLITE_OK;
    return real_of(file)->pMethods->xUnfetch(real_of(file), at, p);
}

const sqlite3_io_methods log_methods = {
    3,
    log_close,
    after_flush<&sqlite3_io_methods::xRead>::call,
    log_write,
    after_flush<&sqlite3_io_methods::xTruncate>::call,
    after_flush<&sqlite3_io_methods::xSync>::call,
    after_flush<&sqlite3_io_methods::xFileSize>::call,
    after_flush<&sqlite3_io_methods::xLock>::call,
    after_flush<&sqlite3_io_methods::xUnlock>::call,
    log_reserved,
    after_flush<&sqlite3_io_methods::xFileControl>::call,
    log_sector,
    log_device,
    log_shm_map,
    log_shm_lock,
    log_shm_barrier,
    log_shm_unmap,
    log_fetch,
    log_unfetch,
};

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* f = reinterpret_cast<log_file*>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->log = (flags & SQLITE_OPEN_WAL) != 0;
    f->header_kept = false;
    f->commit_next = false;
    f->kept_at = 0;
    f->kept = nullptr;
    const int rc = real_vfs->xOpen(real_vfs, name, f->real, flags, out_flags);
    if (rc != SQLITE_OK) {
        // The system layer's file is closed with it where it was opened.
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        return rc;
    }
    if (f->log) f->kept = new std::vector<unsigned char>();
    f->base.pMethods = &log_methods;
    return SQLITE_OK;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync) { return real_vfs->xDelete(real_vfs, name, sync); }
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real_vfs->xAccess(real_vfs, name, flags, out);
}
int vfs_full_path(sqlite3_vfs*, const char* name, int n, char* out) {
    return real_vfs->xFullPathname(real_vfs, name, n, out);
}
void* vfs_dl_open(sqlite3_vfs*, const char* name) { return real_vfs->xDlOpen(real_vfs, name); }
void vfs_dl_error(sqlite3_vfs*, int n, char* out) { real_vfs->xDlError(real_vfs, n, out); }
void (*vfs_dl_sym(sqlite3_vfs*, void* lib, const char* sym))(void) { return real_vfs->xDlSym(real_vfs, lib, sym); }
void vfs_dl_close(sqlite3_vfs*, void* lib) { real_vfs->xDlClose(real_vfs, lib); }
int vfs_random(sqlite3_vfs*, int n, char* out) { return real_vfs->xRandomness(real_vfs, n, out); }
int vfs_sleep(sqlite3_vfs*, int us) { return real_vfs->xSleep(real_vfs, us); }
int vfs_time(sqlite3_vfs*, double* now) { return real_vfs->xCurrentTime(real_vfs, now); }
int vfs_last_error(sqlite3_vfs*, int n, char* out) {
    return real_vfs->xGetLastError ? real_vfs->xGetLastError(real_vfs, n, out) : 0;
}
int vfs_time64(sqlite3_vfs*, sqlite3_int64* now) {
    if (real_vfs->iVersion >= 2 && real_vfs->xCurrentTimeInt64) return real_vfs->xCurrentTimeInt64(real_vfs, now);
    double d = 0;
    const int rc = real_vfs->xCurrentTime(real_vfs, &d);
    *now = static_cast<sqlite3_int64>(d * 86400000.0);
    return rc;
}

sqlite3_vfs log_vfs;

bool registered() {
    real_vfs = sqlite3_vfs_find(nullptr);
    if (!real_vfs) return false;
    log_vfs = sqlite3_vfs{};
    log_vfs.iVersion = 2;
    log_vfs.szOsFile = static_cast<int>(sizeof(log_file)) + real_vfs->szOsFile;
    log_vfs.mxPathname = real_vfs->mxPathname;
    log_vfs.zName = "vestra-log";
    log_vfs.xOpen = vfs_open;
    log_vfs.xDelete = vfs_delete;
    log_vfs.xAccess = vfs_access;
    log_vfs.xFullPathname = vfs_full_path;
    log_vfs.xDlOpen = vfs_dl_open;
    log_vfs.xDlError = vfs_dl_error;
    log_vfs.xDlSym = vfs_dl_sym;
    log_vfs.xDlClose = vfs_dl_close;
    log_vfs.xRandomness = vfs_random;
    log_vfs.xSleep = vfs_sleep;
    log_vfs.xCurrentTime = vfs_time;
    log_vfs.xGetLastError = vfs_last_error;
    log_vfs.xCurrentTimeInt64 = vfs_time64;
    return sqlite3_vfs_register(&log_vfs, 0) == SQLITE_OK;
}

}  // namespace

const char* sqlite_log_vfs() {
    static const bool ok = registered();
    return ok ? log_vfs.zName : nullptr;
}
