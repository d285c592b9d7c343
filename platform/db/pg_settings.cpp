// Settings files of stores on PostgreSQL, their schemas, and their
// advisory locks.
#include "platform/db/pg_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unordered_map>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/locks.h"
#include "platform/db/pg_conn.h"
#include "platform/db/pg_store.h"

namespace {

constexpr const char* catalogue_sql =
    "CREATE TABLE %s.vx_tables(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " name text NOT NULL UNIQUE, sqlname text NOT NULL UNIQUE, layout text NOT NULL, columns text NOT NULL);"
    " CREATE TABLE %s.vx_meta(k text PRIMARY KEY, v text NOT NULL);";

std::string with_schema(const char* text, const std::string& quoted) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += quoted;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The schema's name: the directory within the companies' root ("co1",
// "co1_work", "master"), or the directory's own name elsewhere, in lower
// case letters, digits and '_'.
std::string schema_base(const std::string& dir) {
    std::string d = dir;
    while (!d.empty() && d.back() == '/') d.pop_back();
    const std::string root = path_normalise(vestra_root(), "/") + "/";
    std::string rel;
    if (d.size() > root.size() && d.compare(0, root.size(), root) == 0) rel = d.substr(root.size());
    else rel = d.substr(d.find_last_of('/') + 1);
    std::string out;
    for (char c : rel) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += std::isalnum(u) && u < 128 ? static_cast<char>(std::tolower(u)) : '_';
    }
    if (out.empty() || !std::isalpha(static_cast<unsigned char>(out[0]))) out = "s_" + out;
    return out.substr(0, 40);
}

std::string suffix() {
    static unsigned long n = 0;
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long v = (static_cast<unsigned long>(t) * 2654435761ul) ^ (static_cast<unsigned long>(getpid()) << 16) ^ ++n;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06lx", v & 0xffffff);
    return buf;
}

int write_settings(const std::string& dir, const pg_settings& s) {
    // Written aside and linked into place, so that of two processes making
    // the store at once exactly one names its schema.
    const std::string tmp = dir + ".vestra.pg." + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "# The tables of this directory lie on PostgreSQL (see platform/db/pg_store.h).\n";
        if (!s.connect.empty()) out << "connect " << s.connect << "\n";
        out << "schema " << s.schema << "\n";
        if (!out.flush()) {
            unlink(tmp.c_str());
            return dbi_fail_logged(fmsg("db_store_error", s.file, "cannot write the settings"));
        }
    }
    const int rc = link(tmp.c_str(), s.file.c_str());
    const int err = errno;
    unlink(tmp.c_str());
    if (rc == 0) return 0;
    if (err == EEXIST) return DUPLICATE;
    return dbi_fail_logged(fmsg("db_store_error", s.file, std::strerror(err)));
}

// Advisory locks of one store: session locks of the process's lock
// session on the server, in a space of the store's own. The lock of a
// table, of the writer's turn and the like is keyed by the store and the
// byte of lock_file; the lock of a row by the store, its table and its
// number, hashed by the server (hashint8extended, whose values never
// change: hash partitions rest on them), so that a statement that finds a
// row can take its lock in the same exchange.
class pg_lock_target final : public lock_target {
public:
    pg_lock_target(std::shared_ptr<pg_conn> conn, const pg_settings& s) : conn_(std::move(conn)), file_(s.file) {
        space_ = 1469598103934665603ull;
        for (unsigned char c : s.schema) space_ = (space_ ^ c) * 1099511628211ull;
    }
    // The session outlives the store: what the store still holds is given
    // back as it closes, as an ended session would give it back. Locks of a
    // session gone before (or of the parent, in a forked child) went with
    // it.
    ~pg_lock_target() override {
        if (held_.empty() || conn_->session() != session_ || !conn_->get()) return;
        const int saved = errcode;
        std::vector<uint64_t> ats;
        for (const auto& [at, h] : held_) ats.push_back(at);
        unset_all(ats);
        errcode = saved;
    }

