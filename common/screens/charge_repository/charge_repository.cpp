// The charge repository: key texts, code and repository lists, the master
// operations on cgrepos.m and the field extractors.
#include "common/screens/charge_repository/charge_repository.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/lists/linked_list.h"
#include "tables/charge_repository.h"

namespace {

// Width of a code list entry without its NUL; code_entry cuts longer codes and pads shorter ones
// to it.
constexpr int CODE_LEN = 5;
// A slot keeps its own place in the master, from which a next read or an erase goes on. Separate
// slots let a row be read and erased without moving a walk.
constexpr int MASTER_READ_SLOT = 1;   // walks that copy elsewhere
constexpr int MASTER_WRITE_SLOT = 2;  // reads that erase or rewrite, and every write
constexpr int MASTER_LOAD_SLOT = 3;   // loading into a list

// The text up to its NUL or width, without trailing blanks.
std::string_view trimmed(const char* text, size_t width) {
    // The view points into the caller's text, so that text must outlive the result.
    std::string_view s = field_text(text, width);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Null or empty criterion, or equal to the field (trailing blanks ignored).
bool criterion_met(const char* criterion, const char* field, size_t width) {
    // A criterion left out accepts any field. One that is given must equal the whole field, not
    // just its start: "AB" meets "AB  " but not "ABC".
    if (!criterion) return true;
    std::string_view want = trimmed(criterion, std::strlen(criterion));
    return want.empty() || want == trimmed(field, width);
}

// Compares everything before the sequence, so two rows that differ only in their number count as
// the same group.
bool same_prefix(const char* a, const char* b) { return std::strncmp(a, b, CG_PREFIX_LEN) == 0; }

// The first 50 characters of a key 1 text, blank-padded.
std::string key_prefix(const char* key) {
    std::string p(field_text(key, CG_PREFIX_LEN));
    // A short key must be filled up, or a sequence appended to it would land before its place.
    p.resize(CG_PREFIX_LEN, ' ');
    return p;
}

// The sequence of key 1 as a number (0 when it holds no digits).
int key_sequence(const char* key) {
    // Copies a fixed number of bytes from behind the prefix, so the key must be a full key 1
    // field. Leading zeros do no harm: "007" reads as 7.
    char digits[CG_SEQUENCE_LEN + 1] = {};
    std::memcpy(digits, key + CG_PREFIX_LEN, CG_SEQUENCE_LEN);
    return std::atoi(digits);
}

// The prefix has to be exactly CG_PREFIX_LEN characters, as key_prefix delivers it, for the
// sequence to stand in its place.
void set_key1(cgrepos_row& r, const std::string& prefix, int sequence) {
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s%s", prefix.c_str(), CGRepSeqText(sequence));
}

// The codes of a code list in insertion order.
std::vector<std::string> class_codes(ll_list* classes) {
    // The codes are copied out, so callers can loop over them without depending on the list's
    // cursor. A null list or one not created yields no codes, and the callers' loops then do
    // nothing.
    std::vector<std::string> codes;
    if (!classes || classes->state != LL_CREATED) return codes;
    char code[CODE_LEN + 1] = {};
    for (int i = 1; ll_read_nth(classes, i, 1, nullptr, code); ++i) codes.emplace_back(trimmed(code, CODE_LEN));
    return codes;
}

// Positions a handle of the master on key and delivers rows while match
// accepts them; the iterator protocol of CGRepNext and its key-2 and key-3
// forms.
template <class Match>
int master_next(int slot, int keyno, const char* start, cgrepos_row* record, int* first, Match match) {
    char key[RECORD_KEY_MAX + 1] = {};
    cgrepos_row row{};
    int found;
    // The caller sets *first to 1 to start a walk. It is 0 while rows are delivered and goes back
    // to 1 at the end, ready for the next walk.
    if (*first) {
        *first = 0;
        std::snprintf(key, sizeof key, "%s", start);
        found = FileRead(CG_REPOS_FILE, slot, 'D', keyno, key, 0, &row, 0) && errcode == 0;
        // The start key usually names no row, as its sequence is blank. The next read then
        // delivers the first row after that place; a status other than MISSING ends the walk.
        if (!found && (errcode == MISSING)) found = FileRead(CG_REPOS_FILE, slot, 'N', keyno, key, 0, &row, 0);
    } else {
        found = FileRead(CG_REPOS_FILE, slot, 'N', keyno, key, 0, &row, 0);
    }
    // A row that fails match ends the walk and is not skipped, so the wanted rows must stand
    // together from the start key on. End, mismatch and read failure all answer 0 and leave
    // *record alone; errcode still tells a failure from a mismatch.
    if (!found || errcode != 0 || !match(row)) {
        *first = 1;
        return 0;
    }
    *record = row;
    return 1;
}

// Reads the master row of key 1 through the write slot, making it the
// slot's current row. 1 when found.
int master_read_key1(const char* key1, cgrepos_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The precision stops at the key's width, so the bytes that follow it are not taken into the
    // key.
    std::snprintf(key, sizeof key, "%.*s", CG_KEY1_LEN, key1);
    return FileRead(CG_REPOS_FILE, MASTER_WRITE_SLOT, 'D', 1, key, 0, row, 0) && errcode == 0;
}

// Writes a row to the master; true when written (errcode 0).
bool master_write(const cgrepos_row& row) {
    return FileWrite(CG_REPOS_FILE, MASTER_WRITE_SLOT, &row, 0) && errcode == 0;
}

// Tells a failure of the master's writes with the row's key, at once
// outside a transaction, else once the outermost one has ended (it is
// taken back by the failure): a clerk reading it then holds no write, so
// on SQLite no other clerk of the company waits on him.
void pop_failure(const char* message, const cgrepos_row& row) {
    // Keeps the status of the failed call for the caller, since showing the message could change
    // errcode.
    errcode_kept kept;
    fpopmsg_after_end(message, {std::string(field_text(row.repos_key1, CG_KEY1_LEN))});
}

}  // namespace

// ------------------------------------------------------------ key texts

const char* CGRepKey(char flag, const char* charge_class, const char* qualifier, const char* entity_key,
                     const char* sequence) {
    // The result lives in one static buffer that the next call overwrites; copy it before building
    // another key.
    static char key[CG_KEY1_LEN + 1];
    // Each part is cut and padded to its width, so the parts keep fixed places: flag 'Y' and class
    // "FRT" give "YFRT " and the qualifier starts at the sixth character. The sequence is the one
    // part aligned to the right.
    std::snprintf(key, sizeof key, "%c%-*.*s%-*.*s%-*.*s%*.*s", flag ? flag : ' ', CG_CLASS_LEN, CG_CLASS_LEN,
                  charge_class ? charge_class : "", CG_QUALIFIER_LEN, CG_QUALIFIER_LEN, qualifier ? qualifier : "",
                  CG_ENTITY_LEN, CG_ENTITY_LEN, entity_key ? entity_key : "", CG_SEQUENCE_LEN, CG_SEQUENCE_LEN,
                  sequence ? sequence : "");
    return key;
}

const char* CGRepPeriodKey(const char* year, const char* period, const char* scheme, const char* rule,
                           const char* charge_code) {
    static char key[CG_KEY2_LEN + 1];
    // CGRepNextByPeriod takes the key apart at the same offsets: year 0, period 4, scheme 6, rule
    // 10, charge code 14. A change of a width here must be made there too.
    std::snprintf(key, sizeof key, "%-4.4s%-2.2s%-*.*s%-*.*s%-*.*s", year ? year : "", period ? period : "",
                  CG_SCHEME_LEN, CG_SCHEME_LEN, scheme ? scheme : "", 4, 4, rule ? rule : "", 8, 8,
                  charge_code ? charge_code : "");
    return key;
}

const char* CGEntityKey(const char* qualifier, const char* entity_key, const char* scheme) {
    static char key[CG_KEY3_LEN + 1];
    // Qualifier and entity key have the same widths as in key 1, but start at the first character,
    // as this key has no flag and no class.
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s", CG_QUALIFIER_LEN, CG_QUALIFIER_LEN,
                  qualifier ? qualifier : "", CG_ENTITY_LEN, CG_ENTITY_LEN, entity_key ? entity_key : "",
                  CG_SCHEME_LEN, CG_SCHEME_LEN, scheme ? scheme : "");
    return key;
}

