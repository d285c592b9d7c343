// Sessions with the PostgreSQL server of a store: opening them with the
// settings the runtime relies on, statements with binary parameters and
// results, the server's faults as runtime statuses, and forks (a child never
// speaks on its parent's session; it opens its own on first use).
//
// Every session runs with client_encoding LATIN1, so that every byte of a
// row but NUL travels as one character and comes back as it went, and with
// standard_conforming_strings on, so that a quoted literal means what
// DBStringToSQL made of it, and with read committed transactions.
#pragma once
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Type numbers of the server for the values bound.
constexpr Oid PG_BYTEA = 17;
constexpr Oid PG_INT8 = 20;
constexpr Oid PG_INT2 = 21;
constexpr Oid PG_INT4 = 23;
constexpr Oid PG_TEXT = 25;
constexpr Oid PG_FLOAT8 = 701;
constexpr Oid PG_INT8_ARRAY = 1016;
constexpr Oid PG_BPCHAR = 1042;
constexpr Oid PG_DATE = 1082;

// A result, cleared when it leaves scope.
class pg_result {
public:
    pg_result() = default;
    explicit pg_result(PGresult* r) : r_(r) {}
    ~pg_result() { PQclear(r_); }
    pg_result(pg_result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    pg_result& operator=(pg_result&& o) noexcept {
        if (this != &o) {
            PQclear(r_);
            r_ = o.r_;
            o.r_ = nullptr;
        }
        return *this;
    }
    pg_result(const pg_result&) = delete;
    pg_result& operator=(const pg_result&) = delete;

    // True for a command or query that succeeded.
    bool ok() const;
    int rows() const { return r_ ? PQntuples(r_) : 0; }
    bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    const char* value(int row, int col) const { return PQgetvalue(r_, row, col); }
    int length(int row, int col) const { return PQgetlength(r_, row, col); }
    // The big-endian integer of a binary int8 field.
    int64_t int8(int row, int col) const;
    // The five-character SQLSTATE of a failure ("" when there is none).
    std::string sqlstate() const;
    // The server's text of a failure, on one line.
    std::string message() const;
    // The command tag ("COMMIT", "ROLLBACK", "UPDATE 3", ...).
    std::string tag() const { return r_ ? PQcmdStatus(r_) : ""; }

private:
    PGresult* r_ = nullptr;
};

// The parameters of one statement, bound in binary form. The arrays handed
// to libpq stay valid until the next add or clear.
class pg_params {
public:
    void clear();
    void add(const void* data, int length, Oid type);
    void add_null(Oid type);
    void add_int8(int64_t v);
    void add_int4(int32_t v);
    // A value in the server's text form (int8[] "{1,2}" and the like).
    void add_text(const std::string& text, Oid type);
    int count() const { return static_cast<int>(types_.size()); }
    const Oid* types() const { return types_.data(); }
    const char* const* values();
    const int* lengths() const { return len_.data(); }
    const int* formats() const { return fmt_.data(); }

private:
    std::string buf_;
    std::vector<int> off_;  // -1: null
    std::vector<int> len_;
    std::vector<int> fmt_;
    std::vector<Oid> types_;
    std::vector<const char*> ptr_;
};

// A statement prepared once per session under a name of its own.
struct pg_stmt {
    std::string name;
    uint64_t session = 0;  // the session it was prepared in (0: none)
};

class pg_conn {
public:
    // A session with the server that connect names (a libpq connection
    // string; "" for libpq's defaults), working in schema (may be "").
    pg_conn(std::string connect, std::string schema);
    ~pg_conn();
    pg_conn(const pg_conn&) = delete;
    pg_conn& operator=(const pg_conn&) = delete;