    bool set(uint64_t at, short type) override { return set_key(at, 0, 0, type); }
    bool set_row(uint64_t at, int64_t table, int64_t row, short type) override {
        return set_key(at, row_seed(table), row, type);
    }

    int wait(uint64_t at, int ms) override { return wait_key(at, 0, 0, ms); }
    int wait_row(uint64_t at, int64_t table, int64_t row, int ms) override {
        return wait_key(at, row_seed(table), row, ms);
    }

    // Sure or not, the session's socket is looked at, and the server asked
    // only when it has said something unasked that did not end the
    // session: a server sends a session its last words before it gives
    // the session's locks to anyone else, and a statement that found the
    // session broken has left it so. A question at every commit would
    // cost it a round trip and know no more.
    bool lost(bool) override {
        notice_session();
        if (!gone_ && !held_.empty()) {
            bool broken = conn_->ended();
            if (!broken && conn_->unprompted()) {
                const pg_result r = conn_->exec("SELECT 1");
                broken = !r.ok() || conn_->ended();
            }
            if (broken) {
                gone_ = true;
                held_.clear();
            }
        }
        if (!gone_) return false;
        gone_ = false;
        return true;
    }

    void forget() override {
        held_.clear();
        gone_ = false;
    }

    void unset_all(const std::vector<uint64_t>& ats) override {
        if (ats.size() == 1) {
            set(ats[0], F_UNLCK);
            return;
        }
        if (conn_->ensure(file_) < 0) return;
        notice_session();
        if (gone_) return;
        std::string exclusive = "{", shared = "{";
        for (uint64_t at : ats) {
            auto it = held_.find(at);
            if (it == held_.end()) continue;
            std::string& list = it->second.type == F_RDLCK ? shared : exclusive;
            if (list.size() > 1) list += ',';
            list += std::to_string(it->second.key);
            held_.erase(it);
        }
        if (exclusive.size() == 1 && shared.size() == 1) return;
        exclusive += '}';
        shared += '}';
        params_.clear();
        params_.add(exclusive.data(), static_cast<int>(exclusive.size()), PG_TEXT);
        params_.add(shared.data(), static_cast<int>(shared.size()), PG_TEXT);
        const pg_result r =
            conn_->run(unlock_all_,
                       "SELECT (SELECT count(pg_advisory_unlock(k)) FROM unnest($1::int8[]) k),"
                       " (SELECT count(pg_advisory_unlock_shared(k)) FROM unnest($2::int8[]) k)",
                       params_);
        if (!r.ok()) pg_fault(r, file_, "lock");
    }

    // See pg_lock_read (pg_settings.h).
    int lock_read(lock_file& locks, const pg_lock_query& q, int64_t& id, pg_result& row) {
        if (conn_->ensure(file_) < 0) return 1;
        notice_session();
        if (gone_) return 1;  // the loss is told first, by the usual way
        params_.clear();
        params_.add(q.key.data(), static_cast<int>(q.key.size()), PG_BYTEA);
        params_.add_int8(row_seed(q.table));
        pg_result found;
        if (q.read) {
            read_params_.clear();
            read_params_.add(q.key.data(), static_cast<int>(q.key.size()), PG_BYTEA);
            conn_->run_two(*q.find, q.find_sql, params_, *q.read, q.read_sql, read_params_, found, row);
        } else {
            found = conn_->run(*q.find, q.find_sql, params_);
        }
        if (!found.ok() || (found.rows() == 1 && found.length(0, 1) != 1)) return 1;
        if (found.rows() == 0) return errcode = MISSING;
        id = found.int8(0, 0);
        if (found.value(0, 1)[0] == 0) return errcode = LOCKED;
        const uint64_t at = lock_file::row_byte(q.table, id);
        const int64_t key = found.int8(0, 2);
        if (auto it = held_.find(at); it != held_.end()) {
            // Held already: the server now counts it twice, and is told
            // once to forget the second.
            pg_params& p = unlock_params_;
            p.clear();
            p.add_int8(key);
            conn_->run(stmts_[UNLOCK], sql_[UNLOCK], p);
        } else {
            held_[at] = {F_WRLCK, key};
        }
        locks.row_taken(q.table, id);
        return errcode = 0;
    }

private:
    enum fn { TRY, TRY_SHARED, UNLOCK, UNLOCK_SHARED, WAIT, TRY_ROW, WAIT_ROW, FN_COUNT };
    struct held_lock {
        short type;
        int64_t key;  // the server's
    };