const char* CGRepSeqText(int n) {
    static char text[16];
    // The leading zeros make text order equal number order, which finding the highest sequence of
    // a prefix relies on. The number must fit in CG_SEQUENCE_LEN digits.
    std::snprintf(text, sizeof text, "%0*d", CG_SEQUENCE_LEN, n);
    text[CG_SEQUENCE_LEN] = '\0';
    return text;
}

// ------------------------------------------------------------ code lists

ll_list* CGCodeListNew() {
    auto* list = new (std::nothrow) ll_list{};
    if (!list) return nullptr;
    list->data_size = CODE_LEN + 1;
    // The list itself does not keep a code from being entered twice; CGListAdd therefore looks
    // before it writes, and CGCodeListAdd does not.
    list->dup_mode = 'D';
    list->key_count = 2;
    list->key_offset[0] = 0;  // lookup by code
    list->key_length[0] = CODE_LEN;
    list->key_offset[1] = 0;  // insertion order
    list->key_length[1] = 0;
    // The list is released here on failure, so a caller that gets null has nothing to free.
    if (!ll_create(list)) {
        delete list;
        return nullptr;
    }
    return list;
}

namespace {

// A list that exists but was not created gets the error text; a null list has no place for one and
// is refused silently.
bool code_list_ready(ll_list* list, const char* what) {
    if (list && list->state == LL_CREATED) return true;
    if (list) ll_error(list, what);
    return false;
}

void code_entry(char (&entry)[CODE_LEN + 1], const char* code) {
    // Padded to the full width because the lookup by code compares the whole key. A null code
    // becomes an entry of blanks.
    std::snprintf(entry, sizeof entry, "%-*.*s", CODE_LEN, CODE_LEN, code ? code : "");
}

}  // namespace

