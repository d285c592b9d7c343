// The registry of amount fields shown in their own or the alternative
// currency of an account.
#include "common/orders/alt_currency/alt_currency.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "extensions/purchasing.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int SLCUSTEU_FILE = 891;
constexpr int PLSUPP_FILE = 19;
constexpr int PLSUPPEU_FILE = 921;
constexpr int LOOKUP_SLOT = 3;
constexpr int ACCOUNT_CACHE = 19;
constexpr int STATUS_CONVERTED = 0;
constexpr int STATUS_NO_CURRENCY = -1;
constexpr int STATUS_NO_RATE = -2;

// One amount field on screen, known by form, field and row together. Registering the same three
// again overwrites the rest except the state, which survives while the amount still converts.
struct entry {
    std::string form, field;
    int row = 0;
    double amount = 0;
    int decimals_rule = -1;
    std::string currency;
    double alt_amount = 0;
    std::string alt_currency;
    std::string prompt_field;
    int state = 1;
    int present = 1;
    int put_mode = 0;
    int attribute = 0;
    int field_number = 0;
    std::string format;
    int prompt_field_number = 0;
    int status = STATUS_NO_CURRENCY;
    // The rate looked up at registration: its source currency, type and
    // year, for the pop-up of a show that finds none.
    std::string rate_source, rate_type, rate_year;
    // What the field and its prompt show: put mode 3 and 4 bind these.
    char shown[32] = {};
    char shown_currency[4] = {};
};

// Entries in order of registration; a list keeps the texts bound to
// fields in place while others come and go.
std::list<entry> registry;

// Keeps the answer for the last account only, blank answers included. The kind starts at -1, which
// no account kind has, so the first request looks the account up.
struct account_cache {
    std::string account;
    int kind = -1;
    std::string currency;
} cached;

// Null and blank both become the empty string, and trailing blanks go, so a padded name equals the
// bare one.
std::string text_of(const char* s) { return s ? std::string(rtrim(s)) : std::string(); }

// Blank form and field match every entry, and a form alone matches all its fields. The row is not
// compared, so naming an array field takes in all its registered rows.
bool matches(const entry& e, const std::string& form, const std::string& field) {
    if (form.empty() && field.empty()) return true;
    if (e.form != form) return false;
    return field.empty() || e.field == field;
}

// The amount formatted for its currency and decimals rule.
std::string amount_text(double amount, const std::string& currency, int rule) {
    // A negative result gives no usable precision, and the amount is then written with nine
    // decimals.
    const int decimals = curr_decimals_rule(currency.c_str(), rule);
    char text[64];
    if (decimals < 0)
        std::snprintf(text, sizeof text, "%.9f", amount);
    else
        std::snprintf(text, sizeof text, "%.*f", decimals, amount);
    return text;
}

// The field and its prompt of the entry in its current state.
void put_entry(entry& e) {
    // Both texts stay empty in state 1 when the entry is not present, which blanks the field and
    // its prompt.
    std::string text, currency;
    if (e.state == 2) {
        text = amount_text(e.alt_amount, e.alt_currency, e.decimals_rule);
        currency = e.alt_currency;
    } else if (e.present) {
        text = amount_text(e.amount, e.currency, e.decimals_rule);
        currency = e.currency;
    }
    // The texts go into the entry, not into locals: put modes 3 and 4 hand over references to
    // them, which must stay valid after this function returns.
    field_set(e.shown, text);
    field_set(e.shown_currency, currency);
    const bool prompt = !e.prompt_field.empty();
    switch (e.put_mode) {
        case 0:
            putfield(e.form, e.field, e.shown);
            if (prompt) putfield(e.form, e.prompt_field, e.shown_currency);
            break;
        case 1:
            putarray(e.form, e.field, e.row, e.shown);
            if (prompt) putarray(e.form, e.prompt_field, e.row, e.shown_currency);
            break;
        case 2:
            PutArrayWithAttribute(e.form, e.field, e.row, e.attribute, e.shown);
            if (prompt) PutArrayWithAttribute(e.form, e.prompt_field, e.row, e.attribute, e.shown_currency);
            break;
        case 3:
            // usefield takes no form name, so the form has to be made current first.
            useform(e.form);
            usefield(e.field_number, e.field, e.row, field_ref(e.shown, sizeof e.shown), e.format);
            if (prompt) putarray(e.form, e.prompt_field, e.row, e.shown_currency);
            break;
        case 4: {
            useform(e.form);
            const int row = e.row == 0 ? 1 : e.row;
            if (prompt)
                AccessScreen(6, e.prompt_field_number, e.prompt_field, row,
                             field_ref(e.shown_currency, sizeof e.shown_currency), "S3");
            const int decimals = std::max(0, curr_decimals_rule(e.currency.c_str(), e.decimals_rule));
            char format[32];
            // The two numbers of the format share 19 places: 2 decimals give N17.2, none gives
            // N19.0.
            std::snprintf(format, sizeof format, "N%d.%d", 19 - decimals, decimals);
            AccessScreen(6, e.field_number, e.field, row, field_ref(e.shown, sizeof e.shown), format);
            break;
        }
        default: break;
    }
}

