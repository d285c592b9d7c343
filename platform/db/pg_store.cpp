// The PostgreSQL back end of the store interface, and its set-wise work for
// the SQL calls.
//
// Statements are built only from the store's own names (the schema, the
// tables' SQL names, the dictionary's column names) and prepared once per
// session; every value travels as a bound parameter in binary form. Reads
// through a filtered view carry the caller's condition and run unprepared.
#include "platform/db/pg_store.h"

#include <endian.h>

#include <cctype>
#include <cstring>
#include <map>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/locks.h"
#include "platform/db/pg_conn.h"
#include "platform/db/pg_rows.h"
#include "platform/db/pg_settings.h"
#include "platform/db/table_defs.h"

namespace {

// The values index the second dimension of pg_table::keyed, so S_PER_KEY has to stay last as their
// count. Each kind also fixes a parameter list: keyed_sql numbers the placeholders, while equal,
// seek and edge bind the values, and the two sides must agree.
enum stmt_kind {
    S_EQUAL,    // the first row of a key
    S_NEXT,     // after a place: key, then row number
    S_NEXT_GE,  // a unique key from a place that lies before its row
    S_PREV,     // before a place
    S_FIRST,
    S_LAST,
    S_PER_KEY
};

// What the callers hold as a store_table. An object is either a real table, owned by
// pg_store::tables_, or a filtered view owned by whoever asked for it. The functions here cast a
// store_table straight to this type, so a table of another back end must not reach them.
struct pg_table : store_table {
    std::string sqlname;
    std::string qname;  // "schema"."sqlname"
    std::vector<pg_column> columns;
    // The order is relied on by position: vx_id is result column 0, vx_row is 1 and the table's
    // columns start at 2. Reads that want key bytes add them after the last column.
    std::string select;  // vx_id, vx_row, the columns
    // Key numbers count from 1 in the interface and from 0 here, so key k uses keyed[k - 1]. The
    // bound of eight keys returns in pg_rows_update, and both must change together.
    pg_stmt keyed[8][S_PER_KEY];
    pg_stmt by_id, insert, update, erase, exists;
    // A filtered view: the table it shows, and the condition.
    pg_table* base = nullptr;
    // SQL text, empty for a real table; read() and the statement builders tell a view from a table
    // by this.
    std::string filter;
};

// The table's name for SQL: the path within the store in lower-case
// letters, digits and '_' ("op/opheadm" is op_opheadm), n > 0 adding a
// number that makes it free.
std::string sql_name_of(const std::string& name, int n) {
    std::string out;
    for (char c : name) {
        // The character functions of the C library take no negative char, so the byte is made
        // unsigned first. The test for u < 128 keeps letters of a one-byte locale out of the SQL
        // name.
        const unsigned char u = static_cast<unsigned char>(c);
        out += std::isalnum(u) && u < 128 ? static_cast<char>(std::tolower(u)) : '_';
    }
    // A name that starts with a digit gets a letter in front: "2024/x" becomes t_2024_x.
    if (out.empty() || !std::isalpha(static_cast<unsigned char>(out[0]))) out = "t_" + out;
    // PostgreSQL cuts identifiers at 63 bytes by default. Cutting at 50 before the number is added
    // leaves room for it; otherwise the server could cut the number off and two names would fall
    // together again.
    out = out.substr(0, 50);
    if (n > 0) out += "_" + std::to_string(n);
    return out;
}

// The status of a statement of the SQL calls that failed.
int sql_fault(const pg_result& r, const std::string& file) {
    const std::string state = r.sqlstate();
    const std::string cls = state.substr(0, 2);
    if (cls == "42" || cls == "22" || cls == "0A" || cls == "21" || cls == "2F") {
        dbi_fail(fmsg("db_sql_refused", r.message()));
        return errcode = MISSING;
    }
    if (cls == "23") {
        dbi_fail(fmsg("db_sql_rule", r.message()));
        return errcode = DUPLICATE;
    }
    if (state == "55P03" || state == "40P01" || state == "40001") {
        dbi_fail(fmsg("db_store_busy", file));
        return errcode = LOCKED;
    }
    return pg_fault(r, file, "SQL call");
}

// One store is one connection plus the tables looked up through it. Operations first call ready(),
// then fill the shared params_, run a statement and leave their status in errcode as well as
// returning it. Since ready() may change the session, a test of a statement's session has to come
// after it.
class pg_store final : public db_store {
public:
    pg_store(const pg_settings& s) : settings_(s), conn_(s.connection(), s.schema) { file_ = s.file; }
    // A store destroyed inside a transaction gives up the work. The pg_table objects go too, so no
    // pointer got from table() may be used after this.
    ~pg_store() override {
        tables_.clear();
        if (conn_.in_block()) conn_.exec("ROLLBACK");
    }

    int setup();

    store_table* table(const std::string& name, int* status) override;
    int create(const std::string& name, const store_layout& layout) override;
    int drop(const std::string& name, bool keep) override;
    int equal(store_table* t, int k, std::string_view key, int64_t& id, unsigned char* row) override;
    int seek(store_table* t, int k, seek_dir dir, std::string_view key, int64_t after_id, int max,
             store_rows& out) override;
    int edge(store_table* t, int k, bool last, int max, store_rows& out) override;
    int by_id(store_table* t, int64_t id, unsigned char* row) override;
    int insert(store_table* t, const unsigned char* row, const std::string* keys, int64_t& id) override;
    int update(store_table* t, int64_t id, const unsigned char* row, const std::string* keys) override;
    int erase(store_table* t, int64_t id) override;
    int begin() override;
    int commit() override;
    int rollback() override;
    // The flag alone is not enough: a transaction dies with its session. When the connection has
    // been made anew, writing_ is still true but the session number differs, and commit() uses
    // just that difference to report the loss.
    bool writing() const override { return writing_ && txn_session_ == conn_.session(); }
    std::string meta(const std::string& key) override;
    int set_meta(const std::string& key, const std::string& value) override;