int CGListAdd(ll_list* list, const char* code) {
    if (!code_list_ready(list, "write : list not created")) return 0;
    char entry[CODE_LEN + 1] = {};
    code_entry(entry, code);
    // A code already present answers 0, just as a failed write does, so 0 means only that nothing
    // was added.
    if (ll_read(list, 'D', 0, entry, nullptr)) return 0;
    return ll_write(list, entry);
}

int CGCodeListAdd(ll_list* list, const char* code) {
    if (!code_list_ready(list, "write : list not created")) return 0;
    char entry[CODE_LEN + 1] = {};
    code_entry(entry, code);
    return ll_write(list, entry);
}

// Takes no old code: it replaces the entry that the last read left current, so a read must come
// before it.
int CGCodeListRewrite(ll_list* list, const char* code) {
    if (!code_list_ready(list, "rewrite : list not created")) return 0;
    char entry[CODE_LEN + 1] = {};
    code_entry(entry, code);
    return ll_rewrite(list, entry);
}

void CGCodeListClear(ll_list* list) {
    if (list && list->state == LL_CREATED) ll_clear(list);
}

int CGCodeListRemove(ll_list* list, const char* code) {
    if (!list || list->state != LL_CREATED || !code) return 0;
    char entry[CODE_LEN + 1] = {};
    // Walks in insertion order and removes the first match only. The read makes the entry current,
    // and ll_erase then takes out that one.
    for (int i = 1; ll_read_nth(list, i, 1, nullptr, entry); ++i)
        if (std::strncmp(entry, code, CG_CLASS_LEN) == 0 ||
            trimmed(entry, CG_CLASS_LEN) == trimmed(code, CG_CLASS_LEN)) {
            ll_erase(list);
            return -1;
        }
    return 0;
}

// Answers -1 for found and 0 for not found. In mode 'D' buffer is the code to look for; in the
// other modes it receives the entry and needs CODE_LEN + 1 bytes.
int CGListRead(ll_list* list, char mode, char* buffer) {
    if (!list || list->state != LL_CREATED) return 0;
    char entry[CODE_LEN + 1] = {};
    if (mode == 'D') {
        const std::string_view want = trimmed(buffer ? buffer : "", buffer ? std::strlen(buffer) : 0);
        // The search compares without trailing blanks, so callers need not pad the code. It stops
        // on the matching entry, where a rewrite can follow.
        for (int i = 1; ll_read_nth(list, i, 1, nullptr, entry); ++i)
            if (trimmed(entry, CODE_LEN) == want) return -1;
        return 0;
    }
    // Any other mode letter is refused before it reaches the list.
    if (mode != 'F' && mode != 'N' && mode != 'P' && mode != 'L') return 0;
    if (!ll_read(list, mode, 1, nullptr, entry)) return 0;
    if (buffer) std::memcpy(buffer, entry, sizeof entry);
    return -1;
}

int CGListNextCode(ll_list* list, char* code, int* first) {
    // With *first set the walk starts at the oldest entry. Reaching the end sets it again, so the
    // same variable serves another round.
    const int got = CGListRead(list, *first ? 'F' : 'N', code);
    *first = got ? 0 : 1;
    return got;
}

void CGListFree(ll_list* list) {
    if (!list) return;
    // The contents go first, while the structure that leads to them still exists.
    ll_destroy(list);
    delete list;
}

// ------------------------------------------------------------ repository lists

