// Alternatives and successors of a product.
#include "common/stock/alternatives/alternatives.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(stock_row));
constexpr int EXT = static_cast<int>(sizeof(stock_x));
constexpr int ASSEMBLY_ROW = 268;
constexpr int ALTERNATIVES = 9;           // alternative products of a stock record
// The slots are wider than the 22-character key, so the third alternative starts 48 bytes after
// the first.
constexpr size_t ALTERNATIVE_SLOT = 24;    // the record's slot of one of them
constexpr int ASSEMBLY_CODE = 22;
// The group follows the assembly code directly. Both lie inside the row's leading key, so the rows
// of one group stand together when read in key order.
constexpr int GROUP_AT = 22;
constexpr int GROUP_LENGTH = 3;
constexpr int KIND_AT = 25;
constexpr int COMPONENT_AT = 34;
constexpr int DESCRIPTION_AT = 72;
constexpr int DESCRIPTION_LENGTH = 40;
// The longest chain of successors followed.
constexpr int CHAIN_LIMIT = 100;

// Brings a key from any source to exactly 22 characters, so that keys can be compared as plain
// strings: "01WIDGET" gets 14 trailing blanks, and longer text is cut.
std::string key22(std::string_view text) {
    char out[STOCK_KEY_LENGTH + 1];
    std::snprintf(out, sizeof out, "%-22.22s", std::string(text.substr(0, std::min<size_t>(text.size(), 22))).c_str());
    return out;
}

bool blank(std::string_view text) { return rtrim(text).empty(); }

// One entry of the alternative list.
struct alternative {
    std::string stock_key;     // 22 characters
    // Empty for an entry from the stock records; alt_stock_search tells the two kinds apart by it.
    std::string assembly_key;  // the assembly row's key (assembly entries)
    std::string description;
};

// The key is copied because the read takes a writable buffer. The row counts only when the answer
// is true.
bool read_stock(int handle, const std::string& key, stock_row& row) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return ARead(handle, DBI_EQUAL, k, 1, 0, &row, ROW) >= 0;
}

bool listed(const std::vector<alternative>& list, const std::string& key) {
    for (const alternative& a : list)
        if (a.stock_key == key) return true;
    return false;
}

// The alternatives of the stock records: the product's own, then theirs.
std::vector<alternative> stock_alternatives(int handle, const std::string& searched) {
    std::vector<alternative> list;
    stock_row row;
    if (!read_stock(handle, searched, row)) return list;
    auto add_of = [&list, &searched](const stock_row& r) {
        // A blank slot is passed over and the later ones are still looked at, whereas
        // alt_products_browse stops at the first blank.
        for (int k = 1; k <= STOCK_ALTERNATIVES && static_cast<int>(list.size()) < ALT_STOCK_ALTERNATIVES; ++k) {
            const std::string key = key22(stock_alt_key(r, k));
            if (blank(key) || key == searched || listed(list, key)) continue;
            list.push_back({key, "", ""});
        }
    };
    add_of(row);
    // The length is fixed before the second pass, so the search goes two levels deep and no
    // further. If A names B, B names C and C names D, a search for A lists B and C but not D.
    const size_t first_level = list.size();
    for (size_t i = 0; i < first_level && static_cast<int>(list.size()) < ALT_STOCK_ALTERNATIVES; ++i) {
        stock_row other;
        if (read_stock(handle, list[i].stock_key, other)) add_of(other);
    }
    // An alternative whose record cannot be read stays in the list with an empty description.
    for (alternative& a : list) {
        stock_row r;
        if (read_stock(handle, a.stock_key, r)) a.description = std::string(rtrim(field_text(r.description)));
    }
    return list;
}