    const pg_settings& settings() const { return settings_; }
    pg_conn& conn() { return conn_; }
    std::unique_ptr<pg_table> view(pg_table* t, const std::string& condition, int* status);
    // Appends the rows of r to out, which must have been cleared for the same table and key, as
    // the key length is taken from out.
    int fetch_rows(const pg_result& r, pg_table* t, store_rows& out);
    // Runs a read: prepared for a table, unprepared for a view.
    pg_result read(pg_table* t, pg_stmt& stmt, const std::string& sql, pg_params& p) {
        return t->filter.empty() ? conn_.run(stmt, sql, p) : conn_.run(sql, p);
    }
    int ready() { return conn_.ensure(file_); }
    // Every call hands out the same object, emptied. A parameter list must therefore be run before
    // anything else that calls params(), such as table() or update(), is used.
    pg_params& params() {
        params_.clear();
        return params_;
    }

private:
    int exec(const std::string& sql, const char* what);
    std::string keyed_sql(pg_table* t, int k, stmt_kind kind) const;
    // none is the status to give when the result holds no row.
    int fetch_one(const pg_result& r, pg_table* t, int64_t& id, unsigned char* row, int none);
    int create_in_txn(const std::string& name, const store_layout& layout);
    void add_row(pg_table* t, const unsigned char* row, const std::string* keys, pg_params& p);