ll_list* CGRepListNew() {
    auto* list = new (std::nothrow) ll_list{};
    if (!list) return nullptr;
    list->data_size = CG_REPOS_SIZE;
    // Unlike a code list, a second row with the same key is meant to be refused; the callers write
    // with ll_write_quiet and go by its answer.
    list->dup_mode = 'U';
    list->key_count = 3;
    // List keys count from 0 and master keys from 1, so list key 0 is key 1 of the master.
    list->key_offset[0] = offsetof(cgrepos_row, repos_key1);
    list->key_length[0] = CG_KEY1_LEN;
    list->key_offset[1] = offsetof(cgrepos_row, repos_key2);
    list->key_length[1] = CG_KEY2_LEN;
    list->key_offset[2] = offsetof(cgrepos_row, repos_key3);
    list->key_length[2] = CG_KEY3_LEN;
    if (!ll_create(list)) {
        delete list;
        return nullptr;
    }
    return list;
}

void CGRepListFree(ll_list* list) { CGListFree(list); }

void CGRepListClear(ll_list* list) {
    if (list) ll_clear(list);
}

int CGListAddNextSequence(ll_list* list, cgrepos_row* record) {
    const std::string prefix = key_prefix(record->repos_key1);
    // High characters in place of the digits sort behind any sequence of this prefix, so the row
    // just before the probe is the last one of the group.
    std::string probe = prefix + std::string(CG_SEQUENCE_LEN, HighChar());
    char key[CG_KEY1_LEN + 1] = {};
    std::snprintf(key, sizeof key, "%s", probe.c_str());
    cgrepos_row before{};
    int n = 0;
    // The answer is not needed: the read only places the cursor for the 'P' read that follows.
    ll_read(list, 'D', 0, key, nullptr);
    char found[CG_KEY1_LEN + 1] = {};
    // The row before may belong to another prefix, or there may be none. Then n stays 0 and the
    // record gets sequence 1; after a last row with 7 it gets 8.
    if (ll_read(list, 'P', 0, found, &before) && same_prefix(before.repos_key1, prefix.c_str()))
        n = key_sequence(before.repos_key1);
    set_key1(*record, prefix, n + 1);
    return ll_write_quiet(list, record);
}

int CGListNextMatching(ll_list* list, char flag, const char* charge_class, const char* qualifier,
                       const char* entity_key, cgrepos_row* record, int* first) {
    cgrepos_row row{};
    int got;
    if (*first) {
        *first = 0;
        // Copied out of CGRepKey's static buffer into a key of its own, which the list read may
        // use.
        char key[CG_KEY1_LEN + 1] = {};
        std::snprintf(key, sizeof key, "%s", CGRepKey(flag, charge_class, qualifier, entity_key, ""));
        got = ll_read(list, 'D', 0, key, &row);
        if (!got) got = ll_read(list, 'N', 0, nullptr, &row);
    } else {
        got = ll_read(list, 'N', 0, nullptr, &row);
    }
    // Ends at the first row that does not match, as master_next does, and sets *first for another
    // walk.
    if (!got || CGRepMismatch(flag, charge_class, qualifier, entity_key, row) != 0) {
        *first = 1;
        return 0;
    }
    *record = row;
    return 1;
}

int CGListDeleteMatching(ll_list* list, char flag, const char* charge_class, const char* qualifier,
                         const char* entity_key) {
    int count = 0;
    int first = 1;
    cgrepos_row row{};
    // The variable first stays 0 after the first row, so each further call is a next read from
    // where the erase left the cursor.
    while (CGListNextMatching(list, flag, charge_class, qualifier, entity_key, &row, &first)) {
        ll_erase(list);  // the cursor stands between the neighbours: the next read goes on
        ++count;
    }
    return count;
}

int CGListDeleteMatchingClasses(ll_list* list, char flag, ll_list* classes, const char* qualifier,
                                const char* entity_key) {
    int total = 0;
    for (const std::string& c : class_codes(classes))
        total += CGListDeleteMatching(list, flag, c.c_str(), qualifier, entity_key);
    return total;
}

// ------------------------------------------------------------ the master

int CGRepMismatch(char flag, const char* charge_class, const char* qualifier, const char* entity_key,
                  const cgrepos_row& record) {
    // The answer is 0 for a match and -1 for a mismatch, so callers compare with 0. A blank or NUL
    // flag accepts active and inactive rows alike.
    if (flag != '\0' && flag != ' ' && flag != record.repos_key1[0]) return -1;
    if (!criterion_met(charge_class, record.repos_key1 + 1, CG_CLASS_LEN)) return -1;
    if (!criterion_met(qualifier, record.repos_key1 + 1 + CG_CLASS_LEN, CG_QUALIFIER_LEN)) return -1;
    if (!criterion_met(entity_key, record.repos_key1 + 1 + CG_CLASS_LEN + CG_QUALIFIER_LEN, CG_ENTITY_LEN))
        return -1;
    return 0;
}

