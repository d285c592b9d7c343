// The keyed in-memory list.
//
// Each chain is a doubly linked list, and beside it a balanced search tree
// (a treap with parent links and subtree sizes) over the same nodes in the
// same order. The tree makes the n-th record, the place of a new record and
// a search by key cost a logarithm of the count instead of a walk, which
// matters for work lists of many thousands of records.
//
// A search down the tree compares the records' own key fields, so it finds
// what a walk from the first record would find only while the chain is in
// key order. A chain leaves key order only when a caller changes key fields
// in place (ll_rewrite, or editing through ll_current_data). Both are
// checked against the neighbours; a chain found out of order is marked and
// searched by walking, as a plain list would be, until a full pass finds it
// in order again.
#include "records/lists/linked_list.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/base/env.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"

struct ll_link {
    ll_node* prev;   // the chain
    ll_node* next;
    ll_node* left;   // the chain's tree
    ll_node* right;
    ll_node* up;
    int32_t size;    // nodes in the subtree under and including this one
};

// Laid out in one heap block: the node, key count links, the record.
struct ll_node {
    uint32_t prio;
    uint32_t pad;
};
static_assert(sizeof(ll_node) % alignof(ll_link) == 0);

namespace {

ll_link& lk(ll_node* n, int c) { return reinterpret_cast<ll_link*>(n + 1)[c]; }
const ll_link& lk(const ll_node* n, int c) { return reinterpret_cast<const ll_link*>(n + 1)[c]; }

char* data_of(const ll_list* l, ll_node* n) {
    return reinterpret_cast<char*>(reinterpret_cast<ll_link*>(n + 1) + l->keys_);
}
const char* data_of(const ll_list* l, const ll_node* n) {
    return reinterpret_cast<const char*>(reinterpret_cast<const ll_link*>(n + 1) + l->keys_);
}

bool created(const ll_list* l) { return l != nullptr && l->state == LL_CREATED; }

bool indexed(const ll_list* l) { return !(l->keys_ == 1 && l->klen_[0] == 0); }

int report(const ll_list* l, const char* key) { return ll_error(l, fmsg(key)); }

// ---- keys ----

std::string_view key_in(const ll_list* l, int c, const char* record) {
    return {record + l->koff_[c], static_cast<size_t>(l->klen_[c])};
}

std::string_view key_of(const ll_list* l, int c, const ll_node* n) {
    return key_in(l, c, data_of(l, n));
}

int compare(const ll_list* l, int c, const ll_node* n, std::string_view key) {
    return _scomp(key_of(l, c, n), key);
}

// True when n stands in key order between its neighbours on chain c.
bool in_order(const ll_list* l, int c, const ll_node* n) {
    const std::string_view k = key_of(l, c, n);
    const ll_node* p = lk(n, c).prev;
    const ll_node* q = lk(n, c).next;
    return (!p || compare(l, c, p, k) <= 0) && (!q || _scomp(k, key_of(l, c, q)) <= 0);
}

// Checks a record whose key fields may have changed in place.
void check_order(ll_list* l, const ll_node* n) {
    for (int c = 0; c < l->keys_; ++c)
        if (l->klen_[c] > 0 && !l->unsorted_[c] && !in_order(l, c, n)) l->unsorted_[c] = 1;
}

// A record handed out by ll_current_data may have been edited since; every
// operation settles that first.
void settle(ll_list* l) {
    if (l->exposed_) {
        check_order(l, l->exposed_);
        l->exposed_ = nullptr;
    }
}

// True when chain c can be searched through its tree; a chain marked out of
// order is checked once more in full.
bool searchable(ll_list* l, int c) {
    if (!l->unsorted_[c]) return true;
    for (const ll_node* n = l->first[c]; n && lk(n, c).next; n = lk(n, c).next)
        if (_scomp(key_of(l, c, n), key_of(l, c, lk(n, c).next)) > 0) return false;
    l->unsorted_[c] = 0;
    return true;
}

// ---- the tree of a chain ----

int32_t size_of(const ll_node* n, int c) { return n ? lk(n, c).size : 0; }

void resize(ll_node* n, int c) {
    lk(n, c).size = 1 + size_of(lk(n, c).left, c) + size_of(lk(n, c).right, c);
}

// Lifts x above its parent, keeping the order of the chain.
void rotate_up(ll_list* l, int c, ll_node* x) {
    ll_link& lx = lk(x, c);
    ll_node* p = lx.up;
    ll_link& lp = lk(p, c);
    ll_node* g = lp.up;
    if (lp.left == x) {
        lp.left = lx.right;
        if (lx.right) lk(lx.right, c).up = p;
        lx.right = p;
    } else {
        lp.right = lx.left;
        if (lx.left) lk(lx.left, c).up = p;
        lx.left = p;
    }
    lp.up = x;
    lx.up = g;
    if (!g)
        l->root_[c] = x;
    else if (lk(g, c).left == p)
        lk(g, c).left = x;
    else
        lk(g, c).right = x;
    resize(p, c);
    resize(x, c);
}

// Puts x into the tree of chain c between a (none: at the front) and its
// chain successor b.
void tree_insert(ll_list* l, int c, ll_node* a, ll_node* b, ll_node* x) {
    ll_link& lx = lk(x, c);
    lx.left = lx.right = lx.up = nullptr;
    lx.size = 1;
    if (a && !lk(a, c).right) {
        lk(a, c).right = x;
        lx.up = a;
    } else if (b) {  // the leftmost node of a's right subtree, or the first node
        lk(b, c).left = x;
        lx.up = b;
    } else {
        l->root_[c] = x;
    }
    for (ll_node* p = lx.up; p; p = lk(p, c).up) ++lk(p, c).size;
    while (lx.up && x->prio > lx.up->prio) rotate_up(l, c, x);
}

void tree_remove(ll_list* l, int c, ll_node* x) {
    ll_link& lx = lk(x, c);
    while (lx.left || lx.right) {
        ll_node* ch = !lx.left                 ? lx.right
                      : !lx.right              ? lx.left
                      : lx.left->prio > lx.right->prio ? lx.left
                                                       : lx.right;
        rotate_up(l, c, ch);
    }
    ll_node* p = lx.up;
    if (!p) {
        l->root_[c] = nullptr;
        return;
    }
    if (lk(p, c).left == x)
        lk(p, c).left = nullptr;
    else
        lk(p, c).right = nullptr;
    for (; p; p = lk(p, c).up) --lk(p, c).size;
    lx.up = nullptr;
}

// The n-th node of chain c, counted from 1 (1 <= n <= count).
ll_node* nth_node(const ll_list* l, int c, int32_t n) {
    ll_node* x = l->root_[c];
    while (x) {
        const int32_t left = size_of(lk(x, c).left, c);
        if (n <= left) {
            x = lk(x, c).left;
        } else if (n == left + 1) {
            return x;
        } else {
            n -= left + 1;
            x = lk(x, c).right;
        }
    }
    return nullptr;
}

// ---- the chains ----

// Links x on chain c after a (none: first) and puts the cursor on it.
void link_after(ll_list* l, int c, ll_node* a, ll_node* x) {
    ll_node* b = a ? lk(a, c).next : l->first[c];
    lk(x, c).prev = a;
    lk(x, c).next = b;
    if (a)
        lk(a, c).next = x;
    else
        l->first[c] = x;
    if (b)
        lk(b, c).prev = x;
    else
        l->last[c] = x;
    tree_insert(l, c, a, b, x);
    l->cur_prev[c] = a;
    l->cur[c] = x;
    l->cur_next[c] = b;
}

void unlink(ll_list* l, int c, ll_node* x) {
    ll_node* a = lk(x, c).prev;
    ll_node* b = lk(x, c).next;
    if (a)
        lk(a, c).next = b;
    else
        l->first[c] = b;
    if (b)
        lk(b, c).prev = a;
    else
        l->last[c] = a;
    tree_remove(l, c, x);
}

// The node after which a record with this key goes: the last one whose key
// is not greater. *dup tells whether a node with an equal key was passed.
ll_node* insert_place(ll_list* l, int c, std::string_view key, bool* dup) {
    ll_node* place = nullptr;
    *dup = false;
    if (searchable(l, c)) {
        for (ll_node* x = l->root_[c]; x;) {
            if (compare(l, c, x, key) <= 0) {
                place = x;
                x = lk(x, c).right;
            } else {
                x = lk(x, c).left;
            }
        }
        *dup = place && compare(l, c, place, key) == 0;
        return place;
    }
    for (ll_node* x = l->first[c]; x; x = lk(x, c).next) {
        const int r = compare(l, c, x, key);
        if (r > 0) break;
        if (r == 0) *dup = true;
        place = x;
    }
    return place;
}

// The first node whose key is not less than key, or none.
ll_node* search_place(ll_list* l, int c, std::string_view key) {
    if (searchable(l, c)) {
        ll_node* found = nullptr;
        for (ll_node* x = l->root_[c]; x;) {
            if (compare(l, c, x, key) < 0) {
                x = lk(x, c).right;
            } else {
                found = x;
                x = lk(x, c).left;
            }
        }
        return found;
    }
    ll_node* x = l->first[c];
    while (x && compare(l, c, x, key) < 0) x = lk(x, c).next;
    return x;
}

ll_node* new_node(ll_list* l, const void* record) {
    const size_t bytes =
        sizeof(ll_node) + sizeof(ll_link) * static_cast<size_t>(l->keys_) + static_cast<size_t>(l->size_);
    void* mem = std::malloc(bytes);
    if (!mem) return nullptr;
    auto* n = new (mem) ll_node{};
    for (int c = 0; c < l->keys_; ++c) new (&lk(n, c)) ll_link{};
    // xorshift: tree priorities need only be spread, not unpredictable
    uint32_t s = l->seed_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    l->seed_ = s;
    n->prio = s;
    std::memcpy(data_of(l, n), record, static_cast<size_t>(l->size_));
    return n;
}

void free_all(ll_list* l) {
    ll_node* n = l->first[0];
    while (n) {
        ll_node* next = lk(n, 0).next;
        std::free(n);
        n = next;
    }
}

// Empties the list's state; the definition fields stay.
void reset(ll_list* l) {
    l->count = 0;
    l->current_key = -1;
    for (int c = 0; c < LL_MAX_KEYS; ++c) {
        l->first[c] = l->last[c] = nullptr;
        l->cur_prev[c] = l->cur[c] = l->cur_next[c] = nullptr;
        l->root_[c] = nullptr;
        l->unsorted_[c] = 0;
    }
    l->exposed_ = nullptr;
}

int write_record(ll_list* l, const void* record, bool quiet) {
    if (!created(l)) return report(l, "llist_write_not_created");
    settle(l);
    ll_node* place[LL_MAX_KEYS];
    const char* rec = static_cast<const char*>(record);
    for (int c = 0; c < l->keys_; ++c) {
        if (l->klen_[c] == 0) {
            place[c] = l->last[c];
            continue;
        }
        bool dup = false;
        place[c] = insert_place(l, c, key_in(l, c, rec), &dup);
        if (dup && c == 0 && l->dup_ != 'D') return quiet ? 0 : report(l, "llist_write_duplicate");
    }
    ll_node* n = new_node(l, record);
    if (!n) return report(l, "llist_write_no_memory");
    for (int c = 0; c < l->keys_; ++c) link_after(l, c, place[c], n);
    ++l->count;
    l->current_key = l->keys_ - 1;
    return -1;
}

// Copies the record at chain c's cursor out; -1 when there is one.
int copy_out(ll_list* l, int c, bool with_key, char* key_text, void* record) {
    ll_node* n = l->cur[c];
    if (!n) return 0;
    const char* data = data_of(l, n);
    if (record) std::memcpy(record, data, static_cast<size_t>(l->size_));
    const int32_t len = l->klen_[c];
    if (with_key && key_text && len > 0) {
        std::memcpy(key_text, data + l->koff_[c], static_cast<size_t>(len));
        if (key_text[len - 1] != '\0') key_text[len] = '\0';
    }
    l->current_key = c;
    return -1;
}

// Moves chain c's cursor one record on ('N') or back ('P'): the same rule
// in both directions, with "behind" and "ahead" swapping roles.
void step(ll_list* l, int c, bool forward) {
    ll_node*& behind = forward ? l->cur_prev[c] : l->cur_next[c];
    ll_node*& cur = l->cur[c];
    ll_node*& ahead = forward ? l->cur_next[c] : l->cur_prev[c];
    auto onward = [&](ll_node* n) { return forward ? lk(n, c).next : lk(n, c).prev; };
    if (cur) {
        behind = cur;
        cur = ahead;
        if (cur) ahead = onward(cur);
    } else if (behind) {
        // Between two records after an erase or a missed search, or past an
        // end, where nothing lies ahead and the cursor stays.
        if (ahead) {
            cur = ahead;
            behind = forward ? lk(cur, c).prev : lk(cur, c).next;
            ahead = onward(cur);
        }
    } else {
        cur = forward ? l->first[c] : l->last[c];
        ahead = cur ? onward(cur) : nullptr;
    }
}

// The node at the cursor of the current key, or none.
ll_node* current_node(const ll_list* l) {
    if (l->current_key < 0 || l->current_key >= l->keys_) return nullptr;
    return l->cur[l->current_key];
}

int insert_at(ll_list* l, int n, const void* record, bool or_end) {
    if (!created(l)) return report(l, "llist_write_not_created");
    settle(l);
    if (indexed(l)) return report(l, "llist_write_indexed");
    const int32_t pos = (n <= 1 || l->count == 0) ? 1 : (n > l->count + 1 ? l->count + 1 : n);
    if (pos != n && !or_end) return report(l, "llist_write_bad_number");
    ll_node* x = new_node(l, record);
    if (!x) return report(l, "llist_write_no_memory");
    link_after(l, 0, pos == 1 ? nullptr : nth_node(l, 0, pos - 1), x);
    ++l->count;
    l->current_key = 0;
    return pos == n ? -1 : 0;
}

}  // namespace

