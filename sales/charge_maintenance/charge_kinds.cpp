#include "sales/charge_maintenance/charge_kinds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/charge_maintenance/maintenance_rows.h"
#include "sales/charge_maintenance/scheme_header.h"
#include "sales/charge_maintenance/scheme_rules.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

constexpr int ORDER_SCHEMES_FILE = 1108;
constexpr int ORDER_HEADS_FILE = 44;
constexpr int PRODUCT_HIERARCHIES = 498;
constexpr int WRITE_SLOT = 2;

template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

bool one_of(const std::string& code, const char* letters) {
    return code.size() == 1 && std::strchr(letters, code[0]) != nullptr;
}

bool yes(const std::string& flag) { return one_of(flag, "Yy"); }

int refuse(const char* message, const char* field, std::string* cursor) {
    fpopmsg(message);
    *cursor = field;
    return 0;
}

// The charge code row of the key written (a new charge) or rewritten,
// and the scheme's G/L code put on every charge code of the scheme.
int charge_save_step(cgchcode_row& code_row, const cgchgsch_row& header, const std::string& split,
                     const std::string& threshold_type) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", maint_text(code_row.code_key).c_str());
    cgchcode_row held{};
    errcode = 0;
    const bool there = FileRead(CG_CODES_FILE, WRITE_SLOT, 'D', 1, key, 1, &held, 0) && errcode == 0;
    errcode = 0;
    put(code_row.split_discount, split);
    put(code_row.threshold_type, threshold_type);
    const bool fresh = maint_text(header.new_record) == "NEWREC" || !there;
    const bool done = fresh ? FileWrite(CG_CODES_FILE, WRITE_SLOT, &code_row, 0) : FileRewrite(CG_CODES_FILE, WRITE_SLOT, &code_row);
    if (!done || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    FileUnlock(CG_CODES_FILE, WRITE_SLOT);
    const std::string scheme = maint_text(header.scheme_code);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%-4.4s", scheme.c_str());
    const std::string gl = maint_text(code_row.gl_code);
    std::snprintf(key, sizeof key, "%s", prefix);
    cgchcode_row row{};
    bool got = FileRead(CG_CODES_FILE, WRITE_SLOT, 'D', 1, key, 1, &row, 0) && errcode == 0;
    if (!got) got = FileRead(CG_CODES_FILE, WRITE_SLOT, 'N', 1, key, 1, &row, 0) && errcode == 0;
    while (got && std::strncmp(row.code_key, prefix, 4) == 0) {
        put(row.gl_code, gl);
        if (!FileRewrite(CG_CODES_FILE, WRITE_SLOT, &row) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
        got = FileRead(CG_CODES_FILE, WRITE_SLOT, 'N', 1, key, 1, &row, 0) && errcode == 0;
    }
    FileUnlock(CG_CODES_FILE, WRITE_SLOT);
    errcode = 0;
    return 0;
}

template <class Row>
bool read_row(int file, const std::string& key_text, Row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    const int kept = errcode;
    errcode = 0;
    const bool got = FileRead(file, 3, 'D', 1, key, 0, &row, 0) && errcode == 0;
    errcode = kept;
    return got;
}

}  // namespace

bool rate_qualifier_check(char* qualifier, size_t size) {
    std::string q(trim(std::string_view(qualifier, strnlen(qualifier, size))));
    if (q == "%") q = "PERCENTAGE";
    else if (q == "B") q = "BASECURR";
    else if (q == "T") q = "TRANCURR";
    std::snprintf(qualifier, size, "%s", q.c_str());
    if (q == "PERCENTAGE" || q == "BASECURR" || q == "TRANCURR") return true;
    return !q.empty() && maint_plain_word(q) && maint_currency_exists(q);
}

