/*
 * Works out the retentions of a ledger document from the percentages of its retention code, and
 * posts, checks or audits them. A document is a run of rows that share the first 24 key
 * characters, each with a fixed number of slots: G slots hold amounts to retain from, R slots hold
 * posted retentions and V slots are passed over. collect gathers the slots into a list by code and
 * type, which ret_apply turns into new R slots and ret_check compares with the old ones.
 */
#include "common/ledgers/retentions/retentions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "tables/retentions.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(ret_row));
constexpr int SLOT = 2;

template <class... A>
void tell(std::string_view key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool blank(const char* field, size_t width) { return text_of(field, width).empty(); }

// Pads the code to the three characters of the key. False means that the file did not open or that
// the code was not found; callers cannot tell which.
bool read_code(const std::string& code, cercode_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
    const int h = FileOpen(CERCODE_FILE, SLOT);
    if (h < 0) return false;
    return ARead(h, DBI_EQUAL, key, 1, 0, row, static_cast<int>(sizeof *row)) >= 0;
}

// i must lie between 0 and 4. code_percent takes the same index, which keeps each type paired with
// its percentage.
const char* code_type(const cercode_row& c, int i) {
    const char* types[5] = {c.type1, c.type2, c.type3, c.type4, c.type5};
    return types[i];
}
double code_percent(const cercode_row& c, int i) {
    const double p[5] = {c.percent1, c.percent2, c.percent3, c.percent4, c.percent5};
    return p[i];
}

// Both parts are padded, so callers can split the key again at offset 3: code R1 and type TAX give
// R1, a blank, TAX and seven blanks.
std::string entry_key(const std::string& code, const std::string& type) {
    char k[32];
    std::snprintf(k, sizeof k, "%-3.3s%-10.10s", code.c_str(), type.c_str());
    return k;
}

// Adds the slot to the entries of its code's types.
void accumulate(ret_list& list, const ret_row& row, int slot, int decimals, double document_total) {
    if (row.status[slot][0] == 'V') return;
    std::string code = text_of(row.ret_code, sizeof row.ret_code);
    if (code.empty()) code = text_of(row.slot_ret_code[slot], sizeof row.slot_ret_code[slot]);
    if (code.empty()) return;
    cercode_row c{};
    if (!read_code(code, &c)) return;
    for (int i = 0; i < 5; ++i) {
        const std::string type = text_of(code_type(c, i), 11);
        // The first empty type ends the list, so types behind a gap are not looked at.
        if (type.empty()) break;
        const std::string k = entry_key(code, type);
        auto it = list.find(k);
        // The entry is created by the first slot that uses it, whether G or R, so a type that was
        // computed but not posted still shows up in ret_check.
        if (it == list.end()) {
            ret_entry e;
            e.percentage = code_percent(c, i);
            certype_row t{};
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-10.10s", type.c_str());
            const int h = FileOpen(CERTYPE_FILE, SLOT);
            if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &t, static_cast<int>(sizeof t)) >= 0) {
                e.slot_text = text_of(t.slot_text, sizeof t.slot_text);
                e.description = text_of(t.description, sizeof t.description);
            }
            it = list.emplace(k, e).first;
        }
        ret_entry& e = it->second;
        // An R slot sets the posted amount only for the type it was written for, while a G slot
        // adds to the entry of each type of its code.
        if (row.status[slot][0] == 'R' && text_of(row.ret_type[slot], sizeof row.ret_type[slot]) == type)
            e.posted = row.amount[slot];
        else if (row.status[slot][0] == 'G')
            e.computed += ret_calc(row, slot, e.percentage, decimals, document_total);
    }
}

// The emptied slot_ref is what marks a slot as free for free_slot. The row's key, total, currency
// and rate stay as they are.
void clear_slot(ret_row& row, int s) {
    std::memset(row.slot_ref[s], 0, sizeof row.slot_ref[s]);
    std::memset(row.slot_text[s], 0, sizeof row.slot_text[s]);
    std::memset(row.slot_text2[s], 0, sizeof row.slot_text2[s]);
    std::memset(row.slot_text3[s], 0, sizeof row.slot_text3[s]);
    row.amount[s] = 0;
    row.currency_amount[s] = 0;
    std::memset(row.status[s], 0, sizeof row.status[s]);
    std::memset(row.code[s], 0, sizeof row.code[s]);
    std::memset(row.ret_type[s], 0, sizeof row.ret_type[s]);
    std::memset(row.slot_ret_code[s], 0, sizeof row.slot_ret_code[s]);
    std::memset(row.flag1[s], 0, sizeof row.flag1[s]);
    std::memset(row.flag9[s], 0, sizeof row.flag9[s]);
    std::memset(row.flag3[s], 0, sizeof row.flag3[s]);
}

