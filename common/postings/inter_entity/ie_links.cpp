/*
 * Finds the links between two or three companies and gathers the settings of a transaction type.
 * Each company code is first paired with its pseudo company, then the pairs are tried in a fixed
 * order with the real codes first, so a row for the real companies goes before one for their
 * pseudo companies. ie_company_link chooses between two searches: link_tables takes one pair row
 * whole, while link_by_types collects field by field from several rows. Both leave their findings
 * in a link_result, from which the route selects what the caller receives. ie_trans_settings walks
 * the same pair order over the type rows, on top of the values of trans.ini.
 */
#include "common/postings/inter_entity/ie_links.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/inter_entity/ie_companies.h"
#include "common/screens/transaction_types/trans_ini.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "tables/inter_entity.h"

namespace {

// Null counts as blank, and trailing blanks go, so empty() on the result is the test for "no
// company" or "no type" used throughout.
std::string code3(const char* text) { return std::string(rtrim(field_text(text ? text : "", 3))); }

// The companies of a lookup and the pseudo companies that stand for them
// (blank when none, or when the company is missing).
struct companies {
    // a, b and c are the companies in the order of the lookup, which ie_company_link may have
    // swapped; ap, bp and cp are their pseudo companies.
    std::string a, b, c, ap, bp, cp;
    // Turns false as soon as one company given is not found; the caller then gives up before it
    // reads a link row.
    bool known = true;
};

companies read_companies(const char* first, const char* second, const char* third, int slot) {
    companies co;
    co.a = code3(first);
    co.b = code3(second);
    co.c = code3(third);
    char pseudo[4] = {};
    if (ie_company_pseudo_of(co.a.c_str(), pseudo, slot)) co.ap = rtrim(pseudo);
    else co.known = false;
    // Cleared between the lookups so that a pseudo company of the previous one cannot be taken for
    // this one's.
    std::memset(pseudo, 0, sizeof pseudo);
    if (ie_company_pseudo_of(co.b.c_str(), pseudo, slot)) co.bp = rtrim(pseudo);
    else co.known = false;
    // A blank third company is allowed and leaves known as it is; only a third company that was
    // given has to exist.
    if (!co.c.empty()) {
        std::memset(pseudo, 0, sizeof pseudo);
        if (ie_company_pseudo_of(co.c.c_str(), pseudo, slot)) co.cp = rtrim(pseudo);
        else co.known = false;
    }
    return co;
}

// The results of a lookup: from the pair (and type) row and the triple row.
struct link_result {
    // From the pair row: p7 next company, p11 mapping company, p15 period map, p18 account map,
    // p23 expense map. With types in use p18 and p23 may come from a type row instead.
    std::string p7, p11, p15, p18, p23;
    // From the triple row: t10 mapping company, t14 period map, t17 account map, t22 short name,
    // t26 expense map.
    std::string t10, t14, t17, t22, t26;
    bool pair_found = false;
    bool triple_found = false;
};

bool read_pair(int slot, const std::string& a, const std::string& b, ie_pair_link* row) {
    char key[RECORD_KEY_MAX] = {};
    // Each code is padded to its full three characters, or the second would slide into the first:
    // "A1" and "B2" give "A1 B2 ".
    std::snprintf(key, sizeof key, "%-3.3s%-3.3s", a.c_str(), b.c_str());
    iectcs_row base{};
    // Both the result of the read and errcode must be good for the row to count; the other two
    // readers keep the same rule.
    return FileReadx(IE_FILE_PAIR_LINKS, slot, -1, 'D', 1, key, 0, &base, row, 1, sizeof base, sizeof *row) &&
           errcode >= 0;
}

bool read_triple(int slot, const std::string& pair_key, const std::string& c, ie_triple_link* row) {
    char key[RECORD_KEY_MAX] = {};
    // pair_key is already six characters, padded as in read_pair, so the third company starts at
    // the seventh.
    std::snprintf(key, sizeof key, "%-6.6s%-3.3s", pair_key.c_str(), c.c_str());
    iectcc_row base{};
    return FileReadx(IE_FILE_TRIPLE_LINKS, slot, -1, 'D', 1, key, 0, &base, row, 1, sizeof base, sizeof *row) &&
           errcode >= 0;
}

bool read_type(int slot, const std::string& a, const std::string& b, const std::string& t, iectctsn_row* row) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-3.3s%-3.3s%-3.3s", a.c_str(), b.c_str(), t.c_str());
    return FileRead(IE_FILE_TYPE_LINKS, slot, 'D', 1, key, 0, row, 0) && errcode >= 0;
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A field holding a pseudo company names the real company it stands for
// in this lookup; the first match counts.
void unpseudo(std::string& field, const companies& co) {
    if (field.empty()) return;
    // The order decides when two companies share a pseudo company: the second company goes before
    // the first, and the first before the third. With b "002" standing behind "P02", a field "P02"
    // becomes "002"; a field matching none stays as it is.
    if (!co.bp.empty() && field == co.bp) field = co.b;
    else if (!co.ap.empty() && field == co.ap) field = co.a;
    else if (!co.cp.empty() && field == co.cp) field = co.c;
}

void take_pair(link_result& r, const ie_pair_link& row) {
    r.p7 = text_of(row.next_co, sizeof row.next_co);
    r.p11 = text_of(row.mapping_co, sizeof row.mapping_co);
    r.p15 = text_of(row.period_map, sizeof row.period_map);
    r.p18 = text_of(row.account_map, sizeof row.account_map);
    r.p23 = text_of(row.expense_map, sizeof row.expense_map);
}

void take_triple(link_result& r, const ie_triple_link& row) {
    r.t10 = text_of(row.mapping_co, sizeof row.mapping_co);
    r.t14 = text_of(row.period_map, sizeof row.period_map);
    r.t17 = text_of(row.account_map, sizeof row.account_map);
    r.t22 = text_of(row.short_name, sizeof row.short_name);
    r.t26 = text_of(row.expense_map, sizeof row.expense_map);
}

// The link by company pairs: the first pair row of (A, B), (A, Bp),
// (Ap, B), (Ap, Bp), then its triple row with C or Cp.
bool link_tables(const companies& co, int slot_pair, link_result& r) {
    std::string pairs[4][2] = {{co.a, co.b}, {co.a, co.bp}, {co.ap, co.b}, {co.ap, co.bp}};
    // A company without a pseudo company drops the pairs that need one. With a "001", ap "P01", b
    // "002" and no bp, only (001, 002) and (P01, 002) are read.
    const bool usable[4] = {true, !co.bp.empty(), !co.ap.empty(), !co.ap.empty() && !co.bp.empty()};
    ie_pair_link pair{};
    std::string pair_key;
    for (int i = 0; i < 4 && !r.pair_found; ++i) {
        // The loop ends at the first pair row found; a later pair is not tried, even if that row
        // has blank fields or lacks the triple row needed below.
        if (!usable[i] || !read_pair(slot_pair, pairs[i][0], pairs[i][1], &pair)) continue;
        r.pair_found = true;
        char key[8];
        // Keeps the names under which the pair row was found, pseudo or real, because the triple
        // row is looked up under the same two.
        std::snprintf(key, sizeof key, "%-3.3s%-3.3s", pairs[i][0].c_str(), pairs[i][1].c_str());
        pair_key = key;
    }
    if (!r.pair_found) return false;
    take_pair(r, pair);
    if (!co.c.empty()) {
        ie_triple_link triple{};
        // The real third company is tried first, its pseudo company only when that row is missing.
        if (read_triple(slot_pair, pair_key, co.c, &triple) ||
            (!co.cp.empty() && read_triple(slot_pair, pair_key, co.cp, &triple))) {
            r.triple_found = true;
            take_triple(r, triple);
        }
        if (!r.triple_found) return false;
    }
    // Only the company fields are translated back; the maps and the short name are not company
    // codes.
    unpseudo(r.p7, co);
    unpseudo(r.p11, co);
    unpseudo(r.t10, co);
    return true;
}

// The first value that is not blank wins, so the order of the calls is the order of precedence. A
// blank account map in one row can still be filled by a later row, unlike take_pair, which
// overwrites everything.
void fill(std::string& field, const std::string& value) {
    if (field.empty() && !value.empty()) field = value;
}

// One try of the lookup by type: with the type its type row, without it
// the pair row; then the triple row when a third company is given. Only
// fields still empty are filled.
void link_try(const std::string& a, const std::string& b, const std::string& type, const std::string& third,
              link_result& r) {
    if (!type.empty()) {
        iectctsn_row row{};
        // A type row supplies only the account and expense maps and does not set pair_found:
        // without a pair row from the pass without type, link_by_types fails.
        if (read_type(1, a, b, type, &row)) {
            fill(r.p18, text_of(row.account_map, sizeof row.account_map));
            fill(r.p23, text_of(row.expense_map, sizeof row.expense_map));
        }
    } else {
        ie_pair_link row{};
        if (read_pair(1, a, b, &row)) {
            r.pair_found = true;
            fill(r.p7, text_of(row.next_co, sizeof row.next_co));
            fill(r.p11, text_of(row.mapping_co, sizeof row.mapping_co));
            fill(r.p18, text_of(row.account_map, sizeof row.account_map));
            fill(r.p15, text_of(row.period_map, sizeof row.period_map));
            fill(r.p23, text_of(row.expense_map, sizeof row.expense_map));
        }
    }
    // The triple row is read whether or not a row was found above, as its key needs only the two
    // names.
    if (third.empty()) return;
    char pair_key[8];
    std::snprintf(pair_key, sizeof pair_key, "%-3.3s%-3.3s", a.c_str(), b.c_str());
    ie_triple_link row{};
    if (!read_triple(1, pair_key, third, &row)) return;
    r.triple_found = true;
    fill(r.t10, text_of(row.mapping_co, sizeof row.mapping_co));
    fill(r.t17, text_of(row.account_map, sizeof row.account_map));
    fill(r.t14, text_of(row.period_map, sizeof row.period_map));
    fill(r.t26, text_of(row.expense_map, sizeof row.expense_map));
    fill(r.t22, text_of(row.short_name, sizeof row.short_name));
}

bool link_by_types(const companies& co, const std::string& type, link_result& r) {
    const std::string pairs[4][2] = {{co.a, co.b}, {co.a, co.bp}, {co.ap, co.b}, {co.ap, co.bp}};
    const bool usable[4] = {true, !co.bp.empty(), !co.ap.empty(), !co.ap.empty() && !co.bp.empty()};
    // The pass with the type must run before the one without: fill keeps what is there, so the
    // maps of the type take precedence over the general ones of the pair. Neither loop stops at a
    // hit, since a later pair may fill what an earlier one left blank.
    for (int i = 0; i < 4; ++i)
        if (usable[i] && !type.empty()) link_try(pairs[i][0], pairs[i][1], type, co.c, r);
    const std::string third = co.c.empty() ? "" : (co.cp.empty() ? co.c : co.cp);
    for (int i = 0; i < 4; ++i)
        if (usable[i]) link_try(pairs[i][0], pairs[i][1], "", third, r);
    // Checked after both passes, as the triple row may have been found in either one.
    if (!r.pair_found || (!co.c.empty() && !r.triple_found)) return false;
    unpseudo(r.p7, co);
    unpseudo(r.p11, co);
    unpseudo(r.t10, co);
    return true;
}

void put(char* out, size_t width, const std::string& value) {
    // A caller may pass null for a result it does not need. The width includes the terminator: 4
    // leaves room for three characters.
    if (out) std::snprintf(out, width, "%s", value.c_str());
}

void set_field(char* field, size_t width, const std::string& value) {
    // Zeroing first leaves no old bytes behind a shorter text. Longer text is cut to width less
    // one: "YES" in a flag of two bytes becomes "Y".
    std::memset(field, 0, width);
    std::snprintf(field, width, "%s", value.c_str());
}

}  // namespace