int ll_create(ll_list* l) {
    if (!l) return report(l, "llist_create_bad_size");
    if (l->state == LL_CREATED) return report(l, "llist_create_exists");
    // Checked before anything is stored, so that a refused definition
    // leaves the header as the caller filled it.
    const bool unkeyed = l->key_count == 0;
    const int32_t keys = unkeyed ? 1 : l->key_count;
    if (l->data_size < 1 || l->data_size > LL_MAX_DATA_SIZE) return report(l, "llist_create_bad_size");
    if (keys < 0 || keys > LL_MAX_KEYS || (!unkeyed && l->key_length[0] > 0 && l->dup_mode != 'D' && l->dup_mode != 'U'))
        return report(l, "llist_create_bad_keys");
    for (int c = 0; c < keys; ++c) {
        const int32_t len = unkeyed ? 0 : l->key_length[c];
        if (len < 0 || len > LL_MAX_KEY_LENGTH) return report(l, "llist_create_bad_key_length");
        if (len > 0 && (l->key_offset[c] < 0 || l->key_offset[c] > l->data_size - len))
            return report(l, "llist_create_bad_key");
    }
    if (unkeyed) {
        l->key_count = 1;
        l->key_length[0] = 0;
    }
    l->size_ = l->data_size;
    l->keys_ = keys;
    for (int c = 0; c < LL_MAX_KEYS; ++c) {
        l->koff_[c] = c < keys && l->key_length[c] > 0 ? l->key_offset[c] : 0;
        l->klen_[c] = c < keys ? l->key_length[c] : 0;
    }
    l->dup_ = l->dup_mode;
    l->seed_ = 2463534242u;
    reset(l);
    l->state = LL_CREATED;
    return -1;
}