int CGRepNext(int slot, char flag, const char* charge_class, const char* qualifier, const char* entity_key,
              cgrepos_row* record, int* first) {
    // The blank sequence puts the start key before the numbered rows of the same prefix, so the
    // walk begins with the lowest number.
    return master_next(slot, 1, CGRepKey(flag, charge_class, qualifier, entity_key, ""), record, first,
                       [&](const cgrepos_row& r) {
                           return CGRepMismatch(flag, charge_class, qualifier, entity_key, r) == 0;
                       });
}

// Adds to what the list already holds. A row the list refuses is not counted, and the walk goes on
// with the next one.
int CGRepLoadToList(ll_list* list, char flag, ll_list* classes, const char* qualifier, const char* entity_key) {
    int count = 0;
    for (const std::string& c : class_codes(classes)) {
        int first = 1;
        cgrepos_row row{};
        while (CGRepNext(MASTER_LOAD_SLOT, flag, c.c_str(), qualifier, entity_key, &row, &first))
            if (ll_write_quiet(list, &row)) ++count;
    }
    return count;
}

int CGRepDeleteMatching(char flag, ll_list* classes, const char* qualifier, const char* entity_key) {
    int count = 0;
    for (const std::string& c : class_codes(classes)) {
        // Collected first, so that the erases do not move the walk.
        std::vector<cgrepos_row> rows;
        int first = 1;
        cgrepos_row row{};
        while (CGRepNext(MASTER_READ_SLOT, flag, c.c_str(), qualifier, entity_key, &row, &first))
            rows.push_back(row);
        for (const cgrepos_row& r : rows) {
            cgrepos_row current{};
            // A row that is no longer there is passed over and does not count as a failure.
            if (!master_read_key1(r.repos_key1, &current)) continue;
            // The erase takes the current row of the write slot, so the read by key must come
            // directly before it. On -1 the earlier erases stand unless the caller holds a
            // transaction, as CGRepCopyToMaster does.
            if (!FileErase(CG_REPOS_FILE, MASTER_WRITE_SLOT) || errcode != 0) return -1;
            ++count;
        }
    }
    return count;
}

int CGRepCopyToMaster(ll_list* list, char flag, ll_list* classes, const char* qualifier, const char* entity_key,
                      int clear) {
    // The entity is replaced whole or not at all.
    dbi_transaction transaction;
    // The old rows must go first, because the new ones are numbered from 1 and would meet their
    // keys. The criteria choose only what is erased; the whole list is written.
    if (CGRepDeleteMatching(flag, classes, qualifier, entity_key) < 0) return -1;
    int written = 0;
    std::string previous;
    int sequence = 0;
    cgrepos_row row{};
    for (int got = ll_read0(list, 'F', &row); got; got = ll_read0(list, 'N', &row)) {
        const std::string prefix = key_prefix(row.repos_key1);
        // Numbers run without gaps within a prefix and start again when it changes: rows numbered
        // 3 and 7 under one prefix and 2 under the next become 1, 2 and 1.
        sequence = prefix == previous ? sequence + 1 : 1;
        previous = prefix;
        set_key1(row, prefix, sequence);
        if (!master_write(row)) {
            pop_failure("cgrep_copy_write_failed", row);
            return -1;
        }
        ++written;
    }
    // Commit comes before the clearing, so the caller still has the rows in the list when it
    // fails.
    if (transaction.commit() != 0) return -1;
    if (clear) CGRepListClear(list);
    return written;
}

// Opens no transaction itself, so rows written before a failure stay unless the caller holds one,
// as CGRepReplaceMaster does.
int CGRepAddToMaster(ll_list* list, int clear) {
    int written = 0;
    std::string previous;
    int sequence = 0;
    cgrepos_row row{};
    for (int got = ll_read0(list, 'F', &row); got; got = ll_read0(list, 'N', &row)) {
        const std::string prefix = key_prefix(row.repos_key1);
        if (prefix != previous) {
            // The master is asked once for each run of equal prefixes; the rows after it count on
            // from there. With 4 as the highest number in the master, two new rows get 5 and 6.
            sequence = CGRepNextSequence(row.repos_key1, MASTER_WRITE_SLOT);
            previous = prefix;
            if (sequence <= 0) {
                pop_failure("cgrep_add_write_failed", row);
                // CGRepNextSequence answers -1 after a successful read of a taken number, which
                // leaves errcode 0. Callers that go by errcode need to see a failure.
                if (errcode == 0) errcode = DBI_ERROR;
                return -1;
            }
        } else {
            ++sequence;
        }
        set_key1(row, prefix, sequence);
        if (!master_write(row)) {
            pop_failure("cgrep_add_write_failed", row);
            return -1;
        }
        ++written;
    }
    if (clear) CGRepListClear(list);
    return written;
}