    // A new session holds nothing: the locks of the old one are lost.
    void notice_session() {
        if (conn_->session() == session_) return;
        if (!held_.empty()) gone_ = true;
        held_.clear();
        session_ = conn_->session();
    }

    int64_t key_of(uint64_t at) const {
        uint64_t h = space_;
        for (int i = 0; i < 8; ++i) h = (h ^ ((at >> (8 * i)) & 0xff)) * 1099511628211ull;
        return static_cast<int64_t>(h);
    }
    // The seed of the server's hash of the row numbers of a table.
    int64_t row_seed(int64_t table) const {
        uint64_t h = space_ ^ 0x726f77;  // apart from key_of's values of the same bytes
        for (int i = 0; i < 8; ++i) h = (h ^ ((static_cast<uint64_t>(table) >> (8 * i)) & 0xff)) * 1099511628211ull;
        return static_cast<int64_t>(h);
    }

    // Takes, changes or gives back the lock at `at`: a row's (row given,
    // with its table's seed) or another's.
    bool set_key(uint64_t at, int64_t seed, int64_t row, short type) {
        if (conn_->ensure(file_) < 0) return type == F_UNLCK;
        notice_session();
        // Nothing new is taken before the loss of the old locks is known.
        if (gone_) return type == F_UNLCK;
        auto it = held_.find(at);
        const short now = it == held_.end() ? F_UNLCK : it->second.type;
        if (now == type) return true;
        const int64_t key = it != held_.end() ? it->second.key : key_of(at);
        if (type == F_UNLCK) {
            call(now == F_RDLCK ? UNLOCK_SHARED : UNLOCK, key);
            held_.erase(at);
            return true;
        }
        if (now == F_UNLCK && type == F_WRLCK && seed != 0) {
            int64_t got = 0;
            if (!call_row(TRY_ROW, seed, row, nullptr, got)) return false;
            held_[at] = {F_WRLCK, got};
            return true;
        }
        // From one kind to the other: take the new one, then give the old
        // back (a session never conflicts with itself).
        if (!call(type == F_RDLCK ? TRY_SHARED : TRY, key)) return false;
        if (now != F_UNLCK) call(now == F_RDLCK ? UNLOCK_SHARED : UNLOCK, key);
        held_[at] = {type, key};
        return true;
    }

    int wait_key(uint64_t at, int64_t seed, int64_t row, int ms) {
        // Held already (of another kind), or no time to wait: a try.
        if (ms <= 0 || held_.count(at) != 0) return set_key(at, seed, row, F_WRLCK) ? 0 : 1;
        if (conn_->ensure(file_) < 0) return 1;
        notice_session();
        if (gone_) return 1;
        // The server hands a free lock over at once, and otherwise queues
        // the waiters and hands it to the next one when it is given back.
        // The bound of the wait holds for this statement alone, so that it
        // costs no round trip of its own and leaves the session's as it
        // was.
        const std::string bound = std::to_string(ms);
        int64_t key = key_of(at);
        pg_result r;
        if (seed != 0) {
            if (!call_row(WAIT_ROW, seed, row, &bound, key, &r)) return r.sqlstate() == "40P01" ? 2 : 1;
        } else {
            params_.clear();
            params_.add_int8(key);
            params_.add(bound.data(), static_cast<int>(bound.size()), PG_TEXT);
            r = conn_->run(stmts_[WAIT], sql_[WAIT], params_);
            // Not ok: the time ran out (55P03), the server found a circle
            // of waiters (40P01), or the session broke.
            if (!r.ok()) return r.sqlstate() == "40P01" ? 2 : 1;
        }
        held_[at] = {F_WRLCK, key};
        return 0;
    }