int ll_clear(ll_list* l) {
    if (!created(l)) return report(l, "llist_clear_not_created");
    free_all(l);
    reset(l);
    l->state = 0;
    return ll_create(l);
}

int ll_destroy(ll_list* l) {
    if (!created(l)) return 0;
    free_all(l);
    reset(l);
    l->state = 0;
    return -1;
}

int ll_write(ll_list* l, const void* record) { return write_record(l, record, false); }

int ll_write_quiet(ll_list* l, const void* record) { return write_record(l, record, true); }

void ll_add(ll_list* l, const void* record) { write_record(l, record, false); }

int ll_read(ll_list* l, char mode, int key, char* key_text, void* record) {
    if (!created(l)) return report(l, "llist_read_not_created");
    settle(l);
    if (key < 0 || key >= l->keys_) return report(l, "llist_read_bad_key");
    const int c = key;
    ll_node*& prev = l->cur_prev[c];
    ll_node*& cur = l->cur[c];
    ll_node*& next = l->cur_next[c];
    switch (mode) {
    case 'D': {
        if (l->klen_[c] == 0) return report(l, "llist_read_bad_mode");
        const std::string_view want(key_text ? key_text : "",
                                    key_text ? strnlen(key_text, static_cast<size_t>(l->klen_[c])) : 0);
        ll_node* x = search_place(l, c, want);
        if (!x) {
            prev = l->last[c];
            cur = next = nullptr;
        } else if (compare(l, c, x, want) == 0) {
            prev = lk(x, c).prev;
            cur = x;
            next = lk(x, c).next;
        } else {
            prev = lk(x, c).prev;
            cur = nullptr;
            next = x;
        }
        return copy_out(l, c, false, key_text, record);
    }
    case 'F':
        cur = l->first[c];
        prev = nullptr;
        next = cur ? lk(cur, c).next : nullptr;
        break;
    case 'L':
        cur = l->last[c];
        next = nullptr;
        prev = cur ? lk(cur, c).prev : nullptr;
        break;
    case 'N':
    case 'P':
        step(l, c, mode == 'N');
        break;
    default:
        return report(l, "llist_read_bad_mode");
    }
    return copy_out(l, c, true, key_text, record);
}