int ie_company_link(const char* route, const char* type, const char* source, const char* target,
                    const char* third, char* out1, char* out2, char* out3, char* out4, char* out5,
                    int slot_pair, int slot_companies) {
    const std::string r(rtrim(route ? route : ""));
    if (r.empty()) return 0;
    // For route "T" with source "001" and target "002" the pair is read as (002, 001), and the
    // pseudo companies swap along with them.
    const bool reversed = r == "T" || r == "R";
    const char* first = reversed ? target : source;
    const char* second = reversed ? source : target;
    link_result found;
    if (using_ie_da0582()) {
        // Here slot_pair and slot_companies are not used; the link rows and the companies are read
        // in slot 1.
        const companies co = read_companies(first, second, third, 1);
        if (!co.known || !link_by_types(co, code3(type), found)) return 0;
    } else {
        const companies co = read_companies(first, second, third, slot_companies);
        if (!co.known || !link_tables(co, slot_pair, found)) return 0;
    }
    const bool with_third = !code3(third).empty();
    // Written for each link found, whatever the route; without a third company it becomes blank.
    // After a return of 0 none of the outputs has been touched.
    put(out5, 4, found.t22);
    if ((r == "S" && with_third) || (r == "T" && with_third)) {
        put(out1, 4, found.t10);
        // The account map goes out before the period map, the reverse of their order in the row;
        // the widths 5 and 3 must follow if the order changes.
        put(out2, 5, found.t17);
        put(out3, 3, found.t14);
        put(out4, 5, found.t26);
    } else if (r == "S" || (r == "C" && with_third)) {
        put(out1, 4, found.p11);
        put(out2, 5, found.p18);
        put(out3, 3, found.p15);
        put(out4, 5, found.p23);
    }
    return -1;
}

