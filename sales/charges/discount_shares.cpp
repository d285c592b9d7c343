/*
 * Shares the discount charges of an order out over its lines. CGOrderChargeList turns the order's
 * discount rows into steps sorted by sequence, and CGSumOrderLines adds up the order totals and
 * makes an entry for each line and scheme. CGDiscClassValue then takes one line through the steps,
 * dividing each charge by the step's own base or by the one CGStepBase works out. The shares are
 * added to the line entries, so the same two lists must be passed for all lines of an order. In
 * applying mode, scaled copies of the charges gather in a list that lives until a CG_DISC_FREE
 * call.
 */
#include "sales/charges/discount_shares.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/orders/line_values/line_values.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "records/catalogue/system_keys.h"
#include "records/access/record_access.h"
#include "records/lists/linked_list.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_hierarchies.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_orders.h"

namespace {

constexpr int HEADER_FILE = 44;
constexpr int LINE_FILE = 45;
constexpr int HEADER_SCHEME_FILE = 1108;

// The field need not end in a zero byte, as the length is capped at width. Only trailing blanks
// go.
std::string text_of(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Reads the first row at or after key whose first prefix characters equal
// it: true with the row.
bool read_from(int file, int slot, int keyno, const std::string& key, void* row, size_t prefix) {
    errcode_kept kept;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    bool got = FileRead(file, slot, 'D', keyno, k, 0, row, 0) && errcode >= 0;
    // The direct read needs a row with exactly this key. When there is none, the next row in key
    // order is taken, and the comparison below decides whether it still belongs to the key.
    if (!got) got = FileRead(file, slot, 'N', keyno, k, 0, row, 0) && errcode >= 0;
    // The comparison is with the start of the row, so this works only for tables whose rows begin
    // with the key asked for. A key shorter than prefix is compared over its own length.
    return got && std::memcmp(row, key.data(), std::min(prefix, key.size())) == 0;
}

// A number of a finite value only: an infinite or undefined one gives 0.
double finite_or_0(double v) { return std::isfinite(v) ? v : 0.0; }

// The charge code key (scheme + code) of a charge: characters 15 to 22
// of its key 2.
std::string charge_code_key(const cgrepos_row& r) { return std::string(r.repos_key2 + 14, strnlen(r.repos_key2 + 14, 8)); }
// Characters 7 to 10 of key 2, without trailing blanks. It must be padded to 4 again before it
// goes into a file key, as the callers do with %-4.4s.
std::string scheme_of(const cgrepos_row& r) { return text_of(r.repos_key2 + 6, 4); }

std::string line_key_of(const opdet_row& line) { return std::string(line.line_key, strnlen(line.line_key, 14)); }

bool is_service(const opdet_row& line) { return line.line_type[0] == 'S'; }

// The despatched quantity comes first, then the allocated one if the line has a state, then the
// ordered one. With 10 ordered, 4 despatched and a price of 2.50 the gross is 10.00.
// CGDiscClassValue picks its quantity by the order status instead, so the two can differ.
double gross_of(const opdet_row& line) {
    double q = line.ordered_qty;
    if (line.despatched_qty > 0) q = line.despatched_qty;
    else if (line.line_state[0] != ' ' && line.line_state[0] != '\0' && line.allocated_qty > 0) q = line.allocated_qty;
    return q * line.list_price;
}

CGLineStep* find_line_step(CGLineStepList* list, const char* line_key, const char* scheme) {
    // 14 characters of line key, 4 of scheme and the closing zero. Both parts are padded with
    // blanks, so a short scheme code compares equal however it was passed.
    char key[19];
    std::snprintf(key, sizeof key, "%-14.14s%-4.4s", line_key, scheme);
    for (CGLineStep& s : list->items)
        if (std::strcmp(s.key, key) == 0) return &s;
    return nullptr;
}

int local_decimals() {
    const char* v = syskey_get("LOCALDEC", "00");
    // A missing or empty setting gives 2 decimals.
    return v && *v ? std::atoi(v) : 2;
}

// The saved lists of applying mode.
ll_list* saved_repository = nullptr;

}  // namespace

// The outputs are set before the read, so an unknown scheme returns 0 with a blank calculation and
// an empty after_discount. The caller's after_discount buffer must hold 5 characters.
int CGSchemeType(const char* scheme, char* calculation, char* after_discount) {
    *calculation = ' ';
    after_discount[0] = '\0';
    cgchgsch_row row{};
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", scheme);
    if (!read_from(CG_SCHEMES_FILE, 3, 1, key, &row, 4)) return 0;
    *calculation = row.calculation[0] ? row.calculation[0] : ' ';
    std::snprintf(after_discount, 5, "%s", text_of(row.after_discount, 4).c_str());
    return -1;
}

bool CGRepIsOrderEntity(const cgrepos_row& charge, const char* order) {
    char wanted[50];
    // The order number is padded to 40 characters and all 45 are compared, so a charge of one of
    // the order's lines does not match: after 0000000101 it has a line number where blanks are
    // wanted.
    std::snprintf(wanted, sizeof wanted, "%-5.5s%-40.40s", "OPORD", order);
    return std::memcmp(charge.repos_key3, wanted, 45) == 0;
}

bool CGSchemeLineRecorded(const char* scheme, const char* line_key) {
    char key[32];
    // 4 + 14 + 5 = 23 characters, the same key that CGRecordSchemeLine writes. The two formats
    // must change together.
    std::snprintf(key, sizeof key, "%-4.4s%-14.14s00001", scheme, line_key);
    char row[40] = {};
    return read_from(HEADER_SCHEME_FILE, 3, 1, key, row, 23);
}

void CGRecordSchemeLine(const char* scheme, double value, const char* line_key) {
    // The first value recorded for a scheme and line stays; a later call with another value does
    // nothing.
    if (CGSchemeLineRecorded(scheme, line_key)) return;
    errcode_kept kept;
    char row[40] = {};
    std::snprintf(row, sizeof row, "%-4.4s%-14.14s00001", scheme, line_key);
    value = finite_or_0(value);
    // The number goes in as raw bytes after the 23 characters of text and their closing zero, so
    // it fills bytes 24 to 31 of the 40.
    std::memcpy(row + 24, &value, sizeof value);
    FileWrite(HEADER_SCHEME_FILE, 2, row, 0);
}

double CGHierLineQty(const char* unit, const char* hierarchy, const char* order, const char* scheme) {
    return CGHierQuantity(order, unit, hierarchy, scheme);
}

int CGThresholdRange(const cgrepos_row& charge, double* from, double* to) {
    *from = *to = 0;
    cgchgdet_row detail{};
    // Returns 0 for a charge whose detail row is missing or not of type C. A type C charge gives
    // -1 even without a rate row, and then both limits stay 0, which leaves CGDiscClassValue no
    // room and so no share.
    if (!read_from(CG_DETAILS_FILE, 3, 1, charge_code_key(charge), &detail, 8)) return 0;
    if (detail.detail_type[0] != 'C') return 0;
    cgratdet_row rate{};
    if (read_from(CG_RATE_DETAILS_FILE, 3, 1, cg_rate_detail_key(charge.rcode, charge.rcodedet), &rate, 16)) {
        *from = std::atof(text_of(rate.from_value, 10).c_str());
        *to = std::atof(text_of(rate.to_value, 10).c_str());
    }
    return -1;
}

int CGOrderChargeEntry(CGDiscStepList* steps, const cgrepos_row& charge, const char* unit, const char* hierarchy,
                       const char* order) {
    cgchcode_row code{};
    // A charge whose code or scheme can't be read adds no step.
    if (!read_from(CG_CODES_FILE, 3, 1, charge_code_key(charge), &code, 8)) return 0;
    const std::string scheme = scheme_of(charge);
    cgchgsch_row sch{};
    char skey[8];
    std::snprintf(skey, sizeof skey, "%-4.4s", scheme.c_str());
    if (!read_from(CG_SCHEMES_FILE, 3, 1, skey, &sch, 4)) return 0;
    CGDiscStep s;
    std::snprintf(s.sequence, sizeof s.sequence, "%.4s", charge.repos_key1 + 50);
    std::snprintf(s.scheme, sizeof s.scheme, "%s", scheme.c_str());
    std::snprintf(s.after_discount, sizeof s.after_discount, "%s", text_of(sch.after_discount, 4).c_str());
    s.calculation = sch.calculation[0] ? sch.calculation[0] : ' ';
    char any[40] = {};
    // Looks by scheme alone, so one recorded line is enough to mark the step as recorded. Which
    // lines take part is checked later, line by line.
    s.recorded = read_from(HEADER_SCHEME_FILE, 3, 2, skey, any, 4) ? -1 : 0;
    if (s.recorded) {
        s.cumulative = CGThresholdRange(charge, &s.from, &s.to);
        if (s.cumulative) s.hier_qty = CGHierLineQty(unit, hierarchy, order, scheme.c_str());
    } else {
        s.services = std::tolower(static_cast<unsigned char>(sch.include_services[0])) == 'y' ? -1 : 0;
    }
    s.split = code.split_discount[0] == 'n' ? 0 : -1;
    // A base of 0 tells CGDiscClassValue to work out the divisor through CGStepBase, so a rate in
    // amounts leaves its stored base aside.
    s.base = text_of(charge.ratequal, 22) == "AMT" ? 0 : finite_or_0(charge.baseval);
    s.charge = finite_or_0(charge.trancurrval);
    s.unapportioned = s.charge;
    // Finds the place that keeps the steps in sequence order, which CGDiscClassValue relies on
    // when it stops at the current scheme. A second charge with the same sequence is dropped and
    // the first one stays.
    auto at = std::lower_bound(steps->steps.begin(), steps->steps.end(), s, [](const CGDiscStep& a, const CGDiscStep& b) {
        return std::strcmp(a.sequence, b.sequence) < 0;
    });
    if (at != steps->steps.end() && std::strcmp(at->sequence, s.sequence) == 0) return 0;
    steps->steps.insert(at, s);
    return -1;
}

void CGAddStepDiscount(const char* scheme, const char* line_key, double discount, CGLineStepList* line_steps) {
    // Only adds to an entry that CGLineDiscEntries has made; for a line and scheme without one the
    // discount is not noted anywhere.
    if (CGLineStep* s = find_line_step(line_steps, line_key, scheme)) s->discount += finite_or_0(discount);
}

void CGLineDiscEntries(const opdet_row& line, CGLineStepList* line_steps) {
    const std::string key = line_key_of(line);
    const std::string order = key.substr(0, std::min<size_t>(10, key.size()));
    cgrepos_row r{};
    int first = 1;
    errcode_kept kept;
    // first starts at 1 to begin the search and is passed back in on each turn, so it must not be
    // reset inside the loop.
    while (CGRepNext(3, 'Y', "DISC", "OPORD", order.c_str(), &r, &first) == 1) {
        // Only charges of the whole order count. The copies that CGRepCopyScaled makes for single
        // lines carry L here and would otherwise be taken as charges to share out again.
        if (r.lineord[0] != 'O') continue;
        const std::string scheme = scheme_of(r);
        char any[40] = {};
        char skey[8];
        std::snprintf(skey, sizeof skey, "%-4.4s", scheme.c_str());
        const bool recorded = read_from(HEADER_SCHEME_FILE, 3, 2, skey, any, 4);
        // A scheme with recorded lines applies to those lines only; a scheme with none recorded
        // applies to every line.
        if (recorded && !CGSchemeLineRecorded(scheme.c_str(), key.c_str())) continue;
        // Several charges of one scheme still give one entry, or CGStepBase would count the line's
        // value more than once.
        if (find_line_step(line_steps, key.c_str(), scheme.c_str())) continue;
        CGLineStep s;
        std::snprintf(s.key, sizeof s.key, "%-14.14s%-4.4s", key.c_str(), scheme.c_str());
        s.gross = finite_or_0(gross_of(line));
        s.value = finite_or_0(line.net_value);
        line_steps->items.push_back(s);
    }
}

void CGSumOrderLines(const char* order, CGLineStepList* line_steps, double* total_all, double* total_goods) {
    *total_all = *total_goods = 0;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    opdet_row line{};
    errcode_kept kept;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    bool more = FileRead(LINE_FILE, 3, 'D', 1, k, 0, &line, 0) && errcode >= 0;
    if (!more) more = FileRead(LINE_FILE, 3, 'N', 1, k, 0, &line, 0) && errcode >= 0;
    // The lines are gathered before any is worked on, so that the reads made by CGLineDiscEntries
    // do not fall between two next-reads of the line table.
    std::vector<opdet_row> lines;
    for (; more && std::memcmp(line.line_key, key, 10) == 0;
         more = FileRead(LINE_FILE, 3, 'N', 1, k, 0, &line, 0) && errcode >= 0)
        lines.push_back(line);
    for (const opdet_row& l : lines) {
        const double v = finite_or_0(value_unless_b_line(&l, l.net_value));
        *total_all += v;
        // Service lines count in the first total only. CGStepBase picks between the two totals by
        // the step's services flag.
        if (!is_service(l)) *total_goods += v;
        if (line_steps) CGLineDiscEntries(l, line_steps);
    }
}

int CGOrderChargeList(CGDiscStepList* steps, CGLineStepList* line_steps, const char* unit, const char* hierarchy,
                      const char* order, char* status, double* total_all, double* total_goods) {
    steps->steps.clear();
    *total_all = *total_goods = 0;
    if (status) status[0] = '\0';
    ophead_row header{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    {
        errcode_kept kept;
        // Without an order header the result is 0, with no steps and both totals 0. line_steps is
        // not emptied here or further down; entries already in it are kept.
        if (!FileRead(HEADER_FILE, 3, 'D', 1, key, 0, &header, 0) || errcode < 0) return 0;
    }
    if (status) std::snprintf(status, 2, "%c", header.status[0]);
    CGSumOrderLines(order, line_steps, total_all, total_goods);
    char calculation = ' ', after[5] = {};
    CGSchemeType(cgglob.current_scheme, &calculation, after);
    // A current scheme of type N or G that names no earlier scheme does not depend on other
    // discounts, so it needs no steps. The totals and line entries are already filled in by then.
    if (!after[0] && (calculation == 'N' || calculation == 'G')) return -1;
    bool met = false;
    ll_list* list = cgglob.repository_list;
    if (list) {
        char k3[64];
        std::snprintf(k3, sizeof k3, "%s", CGEntityKey("OPORD", order, ""));
        const std::string prefix(k3, 45);
        cgrepos_row r{};
        char found[CG_KEY3_LEN + 2] = {};
        bool more = ll_read(list, 'D', 2, k3, &r) != 0;
        if (!more) more = ll_read(list, 'N', 2, found, &r) != 0;
        for (; more && CGRepIsOrderEntity(r, order); more = ll_read(list, 'N', 2, found, &r) != 0) {
            if (std::strncmp(r.repos_key1 + 1, "DISC", 4) != 0) continue;
            CGOrderChargeEntry(steps, r, unit, hierarchy, order);
            // The test comes after the entry is added, so the steps run up to and including the
            // scheme that the current one follows.
            if (after[0] && scheme_of(r) == after) {
                met = true;
                break;
            }
        }
    }
    // If that scheme never turned up, the steps gathered are no use and are dropped. Types C and K
    // build on whatever discounts came before, so they keep them.
    if (!met && calculation != 'C' && calculation != 'K') steps->steps.clear();
    return -1;
}

double CGStepBase(const CGDiscStep& step, const CGLineStepList& line_steps, const opdet_row& line, double total_all,
                  double total_goods) {
    // A scheme without recorded lines is spread over the whole order. A recorded one is spread
    // over the lines holding an entry for it: with values of 100 and 50, type N gives 150 whatever
    // else is on the order.
    if (!step.recorded) return step.services ? total_all : total_goods;
    const std::string key = line_key_of(line);
    const std::string before = step.after_discount[0] ? step.after_discount : step.scheme;
    double prior = 0, values = 0, grosses = 0;
    for (const CGLineStep& s : line_steps.items) {
        const std::string scheme = text_of(s.key + 14, 4);
        if (std::strncmp(s.key, key.c_str(), 14) == 0 && scheme < before) prior += s.discount;
        if (scheme == step.scheme) {
            values += s.value;
            grosses += s.gross;
        }
    }
    switch (step.calculation) {
    case 'C': return values - prior;
    case 'K': return grosses - prior;
    case 'N': return values;
    default: return grosses;
    }
}

int CGRepCopyScaled(double factor, const cgrepos_row& charge, const char* line_key, ll_list* list) {
    cgrepos_row copy = charge;
    const std::string cls = text_of(charge.repos_key1 + 1, 4);
    const char flag = charge.repos_key1[0];
    const std::string scheme = scheme_of(charge);
    // Keys 1 and 3 are rebuilt for the line, while key 2 is left as copied, so the scheme and
    // charge code can still be read from it.
    std::snprintf(copy.repos_key1, sizeof copy.repos_key1, "%s", CGRepKey(flag, cls.c_str(), "OPORD", line_key, ""));
    std::snprintf(copy.repos_key3, sizeof copy.repos_key3, "%s", CGEntityKey("OPORD", line_key, scheme.c_str()));
    std::snprintf(copy.lineord, sizeof copy.lineord, "L");
    const int dp = local_decimals();
    // The product is checked before it is rounded. With a factor of 0.25 and 2 decimals, an amount
    // of 10.30 becomes 2.58 at most, and an infinite product becomes 0.
    copy.chg_value = pellround(finite_or_0(charge.chg_value * factor), dp);
    copy.basecurrval = pellround(finite_or_0(charge.basecurrval * factor), dp);
    copy.trancurrval = pellround(finite_or_0(charge.trancurrval * factor), dp);
    return CGListAddNextSequence(list, &copy);
}

int CGRepAddScaledCopy(ll_list* repository, const CGDiscStep& step, double d, const char* line_key, ll_list* list) {
    // A zero charge is turned away here because the factor below divides by it. A share of 5 out
    // of a charge of 20 copies the row at 0.25 of its amounts.
    if (!repository || step.charge == 0) return 0;
    const std::string order(line_key, std::min<size_t>(10, std::strlen(line_key)));
    cgrepos_row r{};
    int first = 1;
    // The first discount of the order with the step's scheme is the one copied.
    while (CGListNextMatching(repository, 'Y', "DISC", "OPORD", order.c_str(), &r, &first) == 1)
        if (scheme_of(r) == step.scheme) return CGRepCopyScaled(d / step.charge, r, line_key, list);
    return 0;
}

double CGDiscClassValue(ll_list* repository, CGDiscStepList* steps, CGLineStepList* line_steps, const char* status,
                        opdet_row* line, int mode, bool keep, double total_all, double total_goods) {
    // Handled before the null checks, so the saved list can be freed without a line or any steps.
    if (mode == CG_DISC_FREE) {
        if (saved_repository) {
            CGRepListFree(saved_repository);
            saved_repository = nullptr;
        }
        return 0;
    }
    if (!steps || !line || !line_steps) return 0;
    const double v = line->net_value;
    double q1, q2;
    const char st = status ? status[0] : ' ';
    // With these two statuses the despatched quantities are used even when they are 0; the price
    // change further down is then skipped.
    if (st == '7' || st == '8') {
        q1 = line->despatched_qty;
        q2 = line->sell_despatched_qty;
    } else if (line->line_state[0] == ' ' || line->line_state[0] == '\0') {
        q1 = line->ordered_qty;
        q2 = line->sell_ordered_qty;
    } else if (line->allocated_qty > 0) {
        q1 = line->allocated_qty;
        q2 = line->sell_allocated_qty;
    } else {
        q1 = line->ordered_qty;
        q2 = line->sell_ordered_qty;
    }
    const double g = q1 * line->list_price;
    const std::string key = line_key_of(*line);
    const std::string current = text_of(cgglob.current_scheme, 4);
    double t = 0, split_free = 0;
    // Made on the first applying call and kept for the following lines.
    if (mode && !saved_repository) saved_repository = CGRepListNew();
    for (CGDiscStep& step : steps->steps) {
        // Only discounts earlier in the sequence than the current scheme count, so the walk ends
        // here and does not merely skip the step.
        if (step.scheme == current) break;
        if (is_service(*line) && !step.services) continue;
        if (step.charge == 0) continue;
        double divisor = step.base;
        // A recorded scheme with a base of its own gives nothing to a line that is not recorded
        // under it.
        if (step.recorded && step.base != 0 && !CGSchemeLineRecorded(step.scheme, key.c_str())) {
            CGAddStepDiscount(step.scheme, key.c_str(), 0, line_steps);
            continue;
        }
        if (divisor == 0) divisor = CGStepBase(step, *line_steps, *line, total_all, total_goods);
        if (step.cumulative) {
            // Only the quantity between the limits earns the discount. With limits 10 and 50 and a
            // quantity of 30, room is 20 and the divisor grows by 30/20, so the line gets two
            // thirds of its share. A quantity at or below the lower limit leaves no room, and the
            // zero divisor means no share.
            const double room = std::min(step.to - step.from, step.hier_qty - step.from);
            divisor = room > 0 ? divisor * step.hier_qty / room : 0;
        }
        double d = 0;
        if (divisor != 0) {
            switch (step.calculation) {
            // Types C and K work on what earlier steps left. With a value of 100, 10 already
            // taken, a charge of 20 and a divisor of 200, the share is 90 * 20 / 200 = 9.
            case 'C': d = (v - t) * step.charge / divisor; break;
            case 'K': d = (g - t) * step.charge / divisor; break;
            default:
                if (step.after_discount[0]) {
                    // An after-discount step shares on what its earlier
                    // step left; when that step is met its share is 0.
                    const auto earlier = std::find_if(steps->steps.begin(), steps->steps.end(),
                                                      [&](const CGDiscStep& s) { return std::strcmp(s.scheme, step.after_discount) == 0; });
                    if (earlier == steps->steps.end()) {
                        step.remaining_value = v;
                        step.remaining_gross = g;
                        d = step.charge * (step.calculation == 'N' ? step.remaining_value : step.remaining_gross) /
                            divisor;
                    }
                } else {
                    d = step.charge * (step.calculation == 'N' ? v : g) / divisor;
                }
            }
        }
        d = finite_or_0(d);
        t += d;
        // The steps belong to the caller, so this runs down over all lines passed with the same
        // list.
        step.unapportioned -= d;
        step.remaining_value = v - t;
        step.remaining_gross = g - t;
        // Shares of steps that are not split still lower the amount later steps work on. They are
        // taken out of the result only at the end, unless keep is set.
        if (!step.split) split_free += d;
        if (mode && step.split && d != 0) {
            // The share is for the whole line and the prices are per unit: 6 off a line of 4
            // lowers the price by 1.50. Each quantity is tested, as either may be 0.
            if (q1 != 0) line->net_price -= d / q1;
            if (q2 != 0) line->sell_net_price -= d / q2;
            CGRepAddScaledCopy(repository, step, d, key.c_str(), saved_repository);
        }
        // Noted in every mode, so CGStepBase can take this share into account for later steps.
        CGAddStepDiscount(step.scheme, key.c_str(), d, line_steps);
    }
    if (mode && saved_repository && ll_read0(saved_repository, 'F', nullptr)) CGRepAddToMaster(saved_repository, 1);
    if (!keep) t -= split_free;
    return finite_or_0(t);
}