int simple_rate_check(simple_rate& r, std::string* cursor, const char* order_line) {
    if (!rate_qualifier_check(r.rate_qualifier, sizeof r.rate_qualifier))
        return refuse("invalid_rate_qual", "rate_qualifier", cursor);
    const std::string split = maint_text(r.split_discount), per_unit = maint_text(r.per_unit),
                      unit = maint_text(r.unit), amount(trim(maint_text(r.amount_perc)));
    if (split.empty()) return refuse("invalid_split_disc", "split_discount", cursor);
    if (yes(split) && std::string(rtrim(order_line)) == "L") return refuse("split_only_order", "split_discount", cursor);
    char* rest = nullptr;
    if (amount.empty() || (std::strtod(amount.c_str(), &rest), rest == nullptr || *rest != '\0'))
        return refuse("invalid_amount_perc", "amount_perc", cursor);
    if (per_unit.empty() || (yes(per_unit) && maint_text(r.rate_qualifier) == "PERCENTAGE"))
        return refuse("invalid_per_unit", "per_unit", cursor);
    if ((yes(per_unit) && unit.empty()) || (one_of(per_unit, "Nn") && !unit.empty()))
        return refuse("invalid_unit", "unit", cursor);
    if (!unit.empty() && (!maint_plain_word(unit) || !maint_unit_exists(unit)))
        return refuse("invalid_unit_type", "unit", cursor);
    return -1;
}

int part_full_check(part_full_rate& r, std::string* cursor) {
    if (!rate_qualifier_check(r.rate_qualifier, sizeof r.rate_qualifier))
        return refuse("invalid_rate_qual", "rate_qualifier", cursor);
    const std::string unit = maint_text(r.unit_type);
    if (unit.empty() || !maint_plain_word(unit) || !maint_unit_exists(unit))
        return refuse("invalid_unit_type", "unit_type", cursor);
    return -1;
}

int threshold_bands_check(std::vector<threshold_band>& bands, std::string* cursor, size_t* row,
                          const char* stored_type, const cgchgsch_row& header) {
    const std::string level = maint_text(header.order_line);
    const std::string stored(rtrim(stored_type ? stored_type : ""));
    if (bands.empty()) bands.emplace_back();
    double previous_to = -1;
    bool blank_seen = false;
    for (size_t i = 0; i < bands.size(); ++i) {
        *row = i;
        threshold_band& b = bands[i];
        if (i == 0) {
            const std::string type = maint_text(b.threshold_type), split = maint_text(b.split_discount);
            if (!one_of(type, "CT")) return refuse("invalid_cum_thresh", "cum_thresh", cursor);
            if (!stored.empty() && stored != type) return refuse("no_change_thresh", "cum_thresh", cursor);
            if (split.empty()) return refuse("invalid_split_disc", "split_discount", cursor);
            if (yes(split) && level == "L") return refuse("split_only_order", "split_discount", cursor);
            if (!rate_qualifier_check(b.rate_qualifier, sizeof b.rate_qualifier))
                return refuse("invalid_rate_qual", "rate_qualifier", cursor);
            const std::string unit = maint_text(b.unit_type);
            if (!maint_plain_word(unit) || (!maint_unit_exists(unit) && !maint_currency_exists(unit)))
                return refuse("invalid_unit_curr", "unit_type", cursor);
        }
        const bool blank = maint_text(b.value_perc).empty() && b.from_value == 0 && b.to_value == 0;
        const bool counts = i == 0 || !blank;
        if (counts && previous_to > b.from_value) return refuse("invalid_qty_from", "from_value", cursor);
        if (b.from_value < 0) return refuse("invalid_qty_from", "from_value", cursor);
        if (counts && b.from_value > b.to_value) return refuse("invalid_qty_to", "to_value", cursor);
        if (counts && maint_text(b.value_perc).empty()) return refuse("invalid_amount_perc", "value_perc", cursor);
        if (!blank && blank_seen) return refuse("no_blank_line", "from_value", cursor);
        if (blank && i > 0) blank_seen = true;
        if (counts) previous_to = b.to_value;
        if (i > 0) std::memcpy(b.rate_qualifier, bands[0].rate_qualifier, sizeof b.rate_qualifier);
    }
    *row = 0;
    if (stored == "C" && level == "O" && !scheme_change_confirm(header)) {
        *cursor = "cum_thresh";
        return 0;
    }
    return -1;
}