int CGRepDeleteFromMasterUsingList(ll_list* list, int clear) {
    int erased = 0;
    bool missing = false;
    cgrepos_row row{};
    for (int got = ll_read0(list, 'F', &row); got; got = ll_read0(list, 'N', &row)) {
        cgrepos_row current{};
        // A row that cannot be found does not stop the run: the remaining rows are still erased,
        // and the -1 comes at the end.
        if (!master_read_key1(row.repos_key1, &current)) {
            pop_failure("cgrep_delete_read_failed", row);
            missing = true;
            continue;
        }
        if (!FileErase(CG_REPOS_FILE, MASTER_WRITE_SLOT) || errcode != 0) {
            missing = true;
            continue;
        }
        ++erased;
    }
    if (clear) CGRepListClear(list);
    return missing ? -1 : erased;
}

int CGRepReplaceMaster(ll_list* old_list, ll_list* new_list, int clear_old, int clear_new) {
    // A failed write of the new records brings the old ones back: the
    // caller never finds the entity half replaced.
    dbi_transaction transaction;
    // Erasing comes first so that the numbering of the new rows does not count the old ones.
    const int erased = CGRepDeleteFromMasterUsingList(old_list, clear_old);
    const int added = CGRepAddToMaster(new_list, clear_new);
    if (added < 0) return -1;
    if (transaction.commit() != 0) return -1;
    return erased + added;
}

int CGRepNextSequence(const char* key, int slot) {
    const std::string prefix = key_prefix(key);
    char probe[RECORD_KEY_MAX + 1] = {};
    std::snprintf(probe, sizeof probe, "%s%s", prefix.c_str(), std::string(CG_SEQUENCE_LEN, HighChar()).c_str());
    int n = 0;
    {
        // The probe normally matches no row. Its status belongs to the search and is put back when
        // this block ends.
        errcode_kept kept;
        cgrepos_row before{};
        FileRead(CG_REPOS_FILE, slot, 'D', 1, probe, 0, &before, 0);
        // Steps back from the probe to the highest number of the prefix; a row of another prefix
        // leaves n at 0.
        if (FileRead(CG_REPOS_FILE, slot, 'P', 1, probe, 0, &before, 0) && errcode == 0 &&
            same_prefix(before.repos_key1, prefix.c_str()))
            n = key_sequence(before.repos_key1);
    }
    char exact[RECORD_KEY_MAX + 1] = {};
    std::snprintf(exact, sizeof exact, "%s%s", prefix.c_str(), CGRepSeqText(n + 1));
    cgrepos_row there{};
    // A second look at the number itself: when the step back failed, n is 0 and sequence 1 may
    // well be in use. A taken number is answered with -1.
    if (FileRead(CG_REPOS_FILE, slot, 'D', 1, exact, 0, &there, 0) && errcode == 0) return -1;
    // Not finding the row is the wanted outcome here, so its status must not look like a failure
    // to the caller.
    errcode = 0;
    return n + 1;
}