int ll_read0(ll_list* l, char mode, void* record) { return ll_read(l, mode, 0, nullptr, record); }

int ll_read_nth(ll_list* l, int n, int key, char* key_text, void* record) {
    if (!created(l)) return report(l, "llist_read_not_created");
    settle(l);
    if (key < 0 || key >= l->keys_) return report(l, "llist_read_bad_key");
    if (n < 1 || n > l->count) return 0;
    ll_node* x = nth_node(l, key, n);
    l->cur_prev[key] = lk(x, key).prev;
    l->cur[key] = x;
    l->cur_next[key] = lk(x, key).next;
    return copy_out(l, key, true, key_text, record);
}

int ll_read0_nth(ll_list* l, int n, void* record) { return ll_read_nth(l, n, 0, nullptr, record); }

int ll_rewrite(ll_list* l, const void* record) {
    if (!created(l)) return report(l, "llist_rewrite_not_created");
    settle(l);
    ll_node* x = current_node(l);
    if (!x) return report(l, "llist_rewrite_no_current");
    std::memmove(data_of(l, x), record, static_cast<size_t>(l->size_));
    check_order(l, x);
    return -1;
}

int ll_erase(ll_list* l) {
    if (!created(l)) return report(l, "llist_erase_not_created");
    settle(l);
    ll_node* x = current_node(l);
    if (!x) return report(l, "llist_erase_no_current");
    for (int c = 0; c < l->keys_; ++c) {
        if (l->cur[c] == x) l->cur[c] = nullptr;
        if (l->cur_prev[c] == x) l->cur_prev[c] = lk(x, c).prev;
        if (l->cur_next[c] == x) l->cur_next[c] = lk(x, c).next;
        unlink(l, c, x);
    }
    std::free(x);
    --l->count;
    return -1;
}