int free_of_charge_check(const std::vector<foc_line>& lines, std::string* cursor, size_t* row, const foc_head& h,
                         const char* order_line) {
    *row = 0;
    const bool order_level = std::string(rtrim(order_line)) == "O";
    const std::string multiple = maint_text(h.multiple), hier = maint_text(h.product_hierarchy),
                      step_unit = maint_text(h.step_unit), currency = maint_text(h.currency),
                      step_text(trim(maint_text(h.step)));
    const double step = std::atof(step_text.c_str());
    if (!one_of(multiple, "NQV")) return refuse("invalid_multiple", "multiple", cursor);
    if (order_level && !hier.empty() && multiple != "Q") return refuse("must_be_blank", "prod_hier", cursor);
    if (order_level && !hier.empty() &&
        (!maint_plain_code(hier) || !hierarchy_code_exists(PRODUCT_HIERARCHIES, hier.c_str())))
        return refuse("invalid_prod_hier", "prod_hier", cursor);
    if (multiple == "N" && step != 0) return refuse("must_be_blank", "value_qty", cursor);
    if (multiple == "N" && !step_unit.empty()) return refuse("must_be_blank", "curr_unit", cursor);
    if (multiple != "N" && step <= 0) return refuse("invalid_value_qty", "value_qty", cursor);
    if (multiple == "Q" && !maint_unit_exists(step_unit)) return refuse("invalid_unit", "curr_unit", cursor);
    if (multiple == "V" && !maint_currency_exists(step_unit)) return refuse("invalid_currency", "curr_unit", cursor);
    if (!currency.empty() && !maint_currency_exists(currency)) return refuse("invalid_currency", "currency", cursor);
    if (currency.empty() && h.value_break > 0) return refuse("must_currency", "currency", cursor);
    if (!currency.empty() && h.value_break <= 0) return refuse("must_value_break", "value_break", cursor);
    bool blank_seen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        *row = i;
        const foc_line& l = lines[i];
        const std::string qty(trim(maint_text(l.quantity))), unit = maint_text(l.unit_type),
            product = maint_text(l.product_code);
        const bool blank = qty.empty() && unit.empty() && product.empty();
        const bool counts = i == 0 || !blank;
        if (!qty.empty() && std::atof(qty.c_str()) < 0) return refuse("invalid_quantity", "quantity", cursor);
        if (counts && qty.empty()) return refuse("invalid_qty", "quantity", cursor);
        if (counts && (unit.empty() || !maint_plain_word(unit) || !maint_unit_exists(unit)))
            return refuse("invalid_unit_type", "unit_type", cursor);
        if (counts && (product.empty() || !maint_plain_code(product) || !maint_product_exists(product)))
            return refuse("invalid_product", "product_code", cursor);
        if (!blank && blank_seen) return refuse("no_blank_line", "quantity", cursor);
        if (blank && i > 0) blank_seen = true;
    }
    *row = 0;
    return -1;
}

bool scheme_change_confirm(const cgchgsch_row& header) {
    const std::string scheme = maint_text(header.scheme_code);
    if (FileOpen(ORDER_SCHEMES_FILE, 3) < 0) return true;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", scheme.c_str());
    std::vector<char> row(512);
    std::set<std::string> seen;
    const int kept = errcode;
    bool open_order = false;
    errcode = 0;
    bool got = FileRead(ORDER_SCHEMES_FILE, 3, 'D', 2, key, 0, row.data(), 0) && errcode == 0;
    if (!got) {
        errcode = 0;
        got = FileRead(ORDER_SCHEMES_FILE, 3, 'N', 2, key, 0, row.data(), 0) && errcode == 0;
    }
    char want[8];
    std::snprintf(want, sizeof want, "%-4.4s", scheme.c_str());
    while (got && std::memcmp(row.data(), want, 4) == 0) {
        const std::string order(row.data() + 4, 10);
        if (seen.insert(order).second) {
            std::vector<char> head(2048);
            char okey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(okey, sizeof okey, "%s", order.c_str());
            errcode = 0;
            if (FileRead(ORDER_HEADS_FILE, 3, 'D', 1, okey, 0, head.data(), 0) && errcode == 0 && head[338] != '8') {
                open_order = true;
                break;
            }
        }
        errcode = 0;
        got = FileRead(ORDER_SCHEMES_FILE, 3, 'N', 2, key, 0, row.data(), 0) && errcode == 0;
    }
    errcode = kept;
    if (!open_order) return true;
    fkeys(fmsg("f1_f9confirm"));
    return confirm(fmsg("confirm_change", scheme)) != 0;
}