// Compares 24 bytes whatever they hold, so reference must be at least that long; the callers
// append 24 blanks for this.
bool same_document(const ret_row& row, const std::string& reference) {
    return std::memcmp(row.key, reference.data(), 24) == 0;
}

// Reads every row of the document from first_key on; in apply mode clears
// its 'R' slots and rewrites it. false when a rewrite failed.
bool collect(ret_list& list, int handle, int decimals, bool apply, const char* first_key, double document_total,
             std::string* last_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", first_key ? first_key : "");
    const std::string reference = std::string(key).substr(0, 24) + std::string(24, ' ');
    // Reads without a buffer, just to learn from errcode whether first_key itself exists; if it
    // does not, the walk begins with DBI_NEXT.
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    ret_row row{};
    int mode = errcode >= 0 ? DBI_EQUAL : DBI_NEXT;
    for (;;) {
        std::snprintf(key, sizeof key, "%s", mode == DBI_EQUAL ? first_key : "");
        if (ARead(handle, mode, key, 1, apply ? 1 : 0, &row, ROW) < 0) break;
        mode = DBI_NEXT;
        if (!same_document(row, reference)) break;
        *last_key = std::string(row.key, 28);
        for (int s = 0; s < RET_SLOTS; ++s) {
            if (blank(row.slot_ref[s], sizeof row.slot_ref[s])) continue;
            // When checking, G and R slots both go into the list, so that posted and computed can
            // be compared. When applying, the G slots are summed and the old R slots emptied,
            // since ret_apply writes new ones from the sums.
            if (!apply || row.status[s][0] == 'G') accumulate(list, row, s, decimals, document_total);
            else if (row.status[s][0] == 'R') clear_slot(row, s);
        }
        if (apply) {
            const int st = ARewrite(handle, &row, ROW, 0);
            // The unlock comes before the status is tested, so a failed rewrite does not skip it.
            dbi_unlock(handle, 0);
            if (st < 0) return false;
        }
    }
    return true;
}

// The first free slot of the document's rows from first_key on, reading
// the row into *row; a continuation row is written when all are full.
int free_slot(int handle, const char* first_key, const std::string& last_key, ret_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", first_key);
    const std::string reference = std::string(key).substr(0, 24) + std::string(24, ' ');
    int mode = DBI_EQUAL;
    for (;;) {
        std::snprintf(key, sizeof key, "%s", mode == DBI_EQUAL ? first_key : "");
        if (ARead(handle, mode, key, 1, 1, row, ROW) < 0) break;
        mode = DBI_NEXT;
        if (!same_document(*row, reference)) break;
        // On a hit the row stays locked for the caller, who fills the slot, rewrites the row and
        // unlocks it. A full row is unlocked before the next one is read.
        for (int s = 0; s < RET_SLOTS; ++s)
            if (blank(row->slot_ref[s], sizeof row->slot_ref[s])) return s;
        dbi_unlock(handle, 0);
    }
    dbi_unlock(handle, 0);
    // Every row is full: a continuation row under the next number.
    char last[RECORD_KEY_MAX + 1] = {};
    std::snprintf(last, sizeof last, "%s", last_key.c_str());
    // The last row serves as a template: its currency, rate and total carry over to the new row,
    // while key and slots are replaced.
    ARead(handle, DBI_EQUAL, last, 1, 0, row, ROW);
    if (errcode < 0) return -1;
    // Offsets 25 to 27 hold the number behind the slash, so /004 leads to /005. Blanks there count
    // as 0 and lead to /001.
    const int next = std::atoi(last_key.substr(25, 3).c_str()) + 1;
    if (next > 999) return -1;
    char new_key[40];
    std::snprintf(new_key, sizeof new_key, "%-24.24s/%03d", last_key.substr(0, 24).c_str(), next);
    std::memcpy(row->key, new_key, 28);
    for (int s = 0; s < RET_SLOTS; ++s) clear_slot(*row, s);
    if (AWrite(handle, row, ROW, 0) < 0) return -1;
    std::snprintf(last, sizeof last, "%s", new_key);
    // Reads the new row back with the lock, so the caller gets it in the same state as a row found
    // by the loop.
    if (ARead(handle, DBI_EQUAL, last, 1, 1, row, ROW) < 0) return -1;
    return 0;
}

}  // namespace

// The result has the opposite sign of the slot: 1000 at 10 percent gives -100. With CESETTDISC set
// to NO the base is first lowered for settlement discount: amount 500, total 1000, discount 20 and
// document_total 1000 give 500 - 0.5 * 10 = 495, so -49.5 at 10 percent. A zero total or
// document_total skips that step, as both are divisors, and a result that is not finite becomes 0.
double ret_calc(const ret_row& row, int slot, double percentage, int decimals, double document_total) {
    double base = row.amount[slot];
    if (std::string(syskey_value("CESETTDISC")) == "NO" && row.total != 0 && document_total != 0)
        base = base - (base / row.total) * (base * row.settlement_discount / document_total);
    const double r = -pellround(base * percentage / 100, decimals, 0);
    return std::isfinite(r) ? r : 0;
}