// Gives the caller the same text and currency that put_entry would show. Registration calls only
// this, so it does not put the field on screen.
void out_of(const entry& e, altcurr_out* out) {
    if (!out) return;
    *out = altcurr_out{};
    out->state = e.state;
    if (e.state == 2) {
        field_set(out->text, amount_text(e.alt_amount, e.alt_currency, e.decimals_rule));
        field_set(out->currency, e.alt_currency);
    } else if (e.present) {
        field_set(out->text, amount_text(e.amount, e.currency, e.decimals_rule));
        field_set(out->currency, e.currency);
    }
}

// The entry's alternative amount and status; the shared rate record is
// given back as it was.
void alternative_of(entry& e, const altcurr_args& args, bool first) {
    // Starting from 0 leaves no amount of an earlier registration behind when there is no currency
    // or no rate.
    e.alt_amount = 0;
    if (e.alt_currency.empty()) {
        e.status = STATUS_NO_CURRENCY;
        return;
    }
    std::string source = e.currency;
    if (source.empty()) source = text_of(syskey_get("BASECURR", "01"));
    // The look-up below can replace the shared last rate that other code may rely on; the copy
    // taken here goes back at the end.
    const rate_record kept = curr_last_rate();
    const auto arg = [&](int i) { return args.rate_args[i] ? args.rate_args[i] : ""; };
    e.rate_source = source;
    e.rate_type = text_of(arg(0));
    e.rate_year = text_of(arg(1));
    const int failed = curr_convert_by_type(e.alt_currency.c_str(), source.c_str(), arg(0), arg(1), arg(2), arg(3),
                                            "", 0, 0);
    e.status = STATUS_CONVERTED;
    if (failed) {
        e.status = STATUS_NO_RATE;
    } else if (e.amount != 0) {
        // Has to be read after the look-up and before the kept rate goes back. With a rate of 1.13
        // an amount of 200 becomes 226.
        rate_record record = curr_last_rate();
        e.alt_amount = curr_apply_rate(e.amount, &record, e.decimals_rule);
        // A non-zero amount that comes out as 0 counts as having no rate; an amount of 0 skips
        // this and stays converted.
        if (e.alt_amount == 0) e.status = STATUS_NO_RATE;
    }
    // Only the registry's first entry speaks, so a screen that registers many fields for one
    // account does not raise the same pop-up for each.
    if (e.status == STATUS_NO_RATE && first) fpopmsg("alt_curr_invalid", source, e.alt_currency);
    curr_set_last_rate(kept);
}

// Finds the entry by form, field and row or appends one, fills it, and converts the amount at
// once, so that a later show needs no rate look-up. The result is 0 even without a rate.
int do_register(const altcurr_args& args, altcurr_out* out) {
    const std::string form = text_of(args.form), field = text_of(args.field);
    auto it = registry.begin();
    while (it != registry.end() && !(it->form == form && it->field == field && it->row == args.row)) ++it;
    const bool fresh = it == registry.end();
    if (fresh) it = registry.emplace(registry.end());
    entry& e = *it;
    e.form = form;
    e.field = field;
    e.row = args.row;
    e.amount = args.amount;
    e.currency = text_of(args.currency);
    e.prompt_field = text_of(args.prompt_field);
    e.present = args.present;
    e.put_mode = args.put_mode;
    e.attribute = args.attribute;
    e.field_number = args.field_number;
    e.format = text_of(args.format);
    e.prompt_field_number = args.prompt_field_number;
    e.decimals_rule = args.decimals_rule;
    char alt[4] = {};
    altcurr_currency(args.kind, args.account, alt);
    e.alt_currency = text_of(alt);
    alternative_of(e, args, it == registry.begin());
    // A new entry starts in its own currency. One already shown in the alternative stays so if the
    // new amount converts; else it falls back, since there is no alternative amount to show.
    if (fresh || e.status != STATUS_CONVERTED) e.state = 1;
    out_of(e, out);
    return 0;
}

int do_remove(const altcurr_args& args) {
    if (registry.empty()) {
        fpopmsg("missing_entry");
        return 0;
    }
    const std::string form = text_of(args.form), field = text_of(args.field);
    // Finding no match is silent; only an empty registry raises the pop-up.
    registry.remove_if([&](const entry& e) { return matches(e, form, field); });
    return 0;
}