int charge_rate_simple(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode,
                       char* override_amount, size_t override_size) {
    const app_context_scope app("op", "charge_scheme_entry", 2);
    const std::string key(rtrim(charge_key));
    simple_rate r{};
    // What an earlier compilation wrote for the charge.
    const std::string rate_code = key + "0001";
    cgratcod_row rc{};
    if (read_row(CG_RATE_CODES_FILE, rate_code, rc)) {
        put(r.rate_qualifier, maint_text(rc.rate_qualifier).substr(0, 10));
        put(r.per_unit, maint_text(rc.unit_or_currency).substr(0, 1));
        put(r.unit, maint_text(rc.unit_code));
    }
    cgratdet_row rd{};
    if (read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key(rate_code.c_str(), "0001"), rd))
        put(r.amount_perc, std::string(trim(maint_text(rd.rate_value))).substr(0, 10));
    if (mode == CHARGE_OVERRIDE && override_amount && *override_amount)
        put(r.amount_perc, std::string(trim(override_amount)).substr(0, 10));
    cgchcode_row stored{};
    if (read_row(CG_CODES_FILE, key, stored)) put(r.split_discount, maint_text(stored.split_discount));
    const bool manual = maint_text(header.priority) == "M";
    if (maint_text(r.per_unit).empty() && manual) put(header.new_record, "NEWREC");
    if (maint_text(r.split_discount).empty()) put(r.split_discount, "N");
    if (maint_text(r.per_unit).empty()) put(r.per_unit, "N");
    openform("simple");
    int result = 0;
    std::string start = "rate_qualifier";
    for (;;) {
        if (mode == CHARGE_ENTRY) {
            usefield(1, "rate_qualifier", 0, field_ref(r.rate_qualifier), "S10");
            usefield(2, "split_discount", 0, field_ref(r.split_discount), "S1");
            usefield(3, "amount_perc", 0, field_ref(r.amount_perc), "S10");
            usefield(4, "per_unit", 0, field_ref(r.per_unit), "S1");
            usefield(5, "unit", 0, field_ref(r.unit), "S6");
            fkeys(fmsg(manual ? "simple_manual_keys" : "simple_keys"));
            if (manual) allowkey({1, 2, 5, 9, 10});
            else allowkey({1, 2, 9, 10});
        } else {
            putfield("simple", "rate_qualifier", maint_text(r.rate_qualifier), "split_discount",
                     maint_text(r.split_discount));
            putfield("simple", "per_unit", maint_text(r.per_unit), "unit", maint_text(r.unit));
            if (mode == CHARGE_VIEW) putfield("simple", "amount_perc", maint_text(r.amount_perc));
            if (mode == CHARGE_OVERRIDE) usefield(1, "amount_perc", 0, field_ref(r.amount_perc), "S10");
            fkeys(fmsg(mode == CHARGE_VIEW ? "view_keys" : "override_keys"));
            if (mode == CHARGE_VIEW) allowkey({9});
            else allowkey({1, 9});
        }
        const int field_start = mode == CHARGE_ENTRY ? std::max(1, getfieldno(start)) : 1;
        const int k = mode == CHARGE_VIEW ? getkey() : newget(field_start, 0);
        if (mode == CHARGE_ENTRY && fieldnum > 0) start = fieldnum == 5 ? "unit" : start;
        if (k == 1) {
            FileUnlock(CG_CODES_FILE, WRITE_SLOT);
            break;
        }
        if (k == 2) {
            if (fieldnum == 5) {
                char code[7] = {};
                std::snprintf(code, sizeof code, "%s", r.unit);
                if (unit_browse(code, nullptr) == 9) put(r.unit, maint_text(code));
            } else {
                fpopmsg("no_browse");
            }
            useform("simple");
            continue;
        }
        if (k == 5 && manual) {
            if (confirm(fmsg("confirm_rule_delete", "0001"))) {
                if (const int status = scheme_rule_delete(maint_text(header.scheme_code).c_str(), 1); status != 0)
                    fpopmsg("write_failed", maint_text(header.scheme_code), status);
                break;
            }
            useform("simple");
            continue;
        }
        if (k == 10) {
            if (spoolopn(4, getprog()) >= 0) {
                useprint("print_simple");
                printfld("simple", "rate_qualifier", maint_text(r.rate_qualifier), "split_discount",
                         maint_text(r.split_discount), "amount_perc", maint_text(r.amount_perc));
                endprint();
                spoolcl();
            }
            useform("simple");
            continue;
        }
        if (k != 9) continue;
        if (mode == CHARGE_VIEW) {
            result = -1;
            break;
        }
        std::string cursor;
        if (!simple_rate_check(r, &cursor, maint_text(header.order_line).c_str())) {
            start = cursor;
            continue;
        }
        if (mode == CHARGE_OVERRIDE) {
            if (override_amount) std::snprintf(override_amount, override_size, "%s", maint_text(r.amount_perc).c_str());
            result = -1;
            break;
        }
        cg_simple_rate rate;
        rate.value = maint_text(r.amount_perc);
        rate.qualifier = maint_text(r.rate_qualifier);
        rate.per_unit = yes(maint_text(r.per_unit));
        rate.unit = maint_text(r.unit);
        const int compiled = compile_simple(rate, key.c_str(), header);
        const int saved = compiled == 0 ? charge_save_step(code_row, header, maint_text(r.split_discount), "") : compiled;
        if (saved != 0) {
            fpopmsg(compiled == 1 ? "code_refused" : "write_failed", key, saved);
            continue;
        }
        result = -1;
        break;
    }
    closform("simple");
    return result;
}