    pg_settings settings_;
    pg_conn conn_;
    bool writing_ = false;
    uint64_t txn_session_ = 0;
    std::map<std::string, std::unique_ptr<pg_table>> tables_;
    // Tables made inside the open transaction: a rollback takes them away
    // again (their objects stay, handles may point at them).
    std::vector<std::string> created_;
    std::vector<std::unique_ptr<pg_table>> gone_;
    enum { F_FIND, F_META_GET, F_META_SET, F_COUNT };
    pg_stmt fixed_[F_COUNT];
    pg_params params_;
    std::vector<unsigned char> scratch_;
};

// For text without parameters: transaction commands and the making and dropping of tables. One
// string may hold several statements, as create_in_txn relies on.
int pg_store::exec(const std::string& sql, const char* what) {
    const pg_result r = conn_.exec(sql);
    return r.ok() ? (errcode = 0) : pg_fault(r, file_, what);
}

// Checks that the schema holds its catalogue before the store is handed out. to_regclass answers
// null for a name that does not exist instead of raising an error, so a missing schema can be told
// from a failing server.
int pg_store::setup() {
    if (ready() < 0) return errcode;
    pg_params& p = params();
    const std::string cat = pg_quote_ident(settings_.schema) + ".vx_tables";
    p.add(cat.data(), static_cast<int>(cat.size()), PG_TEXT);
    const pg_result r = conn_.run("SELECT to_regclass($1) IS NOT NULL", p);
    if (!r.ok()) return pg_fault(r, file_, "open");
    // A boolean in binary form is one byte, 0 for false.
    if (r.rows() != 1 || r.value(0, 0)[0] == 0)
        return dbi_fail_logged(fmsg("db_store_damaged", file_, "schema " + settings_.schema + " is missing"));
    return errcode = 0;
}

// Finds a table by its store name, in the cache first and then in vx_tables. Null comes back with
// a status: MISSING for an unknown name, otherwise a failure. An unknown name is not remembered,
// so a table made later is found by the next call. The pointer stays the store's.
store_table* pg_store::table(const std::string& name, int* status) {
    *status = 0;
    // No round trip is made for a known table, and its prepared statements stay with the object.
    if (auto it = tables_.find(name); it != tables_.end()) return it->second.get();
    if (ready() < 0) {
        *status = errcode;
        return nullptr;
    }
    pg_params& p = params();
    p.add(name.data(), static_cast<int>(name.size()), PG_TEXT);
    const pg_result r = conn_.run(fixed_[F_FIND], "SELECT id, sqlname, layout, columns FROM vx_tables WHERE name = $1", p);
    if (!r.ok()) {
        *status = pg_fault(r, file_, "find table");
        return nullptr;
    }
    if (r.rows() == 0) {
        *status = errcode = MISSING;
        return nullptr;
    }
    auto t = std::make_unique<pg_table>();
    t->id = r.int8(0, 0);
    t->name = name;
    t->sqlname.assign(r.value(0, 1), static_cast<size_t>(r.length(0, 1)));
    t->qname = pg_quote_ident(settings_.schema) + "." + pg_quote_ident(t->sqlname);
    const std::string layout(r.value(0, 2), static_cast<size_t>(r.length(0, 2)));
    const std::string columns(r.value(0, 3), static_cast<size_t>(r.length(0, 3)));
    // The column list is checked against the record length of the layout just parsed, so the
    // layout has to be parsed first. Nothing enters the cache unless both texts can be read.
    if (!store_layout_parse(layout, t->layout) || !pg_columns_parse(columns, t->layout.reclen, t->columns)) {
        *status = dbi_fail_logged(fmsg("db_store_damaged", file_, "layout of " + name));
        return nullptr;
    }
    t->select = "vx_id, vx_row";
    for (const auto& c : t->columns) t->select += ", " + pg_quote_ident(c.name);
    return (tables_[name] = std::move(t)).get();
}

// Makes the catalogue row and the table together. Inside a caller's transaction it joins in and
// leaves the commit to the caller; otherwise it runs its own. The new table is not put in the
// cache here: the next table() call reads it from the catalogue.
int pg_store::create(const std::string& name, const store_layout& layout) {
    int st = 0;
    if (table(name, &st)) return errcode = DUPLICATE;
    if (st != MISSING) return st;
    const bool own = !writing();
    if (own && begin() < 0) return errcode;
    st = create_in_txn(name, layout);
    if (st < 0) {
        if (own) rollback();
        // rollback() sets errcode to 0 when it succeeds, so the reason for the failure is put back
        // from st.
        return errcode = st;
    }
    if (own) return commit();
    // Noted only when the caller may still roll back; rollback() then removes a cached object for
    // a table that no longer exists.
    created_.push_back(name);
    return errcode = 0;
}

// Must run inside a transaction, since the catalogue row is written before the table it names
// exists. It neither commits nor rolls back; create() does that from the status.
int pg_store::create_in_txn(const std::string& name, const store_layout& layout) {
    const home_table_defs& defs = table_defs_home();
    const db_description* d = table_defs_by_name(defs, layout.view);
    // With no description under the view's name, the last part of the path is tried: "op/opheadm"
    // gives opheadm. Without a slash npos + 1 wraps to 0 and the whole name is used.
    if (!d) d = table_defs_by_file(defs, name.substr(name.find_last_of('/') + 1));
    const std::vector<pg_column> columns = pg_columns_of(d, layout.reclen);
    const std::string layout_text = store_layout_text(layout);
    const std::string columns_text = pg_columns_text(columns);
    int64_t id = 0;
    std::string sqlname;
    // Tries SQL names until the catalogue takes one: op_opheadm, then op_opheadm_1, and so on to
    // op_opheadm_99. id stays 0 until a row has been inserted.
    for (int n = 0; id == 0; ++n) {
        if (n == 100) return dbi_fail_logged(fmsg("db_store_error", file_, "no free SQL name for " + name));
        sqlname = sql_name_of(name, n);
        // Filled afresh in each round, because the table() call below uses the same parameter
        // object.
        pg_params& p = params();
        for (const std::string* v : {&name, static_cast<const std::string*>(&sqlname), &layout_text, &columns_text})
            p.add(v->data(), static_cast<int>(v->size()), PG_TEXT);
        // The conflict clause names no column, so a taken store name and a taken SQL name both
        // answer with no row. A unique violation raised as an error would instead spoil the
        // transaction and end the search.
        const pg_result r = conn_.run(
            "INSERT INTO vx_tables(name, sqlname, layout, columns) VALUES($1, $2, $3, $4)"
            " ON CONFLICT DO NOTHING RETURNING id",
            p);
        if (!r.ok()) return pg_fault(r, file_, "create table");
        if (r.rows() == 1) id = r.int8(0, 0);
        else if (int st = 0; table(name, &st)) return DUPLICATE;  // made by another process meanwhile
    }
    const std::string q = pg_quote_ident(settings_.schema) + "." + pg_quote_ident(sqlname);
    std::string sql = "CREATE TABLE " + q + "(vx_id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    for (const auto& c : columns) sql += ", " + pg_quote_ident(c.name) + " " + pg_column_type(c);
    sql += ", vx_row bytea";
    // The key bytes are stored ready made, one bytea column per key. bytea compares byte by byte
    // as unsigned values, and that order is the order of the key.
    for (size_t k = 1; k <= layout.keys.size(); ++k) sql += ", vx_k" + std::to_string(k) + " bytea NOT NULL";
    sql += ");";
    for (size_t k = 1; k <= layout.keys.size(); ++k) {
        const std::string kc = "vx_k" + std::to_string(k);
        // Index names share the schema with the tables, so they are built from the catalogue
        // number: key 2 of table 12 has vx_12_k2. That is unique and short however long the
        // table's name is.
        const std::string index = pg_quote_ident("vx_" + std::to_string(id) + "_k" + std::to_string(k));
        // insert() reads a taken key from this index's conflict. Where duplicates are allowed, the
        // index carries vx_id as well, so that it holds the rows in exactly the order in which
        // seek and edge walk them.
        if (layout.keys[k - 1].unique) sql += " CREATE UNIQUE INDEX " + index + " ON " + q + "(" + kc + ");";
        else sql += " CREATE INDEX " + index + " ON " + q + "(" + kc + ", vx_id);";
    }
    return exec(sql, "create table");
}

// With keep the rows go, but the table, its catalogue entry and the cached object stay. Without it
// the catalogue row and the table go in one transaction, so neither is left without the other.
int pg_store::drop(const std::string& name, bool keep) {
    int st = 0;
    auto* t = static_cast<pg_table*>(table(name, &st));
    if (!t) return errcode = st;
    if (keep) return exec("DELETE FROM " + t->qname, "empty table");
    const bool own = !writing();
    if (own && begin() < 0) return errcode;
    pg_params& p = params();
    p.add_int8(t->id);
    const pg_result r = conn_.run("DELETE FROM vx_tables WHERE id = $1", p);
    st = r.ok() ? exec("DROP TABLE " + t->qname, "drop table") : pg_fault(r, file_, "drop table");
    if (st < 0) {
        if (own) rollback();
        return errcode = st;
    }
    // Destroys the object, so pointers to it end here. Should the caller's transaction be rolled
    // back later, table() reads the entry again from the catalogue.
    tables_.erase(name);
    if (own) return commit();
    return errcode = 0;
}

// Builds the text for one key and one kind. The ordered kinds return the key bytes as an extra
// last column for fetch_rows; S_EQUAL leaves them out, as its caller has the key. A key that is
// not unique is ordered with vx_id behind it, giving every row a definite place.
std::string pg_store::keyed_sql(pg_table* t, int k, stmt_kind kind) const {
    const bool unique = t->layout.keys[static_cast<size_t>(k - 1)].unique;
    const std::string kc = "vx_k" + std::to_string(k);
    // The parentheses hold a condition with OR together: without them "key AND a OR b" would let
    // in rows that have b but another key.
    const std::string filter = t->filter.empty() ? "" : " AND (" + t->filter + ")";
    const std::string asc = unique ? kc : kc + ", vx_id";
    const std::string desc = unique ? kc + " DESC" : kc + " DESC, vx_id DESC";
    const std::string head = "SELECT " + t->select + ", " + kc + " FROM " + t->qname + " WHERE ";
    switch (kind) {
        case S_EQUAL:
            // Among several rows of the key the one with the lowest row number is the first.
            return "SELECT " + t->select + " FROM " + t->qname + " WHERE " + kc + " = $1" + filter +
                   (unique ? "" : " ORDER BY vx_id") + " LIMIT 1";
        case S_NEXT:
            if (unique) return head + kc + " > $1" + filter + " ORDER BY " + asc + " LIMIT $2";
            // The pair is compared as a whole: with rows (A,5), (A,9), (B,2) and the place (A,5),
            // the answer is (A,9) and then (B,2). Comparing the key alone would skip (A,9). The
            // row number takes $2 here, which moves the limit to $3.
            return head + "(" + kc + ", vx_id) > ($1, $2)" + filter + " ORDER BY " + asc + " LIMIT $3";
        case S_NEXT_GE:
            return head + kc + " >= $1" + filter + " ORDER BY " + asc + " LIMIT $2";
        case S_PREV:
            if (unique) return head + kc + " < $1" + filter + " ORDER BY " + desc + " LIMIT $2";
            return head + "(" + kc + ", vx_id) < ($1, $2)" + filter + " ORDER BY " + desc + " LIMIT $3";
        case S_FIRST:
        case S_LAST:
            // The condition follows WHERE directly, so an unfiltered table needs "true" in its
            // place.
            return head + (t->filter.empty() ? "true" : "(" + t->filter + ")") + " ORDER BY " +
                   (kind == S_FIRST ? asc : desc) + " LIMIT $1";
        default:
            return "";
    }
}

// Takes the single row of equal and by_id. id and row are left alone when there is no row.
int pg_store::fetch_one(const pg_result& r, pg_table* t, int64_t& id, unsigned char* row, int none) {
    if (!r.ok()) return pg_fault(r, file_, "read");
    if (r.rows() == 0) return errcode = none;
    id = r.int8(0, 0);
    if (!pg_row_unpack(t->columns, r, 0, 1, 2, row, t->layout.reclen))
        return dbi_fail_logged(fmsg("db_store_damaged", file_, "row of " + t->name));
    return errcode = 0;
}

int pg_store::fetch_rows(const pg_result& r, pg_table* t, store_rows& out) {
    if (!r.ok()) return pg_fault(r, file_, "read");
    const int reclen = t->layout.reclen;
    // With three columns the result is vx_id at 0, vx_row at 1, the columns at 2 to 4 and the key
    // at 5.
    const int keycol = 2 + static_cast<int>(t->columns.size());
    for (int i = 0; i < r.rows(); ++i) {
        const size_t at = out.rows.size();
        out.rows.resize(at + static_cast<size_t>(reclen));
        // Keys are appended end to end without separators, so a key of another length would shift
        // all that follow it.
        if (r.length(i, keycol) != out.keylen ||
            !pg_row_unpack(t->columns, r, i, 1, 2, out.rows.data() + at, reclen)) {
            // Takes back the room made for the bad row, keeping rows, ids, keys and count in step
            // for the rows already read.
            out.rows.resize(at);
            return dbi_fail_logged(fmsg("db_store_damaged", file_, "row of " + t->name));
        }
        out.ids.push_back(r.int8(i, 0));
        out.keys.append(r.value(i, keycol), static_cast<size_t>(out.keylen));
        ++out.count;
    }
    return errcode = 0;
}

int pg_store::equal(store_table* st, int k, std::string_view key, int64_t& id, unsigned char* row) {
    auto* t = static_cast<pg_table*>(st);
    if (ready() < 0) return errcode;
    pg_params& p = params();
    p.add(key.data(), static_cast<int>(key.size()), PG_BYTEA);
    pg_stmt& s = t->keyed[k - 1][S_EQUAL];
    // The text is built only when the statement is not yet prepared in this session; afterwards an
    // empty string is enough. A view's statements are never prepared, so its text is built for
    // each read.
    const pg_result r = read(t, s, s.session == conn_.session() ? std::string() : keyed_sql(t, k, S_EQUAL), p);
    return fetch_one(r, t, id, row, MISSING);
}

// Reads up to max rows beyond the place (key, after_id), nearest first in either direction, so
// rows before the place come in descending order. Finding none is ENDFILE. With a unique key
// after_id is not sent; it only decides whether the key itself may be answered.
int pg_store::seek(store_table* st, int k, seek_dir dir, std::string_view key, int64_t after_id, int max,
                   store_rows& out) {
    auto* t = static_cast<pg_table*>(st);
    out.clear(t->layout.keys[static_cast<size_t>(k - 1)].length, t->layout.reclen);
    if (ready() < 0) return errcode;
    const bool unique = t->layout.keys[static_cast<size_t>(k - 1)].unique;
    const bool next = dir == seek_dir::next;
    // A unique key: the row of exactly that key may have come meanwhile
    // when the place lies before it.
    const stmt_kind kind = !next ? S_PREV : (unique && after_id == 0 ? S_NEXT_GE : S_NEXT);
    pg_params& p = params();
    p.add(key.data(), static_cast<int>(key.size()), PG_BYTEA);
    // Only the statements for keys with duplicates have a placeholder for the row number. For them
    // an after_id of 0 needs no kind of its own: (key, vx_id) > (key, 0) already takes in rows of
    // that key numbered from 1.
    if (!unique) p.add_int8(after_id);
    p.add_int8(max);
    pg_stmt& s = t->keyed[k - 1][kind];
    const pg_result r = read(t, s, s.session == conn_.session() ? std::string() : keyed_sql(t, k, kind), p);
    if (fetch_rows(r, t, out) < 0) return errcode;
    return errcode = out.count > 0 ? 0 : ENDFILE;
}

// Rows from one end of the key order. For last they come in descending order, the very last row
// first.
int pg_store::edge(store_table* st, int k, bool last, int max, store_rows& out) {
    auto* t = static_cast<pg_table*>(st);
    out.clear(t->layout.keys[static_cast<size_t>(k - 1)].length, t->layout.reclen);
    if (ready() < 0) return errcode;
    const stmt_kind kind = last ? S_LAST : S_FIRST;
    pg_params& p = params();
    p.add_int8(max);
    pg_stmt& s = t->keyed[k - 1][kind];
    const pg_result r = read(t, s, s.session == conn_.session() ? std::string() : keyed_sql(t, k, kind), p);
    if (fetch_rows(r, t, out) < 0) return errcode;
    return errcode = out.count > 0 ? 0 : ENDFILE;
}

// A view applies its condition here too, so a row that exists but does not meet it answers
// MISSING.
int pg_store::by_id(store_table* st, int64_t id, unsigned char* row) {
    auto* t = static_cast<pg_table*>(st);
    if (ready() < 0) return errcode;
    pg_params& p = params();
    p.add_int8(id);
    std::string sql;
    if (t->by_id.session != conn_.session())
        sql = "SELECT " + t->select + " FROM " + t->qname + " WHERE vx_id = $1" +
              (t->filter.empty() ? "" : " AND (" + t->filter + ")");
    const pg_result r = read(t, t->by_id, sql, p);
    int64_t found = 0;
    return fetch_one(r, t, found, row, MISSING);
}

// Binds the columns, vx_row and then the keys, which is the order insert() and update() write into
// their text. keys must hold one entry for each key of the layout.
void pg_store::add_row(pg_table* t, const unsigned char* row, const std::string* keys, pg_params& p) {
    pg_row_pack(t->columns, row, t->layout.reclen, p, scratch_);
    for (size_t k = 0; k < t->layout.keys.size(); ++k)
        p.add(keys[k].data(), static_cast<int>(keys[k].size()), PG_BYTEA);
}

int pg_store::insert(store_table* st, const unsigned char* row, const std::string* keys, int64_t& id) {
    // Writing through a view writes the table beneath it, with that table's prepared statement;
    // the view's condition is not applied to the new row.
    auto* t = static_cast<pg_table*>(pg_table_base(st));
    if (ready() < 0) return errcode;
    pg_params& p = params();
    add_row(t, row, keys, p);
    std::string sql;
    if (t->insert.session != conn_.session()) {
        std::string cols, vals;
        // The placeholders are counted from what add_row bound. Two columns and one key give $1
        // and $2 for the columns, $3 for vx_row and $4 for the key.
        for (int i = 1; i <= p.count(); ++i) vals += (i > 1 ? ", $" : "$") + std::to_string(i);
        for (const auto& c : t->columns) cols += pg_quote_ident(c.name) + ", ";
        cols += "vx_row";
        for (size_t k = 1; k <= t->layout.keys.size(); ++k) cols += ", vx_k" + std::to_string(k);
        // A taken unique key is an answer, not a fault: the transaction
        // around the write goes on.
        sql = "INSERT INTO " + t->qname + "(" + cols + ") VALUES(" + vals + ") ON CONFLICT DO NOTHING RETURNING vx_id";
    }
    const pg_result r = conn_.run(t->insert, sql, p);
    if (!r.ok()) return pg_fault(r, file_, "write");
    // No row returned means that the conflict clause passed over the insert.
    if (r.rows() == 0) return errcode = DUPLICATE;
    id = r.int8(0, 0);
    return errcode = 0;
}

// Rewrites the whole row and its keys. The statement changes one row or none, and when none, a
// second query finds out why.
int pg_store::update(store_table* st, int64_t id, const unsigned char* row, const std::string* keys) {
    auto* t = static_cast<pg_table*>(pg_table_base(st));
    if (ready() < 0) return errcode;
    pg_params& p = params();
    add_row(t, row, keys, p);
    // The row number is bound last: with two columns and one key, $1 to $4 are the row and nid is
    // 5.
    const int nid = p.count() + 1;
    p.add_int8(id);
    std::string sql;
    if (t->update.session != conn_.session()) {
        sql = "UPDATE " + t->qname + " SET ";
        int i = 1;
        for (const auto& c : t->columns) sql += pg_quote_ident(c.name) + " = $" + std::to_string(i++) + ", ";
        sql += "vx_row = $" + std::to_string(i++);
        const int first_key = i;
        for (size_t k = 1; k <= t->layout.keys.size(); ++k) sql += ", vx_k" + std::to_string(k) + " = $" + std::to_string(i++);
        sql += " WHERE vx_id = $" + std::to_string(nid);
        // A unique key taken by another row is an answer (DUPLICATE), so
        // it is tested first rather than left to the index.
        for (size_t k = 0; k < t->layout.keys.size(); ++k) {
            // Keys that allow duplicates have nothing to test. For the others the row itself is
            // excluded by vx_id, since rewriting a row under its old key is no conflict.
            if (!t->layout.keys[k].unique) continue;
            const std::string kc = "vx_k" + std::to_string(k + 1);
            sql += " AND NOT EXISTS (SELECT 1 FROM " + t->qname + " o WHERE o." + kc + " = $" +
                   std::to_string(first_key + static_cast<int>(k)) + " AND o.vx_id <> $" + std::to_string(nid) + ")";
        }
        sql += " RETURNING 1";
    }
    const pg_result r = conn_.run(t->update, sql, p);
    if (!r.ok()) return pg_fault(r, file_, "rewrite");
    if (r.rows() == 1) return errcode = 0;
    // The same object as p, emptied; the update has been run by now.
    pg_params& q = params();
    q.add_int8(id);
    const pg_result e = conn_.run(t->exists, "SELECT 1 FROM " + t->qname + " WHERE vx_id = $1", q);
    if (!e.ok()) return pg_fault(e, file_, "rewrite");
    // A row that is gone gives MISSING; one that is still there was held back by a unique key.
    return errcode = e.rows() == 0 ? MISSING : DUPLICATE;
}

// RETURNING gives one row for an erased row, so an empty result means that no row had this number.
int pg_store::erase(store_table* st, int64_t id) {
    auto* t = static_cast<pg_table*>(pg_table_base(st));
    if (ready() < 0) return errcode;
    pg_params& p = params();
    p.add_int8(id);
    const std::string sql =
        t->erase.session == conn_.session() ? "" : "DELETE FROM " + t->qname + " WHERE vx_id = $1 RETURNING 1";
    const pg_result r = conn_.run(t->erase, sql, p);
    if (!r.ok()) return pg_fault(r, file_, "erase");
    return errcode = r.rows() == 0 ? MISSING : 0;
}

int pg_store::begin() {
    // A begin inside an open transaction succeeds without being counted: the first commit() or
    // rollback() ends it all. Code that joins a caller's transaction must therefore test writing()
    // first, as create() and drop() do.
    if (writing()) return errcode = 0;
    if (ready() < 0) return errcode;
    if (exec("BEGIN", "begin") < 0) return errcode;
    writing_ = true;
    txn_session_ = conn_.session();
    return errcode = 0;
}

// Without a transaction there is nothing to do and the answer is 0. The flag is cleared before the
// server is asked, so the store is out of the transaction whatever the outcome.
int pg_store::commit() {
    if (!writing_) return errcode = 0;
    const bool alive = writing();
    writing_ = false;
    // The server dropped the work along with the old session. A COMMIT on the new one would change
    // nothing, so the loss is reported instead.
    if (!alive) return dbi_fail_logged(fmsg("db_store_error", file_, "the session ended inside a transaction"));
    const pg_result r = conn_.exec("COMMIT");
    if (!r.ok()) {
        const int st = pg_fault(r, file_, "commit");
        if (conn_.in_block()) conn_.exec("ROLLBACK");
        return errcode = st;
    }
    // A transaction that had failed ends in a rollback, whatever was asked.
    if (r.tag() != "COMMIT") return dbi_fail_logged(fmsg("db_store_error", file_, "the transaction had failed"));
    created_.clear();
    return errcode = 0;
}

// Undoes the transaction on the server and forgets the tables made in it. Their objects move to
// gone_ and live as long as the store.
int pg_store::rollback() {
    if (!writing_) return errcode = 0;
    const bool alive = writing();
    writing_ = false;
    for (const auto& name : created_) {
        if (auto it = tables_.find(name); it != tables_.end()) {
            gone_.push_back(std::move(it->second));
            tables_.erase(it);
        }
    }
    created_.clear();
    if (!alive) return errcode = 0;  // the server has rolled back with the session
    return exec("ROLLBACK", "rollback") < 0 ? errcode : (errcode = 0);
}

// An unknown key, an empty value and a failed read all give "", so the caller cannot tell them
// apart from the result.
std::string pg_store::meta(const std::string& key) {
    if (ready() < 0) return "";
    pg_params& p = params();
    p.add(key.data(), static_cast<int>(key.size()), PG_TEXT);
    const pg_result r = conn_.run(fixed_[F_META_GET], "SELECT v FROM vx_meta WHERE k = $1", p);
    if (!r.ok() || r.rows() == 0) return "";
    return std::string(r.value(0, 0), static_cast<size_t>(r.length(0, 0)));
}

// Adds the key or replaces its value in one statement. It belongs to an open transaction if there
// is one.
int pg_store::set_meta(const std::string& key, const std::string& value) {
    if (ready() < 0) return errcode;
    pg_params& p = params();
    p.add(key.data(), static_cast<int>(key.size()), PG_TEXT);
    p.add(value.data(), static_cast<int>(value.size()), PG_TEXT);
    const pg_result r = conn_.run(fixed_[F_META_SET],
                                  "INSERT INTO vx_meta(k, v) VALUES($1, $2) ON CONFLICT (k) DO UPDATE SET v = $2", p);
    return r.ok() ? (errcode = 0) : pg_fault(r, file_, "meta");
}

std::unique_ptr<pg_table> pg_store::view(pg_table* t, const std::string& condition, int* status) {
    *status = 0;
    if (ready() < 0) {
        *status = errcode;
        return nullptr;
    }
    // The server judges the text before any row is read through it.
    pg_setwise guard(this, false);
    // With own_txn false this sets a savepoint inside a transaction and does nothing outside one.
    // A refused condition would otherwise leave the caller's transaction failed.
    if ((*status = guard.begin()) < 0) return nullptr;
    pg_params& p = params();
    // LIMIT 0 has the server parse and check the condition against the table's columns without
    // returning a row.
    const pg_result r = conn_.run("SELECT 1 FROM " + t->qname + " WHERE (" + condition + ") LIMIT 0", p);
    if (!r.ok()) {
        *status = sql_fault(r, file_);
        guard.end(false);
        // Ending the guard may have set another status; the reason for the refusal is the one to
        // keep.
        errcode = *status;
        return nullptr;
    }
    if ((*status = guard.end(true)) < 0) return nullptr;
    auto v = std::make_unique<pg_table>();
    v->id = t->id;
    v->name = t->name;
    v->layout = t->layout;
    v->sqlname = t->sqlname;
    v->qname = t->qname;
    v->columns = t->columns;
    v->select = t->select;
    // Only the pointer is kept, so the table must outlive the view.
    v->base = t;
    v->filter = condition;
    return v;
}

// The cast is unchecked: callers must have a store for which pg_store_is holds.
pg_store* as_pg(db_store* s) { return static_cast<pg_store*>(s); }
// Goes to the table beneath a view, so the set-wise functions work on the condition they are given
// and not on the view's own.
pg_table* as_table(store_table* t) { return static_cast<pg_table*>(pg_table_base(t)); }

// An empty condition gives no text at all, which means every row. joiner is " WHERE " or " AND ",
// as the statement needs.
std::string where(const std::string& condition, const char* joiner) {
    return condition.empty() ? std::string() : std::string(joiner) + "(" + condition + ")";
}

// The text form of an array: 3, 8 and 15 become {3,8,15}. A list of any length thus travels as one
// parameter.
std::string id_array(const std::vector<int64_t>& ids) {
    std::string s = "{";
    for (size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
    return s + "}";
}

}  // namespace

// The store is handed out only after setup() has found its catalogue on the server; on any failure
// the result is null and the reason is in status.
std::unique_ptr<db_store> pg_store_open(const std::string& dir, bool create, const std::string& connect,
                                        int* status) {
    pg_settings s;
    *status = pg_settings_read(dir, s);
    if (*status == MISSING && create) *status = pg_settings_create(dir, connect, s);
    if (*status == MISSING) *status = dbi_fail_logged(fmsg("db_store_missing", s.file));
    if (*status < 0) return nullptr;
    auto store = std::make_unique<pg_store>(s);
    *status = store->setup();
    if (*status < 0) return nullptr;
    return store;
}

bool pg_store_is(const db_store* store) { return dynamic_cast<const pg_store*>(store) != nullptr; }

void pg_store_attach_locks(db_store* store, lock_file& locks) {
    locks.attach(pg_lock_target_make(as_pg(store)->settings()));
}

// Gives the quoted name with its schema, ready to be put into SQL text; for a view it is the name
// of the table beneath.
std::string pg_table_sqlname(db_store*, store_table* t) { return as_table(t)->qname; }

// One step is enough: views are made through as_table, so base is never itself a view.
store_table* pg_table_base(store_table* t) {
    auto* pt = static_cast<pg_table*>(t);
    return pt->base ? pt->base : pt;
}

// Given a view, it filters the table beneath: the new condition replaces the old one and is not
// added to it.
std::unique_ptr<store_table> pg_table_filtered(db_store* s, store_table* t, const std::string& condition,
                                               int* status) {
    return as_pg(s)->view(as_table(t), condition, status);
}

// ---------------------------------------------------------------- set-wise work

pg_setwise::pg_setwise(db_store* s, bool own_txn) : s_(s), own_txn_(own_txn) {}

// Leaving the scope without end(true) undoes the work, so an early return on an error needs no
// cleanup of its own.
pg_setwise::~pg_setwise() {
    if (open_) end(false);
}

// Picks the way to undo: a savepoint inside a caller's transaction, a transaction of its own when
// asked for, or none, where each statement stands alone. end() acts by the kind chosen here.
int pg_setwise::begin() {
    pg_store* s = as_pg(s_);
    if (s->ready() < 0) return errcode;
    if (s->writing()) {
        const pg_result r = s->conn().exec("SAVEPOINT vx_setwise");
        if (!r.ok()) return pg_fault(r, s->file(), "savepoint");
        kind_ = SAVEPOINT;
    } else if (own_txn_) {
        if (s->begin() < 0) return errcode;
        kind_ = OWN;
    } else {
        kind_ = NONE;
    }
    open_ = true;
    return errcode = 0;
}

int pg_setwise::end(bool done) {
    if (!open_) return errcode = 0;
    open_ = false;
    pg_store* s = as_pg(s_);
    // Undoing the work overwrites errcode, so the failure that led to it is saved and given back
    // to the caller.
    const int saved = errcode;
    if (kind_ == NONE) return errcode = done ? 0 : saved;
    if (kind_ == OWN) {
        if (done) return s->commit();
        s->rollback();
        return errcode = saved;
    }
    // Rolling back to a savepoint leaves it in place, so it is released as well; otherwise each
    // failure would leave another one of the same name in the transaction.
    const pg_result r = s->conn().exec(done ? "RELEASE SAVEPOINT vx_setwise"
                                            : "ROLLBACK TO SAVEPOINT vx_setwise; RELEASE SAVEPOINT vx_setwise");
    if (!r.ok()) return pg_fault(r, s->file(), "savepoint");
    return errcode = done ? 0 : saved;
}

// Collects the numbers of the matching rows in ascending order, for pg_rows_update and
// pg_rows_delete to work on. No match is 0 with an empty list.
int pg_rows_where(db_store* store, store_table* st, const std::string& condition, std::vector<int64_t>& ids) {
    pg_store* s = as_pg(store);
    pg_table* t = as_table(st);
    ids.clear();
    if (s->ready() < 0) return errcode;
    const pg_result r = s->conn().run("SELECT vx_id FROM " + t->qname + where(condition, " WHERE ") + " ORDER BY vx_id",
                                      s->params());
    if (!r.ok()) return sql_fault(r, s->file());
    for (int i = 0; i < r.rows(); ++i) ids.push_back(r.int8(i, 0));
    return errcode = 0;
}

// Changes the columns in one statement, then rewrites each row whose keys no longer fit its
// contents. A failure in the second step leaves earlier changes standing, so the caller needs a
// transaction or savepoint around the call to undo them.
int pg_rows_update(db_store* store, store_table* st, const std::string& clauses, const std::string& condition,
                   const std::vector<int64_t>& ids, const pg_keys_fn& keys) {
    pg_store* s = as_pg(store);
    pg_table* t = as_table(st);
    if (ids.empty()) return errcode = 0;
    pg_params& p = s->params();
    p.add_text(id_array(ids), PG_INT8_ARRAY);
    // The condition is tested again together with the row numbers, so a row that has ceased to
    // match since the list was made is left alone.
    std::string sql = "UPDATE " + t->qname + " SET " + clauses + " WHERE vx_id = ANY($1)" + where(condition, " AND ") +
                      " RETURNING " + t->select;
    for (size_t k = 1; k <= t->layout.keys.size(); ++k) sql += ", vx_k" + std::to_string(k);
    const pg_result r = s->conn().run(sql, p);
    if (!r.ok()) return sql_fault(r, s->file());
    // The key bytes follow the columns the clauses changed.
    const int reclen = t->layout.reclen;
    // The stored key bytes come after vx_id, vx_row and the columns; with three columns the first
    // key is result column 5.
    const int first_key = 2 + static_cast<int>(t->columns.size());
    std::vector<unsigned char> row(static_cast<size_t>(reclen));
    std::string fresh[8];
    for (int i = 0; i < r.rows(); ++i) {
        if (!pg_row_unpack(t->columns, r, i, 1, 2, row.data(), reclen))
            return dbi_fail_logged(fmsg("db_store_damaged", s->file(), "row of " + t->name));
        keys(row.data(), fresh);
        bool same = true;
        for (size_t k = 0; k < t->layout.keys.size(); ++k) {
            const int col = first_key + static_cast<int>(k);
            same = same && std::string_view(r.value(i, col), static_cast<size_t>(r.length(i, col))) == fresh[k];
        }
        // A change that touches no key costs no second write.
        if (same) continue;
        // Rows get their keys one after another, so a new unique key that another row still holds
        // at that moment answers DUPLICATE, even if that row's turn is yet to come.
        const int st2 = s->update(t, r.int8(i, 0), row.data(), fresh);
        if (st2 == DUPLICATE) dbi_fail(fmsg("db_sql_rule", t->name));
        // errcode is set again here because the message for a duplicate is recorded after update()
        // has set it.
        if (st2 < 0) return errcode = st2;
    }
    return errcode = 0;
}

// Deletes the listed rows that still meet the condition. How many there were is not reported.
int pg_rows_delete(db_store* store, store_table* st, const std::string& condition, const std::vector<int64_t>& ids) {
    pg_store* s = as_pg(store);
    pg_table* t = as_table(st);
    if (ids.empty()) return errcode = 0;
    pg_params& p = s->params();
    p.add_text(id_array(ids), PG_INT8_ARRAY);
    const pg_result r =
        s->conn().run("DELETE FROM " + t->qname + " WHERE vx_id = ANY($1)" + where(condition, " AND "), p);
    return r.ok() ? (errcode = 0) : sql_fault(r, s->file());
}

// Adds up one numeric column. The name is lowered and loses its trailing blanks before the search,
// so "AMOUNT  " finds amount. An unknown column and one that is not numeric both give MISSING, and
// sum stays 0 on a failure.
int pg_rows_sum(db_store* store, store_table* st, const std::string& column, const std::string& condition,
                double& sum) {
    pg_store* s = as_pg(store);
    pg_table* t = as_table(st);
    sum = 0;
    std::string name;
    for (char c : column) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const pg_column* col = nullptr;
    for (const auto& c : t->columns) {
        if (c.name == name && (c.kind == pg_kind::i2 || c.kind == pg_kind::i4 || c.kind == pg_kind::f8)) col = &c;
    }
    if (!col) {
        dbi_fail(fmsg("db_sql_column", column, t->name));
        return errcode = MISSING;
    }
    if (s->ready() < 0) return errcode;
    // The sum over no rows is null in SQL, which coalesce turns into 0. The cast gives one
    // eight-byte form whatever the column's type is.
    const pg_result r = s->conn().run("SELECT coalesce(sum(" + pg_quote_ident(col->name) + "), 0)::float8 FROM " +
                                          t->qname + where(condition, " WHERE "),
                                      s->params());
    if (!r.ok()) return sql_fault(r, s->file());
    if (r.rows() != 1 || r.length(0, 0) != 8) return pg_fault(r, s->file(), "sum");
    // Binary results come in network byte order. The bytes are turned as an integer and then
    // copied into the double, which avoids reading one type through a pointer to the other.
    uint64_t v;
    std::memcpy(&v, r.value(0, 0), 8);
    v = be64toh(v);
    std::memcpy(&sum, &v, 8);
    return errcode = 0;
}