int CGRepMarkMasterInactive(ll_list* classes, const char* qualifier, const char* entity_key) {
    dbi_transaction transaction;
    int count = 0;
    for (const std::string& c : class_codes(classes)) {
        for (;;) {
            // Each pass starts a new walk, because the row handled before has been erased and the
            // next active one is now the first. That is also what brings the loop to its end.
            int first = 1;
            cgrepos_row row{};
            if (!CGRepNext(MASTER_WRITE_SLOT, 'Y', c.c_str(), qualifier, entity_key, &row, &first)) break;
            // The active key is saved before the flag changes, as it is needed below to find the
            // old row again.
            char active_key[CG_KEY1_LEN + 1] = {};
            std::memcpy(active_key, row.repos_key1, CG_KEY1_LEN);
            // The flag is part of key 1, so the inactive row is written as a new record and the
            // active one erased after it.
            row.repos_key1[0] = 'N';
            // A charge deactivated before keeps its inactive copy: the new
            // one follows it under the inactive prefix.
            cgrepos_row earlier{};
            if (master_read_key1(row.repos_key1, &earlier)) {
                // If no free number is found the key stays as it was; the write below then meets
                // the earlier row and ends the run.
                const int next = CGRepNextSequence(row.repos_key1, MASTER_READ_SLOT);
                if (next > 0) set_key1(row, key_prefix(row.repos_key1), next);
            }
            // The search for an earlier copy usually ends with a missing row, and master_write
            // goes by errcode as well.
            errcode = 0;
            if (!master_write(row)) {
                pop_failure("cgrep_inactive_duplicate", row);
                return -1;
            }
            cgrepos_row active{};
            // The write slot was used for the new row in between, so the active row is read again
            // to make it the one that is erased.
            if (!master_read_key1(active_key, &active) || !FileErase(CG_REPOS_FILE, MASTER_WRITE_SLOT) ||
                errcode != 0) {
                if (errcode == 0) errcode = DBI_ERROR;
                return -1;
            }
            ++count;
        }
    }
    if (transaction.commit() != 0) return -1;
    return count;
}

int CGRepCopyMaster(char flag, ll_list* classes, const char* qualifier, const char* entity_key,
                    const char* new_qualifier, const char* new_entity_key) {
    dbi_transaction transaction;
    int count = 0;
    for (const std::string& c : class_codes(classes)) {
        // Collected before anything is written, so that the copies cannot turn up in the walk that
        // is still reading.
        std::vector<cgrepos_row> rows;
        int first = 1;
        cgrepos_row row{};
        while (CGRepNext(MASTER_READ_SLOT, flag, c.c_str(), qualifier, entity_key, &row, &first))
            rows.push_back(row);
        for (cgrepos_row r : rows) {
            // The sequence is carried over and not counted anew. A target that already has that
            // number makes the write fail, and the whole copy is given up.
            char sequence[CG_SEQUENCE_LEN + 1] = {};
            std::memcpy(sequence, r.repos_key1 + CG_PREFIX_LEN, CG_SEQUENCE_LEN);
            char charge_class[CG_CLASS_LEN + 1] = {};
            std::memcpy(charge_class, r.repos_key1 + 1, CG_CLASS_LEN);
            const char* key = CGRepKey(r.repos_key1[0], charge_class, new_qualifier, new_entity_key, sequence);
            // Happens when the new qualifier and entity are the row's own: a copy onto itself is
            // reported and passed over, and the others go on.
            if (std::strncmp(key, r.repos_key1, CG_KEY1_LEN) == 0) {
                errcode_kept kept;
                fpopmsg("cgrep_same_keys");
                continue;
            }
            // The key still stands in CGRepKey's static buffer, so no other key may be built
            // before this copy.
            std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", key);
            if (!master_write(r)) {
                pop_failure("cgrep_copy_duplicate", r);
                return -1;
            }
            ++count;
        }
    }
    if (transaction.commit() != 0) return -1;
    return count;
}

int CGRepNextByPeriod(int slot, const char* year, const char* period, const char* scheme, const char* rule,
                      const char* charge_code, cgrepos_row* record, int* first) {
    // As in CGRepNext, the walk ends at the first row outside the criteria, so leave criteria open
    // from the right: year and period alone work, a charge code alone does not find its rows.
    return master_next(slot, 2, CGRepPeriodKey(year, period, scheme, rule, charge_code), record, first,
                       [&](const cgrepos_row& r) {
                           const char* k = r.repos_key2;
                           return criterion_met(year, k, 4) && criterion_met(period, k + 4, 2) &&
                                  criterion_met(scheme, k + 6, 4) && criterion_met(rule, k + 10, 4) &&
                                  criterion_met(charge_code, k + 14, 8);
                       });
}

int CGRepNextByEntity(int slot, const char* qualifier, const char* entity_key, const char* scheme,
                      cgrepos_row* record, int* first) {
    // Rows come in the order of key 3, so those of one entity stand together whatever their flag
    // or class.
    return master_next(slot, 3, CGEntityKey(qualifier, entity_key, scheme), record, first,
                       [&](const cgrepos_row& r) {
                           const char* k = r.repos_key3;
                           return criterion_met(qualifier, k, CG_QUALIFIER_LEN) &&
                                  criterion_met(entity_key, k + CG_QUALIFIER_LEN, CG_ENTITY_LEN) &&
                                  criterion_met(scheme, k + CG_QUALIFIER_LEN + CG_ENTITY_LEN, CG_SCHEME_LEN);
                       });
}

// ------------------------------------------------------------ extractors