int charge_rate_part_full(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode) {
    const app_context_scope app("op", "charge_scheme_entry", 2);
    const std::string key(rtrim(charge_key));
    part_full_rate r{};
    cgratcod_row rc{};
    if (read_row(CG_RATE_CODES_FILE, key + "0001", rc)) {
        put(r.unit_type, maint_text(rc.unit_or_currency));
        put(r.rate_qualifier, maint_text(rc.rate_qualifier).substr(0, 10));
    }
    cgratdet_row rd{};
    if (read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key((key + "0001").c_str(), "0001"), rd))
        r.full = std::atof(maint_text(rd.rate_value).c_str());
    if (read_row(CG_RATE_DETAILS_FILE, cg_rate_detail_key((key + "0002").c_str(), "0001"), rd))
        r.part = std::atof(maint_text(rd.rate_value).c_str());
    openform("part_full");
    int result = 0;
    int start = 1;
    for (;;) {
        usefield(1, "unit_type", 0, field_ref(r.unit_type), "S6");
        usefield(2, "rate_qualifier", 0, field_ref(r.rate_qualifier), "S10");
        usefield(3, "part", 0, field_ref(&r.part), "N11.2");
        usefield(4, "full", 0, field_ref(&r.full), "N11.2");
        fkeys(fmsg(mode == CHARGE_VIEW ? "view_keys" : "part_full_keys"));
        if (mode == CHARGE_VIEW) allowkey({9});
        else allowkey({1, 2, 9, 10});
        const int k = mode == CHARGE_VIEW ? (newput(), getkey()) : newget(start, 0);
        if (k == 1) break;
        if (k == 2) {
            if (fieldnum == 1) {
                char code[7] = {};
                std::snprintf(code, sizeof code, "%s", r.unit_type);
                if (unit_browse(code, nullptr) == 9) put(r.unit_type, maint_text(code));
            } else {
                fpopmsg("no_browse");
            }
            useform("part_full");
            continue;
        }
        if (k == 10) {
            if (spoolopn(4, getprog()) >= 0) {
                char full[16], part[16];
                std::snprintf(full, sizeof full, "%-11.2f", r.full);
                std::snprintf(part, sizeof part, "%-11.2f", r.part);
                useprint("print_part_full");
                printfld("part_full", "unit_type", maint_text(r.unit_type), "full", std::string(full), "part",
                         std::string(part));
                endprint();
                spoolcl();
            }
            useform("part_full");
            continue;
        }
        if (k != 9) continue;
        if (mode == CHARGE_VIEW) {
            result = -1;
            break;
        }
        std::string cursor;
        if (!part_full_check(r, &cursor)) {
            start = std::max(1, getfieldno(cursor));
            continue;
        }
        cg_part_full_rate rate;
        rate.full = r.full;
        rate.part = r.part;
        rate.qualifier = maint_text(r.rate_qualifier);
        rate.unit = maint_text(r.unit_type);
        const int compiled = compile_part_full(rate, key.c_str(), header);
        const int saved = compiled == 0 ? charge_save_step(code_row, header, "", "") : compiled;
        if (saved != 0) {
            fpopmsg(compiled == 1 ? "code_refused" : "write_failed", key, saved);
            continue;
        }
        result = -1;
        break;
    }
    closform("part_full");
    return result;
}