// Returns -1 on success and 0 on failure. Clearing the old retentions and writing the new ones is
// one transaction, so an abort brings the cleared slots back. A document with no rows leaves
// last_key empty and counts as a failure.
int ret_apply(int handle, int decimals, const char* first_key, char default_char, double document_total) {
    ret_list list;
    std::string last_key;
    dbi_beginx();
    if (!collect(list, handle, decimals, true, first_key, document_total, &last_key) || last_key.empty()) {
        dbi_abortx();
        return 0;
    }
    for (const auto& [k, e] : list) {
        if (pellround(e.computed, 6, 0) == 0) continue;
        ret_row row{};
        const int s = free_slot(handle, first_key, last_key, &row);
        if (s < 0) {
            dbi_abortx();
            return 0;
        }
        std::string ref = e.slot_text.empty() ? k.substr(3) : e.slot_text;
        // ref has a first character in either case: slot_text was found not empty, and the type
        // taken from the key is padded to ten.
        if (default_char && default_char != ' ') ref[0] = default_char;
        field_set(row.slot_ref[s], ref);
        field_set(row.slot_ret_code[s], std::string(rtrim(k.substr(0, 3))));
        field_set(row.ret_type[s], std::string(rtrim(k.substr(3))));
        field_set(row.status[s], "R");
        row.amount[s] = e.computed;
        const bool foreign = !blank(row.currency, sizeof row.currency);
        // A rate of 0 is taken as 1, which keeps the division defined. In a foreign currency -100
        // at rate 2 becomes -50; without a currency both amounts are the same.
        const double rate = pellround(row.rate, 9, 0) == 0 ? 1 : row.rate;
        row.currency_amount[s] = foreign ? pellround(e.computed / rate, decimals, 0) : e.computed;
        const int st = ARewrite(handle, &row, ROW, 0);
        dbi_unlock(handle, 0);
        if (st < 0) {
            dbi_abortx();
            return 0;
        }
        // free_slot may have added a row, and the next continuation has to be numbered after it.
        last_key = std::max(last_key, std::string(row.key, 28));
    }
    return dbi_commitx() < 0 ? 0 : -1;
}

// Returns -1 when posted and computed agree to six decimals and 0 when an entry differs; an empty
// list gives -1 as well, without the success message. collect runs with apply off here, so no row
// is changed.
int ret_check(int handle, int decimals, const char* first_key, double document_total, bool success_message) {
    ret_list list;
    std::string last_key;
    collect(list, handle, decimals, false, first_key, document_total, &last_key);
    bool differs = false;
    char posted[40];
    char computed[40];
    for (const auto& [k, e] : list) {
        if (pellround(e.posted - e.computed, 6, 0) == 0) continue;
        differs = true;
        std::snprintf(posted, sizeof posted, "%10.*f", decimals, e.posted);
        std::snprintf(computed, sizeof computed, "%10.*f", decimals, e.computed);
        const std::vector<std::string> lines = {fmsg("ret_check_incorrect", std::string(rtrim(k.substr(0, 3))),
                                                     std::string(rtrim(k.substr(3)))),
                                                fmsg("ret_check_amts", posted, computed), fmsg("press_return")};
        if (user_present()) poplist(lines);
        else
            for (const std::string& l : lines) runlog_write(l);
    }
    if (!list.empty() && !differs && success_message) tell("ret_check_success");
    return differs ? 0 : -1;
}

