// Sessions with the PostgreSQL server: connecting, statements, faults and
// forks.
#include "platform/db/pg_conn.h"

#include <endian.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/pg_store.h"

namespace {

int busy_ms = 30000;
uint64_t round_trips = 0;

// Every connection of the process, so that a forked child can drop them.
// Never destroyed: stores may still close their connections while the
// process's statics go.
std::vector<pg_conn*>& live() {
    static auto* conns = new std::vector<pg_conn*>;
    return *conns;
}

void abandon_all_in_child() {
    for (pg_conn* c : live()) c->abandon();
}

std::string one_line(const char* text) {
    std::string s = text ? text : "";
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\t', ' ');
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

void pg_store_busy_ms(int ms) { busy_ms = ms; }

int pg_busy_ms() { return busy_ms; }

// ---------------------------------------------------------------- results

bool pg_result::ok() const {
    if (!r_) return false;
    const ExecStatusType st = PQresultStatus(r_);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

int64_t pg_result::int8(int row, int col) const {
    uint64_t v = 0;
    if (PQgetlength(r_, row, col) == 8) std::memcpy(&v, PQgetvalue(r_, row, col), 8);
    return static_cast<int64_t>(be64toh(v));
}

std::string pg_result::sqlstate() const {
    const char* s = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

std::string pg_result::message() const {
    if (!r_) return "no answer from the server";
    const char* primary = PQresultErrorField(r_, PG_DIAG_MESSAGE_PRIMARY);
    return one_line(primary ? primary : PQresultErrorMessage(r_));
}

// ---------------------------------------------------------------- parameters

void pg_params::clear() {
    buf_.clear();
    off_.clear();
    len_.clear();
    fmt_.clear();
    types_.clear();
}

void pg_params::add(const void* data, int length, Oid type) {
    off_.push_back(static_cast<int>(buf_.size()));
    buf_.append(static_cast<const char*>(data), static_cast<size_t>(length));
    len_.push_back(length);
    fmt_.push_back(1);
    types_.push_back(type);
}

void pg_params::add_null(Oid type) {
    off_.push_back(-1);
    len_.push_back(0);
    fmt_.push_back(1);
    types_.push_back(type);
}

void pg_params::add_int8(int64_t v) {
    const uint64_t be = htobe64(static_cast<uint64_t>(v));
    add(&be, 8, PG_INT8);
}

void pg_params::add_int4(int32_t v) {
    const uint32_t be = htobe32(static_cast<uint32_t>(v));
    add(&be, 4, PG_INT4);
}

void pg_params::add_text(const std::string& text, Oid type) {
    add(text.data(), static_cast<int>(text.size()), type);
    fmt_.back() = 0;
}

const char* const* pg_params::values() {
    ptr_.resize(off_.size());
    for (size_t i = 0; i < off_.size(); ++i) ptr_[i] = off_[i] < 0 ? nullptr : buf_.data() + off_[i];
    return ptr_.data();
}

// ---------------------------------------------------------------- sessions

pg_conn::pg_conn(std::string connect, std::string schema) : connect_(std::move(connect)), schema_(std::move(schema)) {
    static const bool at_fork = pthread_atfork(nullptr, nullptr, abandon_all_in_child) == 0;
    (void)at_fork;
    live().push_back(this);
}

pg_conn::~pg_conn() {
    auto& v = live();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (conn_) PQfinish(conn_);
}

void pg_conn::abandon() {
    if (conn_) {
        // PQfinish would say goodbye on the parent's session: its words go
        // to /dev/null instead, and only this process's descriptor closes.
        const int fd = PQsocket(conn_);
        const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd >= 0 && null_fd >= 0) dup2(null_fd, fd);
        if (null_fd >= 0) close(null_fd);
        PQfinish(conn_);
        conn_ = nullptr;
    }
    unprompted_ = false;
    ++session_;
}

int pg_conn::ensure(const std::string& what) {
    // A session that the server ended outside a transaction (idle too
    // long, or ended by an administrator) has said so on its socket, and
    // is replaced before it is used.
    if (conn_ && PQtransactionStatus(conn_) == PQTRANS_IDLE) ended();
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return 0;
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
        ++session_;
    }
    std::string why;
    if (!pg_connect_check(connect_, why)) return dbi_fail_logged(fmsg("db_pg_connect", what, why));
    const char* keys[] = {"dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {connect_.c_str(), "LATIN1", "vestra", nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 1);
    if (PQstatus(c) != CONNECTION_OK) {
        why = one_line(PQerrorMessage(c));
        PQfinish(c);
        return dbi_fail_logged(fmsg("db_pg_connect", what, why));
    }
    conn_ = c;
    ++session_;
    // Read committed whatever the server's default: a statement sees every
    // change committed before it began, which a read after a lock rests on.
    std::string setup = "SET standard_conforming_strings = on; SET DateStyle = ISO; SET client_min_messages = warning;"
                        " SET default_transaction_isolation = 'read committed';"
                        " SET lock_timeout = " +
                        std::to_string(busy_ms) + ";";
    if (never_idle_ && PQserverVersion(conn_) >= 140000) setup += " SET idle_session_timeout = 0;";
    if (!schema_.empty()) {
        char* id = PQescapeIdentifier(conn_, schema_.data(), schema_.size());
        if (id) setup += std::string(" SET search_path = ") + id + ", pg_catalog;";
        PQfreemem(id);
    }
    const pg_result r = exec(setup);
    if (!r.ok()) {
        const std::string reason = r.message();
        PQfinish(conn_);
        conn_ = nullptr;
        return dbi_fail_logged(fmsg("db_pg_connect", what, reason));
    }
    return 0;
}

bool pg_conn::ended() {
    if (!conn_) return true;
    // Nothing has come in: the session stands, known with one look.
    if (PQstatus(conn_) == CONNECTION_OK) {
        pollfd in{PQsocket(conn_), POLLIN, 0};
        if (poll(&in, 1, 0) == 0) return false;
    }
    // The server's last words, then the end of the stream: two reads.
    for (int i = 0; i < 2 && PQstatus(conn_) == CONNECTION_OK; ++i) {
        if (PQconsumeInput(conn_) == 0) break;
    }
    if (PQstatus(conn_) != CONNECTION_OK) return true;
    unprompted_ = true;
    return false;
}

bool pg_conn::in_block() const {
    if (!conn_) return false;
    const PGTransactionStatusType t = PQtransactionStatus(conn_);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
}

pg_result pg_conn::exec(const std::string& sql) {
    if (!conn_) return pg_result();
    unprompted_ = false;
    ++round_trips;
    if (deferred()) {
        const std::string head = std::move(deferred_);
        deferred_.clear();
        return pg_result(PQexec(conn_, (head + "; " + sql).c_str()));
    }
    return pg_result(PQexec(conn_, sql.c_str()));
}

pg_result pg_conn::run(const std::string& sql, pg_params& p) {
    if (!conn_) return pg_result();
    unprompted_ = false;
    if (deferred()) return run_deferred(nullptr, sql, p);
    ++round_trips;
    return pg_result(PQexecParams(conn_, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(), p.formats(), 1));
}

pg_result pg_conn::run(pg_stmt& stmt, const std::string& sql, pg_params& p) {
    if (!conn_) return pg_result();
    unprompted_ = false;
    if (deferred()) return run_deferred(&stmt, sql, p);
    if (stmt.session != session_) {
        if (stmt.name.empty()) stmt.name = stmt_name();
        ++round_trips;
        pg_result made(PQprepare(conn_, stmt.name.c_str(), sql.c_str(), p.count(), p.types()));
        if (!made.ok()) return made;
        stmt.session = session_;
    }
    ++round_trips;
    return pg_result(PQexecPrepared(conn_, stmt.name.c_str(), p.count(), p.values(), p.lengths(), p.formats(), 1));
}

void pg_conn::defer(std::string sql) {
    deferred_ = std::move(sql);
    deferred_session_ = session_;
}

pg_result pg_conn::run_deferred(pg_stmt* stmt, const std::string& sql, pg_params& p) {
    const std::string head = std::move(deferred_);
    deferred_.clear();
    ++round_trips;
    if (PQenterPipelineMode(conn_) == 0) return pg_result();
    const bool prepare = stmt && stmt->session != session_;
    if (prepare && stmt->name.empty()) stmt->name = stmt_name();
    int sent = 0;
    bool ok = PQsendQueryParams(conn_, head.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent += ok;
    if (ok && prepare) {
        ok = PQsendPrepare(conn_, stmt->name.c_str(), sql.c_str(), p.count(), p.types()) == 1;
        sent += ok;
    }
    if (ok) {
        ok = (stmt ? PQsendQueryPrepared(conn_, stmt->name.c_str(), p.count(), p.values(), p.lengths(), p.formats(), 1)
                   : PQsendQueryParams(conn_, sql.c_str(), p.count(), p.types(), p.values(), p.lengths(),
                                       p.formats(), 1)) == 1;
        sent += ok;
    }
    const bool synced = PQpipelineSync(conn_) == 1;
    // Each statement's result, then the end of its results; after them the
    // mark of the sync. A statement after one that failed is not run.
    pg_result failed, last;
    bool any_failed = false;
    for (int i = 0; i < sent; ++i) {
        pg_result r(PQgetResult(conn_));
        while (PGresult* more = PQgetResult(conn_)) PQclear(more);
        if (!r.ok() && !any_failed) {
            any_failed = true;
            failed = std::move(r);
        } else if (i == sent - 1) {
            last = std::move(r);
        }
        if (prepare && i == 1 && !any_failed) stmt->session = session_;
    }
    if (synced) {
        for (int guard = 0; guard < 4; ++guard) {
            PGresult* r = PQgetResult(conn_);
            if (!r) continue;
            const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (end) break;
        }
    }
    PQexitPipelineMode(conn_);
    if (any_failed) return failed;
    if (!ok || !synced) return pg_result();
    return last;
}

void pg_conn::run_two(pg_stmt& first, const std::string& first_sql, pg_params& p1, pg_stmt& second,
                      const std::string& second_sql, pg_params& p2, pg_result& r1, pg_result& r2) {
    r1 = pg_result();
    r2 = pg_result();
    if (!conn_) return;
    if (deferred()) {  // the deferred text goes with the first, as with any statement
        r1 = run(first, first_sql, p1);
        r2 = run(second, second_sql, p2);
        return;
    }
    unprompted_ = false;
    ++round_trips;
    if (PQenterPipelineMode(conn_) == 0) return;
    // One sync after both, so that they go in one write: they run as one
    // transaction, in which each statement (read committed, see ensure)
    // takes its own view of the rows as it begins. A statement after one
    // that failed is not run.
    struct part {
        pg_stmt* stmt;
        const std::string* sql;
        pg_params* p;
        bool prepare;
    };
    part parts[2] = {{&first, &first_sql, &p1, first.session != session_},
                     {&second, &second_sql, &p2, second.session != session_}};
    int sent = 0;  // parts sent
    bool ok = true;
    for (part& x : parts) {
        if (x.prepare && x.stmt->name.empty()) x.stmt->name = stmt_name();
        if (x.prepare)
            ok = ok && PQsendPrepare(conn_, x.stmt->name.c_str(), x.sql->c_str(), x.p->count(), x.p->types()) == 1;
        ok = ok && PQsendQueryPrepared(conn_, x.stmt->name.c_str(), x.p->count(), x.p->values(), x.p->lengths(),
                                       x.p->formats(), 1) == 1;
        if (ok) ++sent;
    }
    const bool synced = PQpipelineSync(conn_) == 1;
    // The results come in the order sent, each followed by its end (a null
    // result); after them the mark of the sync.
    for (int i = 0; i < sent; ++i) {
        part& x = parts[i];
        for (int step = x.prepare ? 0 : 1; step < 2; ++step) {
            pg_result r(PQgetResult(conn_));
            while (PGresult* more = PQgetResult(conn_)) PQclear(more);
            if (step == 0) {
                if (r.ok()) x.stmt->session = session_;
                continue;
            }
            (i == 0 ? r1 : r2) = std::move(r);
        }
    }
    if (synced) {
        for (int guard = 0; guard < 4; ++guard) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                if (PQstatus(conn_) != CONNECTION_OK) break;
                continue;
            }
            const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (end) break;
        }
    }
    PQexitPipelineMode(conn_);
}

std::string pg_conn::stmt_name() { return "vx" + std::to_string(++names_); }

uint64_t pg_round_trips() { return round_trips; }

std::shared_ptr<pg_conn> pg_lock_session(const std::string& connect) {
    // Kept for the life of the process: making, opening and dropping the
    // stores of a company each need a word with the server outside any
    // transaction, and a session of their own each would cost a connection
    // apiece. Never destroyed: stores may still use it while the process's
    // statics go.
    static auto& sessions = *new std::map<std::string, std::shared_ptr<pg_conn>>;
    auto& s = sessions[connect];
    if (!s) {
        s = std::make_shared<pg_conn>(connect, "");
        s->never_idle();
    }
    return s;
}

bool pg_connect_check(const std::string& connect, std::string& why) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(connect.c_str(), &err);
    if (!opts) {
        why = one_line(err ? err : "not a connection string");
        PQfreemem(err);
        return false;
    }
    bool ok = true;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) ok = false;
    }
    PQconninfoFree(opts);
    if (!ok) why = fmsg("db_pg_password");
    return ok;
}

int pg_fault(const pg_result& r, const std::string& file, const char* what) {
    const std::string state = r.sqlstate();
    if (state == "23505") return errcode = DUPLICATE;
    if (state == "55P03" || state == "40P01" || state == "40001")
        return dbi_fail_logged(fmsg("db_store_busy", file));
    return dbi_fail_logged(fmsg("db_store_error", file, std::string(what) + ": " + r.message()));
}

bool pg_server_reachable(std::string& why) {
    pg_conn c(env_text("VESTRA_PG"), "");
    const int st = c.ensure("VESTRA_PG");
    why = st < 0 ? dbi_errmsg() : "";
    return st == 0;
}