int charge_rate_threshold(const char*, cgchcode_row&, cgchgsch_row&, const char*, int) {
    // The band screen is not offered yet: the rule is not saved.
    fpopmsg("feature_not_available");
    return 0;
}

int charge_rate_free_of_charge(const char*, cgchcode_row&, cgchgsch_row&, int) {
    fpopmsg("feature_not_available");
    return 0;
}

void manual_scheme_charge_entry(cgchgsch_row& header, const char* gl_code) {
    const std::string scheme = maint_text(header.scheme_code);
    const std::string marker = maint_text(header.new_record);
    const std::string key = cg_charge_code_key(scheme.c_str(), "0001");
    cgchcode_row code_row{};
    put(code_row.code_key, key);
    put(code_row.gl_code, std::string(rtrim(gl_code ? gl_code : "")));
    dbi_transaction txn;
    if (!charge_rate_simple(key.c_str(), code_row, header, CHARGE_ENTRY)) return;
    cgsrule_row rule{};
    char rkey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(rkey, sizeof rkey, "%s", cg_rule_key(scheme.c_str(), 1).c_str());
    errcode = 0;
    int status = 0;
    if (!(FileRead(CG_RULES_FILE, WRITE_SLOT, 'D', 1, rkey, 1, &rule, 0) && errcode == 0)) {
        rule = cgsrule_row{};
        put(rule.rule_key, cg_rule_key(scheme.c_str(), 1));
        put(rule.charge_code, "0001");
        put(rule.charge_code_key, key);
        put(rule.category, "S");
        put(rule.description, maint_text(header.description));
        errcode = 0;
        if (!FileWrite(CG_RULES_FILE, WRITE_SLOT, &rule, 0) || errcode < 0) status = errcode < 0 ? errcode : DBI_ERROR;
    }
    put(header.new_record, marker);
    if (status == 0) status = charge_scheme_header_save(header);
    FileUnlock(CG_RULES_FILE, WRITE_SLOT);
    if (status != 0) {
        txn.abort();
        fpopmsg("write_failed", scheme, status);
        return;
    }
    FileUnlock(CG_SCHEMES_FILE, WRITE_SLOT);
    txn.commit();
    charge_scheme_relock(scheme.c_str(), header);
}