// The other components of the product's alternative group in the assembly.
std::vector<alternative> assembly_alternatives(int handle, const std::string& assembly, const std::string& searched) {
    std::vector<alternative> list;
    std::vector<char> row(ASSEMBLY_ROW, '\0');
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", assembly.c_str());
    int status = dbi_read(handle, DBI_EQUAL, key, 1, 0, row.data(), ASSEMBLY_ROW);
    // The code alone need not be a whole row key, so when the equal read fails, the next read
    // takes the first row after it. The loop condition then ends the search at once if that row
    // belongs to another assembly.
    if (status < 0) status = dbi_read(handle, DBI_NEXT, key, 1, 0, row.data(), ASSEMBLY_ROW);
    std::string group;
    // The comparison reads 22 bytes of assembly, so the caller has to pass a padded key, as key22
    // makes it.
    for (; status >= 0 && std::memcmp(row.data(), assembly.data(), ASSEMBLY_CODE) == 0;
         status = dbi_read(handle, DBI_NEXT, key, 1, 0, row.data(), ASSEMBLY_ROW)) {
        const std::string row_group(row.data() + GROUP_AT, GROUP_LENGTH);
        const std::string component = key22(field_text(row.data() + COMPONENT_AT, STOCK_KEY_LENGTH));
        // Until the group is known, rows are only searched for the product in a row of kind '0'.
        // Collecting starts with the row after it, so a product found only in rows of other kinds
        // gets no alternatives.
        if (group.empty()) {
            if (row[KIND_AT] == '0' && component == searched) group = row_group;
            continue;
        }
        // Rows come in key order, so the first row of another group means that this group is
        // finished.
        if (row_group != group) break;
        if (static_cast<int>(list.size()) >= ALT_ASSEMBLY_ALTERNATIVES) break;
        if (component == searched || blank(component)) continue;
        alternative a;
        a.stock_key = component;
        a.assembly_key = std::string(field_text(row.data(), ALT_ASSEMBLY_KEY));
        a.description = std::string(rtrim(field_text(row.data() + DESCRIPTION_AT, DESCRIPTION_LENGTH)));
        list.push_back(a);
    }
    return list;
}

// ---------------------------------------------------------------- successors

bool in_force_from(const char* date, size_t width, long today_day) {
    const long day = valdat(rtrim(field_text(date, width)));
    // The start day itself counts: a date equal to today is in force. A negative day from valdat
    // counts as not in force.
    return day >= 0 && day <= today_day;
}

// A blank end date never ends; an invalid one counts as ended.
bool not_ended(const char* date, long today_day) {
    const std::string_view text = rtrim(field_text(date, 10));
    if (text.empty()) return true;
    const long day = valdat(text);
    // The last day still counts: with an end on day 100 the answer is true on day 100 and false on
    // day 101.
    return day >= 0 && day >= today_day;
}

// Reads the stock record of key with its extensions, with the record lock
// when lock is set; while another user holds it, the pop-up
// "stock_locked" (or, without a user, a second's pause) paces the tries,
// and a run gives up after about a minute. The status. The caller's
// "record_in_use" may mean its own document (goods in's transaction), so
// a held stock record is told in words of its own.
int read_successor(int handle, const std::string& key, bool lock, stock_row& row, stock_x& x) {
    // The policy keeps only a pointer to this text, so the string has to live until the wait is
    // over.
    const std::string shown(rtrim(key));
    row_lock_policy policy;
    policy.popup = "stock_locked";
    policy.popup_text = shown.c_str();
    return wait_for_row_lock(
        [&] {
            // Each try starts from a fresh copy of the key, whatever the read before it left in
            // the buffer.
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%s", key.c_str());
            FXMarkColumns(STOCK_FILE, -1);
            FileReadx(STOCK_FILE, -1, handle, 'D', 1, k, lock ? 1 : 0, &row, &x, 0, ROW, EXT);
            return errcode;
        },
        policy);
}

}  // namespace

