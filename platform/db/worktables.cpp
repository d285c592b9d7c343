// Creating and dropping tables by path, work tables, and clear-downs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/holds.h"
#include "platform/db/runtime.h"

namespace {

int create_table(const char* path, const char* view, int reclen, int unique, const dbi_keyspec* keys, int nkeys) {
    if (reclen <= 0 || reclen > 65536) return dbi_failm("db_bad_layout", path ? path : "", "row length");
    store_layout layout;
    layout.reclen = reclen;
    layout.view = view ? std::string(view) : std::string();
    while (!layout.view.empty() && layout.view.back() == ' ') layout.view.pop_back();
    for (int i = 0; i < nkeys && keys[i].length != 0; ++i) {
        const dbi_keyspec& k = keys[i];
        if (k.offset < 0 || k.length < 0 || k.offset + k.length > reclen)
            return dbi_failm("db_bad_layout", path ? path : "", "key " + std::to_string(i + 1));
        store_key sk;
        sk.unique = unique != 0 && i == 0;
        sk.length = k.length;
        db_keypart part;
        part.position = k.offset;
        part.length = k.length;
        sk.parts.push_back(part);
        layout.keys.push_back(std::move(sk));
    }
    if (layout.keys.empty() || layout.keys.size() > 8)
        return dbi_failm("db_bad_layout", path ? path : "", "1 to 8 keys");
    table_ref ref;
    const int st = resolve_table(path, false, ref);
    if (st < 0) return st;
    return ref.se->store->create(ref.name, layout);
}

}  // namespace

int dbi_create(const char* path, int, int reclen, int, int unique, std::initializer_list<dbi_keyspec> keys) {
    return create_table(path, nullptr, reclen, unique, keys.begin(), static_cast<int>(keys.size()));
}
int dbi_create(const char* path, int, int reclen, int, int unique, const dbi_keyspec* keys, int nkeys) {
    return create_table(path, nullptr, reclen, unique, keys, nkeys);
}
int dbi_gencreate(const char* path, const char* view, int, int reclen, int, int unique,
                  std::initializer_list<dbi_keyspec> keys) {
    return create_table(path, view, reclen, unique, keys.begin(), static_cast<int>(keys.size()));
}
int dbi_gencreate(const char* path, const char* view, int, int reclen, int, int unique, const dbi_keyspec* keys,
                  int nkeys) {
    return create_table(path, view, reclen, unique, keys, nkeys);
}

int dbi_drop(const char* path, int keep, int) {
    table_ref ref;
    int st = resolve_table(path, false, ref);
    if (st < 0) return st;
    store_table* t = ref.se->store->table(ref.name, &st);
    if (!t) return errcode = st;
    const int64_t id = t->id;
    if (!keep) handles_close_table(ref.se, ref.name);
    // Removing needs the table to itself; emptying only its rows.
    if (!ref.se->locks.table_acquire(id, !keep)) return errcode = FLOCKED;
    if (txn_prepare_write(ref.se) < 0) {
        ref.se->locks.table_release(id, !keep);
        return errcode;
    }
    ++ref.se->changes;
    ++t->own_writes;
    ++t->kept_writes;
    st = ref.se->store->drop(ref.name, keep != 0);
    txn_write_done();
    ref.se->locks.table_release(id, !keep);
    return errcode = st;
}

int dbi_exists(const char* path) {
    table_ref ref;
    int st = resolve_table(path, false, ref);
    if (st < 0) return st;
    if (ref.se->store->table(ref.name, &st)) return errcode = 1;
    return errcode = st == MISSING ? 0 : st;
}

int dbi_all_rows(const char* path, std::vector<std::string>& rows) {
    rows.clear();
    table_ref ref;
    int st = resolve_table(path, false, ref);
    if (st < 0) return st;
    db_store& store = *ref.se->store;
    const int made = store.made(ref.name);
    if (made <= 0) return errcode = made;
    store_table* t = store.table(ref.name, &st);
    if (!t) return errcode = st;
    constexpr int batch = 256;
    store_rows found;
    for (st = store.edge(t, 1, false, batch, found); st == 0; ) {
        for (int i = 0; i < found.count; ++i)
            rows.emplace_back(reinterpret_cast<const char*>(found.row(i)), static_cast<size_t>(found.reclen));
        if (found.count < batch) break;
        const std::string key(found.key(found.count - 1));
        const int64_t id = found.ids.back();
        st = store.seek(t, 1, seek_dir::next, key, id, batch, found);
    }
    return errcode = st == ENDFILE ? 0 : st;
}