int ll_insert_at(ll_list* l, int n, const void* record) { return insert_at(l, n, record, false); }

int ll_insert_at_or_end(ll_list* l, int n, const void* record) { return insert_at(l, n, record, true); }

int ll_move(ll_list* l, char where) {
    if (!created(l)) return report(l, "llist_move_not_created");
    settle(l);
    if (indexed(l)) return report(l, "llist_move_indexed");
    ll_node* x = l->cur[0];
    if (!x) return report(l, "llist_move_no_current");
    if (where != 'F' && where != 'L') return report(l, "llist_move_bad_mode");
    unlink(l, 0, x);
    link_after(l, 0, where == 'F' ? nullptr : l->last[0], x);
    l->current_key = 0;
    return -1;
}

char* ll_current_data(ll_list* l) {
    if (!created(l)) return nullptr;
    settle(l);
    ll_node* x = current_node(l);
    if (!x) return nullptr;
    l->exposed_ = x;
    return data_of(l, x);
}

// Where a misuse is shown when the program is to go on.
namespace {
void ll_popup(std::string_view line) { pop_a(line); }
ll_show_fn ll_show_error = ll_popup;
}  // namespace

void ll_set_show(ll_show_fn fn) { hook_note("ll_set_show", static_cast<bool>(fn)); ll_show_error = fn ? fn : ll_popup; }

int ll_error(const ll_list* l, std::string_view text) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::string line = fmsg("llist_error", text.substr(0, 30), l ? l->data_size : 0);
    if (line.size() > 79) line.resize(79);
    if (env_set("TEST_LINKEDLIST")) {
        ll_show_error(line);
        return 0;
    }
    aborterr(line);
}