// numbered belongs to the caller and spans calls: the first R slot draws a new number and sets it,
// and later slots reuse the stored number while it stays set. Returns 0 when a number or a record
// failed, else -1.
int ret_audit_write(const ret_row& row, int decimals, int* numbered, double companion) {
    const int h = FileOpen(CERETAUD_FILE, SLOT);
    int result = -1;
    for (int s = 0; s < RET_SLOTS; ++s) {
        if (row.status[s][0] != 'R' || blank(row.slot_ref[s], sizeof row.slot_ref[s])) continue;
        const std::string supplier(row.key + 6, 8);
        char number[16] = {};
        if (!*numbered) {
            if (!seqkey_next("PLLASTRET", number, 10)) {
                runlog_write(fmsg("ret_aud_fail", text_of(row.slot_ref[s], 18), supplier));
                return 0;
            }
            *numbered = 1;
        } else {
            syskey_copy("PLLASTRET", number);
        }
        const std::string code = text_of(row.slot_ret_code[s], sizeof row.slot_ret_code[s]);
        const std::string type = text_of(row.ret_type[s], sizeof row.ret_type[s]);
        cercode_row c{};
        double percentage = 0;
        bool found = false;
        if (read_code(code, &c))
            for (int i = 0; i < 5; ++i)
                if (text_of(code_type(c, i), 11) == type && !type.empty()) {
                    percentage = code_percent(c, i);
                    found = true;
                    break;
                }
        ceretaud_row a{};
        char key[40];
        std::snprintf(key, sizeof key, "%8.8s%-10.10s%-3.3s%-10.10s", supplier.c_str(), number, code.c_str(),
                      type.c_str());
        std::memcpy(&a, key, 31);
        field_set(a.reference, std::string(row.key + 14, 10));
        field_set(a.audit_date, datconv(today()));
        a.percentage = percentage;
        a.retained = -row.currency_amount[s];
        a.retained_base = -row.amount[s];
        // Works back from the retention to the amount it was taken from: -100 at 10 percent gives
        // 1000. A percentage of 0 would divide by zero, so the base is then 0.
        a.base = percentage != 0 ? -pellround(row.currency_amount[s] * 100 / percentage, decimals, 0) : 0;
        a.base_local = percentage != 0 ? -pellround(row.amount[s] * 100 / percentage, decimals, 0) : 0;
        field_set(a.slot_ref, text_of(row.slot_ref[s], 18));
        a.balance = row.total - companion;
        const double rate = pellround(row.rate, 9, 0) == 0 ? 1 : row.rate;
        a.balance_local = pellround(a.balance / rate, decimals, 0);
        // A slot that fails here is logged and the loop goes on, unlike a failed number above,
        // which ends the call.
        if (!found || h < 0 || AWrite(h, &a, static_cast<int>(sizeof a), 0) < 0) {
            runlog_write(fmsg("ret_aud_fail", text_of(row.slot_ref[s], 18), supplier));
            result = 0;
        }
    }
    return result;
}

// A null or blank code is valid; an unknown one is reported to the user or the run log before
// false is returned.
bool ret_code_valid(const char* code) {
    const std::string c = text_of(code ? code : "", code ? std::strlen(code) : 0);
    if (c.empty()) return true;
    cercode_row row{};
    if (read_code(c, &row)) return true;
    tell("invalid_ret_code", c);
    return false;
}

// Returns -1 whether or not a code was chosen. The caller's buffer changes only on F9 and must
// hold 4 bytes, three characters and the terminator.
int ret_code_pick(char* code) {
    cercode_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    BrFormat(1, fmsg("retention_code"), BR_TEXT, 3, 0, row.ret_code);
    BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, row.description);
    const int h = FileOpen(CERCODE_FILE, SLOT);
    if (h >= 0 && browse(2, h, key, 3, 1, &row, static_cast<int>(sizeof row)) == KEY_F9)
        std::snprintf(code, 4, "%s", row.ret_code);
    return -1;
}

int ret_type_pick(char* type) {
    certype_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", type ? type : "");
    BrFormat(1, fmsg("retention_type"), BR_TEXT, 10, 0, row.ret_type);
    BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, row.description);
    const int h = FileOpen(CERTYPE_FILE, SLOT);
    if (h >= 0 && browse(2, h, key, 10, 1, &row, static_cast<int>(sizeof row)) == KEY_F9)
        std::snprintf(type, 11, "%s", row.ret_type);
    return -1;
}

int nl_code_pick(char* code) {
    if (!syskey_yes("NL_INSTAL", "00")) {
        tell("invalid_nl_browse");
        return 0;
    }
    char structure[40] = {};
    syskey_copy("NLCODESTR", structure);
    int segments[5] = {};
    codestr_parse(structure, segments);
    std::string path(rtrim(syskey_get("NLFILESDD", "01")));
    if (!path.empty() && path.back() != '/') path += '/';
    path += "nlmast.m";
    dbi_handle codes;
    AOpen(path.c_str(), nullptr, 0, codes.out(), 1, 0);
    const int h = codes.get();
    if (h < 0) return 0;
    char chosen[17] = {};
    // The browse works on a copy, so the caller's code keeps its value unless one was picked; that
    // buffer must hold 17 bytes.
    std::snprintf(chosen, sizeof chosen, "%s", code ? code : "");
    const bool picked = nl_post_code_browse(chosen, h, segments);
    if (picked) std::snprintf(code, 17, "%s", chosen);
    gotkey = 0;
    return picked ? -1 : 0;
}

// Later calls can still follow, since each use of these files goes through FileOpen again.
void ret_forget() {
    FileClosex(CERCODE_FILE, SLOT);
    FileClosex(CERTYPE_FILE, SLOT);
    FileClosex(CERETAUD_FILE, SLOT);
}