namespace {

// The store and catalogue number of an existing table: 0 or its status.
int held_table(const char* path, table_ref& ref, int64_t& id) {
    int st = resolve_table(path, false, ref);
    if (st < 0) return errcode = st;
    const store_table* t = ref.se->store->table(ref.name, &st);
    if (!t) return errcode = st;
    id = t->id;
    return errcode = 0;
}

}  // namespace

int dbi_hold(const char* path, int exclusive) {
    table_ref ref;
    int64_t id = 0;
    if (const int st = held_table(path, ref, id); st < 0) return st;
    if (!ref.se->locks.table_acquire(id, exclusive != 0)) return errcode = FLOCKED;
    ++ref.se->holds[{id, exclusive != 0}];
    return errcode = 0;
}

int dbi_unhold(const char* path, int exclusive) {
    table_ref ref;
    int64_t id = 0;
    if (const int st = held_table(path, ref, id); st < 0) return st;
    const auto it = ref.se->holds.find({id, exclusive != 0});
    if (it == ref.se->holds.end()) return errcode = 0;
    if (--it->second == 0) ref.se->holds.erase(it);
    ref.se->locks.table_release(id, exclusive != 0);
    return errcode = 0;
}

int wk_create(char* path, size_t pathsize, int reclen, int keylen) {
    if (!path || pathsize == 0) return dbi_failm("db_bad_path", "");
    char dir[512];
    buildpath(dir, "WORKDD", "");
    if (!*dir) return dbi_failm("db_no_workdir");
    char name[600];
    std::snprintf(name, sizeof name, "%swk%06ld.t", dir, uniqueno());
    if (std::strlen(name) + 1 > pathsize) return dbi_failm("db_bad_path", name);
    std::strcpy(path, name);
    return dbi_create(path, 0, reclen, -1, 0, {{0, keylen}});
}

int wk_remove(const char* path) { return dbi_drop(path, 0, 1); }

// ---------------------------------------------------------------- clear-down

int dbi_genbeginclrdwn(const char* path, const char* view, const char*, int, int) {
    const int h = handle_open(path, view, true, false, nullptr);
    if (h < 0) return h;
    handle_get(h)->clrdwn = std::make_unique<clrdwn_state>();
    return errcode = h;
}

int dbi_keepclrdwn(int handle, int keep) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    if (!h->clrdwn) return dbi_failm("db_not_clrdwn", handle);
    if (h->current == 0) return dbi_failm("db_no_current", h->ref.abs);
    auto& kept = h->clrdwn->kept;
    auto it = std::find(kept.begin(), kept.end(), h->current);
    if (keep && it == kept.end()) kept.push_back(h->current);
    if (!keep && it != kept.end()) kept.erase(it);
    return errcode = 0;
}

int dbi_endclrdwn(int handle, int commit) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    if (!h->clrdwn) return dbi_failm("db_not_clrdwn", handle);
    int st = 0;
    if (commit) {
        std::vector<int64_t> gone = h->clrdwn->seen;
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        std::vector<int64_t> kept = h->clrdwn->kept;
        std::sort(kept.begin(), kept.end());
        std::vector<int64_t> erase;
        std::set_difference(gone.begin(), gone.end(), kept.begin(), kept.end(), std::back_inserter(erase));
        // In one transaction of its own, or in the caller's.
        dbi_beginx();
        st = txn_prepare_write(h->ref.se);
        // A row another process holds locked stays.
        store_entry* se = h->ref.se;
        ++se->changes;
        table_written(h);
        for (size_t i = 0; st >= 0 && i < erase.size(); ++i) {
            if (!se->locks.row_acquire(h->table->id, erase[i])) continue;
            st = se->store->erase(h->table, erase[i]);
            if (st == MISSING) st = 0;
            if (st < 0) se->locks.row_release(h->table->id, erase[i]);
            else txn_pin(se, h->table->id, erase[i]);
        }
        if (st < 0) dbi_abortx();
        else st = dbi_commitx();
    }
    dbi_close(handle, 0);
    return errcode = st < 0 ? st : 0;
}