    // Makes sure there is a session: opens one when there is none yet,
    // after a fork, or when the old one broke outside a transaction. 0, or
    // DBI_ERROR with the reason (naming what) in dbi_errmsg and the run log.
    int ensure(const std::string& what);
    // The number of the current session: a new one is numbered anew, so
    // that statements and transactions of an old session are known as gone.
    uint64_t session() const { return session_; }
    PGconn* get() const { return conn_; }
    // True while the session is inside a transaction block (also a failed
    // one).
    bool in_block() const;
    // True when there is no session, or the server has ended it (said so
    // and closed it): looks at what has come in, never waits.
    bool ended();
    // True when, since the last statement, the server has said something
    // that nobody asked for but has not ended the session (yet): its last
    // words may be on their way, and only a question tells.
    bool unprompted() const { return unprompted_; }

    // Runs a fixed text of the runtime (one statement or several, no
    // parameters) and returns its result (of the last statement).
    pg_result exec(const std::string& sql);
    // Runs one statement with parameters, unprepared; results in binary
    // form.
    pg_result run(const std::string& sql, pg_params& p);
    // Runs the statement stmt, preparing it from sql first when this
    // session has not; results in binary form.
    pg_result run(pg_stmt& stmt, const std::string& sql, pg_params& p);
    // Runs the statement first (prepared from first_sql when this session
    // has not) and after it the statement second (likewise), in one round
    // trip and one transaction: second begins once first has ended, and
    // sees every commit made before then. Their results in r1 and r2 (one
    // that could not be run, or that followed one that failed: a result
    // that is not ok).
    void run_two(pg_stmt& first, const std::string& first_sql, pg_params& p1, pg_stmt& second,
                 const std::string& second_sql, pg_params& p2, pg_result& r1, pg_result& r2);
    // A fresh statement name of this connection.
    std::string stmt_name();
    // Sends sql (a fixed text of the runtime without results, such as
    // BEGIN) just before the next statement of this session, in the same
    // round trip. Dropped with the session, or by drop_deferred.
    void defer(std::string sql);
    // True while a deferred text waits for the next statement.
    bool deferred() const { return !deferred_.empty() && deferred_session_ == session_; }
    void drop_deferred() { deferred_.clear(); }

    // In the child of a fork: the session is the parent's; it is dropped
    // without a word to the server.
    void abandon();
    // Sessions opened from now on are never ended by the server for being
    // idle: they hold locks while the program waits for its user.
    void never_idle() { never_idle_ = true; }

private:
    // Runs the deferred text and then the statement (stmt, prepared from
    // sql when needed; null: sql unprepared) in one round trip: the
    // statement's result, or the first that failed.
    pg_result run_deferred(pg_stmt* stmt, const std::string& sql, pg_params& p);

    std::string connect_;
    std::string schema_;
    std::string deferred_;
    uint64_t deferred_session_ = 0;
    bool unprompted_ = false;
    PGconn* conn_ = nullptr;
    uint64_t session_ = 0;
    uint64_t names_ = 0;
    bool never_idle_ = false;
};

// How long a session waits for a row that another session is changing
// before the store counts as busy (pg_store_busy_ms), in milliseconds.
int pg_busy_ms();

// The round trips to a server this process has made so far: statements
// sent and waited for, on every session (a statement prepared on its first
// use counts two).
uint64_t pg_round_trips();

// The session for advisory locks of the server that connect names: one per
// server in each process, kept while the process lives, never inside a
// transaction, so that a lock can always be taken and given back whatever
// befalls the sessions of data, and never ended by the server for being
// idle while it holds them. The making and dropping of stores speak on it
// too.
std::shared_ptr<pg_conn> pg_lock_session(const std::string& connect);

// The check of a connection string: false, with the reason in why, when
// libpq cannot read it or it holds a password (passwords belong in the
// password file of libpq, never in a setting).
bool pg_connect_check(const std::string& connect, std::string& why);

// The runtime status of a failed result, the reason recorded as a fault of
// the store named file (DUPLICATE for a unique key taken; the store busy
// for a lock wait that ran out; otherwise DBI_ERROR).
int pg_fault(const pg_result& r, const std::string& file, const char* what);