    static constexpr const char* sql_[FN_COUNT] = {
        "SELECT pg_try_advisory_lock($1)", "SELECT pg_try_advisory_lock_shared($1)", "SELECT pg_advisory_unlock($1)",
        "SELECT pg_advisory_unlock_shared($1)",
        "SELECT set_config('lock_timeout', $2, true), pg_advisory_lock($1)",
        "SELECT pg_try_advisory_lock(k), k FROM hashint8extended($2, $1) k",
        "SELECT set_config('lock_timeout', $3, true), pg_advisory_lock(k), k FROM hashint8extended($2, $1) k"};

    bool call(fn f, int64_t key) {
        params_.clear();
        params_.add_int8(key);
        const pg_result r = conn_->run(stmts_[f], sql_[f], params_);
        if (!r.ok()) {
            pg_fault(r, file_, "lock");
            return false;
        }
        return r.rows() == 1 && r.length(0, 0) == 1 && r.value(0, 0)[0] != 0;
    }
    // The lock of a row, tried (TRY_ROW) or waited for (WAIT_ROW, up to
    // bound): true when it is held, with its key; the result in *out.
    bool call_row(fn f, int64_t seed, int64_t row, const std::string* bound, int64_t& key, pg_result* out = nullptr) {
        params_.clear();
        params_.add_int8(seed);
        params_.add_int8(row);
        if (bound) params_.add(bound->data(), static_cast<int>(bound->size()), PG_TEXT);
        pg_result r = conn_->run(stmts_[f], sql_[f], params_);
        bool got = false;
        if (!r.ok()) {
            if (f == TRY_ROW) pg_fault(r, file_, "lock");
        } else if (r.rows() == 1) {
            const int flag = f == WAIT_ROW ? 1 : 0;
            got = f == WAIT_ROW || (r.length(0, flag) == 1 && r.value(0, flag)[0] != 0);
            key = r.int8(0, 2 - (f == TRY_ROW));
        }
        if (out) *out = std::move(r);
        return got;
    }

    std::shared_ptr<pg_conn> conn_;
    std::string file_;
    uint64_t space_ = 0;
    uint64_t session_ = 0;
    bool gone_ = false;  // locks of an ended session not yet reported lost
    std::unordered_map<uint64_t, held_lock> held_;
    pg_stmt stmts_[FN_COUNT];
    pg_stmt unlock_all_;
    pg_params params_, read_params_, unlock_params_;
};

}  // namespace

std::string pg_settings::connection() const { return !connect.empty() ? connect : env_text("VESTRA_PG"); }

namespace {

// The text between two quote characters, each quote inside doubled.
std::string quoted(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote) out += quote;
        out += c;
    }
    return out + quote;
}

}  // namespace

std::string pg_quote_ident(std::string_view name) { return quoted(name, '"'); }

std::string pg_quote_literal(std::string_view text) { return quoted(text, '\''); }

int pg_settings_read(const std::string& dir, pg_settings& s) {
    s = pg_settings{};
    s.file = dir + pg_settings_name;
    std::ifstream in(s.file);
    if (!in) {
        struct stat sb {};
        if (stat(s.file.c_str(), &sb) != 0) return errcode = MISSING;
        return dbi_fail_logged(fmsg("db_store_damaged", s.file, std::strerror(errno)));
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word) || word[0] == '#') continue;
        std::string rest;
        std::getline(ls, rest);
        const size_t b = rest.find_first_not_of(" \t");
        rest = b == std::string::npos ? "" : rest.substr(b);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
        if (word == "connect") s.connect = rest;
        else if (word == "schema") s.schema = rest;
    }
    bool plain = !s.schema.empty() && s.schema.size() < 64;
    for (char c : s.schema) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!plain) return dbi_fail_logged(fmsg("db_store_damaged", s.file, "no schema named"));
    std::string why;
    if (!pg_connect_check(s.connect, why)) return dbi_fail_logged(fmsg("db_store_damaged", s.file, why));
    return errcode = 0;
}

std::string pg_catalogue_sql(const std::string& quoted_schema) { return with_schema(catalogue_sql, quoted_schema); }