void ie_trans_settings(trans_settings* out, const char* type, const char* source, const char* target) {
    std::memset(out, 0, sizeof *out);
    const std::string t = code3(type);
    const std::string a = code3(source), b = code3(target);
    // The results of the two lookups are not tested: a company without a pseudo company leaves its
    // buffer blank, which switches off its pairs below.
    char ap[4] = {}, bp[4] = {};
    ie_company_pseudo_of(a.c_str(), ap, 1);
    ie_company_pseudo_of(b.c_str(), bp, 1);

    // trans.ini has one section a type; a key missing there stays blank.
    auto value = [&](const char* key) { return std::string(trans_ini_value(t.c_str(), key, "")); };
    set_field(out->description, sizeof out->description, value("DESCRIPTION"));
    set_field(out->trans_type, sizeof out->trans_type, value("TRANTYPE"));
    if (using_ie_da0582()) {
        set_field(out->auto_post, sizeof out->auto_post, value("AUTOPOST"));
        set_field(out->target_proj, sizeof out->target_proj, value("TARGETPROJ"));
        set_field(out->bulk, sizeof out->bulk, value("BULK"));
        set_field(out->journal, sizeof out->journal, value("JOURNAL"));
        set_field(out->journal_amend, sizeof out->journal_amend, value("JOURNAMEND"));
        set_field(out->authoriser, sizeof out->authoriser, value("AUTHORISER"));
        set_field(out->src_journal, sizeof out->src_journal, value("SRCJOURNAL"));
        set_field(out->tgt_journal, sizeof out->tgt_journal, value("TGTJOURNAL"));
        set_field(out->src_jrn_time, sizeof out->src_jrn_time, value("SRCJRNTIME"));
        set_field(out->tgt_jrn_time, sizeof out->tgt_jrn_time, value("TGTJRNTIME"));
    }

    const std::string pa(rtrim(ap)), pb(rtrim(bp));
    const std::string pairs[4][2] = {{a, b}, {a, pb}, {pa, b}, {pa, pb}};
    const bool usable[4] = {true, !pb.empty(), !pa.empty(), !pa.empty() && !pb.empty()};
    for (int i = 0; i < 4; ++i) {
        iectctsn_row row{};
        // This runs with or without DA0582, so the type row can set the three flags even when
        // trans.ini was not asked for them.
        if (!usable[i] || !read_type(1, pairs[i][0], pairs[i][1], t, &row)) continue;
        // The row replaces the flags as a whole: a blank flag in it also clears the value from
        // trans.ini. The first row found ends the search.
        set_field(out->auto_post, sizeof out->auto_post, text_of(row.auto_post, sizeof row.auto_post));
        set_field(out->target_proj, sizeof out->target_proj, text_of(row.target_proj, sizeof row.target_proj));
        set_field(out->bulk, sizeof out->bulk, text_of(row.bulk, sizeof row.bulk));
        break;
    }
}