// Gathers both lists, shows them on one form and writes the choice back over the caller's keys.
// The answer is 1 when there is nothing to show or the clerk leaves with F1, and the keys are then
// unchanged; otherwise it is the choosing key, 2 or 9. stock_key needs room for STOCK_KEY_LENGTH +
// 1 characters, and assembly, when given, for ALT_ASSEMBLY_KEY + 1.
int alt_stock_search(const char* module, const char* application, char* stock_key, char* assembly, int stock_handle,
                     int assembly_handle) {
    app_context_scope app("bm", "system", 1);
    fkeys(fmsg("searching"));
    const std::string searched = key22(field_text(stock_key, STOCK_KEY_LENGTH));
    std::vector<alternative> stock_list = stock_alternatives(stock_handle, searched);
    const std::string assembly_code =
        assembly ? std::string(field_text(assembly, ASSEMBLY_CODE)) : std::string();
    const bool with_assembly = assembly_handle >= 0 && !blank(assembly_code);
    std::vector<alternative> assembly_list;
    if (with_assembly) assembly_list = assembly_alternatives(assembly_handle, key22(assembly_code), searched);
    if (stock_list.empty() && assembly_list.empty()) {
        fkeys("");
        fpopmsg("no_alternatives");
        return 1;
    }
    const char* form = with_assembly ? "full_alternatives" : "alternatives";
    openform(form);
    // Entries 1 to 9 from the stock records, 10 to 18 from the assembly.
    std::vector<const alternative*> entries(ALT_STOCK_ALTERNATIVES + ALT_ASSEMBLY_ALTERNATIVES, nullptr);
    // The entries point into the two lists, so neither list may change from here on.
    for (size_t i = 0; i < stock_list.size(); ++i) entries[i] = &stock_list[i];
    for (size_t i = 0; i < assembly_list.size(); ++i) entries[ALT_STOCK_ALTERNATIVES + i] = &assembly_list[i];
    // Sized in full beforehand, because the form fields refer to the characters of these strings;
    // growing the vector later could move them.
    std::vector<std::string> codes(entries.size());
    std::vector<int> element_of;
    putfield(form, "stock_code", std::string(rtrim(searched)), "ass_code", std::string(rtrim(assembly_code)));
    int n = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        const int element = static_cast<int>(i) + 1;
        codes[i] = std::string(rtrim(entries[i]->stock_key));
        // Field numbers run without gaps while the elements keep their places on the form, and
        // element_of leads back from one to the other. With two stock alternatives and one from
        // the assembly, fields 1, 2 and 3 lie on elements 1, 2 and 10; field 3 then finds index 9
        // in element_of.
        usefield(++n, "alt_stock", element, field_ref(codes[i].c_str()));
        putarray(form, "alt_stock_desc", element, entries[i]->description);
        element_of.push_back(static_cast<int>(i));
    }
    const std::string caller = application ? application : "";
    (void)module;
    // The key that chooses is 9 except for the assembly enquiry with an assembly, where it is 2.
    // It must be among the keys allowed below, or the menu loop could end only with F1.
    int choose = 9;
    if (with_assembly && caller == "assembly_enquiry") {
        fkeys(fmsg("list_12UD"));
        allowkey({1, 2, 0});
        choose = 2;
    } else if (with_assembly && caller == "trial_kit_enquiry") {
        fkeys(fmsg("list_19TUD"));
        allowkey({1, 9, 0});
    } else {
        fkeys(fmsg("list_19UD"));
        allowkey({1, 9, 0});
    }
    newput();
    int k = 1;
    for (;;) {
        k = menu(n, 1, 0);
        if (k == 1) break;
        if (k == choose && fieldnum >= 1 && fieldnum <= n) break;
    }
    allowkey({0});
    closform(form);
    fkeys("");
    if (k == 1) return 1;
    const alternative& chosen = *entries[static_cast<size_t>(element_of[static_cast<size_t>(fieldnum - 1)])];
    std::snprintf(stock_key, STOCK_KEY_LENGTH + 1, "%s", chosen.stock_key.c_str());
    // The assembly key is replaced whenever the caller gave a code: by the chosen row's key, or by
    // blanks when the choice came from the stock records. The caller can tell from the blanks
    // where the choice came from.
    if (assembly && !blank(assembly_code)) {
        if (chosen.assembly_key.empty()) std::snprintf(assembly, ALT_ASSEMBLY_KEY + 1, "%-33.33s", "");
        else std::snprintf(assembly, ALT_ASSEMBLY_KEY + 1, "%-33.33s", chosen.assembly_key.c_str());
    }
    return k;
}

// Follows the successors one at a time, asking the clerk at each step, and leaves the last
// accepted product in stock_key. The answer is 1 when the product stays, 9 when at least one
// successor was accepted and -1 when a record could not be read. Where locking applies, the record
// of the returned product is still locked after 1 or 9.
int supersession_find(char* stock_key, int stock_handle) {
    const long now = today();
    const bool lock = !(using_master_db() || using_da0651());
    const bool dated = using_da0650() != 0;
    std::string current = key22(field_text(stock_key, STOCK_KEY_LENGTH));
    stock_row row{};
    stock_x x{};
    int result = 1;
    // The starting product counts as passed, so a chain from A to B and back to A stops at B.
    std::set<std::string> passed{current};
    if (read_successor(stock_handle, current, lock, row, x) < 0) {
        fkeys(fmsg("fkeys_6"), fmsg("fkeys_9"));
        return -1;
    }
    for (int depth = 0; depth < CHAIN_LIMIT; ++depth) {
        // With DA0650 a second successor takes the place of the first while its own period runs;
        // without a start date it is ignored. Its key and both dates are copied over the first
        // one's in the local records, so the checks below then apply to it.
        if (dated && !blank(field_text(x.stsup2, sizeof x.stsup2)) && !blank(field_text(x.stsup2dt, 10)) &&
            in_force_from(x.stsup2dt, sizeof x.stsup2dt, now) && not_ended(x.stesup2dt, now)) {
            stock_super_set(row, key22(field_text(x.stsup2, sizeof x.stsup2)));
            field_set(row.super_date, std::string(rtrim(field_text(x.stsup2dt, 10))));
            std::memcpy(x.stesupdt, x.stesup2dt, sizeof x.stesupdt);
        }
        const std::string successor = key22(stock_super_key(row));
        // A successor whose start date is not yet reached, or not valid, ends the chain at the
        // current product.
        if (blank(successor) || !in_force_from(row.super_date, sizeof row.super_date, now)) break;
        if (dated && !not_ended(x.stesupdt, now)) break;
        // A chain that comes back to a product it passed ends there.
        if (passed.count(successor)) break;
        stock_row next{};
        if (!read_stock(stock_handle, successor, next)) {
            fpopmsg("missing_super", std::string(rtrim(successor)));
            if (lock) dbi_unlock(stock_handle, 0);
            // The lock was given up above, so the current record is read again, to end with its
            // lock held and its data fresh.
            if (read_successor(stock_handle, current, lock, row, x) < 0) result = -1;
            break;
        }
        const int k =
            poplist_keys({fmsg("find_sup_msg", std::string(rtrim(current)), std::string(rtrim(successor)))}, {1, 9});
        // Any key but F9 keeps the current product, and successors accepted earlier stand: with A,
        // B and C in a chain, F9 and then F1 ends on B with the answer 9.
        if (k != 9) break;
        // The old lock goes before the new one is asked for, so this loop does not wait for one
        // product while holding another. If the successor then cannot be read, stock_key names the
        // current product, whose lock has already been given up.
        if (lock) dbi_unlock(stock_handle, 0);
        if (read_successor(stock_handle, successor, lock, row, x) < 0) {
            result = -1;
            break;
        }
        passed.insert(successor);
        current = successor;
        result = 9;
    }
    // Written back even when no successor was taken, so the caller's key comes back padded to 22
    // characters.
    std::snprintf(stock_key, STOCK_KEY_LENGTH + 1, "%s", current.c_str());
    fkeys(fmsg("fkeys_6"), fmsg("fkeys_9"));
    return result;
}