namespace {

// Copies width characters from start (1-based) of text into buffer (width
// + 1 bytes), stopping at a NUL.
const char* extract(char* buffer, const char* text, int start, int width) {
    int i = 0;
    if (text) {
        const size_t len = std::strlen(text);
        // A text that ends before start or within the field gives an empty or shorter result;
        // nothing behind its NUL is read.
        for (; i < width && static_cast<size_t>(start - 1 + i) < len; ++i) buffer[i] = text[start - 1 + i];
    }
    buffer[i] = '\0';
    return buffer;
}

// The field from place start (1-based) and width for the layouts a
// extractor knows (file 621, -1 or 611, start 0 where it has none);
// "File not defined" for any other.
template <size_t N>
const char* extract_by_file(char (&buffer)[N], const char* caption, const char* text, int file, int start_621,
                            int start_minus1, int start_611, int width) {
    // 0 can stand for "no such field" because places count from 1.
    int start = 0;
    // One file number covers both key 1 and key 2 texts, so the caller has to pass the key that
    // holds the field; the wrong one gives other characters and no message.
    if (file == CG_REPOS_FILE) start = start_621;
    else if (file == -1) start = start_minus1;
    else if (file == 611) start = start_611;
    if (start == 0) {
        FileNotDefined(caption, file, buffer);
        return buffer;
    }
    return extract(buffer, text, start, width);
}

}  // namespace

char CGExtractActive(const char* text, int file) {
    static char buffer[2];
    // The one character is returned by value, so no caller depends on the buffer. An empty text
    // gives NUL.
    extract_by_file(buffer, "CGExtractActive", text, file, 1, 0, 0, 1);
    return buffer[0];
}

const char* CGExtractChargeClass(const char* text, int file) {
    // Each extractor has a buffer of its own: results of different extractors can be held
    // together, but a second call of the same one overwrites the first result.
    static char buffer[CG_CLASS_LEN + 1];
    return extract_by_file(buffer, "CGExtractChargeClass", text, file, 2, 0, 0, CG_CLASS_LEN);
}

const char* CGExtractEntityQualifier(const char* text, int file) {
    static char buffer[CG_QUALIFIER_LEN + 1];
    // Place 6 follows the flag and the four characters of the class in key 1; under file -1 the
    // text begins with the qualifier, as key 3 does.
    return extract_by_file(buffer, "CGExtractEntityQualifier", text, file, 6, 1, 0, CG_QUALIFIER_LEN);
}

const char* CGExtractEntityKey(const char* text, int file) {
    static char buffer[CG_ENTITY_LEN + 1];
    // Five places behind the qualifier in both layouts: 11 in key 1, 6 under file -1.
    return extract_by_file(buffer, "CGExtractEntityKey", text, file, 11, 6, 0, CG_ENTITY_LEN);
}

const char* CGExtractRepSequence(const char* text, int file) {
    static char buffer[CG_SEQUENCE_LEN + 1];
    // Place 51 is the first character behind the 50 of the prefix.
    return extract_by_file(buffer, "CGExtractRepSequence", text, file, 51, 0, 0, CG_SEQUENCE_LEN);
}

const char* CGExtractYear(const char* text, int file) {
    static char buffer[5];
    // Expects a key 2 text, where place 1 begins the year; in a key 1 text the flag stands there.
    return extract_by_file(buffer, "CGExtractYear", text, file, 1, 0, 0, 4);
}

const char* CGExtractPeriod(const char* text, int file) {
    static char buffer[3];
    return extract_by_file(buffer, "CGExtractPeriod", text, file, 5, 0, 0, 2);
}

const char* CGExtractChargeScheme(const char* text, int file) {
    static char buffer[CG_SCHEME_LEN + 1];
    // Place 7 follows year and period in key 2; place 46 follows qualifier and entity key, 5 and
    // 40 characters, in the layout of key 3.
    return extract_by_file(buffer, "CGExtractChargeScheme", text, file, 7, 46, 0, CG_SCHEME_LEN);
}

const char* CGExtractSchemeRule(const char* text, int file) {
    static char buffer[5];
    // Also read from key 2; in key 1 the entity key begins at the same place 11.
    return extract_by_file(buffer, "CGExtractSchemeRule", text, file, 11, 0, 0, 4);
}

const char* CGExtractChargeCode(const char* text, int file) {
    static char buffer[9];
    // The one extractor with a place for file 611, where the text begins with the charge code; in
    // key 2 it comes last, from place 15.
    return extract_by_file(buffer, "CGExtractChargeCode", text, file, 15, 0, 1, 8);
}