std::string pg_catalogue_copy_sql(const std::string& from, const std::string& to) {
    return " INSERT INTO " + to + ".vx_tables OVERRIDING SYSTEM VALUE SELECT * FROM " + from + ".vx_tables;" +
           " SELECT setval(pg_get_serial_sequence(" + pg_quote_literal(to + ".vx_tables") + ", 'id'), max(id)) FROM " +
           to + ".vx_tables HAVING max(id) IS NOT NULL;" + " INSERT INTO " + to + ".vx_meta SELECT * FROM " + from +
           ".vx_meta WHERE k NOT IN ('filled', 'template');";
}

int pg_settings_create(const std::string& dir, const std::string& connect, const std::string& from_template,
                       const std::function<std::string(const std::string&)>& tables, pg_settings& s) {
    s = pg_settings{};
    s.file = dir + pg_settings_name;
    s.connect = connect.empty() ? env_text("VESTRA_PG") : connect;
    std::string why;
    if (!pg_connect_check(s.connect, why)) return dbi_fail_logged(fmsg("db_pg_connect", s.file, why));
    const std::shared_ptr<pg_conn> side = pg_lock_session(s.connect);
    pg_conn& conn = *side;
    if (conn.ensure(s.file) < 0) return errcode;
    const std::string base = schema_base(dir);
    for (int attempt = 0;; ++attempt) {
        if (attempt == 20) return dbi_fail_logged(fmsg("db_store_error", s.file, "no free schema name"));
        s.schema = attempt == 0 ? base : base + "_" + suffix();
        const std::string q = pg_quote_ident(s.schema);
        // One text, so one transaction: the schema comes with its catalogue.
        std::string sql = "CREATE SCHEMA " + q + "; " + with_schema(catalogue_sql, q);
        if (!from_template.empty()) {
            // The template's catalogue and meta; its tables are made when
            // first opened (pg_store.cpp).
            sql += pg_catalogue_copy_sql(pg_quote_ident(from_template), q) + " INSERT INTO " + q +
                   ".vx_meta VALUES('template', " + pg_quote_literal(from_template) + ");";
        }
        if (tables) sql += tables(q);
        const pg_result r = conn.exec(sql);
        if (r.ok()) break;
        // Taken: said so, or (when another process makes it at the same
        // moment) found by the server's own unique index.
        if (r.sqlstate() != "42P06" && r.sqlstate() != "23505") return pg_fault(r, s.file, "create schema");
    }
    const int st = write_settings(dir, s);
    if (st == 0) return errcode = 0;
    conn.exec("DROP SCHEMA " + pg_quote_ident(s.schema) + " CASCADE");
    if (st != DUPLICATE) return errcode = st;
    return pg_settings_read(dir, s);
}

std::unique_ptr<lock_target> pg_lock_target_make(const pg_settings& s) {
    return std::make_unique<pg_lock_target>(pg_lock_session(s.connection()), s);
}

int pg_lock_read(lock_file& locks, const pg_lock_query& q, int64_t& id, pg_result& row) {
    auto* target = dynamic_cast<pg_lock_target*>(locks.target());
    return target ? target->lock_read(locks, q, id, row) : 1;
}

void pg_stores_drop_under(const std::string& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == pg_settings_name) found.push_back(it->path());
    }
    // One statement per server drops them all.
    std::map<std::string, std::pair<std::string, std::vector<std::filesystem::path>>> drops;
    for (const auto& f : found) {
        pg_settings s;
        if (pg_settings_read(f.parent_path().string() + "/", s) < 0) continue;
        auto& [names, files] = drops[s.connection()];
        names += (names.empty() ? "" : ", ") + pg_quote_ident(s.schema);
        files.push_back(f);
    }
    for (const auto& [connect, drop] : drops) {
        const std::shared_ptr<pg_conn> side = pg_lock_session(connect);
        if (side->ensure(drop.second.front().string()) < 0) continue;
        side->exec("DROP SCHEMA IF EXISTS " + drop.first + " CASCADE");
        for (const auto& f : drop.second) std::filesystem::remove(f, ec);
    }
}