// Lists the alternatives named in the given record with their free stock and returns the number of
// the chosen one, or 0. As the list ends at the first blank slot, that number is also the slot in
// the record, counted from 1.
int alt_products_browse(const stock_row* stock) {
    struct alternative {
        std::string key, description, free_stock;
    };
    alternative found[ALTERNATIVES];
    int count = 0;
    const char* row = reinterpret_cast<const char*>(stock);
    for (int i = 0; i < ALTERNATIVES; ++i) {
        const std::string_view key = field_text(row + offsetof(stock_row, alt_wh01) + ALTERNATIVE_SLOT * i, 22);
        if (_scomp(key, "") == 0) break;
        alternative& a = found[count++];
        a.key = std::string(key);
        char k[RECORD_KEY_MAX + 1];
        std::snprintf(k, sizeof k, "%-22.22s", a.key.c_str());
        stock_row alt{};
        char x[EXT] = {};
        // The extension columns have to be marked before the read, since the free quantity below
        // is worked out from the extension as well as the record.
        if (const int ext = stock_reservation_ext()) FXMarkColumns(STOCK_FILE, ext);
        if (FileReadx(STOCK_FILE, 1, -1, 'D', 1, k, 0, &alt, x, 0, sizeof alt, sizeof x)) {
            a.description = std::string(field_text(alt.description));
            char text[32];
            // The quantity has the product's own decimals and is left-justified in 20 characters:
            // 12.5 with two decimals gives "12.50" and 15 blanks.
            std::snprintf(text, sizeof text, "%-20.*f", stock_qty_decimals(alt), stock_free_qty(alt, x, stock_qty_decimals(alt)));
            a.free_stock = text;
        } else {
            // An alternative that cannot be read keeps its line, so the numbers of those after it
            // still match their slots.
            a.description = fmsg("minor_error");
        }
    }
    if (count == 0) {
        fpopmsg("no_recs");
        return 0;
    }
    saveapp();
    setapp("st", "st_alt_browse", 10);
    int chosen = 0;
    if (openform("browse") == 0) {
        // The form fields use these buffers while the menu runs, so they have to outlive it. Each
        // holds a 22-character key and a NUL.
        char items[ALTERNATIVES][23] = {};
        for (int i = 0; i < count; ++i) {
            field_set(items[i], found[i].key);
            usefield(i + 1, "alternative", i + 1, items[i]);
            putarray("browse", "description", i + 1, found[i].description);
            putarray("browse", "free_stock", i + 1, found[i].free_stock);
        }
        allowkey({1, 9, 0});
        const int key = menu(count, 1, 0);
        if (key == 9) chosen = fieldnum;
        allowkey({0});
        for (int i = 1; i <= ALTERNATIVES; ++i) putarray("browse", "alternative", i, "");
        closform("browse");
    }
    // This stands outside the test of openform, so the caller's application comes back even when
    // the form could not be opened.
    restapp();
    return chosen;
}