int do_show(const altcurr_args& args, altcurr_out* out) {
    if (registry.empty()) {
        fpopmsg("missing_entry");
        return 0;
    }
    const std::string form = text_of(args.form), field = text_of(args.field);
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        entry& e = *it;
        if (!matches(e, form, field)) continue;
        if (e.status == STATUS_CONVERTED) {
            // With 0 each entry flips from its own state (3 - 1 is 2, 3 - 2 is 1), so entries in
            // different states swap and do not come into line.
            e.state = args.state_wanted == 0 ? 3 - e.state : args.state_wanted;
        } else {
            e.state = 1;
            // Tests for the front of the registry, not for the first match: a show of one field
            // further back returns to its own currency without a pop-up.
            if (it == registry.begin()) {
                if (e.status == STATUS_NO_CURRENCY)
                    fpopmsg("alt_curr_not_avail");
                else
                    fpopmsg("no_rate_source_targ", e.rate_source, e.alt_currency, e.rate_type, e.rate_year);
            }
        }
        put_entry(e);
        // Each match overwrites out, so the caller is left with the last one: after lines of 10,
        // 20 and 30 in their own currency it holds 30.00.
        out_of(e, out);
    }
    return 0;
}

void do_dump() {
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        const entry& e = *it;
        // The place of the following entry counted from 1, and 0 for the last: three entries give
        // 2, 3 and 0.
        const long next = std::next(it) == registry.end() ? 0 : std::distance(registry.begin(), it) + 2;
        char line[5][160];
        std::snprintf(line[0], sizeof line[0], "%s %s %d %f", e.form.c_str(), e.field.c_str(), e.row, e.amount);
        std::snprintf(line[1], sizeof line[1], "%d %s %f", e.decimals_rule, e.currency.c_str(), e.alt_amount);
        std::snprintf(line[2], sizeof line[2], "%s %s %d", e.alt_currency.c_str(), e.prompt_field.c_str(), e.state);
        std::snprintf(line[3], sizeof line[3], "%d %d %d %ld", e.present, e.put_mode, e.attribute, next);
        std::snprintf(line[4], sizeof line[4], "%d %s", e.field_number, e.format.c_str());
        poplist({line[0], line[1], line[2], line[3], line[4], "--------------------------------"});
    }
}

}  // namespace

bool altcurr_params_ok(const altcurr_args& a) {
    const bool form = !text_of(a.form).empty(), field = !text_of(a.field).empty();
    switch (a.operation) {
        // Of the four rate arguments only the type is required. Kind 2 passes too, and the entry
        // then has no alternative currency.
        case ALTCURR_REGISTER:
            return a.kind >= 0 && a.kind <= 2 && !text_of(a.account).empty() && form && field &&
                   !text_of(a.rate_args[0]).empty() && a.row >= 0 && a.put_mode >= 0 &&
                   a.put_mode < ALTCURR_PUT_MODES;
        // A field name without its form is refused; both blank stand for the whole registry.
        case ALTCURR_REMOVE: return !field || form;
        case ALTCURR_SHOW: return a.state_wanted >= 0 && a.state_wanted <= 2 && (!field || form);
        case ALTCURR_DUMP: return true;
        default: return false;
    }
}

bool altcurr_currency(int kind, const char* account, char* currency) {
    const errcode_kept kept;
    std::string code(text_of(account));
    if (code.size() > ACCOUNT_CACHE) code.resize(ACCOUNT_CACHE);
    if (!(kind == cached.kind && code == cached.account)) {
        // The cache takes the account before the record is read, so an account without a record is
        // kept too, with the fallback currency as its answer.
        cached.kind = kind;
        cached.account = code;
        cached.currency.clear();
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", code.c_str());
        if (kind == ALTCURR_CUSTOMER) {
            slcust_row row{};
            slcust_x x{};
            FXMarkColumns(SLCUST_FILE, SLCUSTEU_FILE);
            if (FileReadx(SLCUST_FILE, LOOKUP_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x))
                cached.currency = std::string(rtrim(field_text(x.alt_currcode)));
            // Reached both when the record is not read and when its own alternative currency is
            // blank.
            if (cached.currency.empty()) cached.currency = text_of(syskey_get("SLALTCURR", "00"));
        } else if (kind == ALTCURR_SUPPLIER) {
            plsupp_row row{};
            plsupp_x x{};
            FXMarkColumns(PLSUPP_FILE, PLSUPPEU_FILE);
            if (FileReadx(PLSUPP_FILE, LOOKUP_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x))
                cached.currency = std::string(rtrim(field_text(x.alt_currcode)));
            if (cached.currency.empty()) cached.currency = text_of(syskey_get("PLALTCURR", "00"));
        }
        if (cached.currency.size() > 3) cached.currency.resize(3);
    }
    if (currency) field_set(currency, 4, cached.currency);
    return !cached.currency.empty();
}

int altcurr_convert(const altcurr_args& args, altcurr_out* out) {
    const errcode_kept kept;
    // Comes before the check of the arguments: without the project even an invalid operation gives
    // 0 and no pop-up.
    if (!using_da0659()) return 0;
    if (!altcurr_params_ok(args)) {
        fpopmsg("invalid_parameters");
        return 1;
    }
    switch (args.operation) {
        case ALTCURR_REGISTER: return do_register(args, out);
        case ALTCURR_REMOVE: return do_remove(args);
        case ALTCURR_SHOW: return do_show(args, out);
        // Only the dump gets here, since altcurr_params_ok has refused unknown operations.
        default: do_dump(); return 0;
    }
}

int altcurr_entries() { return static_cast<int>(registry.size()); }
