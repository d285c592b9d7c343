// The fixed-asset transaction entry of one template of a document line:
// its three pages, their checks, the look-ups and the save.
#include "common/postings/fixed_assets/transaction_entry.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/postings/fixed_assets/asset_browse.h"
#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "extensions/projects_works.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/header_scope.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"

namespace {

// Lets a clerk edit one fixed-asset template and stores it on confirmation. fa_trans_entry loads a
// new or existing template into an entry, then loops: page_edit shows a page and returns the key
// that ended it, and the loop turns that key into a look-up, a page change, a check or a save. The
// clerk works on the entry's own fields; from_template fills them from the records, and
// to_template copies them back only inside save, so leaving early stores no template. The
// look-ups, the start period and the log entry can also be called from outside.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    // The field is cleared first and at most N - 1 bytes are copied, so the text ends in a zero
    // and nothing of a longer old value stays behind. A value that is too long is cut without
    // notice: 25 characters put into a char[21] leave 20.
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

// Trailing blanks are dropped, so a field filled with blanks and a zeroed one both come out empty
// and callers can simply test empty().
template <size_t N>
std::string txt(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// Separates two ways of working. When true, a template has an extension row, may be an adjustment
// or a disposal, and is read with lock; otherwise the type stays 'N' and only the main row is
// stored.
bool integrated() { return using_da0476() != 0; }

enum page_no { PAGE_ASSET, PAGE_ANALYSIS, PAGE_DISPOSAL };

// The template as the clerk edits it, in the texts and numbers the forms
// show.
struct entry {
    // Belongs to the caller, so a type changed in prepare_existing and the results set at the end
    // reach the caller directly. As a reference member it also rules out assigning one entry to
    // another, so the F5 branch rebuilds the entry in place.
    fa_line_data& data;
    fa_context ctx;
    fa_table_handles handles;
    // Borrowed from the dbi_handle in fa_trans_entry, which owns it; the entry never closes it.
    int templates = -1;
    fatemp_row t{};
    fatemp_x x{};
    // Set once the row has been read from file. save then rewrites the row and leaves its invoice,
    // batch, account and status alone, where a new template has them stamped.
    bool existing = false;
    // Cleared by asset_page_check after its asset look-up, so the asset's description and dates
    // are copied in at most once and do not overwrite what the clerk types later.
    bool first_check = true;
    bool adjust_mode = false;
    // 'N' is a new asset, 'A' an adjustment and 'D' a disposal. 'A' and 'D' need an asset on file;
    // 'N' needs a cost above zero and a start period that is not in the past.
    char type = 'N';
    int page = PAGE_ASSET;
    // The fields.
    char key[11] = {};
    int add_on = 0;
    char description[21] = {};
    char alpha[9] = {};
    char tdat[9] = {};
    char code[4] = {};
    char nlcat[5] = {};
    double cap = 0;
    double rval = 0;
    double insure = 0;
    char tper[6] = {};
    char post[2] = "Y";
    char anal[9][11] = {};
    char memo[5][39] = {};
    char disposal_date[9] = {};
    double proceeds = 0;
    char addon_stat[11] = {};
    char status_text[11] = {};
    char fkeys_text[79] = {};
    char life[31] = {};
    char nldesc[31] = {};
    explicit entry(fa_line_data& d) : data(d) {}
};

// The asset number of the fields: "%-10.10s%-4.4s" with the add-on.
std::string asset_number(const entry& e) {
    char out[32];
    // Key 0000000042 with add-on 3 gives 00000000420003, with add-on 0 the ten characters alone.
    // Without a key and an add-on the result is empty, which the checks take as no asset number
    // given.
    if (e.add_on > 0)
        std::snprintf(out, sizeof out, "%-10.10s%04d", e.key, e.add_on);
    else
        std::snprintf(out, sizeof out, "%-10.10s", e.key);
    return std::string(rtrim(out));
}

void from_template(entry& e) {
    const std::string number = txt(e.t.asset_no);
    // The reverse of asset_number: 00000000420003 becomes key 0000000042 and add-on 3. A number of
    // ten characters or fewer has no add-on.
    put(e.key, number.substr(0, std::min<size_t>(10, number.size())));
    e.add_on = number.size() > 10 ? std::atoi(number.substr(10).c_str()) : 0;
    put(e.description, txt(e.t.description));
    put(e.alpha, txt(e.t.short_name));
    put(e.tdat, txt(e.t.tran_date));
    put(e.code, txt(e.t.dep_method));
    put(e.nlcat, txt(e.t.nl_category));
    e.cap = e.t.capital_cost;
    e.rval = e.t.reval_value;
    e.insure = e.t.insured_value;
    put(e.tper, txt(e.t.start_period));
    put(e.post, e.t.post_nl[0] ? std::string(1, e.t.post_nl[0]) : "Y");
    // The record packs these texts at fixed steps: analysis i starts at byte 12 * i and holds 10
    // characters, memo line i starts at 40 * i and holds 38. The third analysis is thus at 24 and
    // the third memo line at 80. to_template, prepare_new and asset_browsed use the same steps and
    // must change together with this.
    for (int i = 0; i < 9; ++i) put(e.anal[i], std::string(rtrim(field_text(e.t.analysis + 12 * i, 10))));
    for (int i = 0; i < 5; ++i) put(e.memo[i], std::string(rtrim(field_text(e.t.memo + 40 * i, 38))));
    put(e.disposal_date, txt(e.x.fat_disp_date));
    e.proceeds = e.x.fat_proceeds;
}

// Overwrites only what the pages can edit, plus the template type. link_kind, set by the checks,
// and wdv, set when the template is prepared or an asset is browsed, already sit in the record and
// must not be reset here.
void to_template(entry& e) {
    char number[16];
    std::snprintf(number, sizeof number, "%-14.14s", asset_number(e).c_str());
    put(e.t.asset_no, number);
    put(e.t.description, e.description);
    put(e.t.short_name, e.alpha);
    put(e.t.tran_date, e.tdat);
    put(e.t.dep_method, e.code);
    put(e.t.nl_category, e.nlcat);
    e.t.capital_cost = e.cap;
    e.t.reval_value = e.rval;
    e.t.insured_value = e.insure;
    put(e.t.start_period, e.tper);
    put(e.t.post_nl, e.post);
    // snprintf writes no further than its own terminator, so without this clearing the rest of an
    // older, longer text would stay in the record.
    std::memset(e.t.analysis, 0, sizeof e.t.analysis);
    for (int i = 0; i < 9; ++i) std::snprintf(e.t.analysis + 12 * i, 11, "%s", e.anal[i]);
    std::memset(e.t.memo, 0, sizeof e.t.memo);
    for (int i = 0; i < 5; ++i) std::snprintf(e.t.memo + 40 * i, 39, "%s", e.memo[i]);
    put(e.x.fat_disp_date, e.disposal_date);
    e.x.fat_proceeds = e.proceeds;
    put(e.x.fat_template_type, std::string(1, e.type));
}

// A failed check: its message, the field to go back to.
struct check_fault {
    // Null means the check passed, so callers test this before they use the field name.
    const char* message = nullptr;
    // Has to be a name that field_number knows for the page; an unknown one sends the clerk to
    // field 1.
    const char* field = nullptr;
};

// A master table that is not open and an asset that is not on file give the same answer, false, so
// callers treat both as an unknown asset.
bool read_asset(const entry& e, const std::string& number, famast_row& a) {
    if (e.handles.master < 0) return false;
    famast_x ax{};
    const errcode_kept kept;
    return fa_read_asset(e.handles.master, number.c_str(), &a, &ax, 0) >= 0;
}

// The number on the page put right: numeric numbers zero-filled; a fault
// for a number that is not above zero.
check_fault number_checked(entry& e) {
    const std::string number = txt(e.key);
    // A missing number is no fault here. The template counts as a new asset and loses its add-on
    // mark; whether a number is required is for the page checks to decide.
    if (number.empty()) {
        e.t.link_kind = FA_LINK_NEW;
        e.addon_stat[0] = 0;
        std::memset(e.key, 0, sizeof e.key);
        return {};
    }
    if (e.ctx.numeric_numbers) {
        // The whole text must be a number: "12A" stops strtod before the end and is refused, as
        // are 0 and -5. "42" becomes 0000000042, the full ten-digit form that the asset look-up is
        // then made with.
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (!(value > 0) || (end && *end)) return {"asset_not_num", "key"};
        put(e.key, fa_fmt("%010.0f", value));
    }
    return {};
}

// Accepts exactly two digits, a slash and two digits; "3/05" gives 0 and leaves p and y untouched.
// The range is not looked at, so "00/05" passes here and the caller has to compare the period with
// ctx.periods.
int periods_of(const std::string& period, int* p, int* y) {
    if (period.size() != 5 || period[2] != '/') return 0;
    for (const int i : {0, 1, 3, 4})
        if (!std::isdigit(static_cast<unsigned char>(period[static_cast<size_t>(i)]))) return 0;
    *p = std::atoi(period.substr(0, 2).c_str());
    *y = std::atoi(period.substr(3, 2).c_str());
    return 1;
}

// True when the period "PP/YY" lies before the register's current one.
bool before_current(int p, int y, const fa_context& ctx) {
    // Years below 70 belong to 20xx and the others to 19xx, so the comparison holds across the
    // century: 12/99 is 199912 and 01/05 is 200501. With the register at 11/05, which is 200511,
    // 10/05 counts as earlier and 11/05 itself does not.
    const auto full = [](int year) { return year < 70 ? 2000 + year : 1900 + year; };
    const int current = full(static_cast<int>(ctx.year)) * 100 + static_cast<int>(ctx.period);
    return full(y) * 100 + p < current;
}

// Stops at the first fault, so the clerk is sent to one field at a time. This is more than a test:
// link_kind, the method, the category and the texts shown beside them are filled in along the way
// and keep their new values even when a later check fails.
check_fault asset_page_check(entry& e) {
    if (const check_fault f = number_checked(e); f.message) return f;
    const std::string number = asset_number(e);
    if (integrated() && number.empty() && e.type == 'A') return {"fixed_asset_error", "key"};
    famast_row a{};
    if (!number.empty()) {
        // A number that is not in the register stands for a new asset. It is refused when
        // fa_template_number_used reports it as taken, and for an adjustment or disposal, which
        // must name an asset on file.
        if (!read_asset(e, number, a)) {
            e.t.link_kind = FA_LINK_NEW;
            if (fa_template_number_used(&e.t, 1, number.c_str(), e.ctx.fa_dir)) return {"fa_used", "key"};
            if (integrated() && (e.type == 'A' || e.type == 'D')) return {"fixed_asset_error", "key"};
        } else {
            if (!fa_blank(field_text(a.disposal_date, sizeof a.disposal_date))) return {"fa_disposed", "key"};
            // The asset on file dictates method and category. Both are taken again at each check,
            // so a different code typed by the clerk does not last.
            put(e.code, std::string(rtrim(field_text(a.dep_method, 3))));
            put(e.nlcat, std::string(rtrim(field_text(a.nl_category, 4))));
            // Decided afresh at each check, so a corrected number also corrects the link. Unless
            // the register is integrated and the type is 'A' or 'D', an existing asset makes the
            // template an add-on to it, and save words its question accordingly.
            e.t.link_kind = !integrated() ? FA_LINK_ADD_ON
                            : e.type == 'A' ? FA_LINK_ADJUST
                            : e.type == 'D' ? FA_LINK_DISPOSE
                                            : FA_LINK_ADD_ON;
            if (!integrated() || (e.type != 'A' && e.type != 'D')) put(e.addon_stat, "*ADD-ON*");
            // The first check of a new template takes the asset's own
            // analysis and, for adjustments, its description and codes.
            if (integrated() && e.first_check && !e.existing && e.type != 'N') {
                put(e.description, std::string(rtrim(field_text(a.description, 20))));
                put(e.alpha, std::string(rtrim(field_text(a.short_name, 8))));
                put(e.tdat, std::string(rtrim(field_text(a.tran_date, 8))));
                put(e.tper, std::string(rtrim(field_text(a.start_period, 5))));
            }
        }
    }
    // The returns for a faulty number lie above this line, so such a number leaves the flag set
    // and the asset's values are still copied once a good one is entered.
    e.first_check = false;
    // The method and its life.
    fadep_row m{};
    {
        const errcode_kept kept;
        char mkey[RECORD_KEY_MAX + 1] = {};
        std::snprintf(mkey, sizeof mkey, "%-3.3s", e.code);
        if (e.handles.methods < 0 || dbi_read(e.handles.methods, DBI_EQUAL, mkey, 1, 0, &m, sizeof m) < 0)
            return {"dep_code_inv", "code"};
        // Filled nowhere else, so the life beside the method stays blank until a check has found
        // the method.
        put(e.life, fa_fmt("%s %.0f", std::string(rtrim(field_text(m.type, 3))).c_str(), m.life));
    }
    // The category, where the nominal ledger keeps the register's
    // categories.
    if (e.ctx.nl_installed) {
        const std::string category = txt(e.nlcat);
        if (category.empty()) return {"nlcat_unknown", "nlcat"};
        // Codes of one or two characters are refused even if they are on file; category_shown
        // hides the same ones from the look-up list.
        if (category.size() <= 2) return {"wrong_len", "nlcat"};
        fanlcat_row c{};
        const errcode_kept kept;
        char ckey[RECORD_KEY_MAX + 1] = {};
        std::snprintf(ckey, sizeof ckey, "%-4.4s", e.nlcat);
        if (e.handles.categories < 0 || dbi_read(e.handles.categories, DBI_EQUAL, ckey, 1, 0, &c, sizeof c) < 0)
            return {"nlcat_unknown", "nlcat"};
        put(e.nldesc, std::string(rtrim(field_text(c.description, 20))));
    }
    if (txt(e.description).empty()) return {"description", "description"};
    if (e.insure < 0) return {"insure_invalid", "insure"};
    // A new asset must always have a cost above zero. For the other types that holds only when the
    // line data say capital was entered, so an adjustment may otherwise carry a zero or negative
    // amount.
    if ((e.data.capital_entered || e.type == 'N') && e.cap <= 0) return {"invalid_ccost", "cap"};
    // When the caller has supplied the dates, neither the date nor the period of the page is
    // checked here.
    if (!e.data.dates_given) {
        const std::string date = txt(e.tdat);
        if (!date.empty() && datchk(date) < 0) return {"invalid_date", "tdat"};
        // A blank period is accepted except for a new asset. With 12 periods, 13/05 is refused for
        // any type, while a period before the register's current one is refused only for type 'N'.
        if (!txt(e.tper).empty() || e.type == 'N') {
            int p = 0, y = 0;
            if (!periods_of(txt(e.tper), &p, &y) || p < 1 || p > e.ctx.periods || y < 0) return {"tper_invalid", "tper"};
            if (e.type == 'N' && before_current(p, y, e.ctx)) return {"tper_backdated", "tper"};
        }
    }
    if (!e.post[0] || e.post[0] == ' ') put(e.post, "Y");
    // More revalued than it cost: the clerk is told and may go on.
    if (e.cap < e.rval) fpopmsg("rval_warn");
    return {};
}

// Stricter than the asset page about the asset: it has to be given, be on file, not be disposed of
// already and not be on another pending disposal template.
check_fault disposal_page_check(entry& e) {
    if (const check_fault f = number_checked(e); f.message) return f;
    const std::string number = asset_number(e);
    if (number.empty()) return {"fixed_asset_error", "key"};
    famast_row a{};
    if (!read_asset(e, number, a)) return {"fixed_asset_error", "key"};
    if (!fa_blank(field_text(a.disposal_date, sizeof a.disposal_date))) return {"fa_disposed", "key"};
    if (fa_template_disposal_pending(e.templates, e.t.template_code, number.c_str())) return {"fa_on_disp_template", "key"};
    // The page shows description and method but does not let the clerk edit them. They are taken
    // from the asset at each check, and to_template carries them, with the category, into the
    // stored template.
    put(e.description, std::string(rtrim(field_text(a.description, 20))));
    put(e.code, std::string(rtrim(field_text(a.dep_method, 3))));
    put(e.nlcat, std::string(rtrim(field_text(a.nl_category, 4))));
    e.t.link_kind = FA_LINK_DISPOSE;
    if (!e.data.dates_given) {
        const std::string date = txt(e.disposal_date);
        if (date.empty()) return {"disp_date_mandatory", "disposal_date"};
        if (datchk(date) < 0) return {"invalid_date", "disposal_date"};
        // A disposal has no period field of its own, so it is the register's current period that
        // must lie between 1 and ctx.periods.
        if (e.ctx.period < 1 || e.ctx.period > e.ctx.periods || e.ctx.year < 0) return {"disp_per_inv", "disposal_date"};
    }
    // Negative proceeds are refused outright; zero passes only where the key OPDSPLZERO is set to
    // yes.
    if (e.proceeds < 0 || (e.proceeds == 0 && !syskey_yes("OPDSPLZERO", "00"))) return {"proc_invalid", "proceeds"};
    return {};
}

// The analysis page has nothing to check. It is reached only by F6 from the asset page, and that
// step had to pass asset_page_check, so F9 can save from there.
check_fault page_check(entry& e) {
    if (e.page == PAGE_ASSET) return asset_page_check(e);
    if (e.page == PAGE_DISPOSAL) return disposal_page_check(e);
    return {};
}

// Gives the number, counted from 1, that fieldnum and enewget work with. On the asset page "key"
// is 1 and "cap" is 8, as it is the eighth field page_edit binds; a field inserted there has to be
// inserted in this list at the same place.
int field_number(const entry& e, const char* field) {
    // The fields in the order each page binds them.
    static const char* const asset_fields[] = {"key", "add_on", "description", "alpha", "tdat", "code", "nlcat",
                                               "cap", "rval", "insure", "tper", "nlpost_yes_no"};
    static const char* const disposal_fields[] = {"key", "add_on", "disposal_date", "proceeds"};
    const char* const* fields = e.page == PAGE_DISPOSAL ? disposal_fields : asset_fields;
    const int count = e.page == PAGE_DISPOSAL ? 4 : 12;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(fields[i], field) == 0) return i + 1;
    return 1;
}

// An adjustment is marked as such whatever else applies, then comes the disposal page. Status '1'
// is tested before existing because a done template read from file has both, and must show as
// view.
void status_shown(entry& e) {
    if (e.type == 'A')
        put(e.status_text, "*ADJUST*");
    else if (e.page == PAGE_DISPOSAL)
        put(e.status_text, "DISPOSAL");
    else
        put(e.status_text, std::string(rtrim(fmsg(e.t.status[0] == '1' ? "view" : e.existing ? "modify" : "new"))));
}

// Shows and reads one page from field start; the key that ended it.
int page_edit(entry& e, int start) {
    status_shown(e);
    // A done template is for viewing only: F1 and F6 are the keys let through, and the page waits
    // with getkey where a pending one is edited through enewget.
    const bool done = e.t.status[0] == '1';
    const char* prompt = done ? (e.page == PAGE_ANALYSIS ? "fat2_F1_F6" : "fat_F1_F6")
                         : e.page == PAGE_ANALYSIS ? "fat2_F1_F6_F9"
                         : e.adjust_mode ? "fat_F1_F2_F5_F6_F9"
                                         : "fat_F1_F2_F6_F9";
    put(e.fkeys_text, std::string(rtrim(fmsg(prompt))));
    // These lists must agree with the key branches in fa_trans_entry. F5, the step to the next
    // template of the order line, is let through only in adjust_mode, and the analysis page allows
    // neither the look-up key 2 nor the number key 4.
    if (done) allowkey({1, 6});
    else if (e.page == PAGE_ANALYSIS) allowkey({1, 6, 9});
    else if (e.adjust_mode) allowkey({1, 2, 4, 5, 6, 9});
    else allowkey({1, 2, 4, 6, 9});
    char tempno[9];
    std::snprintf(tempno, sizeof tempno, "%-8.8s", e.t.template_code);
    if (e.page == PAGE_ANALYSIS) {
        // Returning 1 stands for the F1 key, so a form that cannot be opened ends the entry
        // without saving.
        if (openform("fa_fat2") < 0) return 1;
        putfield("fa_fat2", "status", e.status_text);
        putfield("fa_fat2", "tempno", tempno);
        putfield("fa_fat2", "key", e.key);
        putfield("fa_fat2", "fkeys", e.fkeys_text);
        int n = 0;
        for (int i = 0; i < 9; ++i) {
            putarray("fa_fat2", "anal_title", i + 1, e.ctx.analysis_titles[i]);
            AccessScreen(0, ++n, "anal", i + 1, e.anal[i]);
        }
        for (int i = 0; i < 5; ++i) AccessScreen(0, ++n, "memo", i + 1, e.memo[i]);
        return done ? getkey() : enewget(start);
    }
    if (e.page == PAGE_DISPOSAL) {
        if (openform("fa_disposal") < 0) return 1;
        putfield("fa_disposal", "status", e.status_text);
        putfield("fa_disposal", "fa_tempno", tempno);
        putfield("fa_disposal", "description", e.description);
        putfield("fa_disposal", "depn_code", e.code);
        putfield("fa_disposal", "fkeys", e.fkeys_text);
        int n = 0;
        AccessScreen(0, ++n, "key", 0, e.key);
        AccessScreen(0, ++n, "add_on", 0, &e.add_on);
        if (!e.data.dates_given) AccessScreen(0, ++n, "disposal_date", 0, e.disposal_date);
        AccessScreen(0, ++n, "proceeds", 0, &e.proceeds);
        for (int i = 0; i < 5; ++i) AccessScreen(0, ++n, "memo", i + 1, e.memo[i]);
        return done ? getkey() : enewget(start);
    }
    if (openform("fa_fat1") < 0) return 1;
    putfield("fa_fat1", "status", e.status_text);
    putfield("fa_fat1", "tempno", tempno);
    putfield("fa_fat1", "addon_stat", e.addon_stat);
    putfield("fa_fat1", "life", e.life);
    putfield("fa_fat1", "nldesc", e.nldesc);
    putfield("fa_fat1", "fkeys", e.fkeys_text);
    if (done) {
        AccessScreen(6, 1, "key", 0, static_cast<const char*>(e.key));
        return getkey();
    }
    int n = 0;
    AccessScreen(0, ++n, "key", 0, e.key);
    AccessScreen(0, ++n, "add_on", 0, &e.add_on);
    AccessScreen(0, ++n, "description", 0, e.description);
    AccessScreen(0, ++n, "alpha", 0, e.alpha);
    AccessScreen(0, ++n, "tdat", 0, e.tdat);
    AccessScreen(0, ++n, "code", 0, e.code);
    AccessScreen(0, ++n, "nlcat", 0, e.nlcat);
    AccessScreen(0, ++n, "cap", 0, &e.cap);
    AccessScreen(0, ++n, "rval", 0, &e.rval);
    AccessScreen(0, ++n, "insure", 0, &e.insure);
    AccessScreen(0, ++n, "tper", 0, e.tper);
    AccessScreen(0, ++n, "nlpost_yes_no", 0, e.post);
    return enewget(start);
}

// The template written (new) or rewritten (existing). True when stored.
bool save(entry& e) {
    // Nothing has been copied into the record at this point. Any answer but F9 returns false, and
    // the clerk is back on the page with the entry as it was.
    allowkey({1, 9});
    const int answer = fpopmsg(e.t.link_kind == FA_LINK_ADD_ON ? "asset_addon" : "asset_reserve");
    if (answer != 9) return false;
    to_template(e);
    if (e.existing) {
        FXMarkColumns(FA_TEMPLATE_FILE, -1);
        // An integrated register stores row and extension in one call; otherwise the extension is
        // not written at all, and changes in e.x are dropped.
        const int ok = integrated() ? FileRewritex(FA_TEMPLATE_FILE, 1, e.templates, &e.t, &e.x, nullptr,
                                                   static_cast<int>(sizeof e.t), static_cast<int>(sizeof e.x))
                                    : ARewrite(e.templates, &e.t, static_cast<int>(sizeof e.t), 0) >= 0;
        if (!ok) {
            fpopmsg("template_write_failed", txt(e.t.template_code), errcode);
            return false;
        }
        fa_entry_log(e.t.template_code, true);
        return true;
    }
    // Reached only for a new template: the link to the document line is stamped once, and later
    // edits keep it. Status "0" marks the template as pending.
    put(e.t.invoice_no, e.data.invoice);
    put(e.t.batch_ref, e.data.batch);
    put(e.t.account, e.data.account);
    put(e.t.source_kind, std::string(1, e.data.kind));
    put(e.t.reference, e.data.reference);
    put(e.t.status, "0");
    if (integrated()) {
        // Kind '9' gives op, '8' gives sl and everything else pl. Only op gets an order key, ten
        // characters of invoice and four of batch; next_line_template depends on both the module
        // and that key.
        const char* module = e.data.kind == '9' ? "op" : e.data.kind == '8' ? "sl" : "pl";
        put(e.x.fat_module, module);
        if (e.data.kind == '9') put(e.x.fat_orderkey, fa_fmt("%-10.10s%-4.4s", e.data.invoice, e.data.batch));
        const char* approved = syskey_get("FATPSTATUS", "00");
        // Takes the first character of FATPSTATUS; a missing or empty key leaves the approval
        // blank.
        put(e.x.fat_approved, std::string(1, approved && *approved ? *approved : ' '));
    }
    // A failed write leaves existing false, so the next F9 from the clerk tries to add the
    // template again under the same code.
    if (!fa_template_write(e.templates, e.t, integrated() ? &e.x : nullptr)) {
        fpopmsg("template_write_failed", txt(e.t.template_code), errcode);
        return false;
    }
    fa_entry_log(e.t.template_code, false);
    return true;
}

// A new template prepared from the line data.
bool prepare_new(entry& e, char* code) {
    e.type = integrated() ? e.data.type : 'N';
    char taken[16] = {};
    // The counter moves on here, before the clerk has seen the page. Leaving with F1 therefore
    // uses up the code, and gaps between stored templates are normal.
    if (!fa_template_code_next(taken, e.templates)) return false;
    // The caller's buffer needs nine bytes and receives the code at once, so it holds the new code
    // even when the entry is left and fa_trans_entry returns false.
    std::snprintf(code, 9, "%-8.8s", taken);
    put(e.t.template_code, taken);
    // The default values of the line data count only for a new asset on an order line of kind '9'.
    // Adjustments, disposals and other documents start from the register's own method and
    // category.
    const bool defaults = e.data.kind == '9' && e.data.defaults && e.type == 'N';
    if (e.data.kind == '9' && !defaults) {
        put(e.t.description, "");
        put(e.t.short_name, "");
    }
    if (defaults) {
        put(e.t.description, e.data.description);
        put(e.t.short_name, e.data.short_name);
        put(e.t.dep_method, e.data.method);
        put(e.t.nl_category, e.data.category_default);
        put(e.t.post_nl, std::string(1, e.data.post_flag ? e.data.post_flag : 'Y'));
        e.t.reval_value = e.data.reval;
        e.t.insured_value = e.data.insured;
        for (int i = 0; i < 9; ++i) std::snprintf(e.t.analysis + 12 * i, 11, "%s", e.data.analysis[i]);
        for (int i = 0; i < 5; ++i) std::snprintf(e.t.memo + 40 * i, 39, "%s", e.data.memo[i]);
        e.t.wdv = e.data.wdv;
    } else {
        put(e.t.post_nl, "Y");
        put(e.t.nl_category, fa_fmt("%-4.4s", e.ctx.nl_category));
        put(e.t.dep_method, fa_fmt("%-3.3s", e.ctx.dep_method));
        e.t.wdv = e.data.value;
    }
    // The value of the line becomes the cost, or the proceeds for a disposal. An adjustment takes
    // neither and starts with a cost of 0. fa_trans_entry hands the value back by the same
    // division.
    if (!integrated()) {
        e.t.capital_cost = e.data.value;
        put(e.t.tran_date, e.data.date);
    } else if (e.type == 'D') {
        e.x.fat_proceeds = e.data.value;
    } else if (e.type == 'N') {
        e.t.capital_cost = e.data.value;
    }
    return true;
}

// The asset browse menu: a chosen asset gives the template its values,
// codes, dates, analysis and memo.
void asset_browsed(entry& e) {
    famast_row a{};
    famast_x ax{};
    char chosen[16] = {};
    std::snprintf(chosen, sizeof chosen, "%s", asset_number(e).c_str());
    // The present number goes into the browse and the chosen one comes back in the same buffer.
    // When nothing is chosen the entry stays as it is.
    if (!fa_asset_browse(e.handles.master, a, ax, chosen)) return;
    const std::string number(rtrim(chosen));
    put(e.key, number.substr(0, std::min<size_t>(10, number.size())));
    e.add_on = number.size() > 10 ? std::atoi(number.substr(10).c_str()) : 0;
    // A number may come back without an asset row behind it. Then just the key and add-on are
    // taken, and the other fields keep what they held.
    if (fa_blank(field_text(a.asset_no, sizeof a.asset_no))) return;
    e.cap = a.capital_cost;
    // No page shows this value, so it goes straight into the record and to_template leaves it
    // there.
    e.t.wdv = a.wdv;
    e.rval = a.reval_value;
    e.insure = a.insured_value;
    put(e.description, txt(a.description));
    put(e.alpha, txt(a.short_name));
    put(e.nlcat, txt(a.nl_category));
    put(e.code, txt(a.dep_method));
    put(e.tdat, txt(a.tran_date));
    put(e.tper, txt(a.start_period));
    put(e.post, a.post_nl[0] ? std::string(1, a.post_nl[0]) : "Y");
    for (int i = 0; i < 9; ++i) put(e.anal[i], std::string(rtrim(field_text(a.analysis + 12 * i, 10))));
    for (int i = 0; i < 5; ++i) put(e.memo[i], std::string(rtrim(field_text(a.memo + 40 * i, 38))));
}

// An existing template read for the entry (with lock where the register
// is integrated). False after "temp_find_err".
bool prepare_existing(entry& e, const char* code) {
    if (fa_read_template(e.templates, code, &e.t, &e.x, integrated() ? 1 : 0) < 0) {
        fpopmsg("temp_find_err", std::string(rtrim(field_text(code, 8))));
        return false;
    }
    e.existing = true;
    if (integrated()) {
        e.adjust_mode = e.data.kind == 'a';
        // An empty type counts as 'N'. The type on file overrides the one the caller passed and is
        // written into the line data right away, so the caller sees it even if the clerk then
        // leaves without saving.
        e.type = e.x.fat_template_type[0] ? e.x.fat_template_type[0] : 'N';
        e.data.type = e.type;
    }
    return true;
}

// The start period computed where it is blank, the fields taken from the
// template and the first page chosen by its type.
void prepare_shown(entry& e) {
    // OPFATAUTOD suppresses the computed period only where the register is integrated. This must
    // come before from_template, which copies the period into the field the clerk sees. If
    // fa_start_period finds no method, the period stays blank.
    if (fa_blank(field_text(e.t.start_period, sizeof e.t.start_period)) &&
        !(integrated() && syskey_yes("OPFATAUTOD", "00")) && !e.data.dates_given) {
        char period[8] = {};
        fa_start_period(std::string(field_text(e.t.dep_method, 3)).c_str(), period, e.handles, e.ctx);
        if (period[0]) put(e.t.start_period, std::string(period, 5));
    }
    from_template(e);
    e.page = integrated() && e.type == 'D' ? PAGE_DISPOSAL : PAGE_ASSET;
}

// The code of the template linked to the same order line after the one
// shown (the links "%-14.14s%-8.8s" of opdettp.m), blank when it is the
// last or the template belongs to no order line.
std::string next_line_template(const entry& e) {
    const std::string line_key(field_text(e.x.fat_orderkey, 14));
    if (fa_blank(line_key) || txt(e.x.fat_module) != "op") return "";
    const int links = FileOpen(FA_ORDER_LINK_FILE, 1);
    if (links < 0) return "";
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s%-8.8s", line_key.c_str(), e.t.template_code);
    opdettp_row link{};
    // The link of the template shown has to be found first, because DBI_NEXT goes on from that
    // position; without it there is no next template.
    if (dbi_read(links, DBI_EQUAL, key, 1, 0, &link, static_cast<int>(sizeof link)) < 0) return "";
    if (dbi_read(links, DBI_NEXT, key, 1, 0, &link, static_cast<int>(sizeof link)) < 0) return "";
    // The following link may already belong to another order line, so the first 14 bytes are
    // compared at full, blank-padded width before its template number is used.
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "%-14.14s", line_key.c_str());
    if (std::memcmp(link.line_key, wanted, 14) != 0) return "";
    return std::string(rtrim(field_text(link.template_no, 8)));
}

}  // namespace

void fa_entry_header(const fa_context& ctx) {
    std::string a;
    std::string b;
    // In status READY the period text stands with "start"; otherwise it stands with "period", and
    // the last run follows "to".
    if (std::string(rtrim(ctx.status)) == "READY") {
        a = fmsg("period", "");
        b = fmsg("start", ctx.period_text);
    } else {
        a = fmsg("period", ctx.period_text);
        b = fmsg("to", std::string(rtrim(ctx.last_run)));
    }
    header(fmsg("fa_header"), a.substr(0, 78), b.substr(0, 78));
}

void fa_start_period(const char* method, char* out, const fa_table_handles& handles, const fa_context& ctx) {
    // Each early return leaves out untouched, so a caller has to clear the buffer first and test
    // it afterwards, as prepare_shown does. The test for periods also protects the loop below,
    // which would never end with zero periods.
    if (ctx.periods <= 0 || handles.methods < 0) return;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-3.3s", method);
    fadep_row row{};
    if (dbi_read(handles.methods, DBI_EQUAL, key, 1, 0, &row, static_cast<int>(sizeof row)) < 0) return;
    int period = static_cast<int>(std::trunc(row.first_periods + ctx.period));
    int year = static_cast<int>(std::trunc(ctx.year));
    // With 12 periods, the register at 11/05 and first_periods of 3, the sum is 14; one turn makes
    // it period 2 of year 6, written as "02/06". Year 99 is followed by 00.
    while (period > ctx.periods) {
        period -= ctx.periods;
        year = (year + 1) % 100;
    }
    std::snprintf(out, 6, "%02d/%02d", period, year);
}

// The record is meaningful only when the result is true; a null number or a master table that is
// not open gives false before anything is read.
bool fa_asset_read(const char* number, famast_row& record, famast_x* x, const fa_table_handles& handles) {
    if (handles.master < 0 || !number) return false;
    const errcode_kept kept;
    return fa_read_asset(handles.master, number, &record, x, 0) >= 0;
}

bool fa_dep_read(const char* method, fadep_row& record, const fa_table_handles& handles) {
    if (handles.methods < 0 || !method) return false;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-3.3s", method);
    return dbi_read(handles.methods, DBI_EQUAL, key, 1, 0, &record, static_cast<int>(sizeof record)) >= 0;
}

// Returns -1 when another template that is not done would dispose of the asset, and 0 otherwise,
// also when the table is not open. The template named by code is left out, so a disposal being
// edited does not block itself.
int fa_template_disposal_pending(int templates, const char* code, const char* asset_no) {
    if (templates < 0) return 0;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", asset_no);
    const std::string wanted(rtrim(key));
    // The pending templates of the asset but this one, by the asset key.
    std::vector<std::string> others;
    fatemp_row t{};
    int status = dbi_read(templates, DBI_EQUAL, key, 3, 0, &t, static_cast<int>(sizeof t));
    // Without an exact match the next row in asset order is tried. The loop condition then
    // compares its number, so a row of a different asset ends the search at once.
    if (status < 0) status = dbi_read(templates, DBI_NEXT, key, 3, 0, &t, static_cast<int>(sizeof t));
    for (; status >= 0 && txt(t.asset_no) == wanted;
         status = dbi_read(templates, DBI_NEXT, key, 3, 0, &t, static_cast<int>(sizeof t)))
        if (t.status[0] != '1' && std::strncmp(t.template_code, code, 8) != 0) others.emplace_back(t.template_code, 8);
    // The codes are gathered before any template is read with its extension, because a read
    // through the same handle could move the position from which DBI_NEXT walks.
    for (const std::string& other : others) {
        fatemp_row again{};
        fatemp_x x{};
        if (fa_read_template(templates, other.c_str(), &again, &x, 0) >= 0 && x.fat_template_type[0] == 'D') return -1;
    }
    return 0;
}

// save calls this only after the row has been stored, so an abandoned or failed entry leaves no
// line in the log. The flag chooses between the message for a rewritten template and the one for a
// new one.
void fa_entry_log(const char* code, bool existing) {
    const app_context_scope app("fa", "fa_integration", 10);
    sysopen();
    useprint("sys_form", SYSTEM_LOG);
    printfld("header", "program", getprog(), "date", std::string(sysdate, 8), "time", std::string(systime, 8), "user",
             ch_getuser(), "action", fmsg("fa_fate"));
    printfld("details", "message",
             fmsg(existing ? "fate_exists_log" : "fate_new_log", std::string(rtrim(field_text(code, 8)))));
    endprint("sys_form");
    sysclose();
}

// Returns true only when the browse ended with F9; otherwise out is untouched. The buffer needs 15
// bytes and receives the number padded to 14 characters, so callers trim it before splitting off
// the add-on.
bool fa_asset_list(int handle, char* out) {
    if (handle < 0) return false;
    const app_context_scope app("fa", "fa_integration", 10);
    famast_row a{};
    // The columns are described by their offsets in famast_row, and browse fills the same struct
    // with the current row, which is where the chosen number is read from.
    brformat(1, fmsg("key"), BR_TEXT, 15, static_cast<int>(offsetof(famast_row, asset_no)));
    brformat(2, fmsg("alpha"), BR_TEXT, 9, static_cast<int>(offsetof(famast_row, short_name)));
    brformat(3, fmsg("desc"), BR_TEXT, 21, static_cast<int>(offsetof(famast_row, description)));
    brformat(4, fmsg("code"), BR_TEXT, 3, static_cast<int>(offsetof(famast_row, dep_method)));
    char key[RECORD_KEY_MAX + 1] = {};
    browse(4, handle, key, 16, 1, &a, static_cast<int>(sizeof a));
    if (gotkey != 9) return false;
    std::snprintf(out, 15, "%-14.14s", a.asset_no);
    return true;
}

namespace {

// Row filter for the category browse: 1 shows the row, 0 hides it. Categories of one or two
// characters are hidden, as asset_page_check would refuse them anyway. The bytes are copied into a
// struct, so the row handed in needs no particular alignment.
int category_shown(const char* row) {
    fanlcat_row c{};
    std::memcpy(&c, row, sizeof c);
    return trim(field_text(c.category, sizeof c.category)).size() > 2 ? 1 : 0;
}

}  // namespace

// Works like fa_asset_list: out needs five bytes and changes only after F9. The filter has to be
// set before the browse it applies to.
bool fa_category_list(int handle, char* out) {
    if (handle < 0) return false;
    const app_context_scope app("fa", "fa_integration", 10);
    fanlcat_row c{};
    brformat(1, fmsg("class"), BR_TEXT, 5, static_cast<int>(offsetof(fanlcat_row, category)));
    brformat(2, fmsg("desc"), BR_TEXT, 21, static_cast<int>(offsetof(fanlcat_row, description)));
    BrSelrec(category_shown);
    char key[RECORD_KEY_MAX + 1] = {};
    browse(2, handle, key, 6, 1, &c, static_cast<int>(sizeof c));
    if (gotkey != 9) return false;
    std::snprintf(out, 5, "%-4.4s", c.category);
    return true;
}

// Needs four bytes in out and leaves them alone unless the clerk chose with F9. The code comes
// back padded to three characters.
bool fa_method_list(int handle, char* out) {
    if (handle < 0) return false;
    const app_context_scope app("fa", "fa_integration", 10);
    fadep_row m{};
    brformat(1, fmsg("Code"), BR_TEXT, 3, static_cast<int>(offsetof(fadep_row, code)));
    brformat(2, fmsg("desc"), BR_TEXT, 31, static_cast<int>(offsetof(fadep_row, description)));
    brformat(3, fmsg("type"), BR_TEXT, 3, static_cast<int>(offsetof(fadep_row, type)));
    char key[RECORD_KEY_MAX + 1] = {};
    browse(3, handle, key, 4, 1, &m, static_cast<int>(sizeof m));
    if (gotkey != 9) return false;
    std::snprintf(out, 4, "%-3.3s", m.code);
    return true;
}

// The code buffer must be writable and hold at least nine bytes; a blank code asks for a new
// template, any other names the one to edit. The result is true only after a save, and then code,
// category, type and value describe the stored template.
bool fa_trans_entry(char* code, fa_line_data& data) {
    if (!using_da0237() && !using_da0476() && !using_da0617()) return false;
    const app_context_scope app("fa", "fa_integration", 10);
    const header_scope caller_header;
    entry e(data);
    // Has to come first: the header, the directory for fa_template_open and the opening of the
    // tables all use the context filled here.
    fa_int_init(e.ctx);
    fa_entry_header(e.ctx);
    dbi_handle templates;
    if (!fa_template_open(templates.out(), 1, e.ctx.fa_dir, 1) || !templates.ok()) return false;
    e.templates = templates.get();
    fa_tables_open(e.handles, e.ctx);
    // Closes the tables on every return from here on. It refers to e.handles itself, so the F5
    // branch must put the same handles back into the rebuilt entry.
    struct tables_close {
        fa_table_handles& h;
        ~tables_close() { fa_tables_close(h); }
    } closer{e.handles};
    // The checks cannot work without assets and methods. A category table that is not open does
    // not stop the entry; it counts only where nl_installed makes the check look up a category.
    if (e.handles.master < 0 || e.handles.methods < 0) return false;
    const bool blank = fa_blank(std::string_view(code, std::strlen(code)));
    if (blank) {
        if (!prepare_new(e, code)) return false;
    } else if (!prepare_existing(e, code)) {
        return false;
    }
    prepare_shown(e);
    // A new adjustment or disposal names an asset on file: where
    // FABROWADJD asks for it, the clerk finds it first.
    if (integrated() && !e.existing && (e.type == 'A' || e.type == 'D') && syskey_yes("FABROWADJD", "00"))
        asset_browsed(e);
    int start = 1;
    bool saved = false;
    for (;;) {
        const int key = page_edit(e, start);
        // Keeps the field the clerk was on, so the page comes back with the cursor there after a
        // look-up or a declined save.
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) break;
        if (key == 5 && integrated()) {
            // The next template of the same order line, as it is on file:
            // what the page holds now is not saved.
            const std::string next = next_line_template(e);
            if (next.empty()) continue;
            // Releases the lock on the template shown before prepare_existing locks the next one.
            dbi_unlock(e.templates, 0);
            fa_line_data& line = e.data;
            // Copied out because destroying the entry ends the life of its members. If they were
            // not put back, the rebuilt entry would have no open tables and closer would no longer
            // hold the handles it has to close.
            const int templates = e.templates;
            const fa_context ctx = e.ctx;
            const fa_table_handles handles = e.handles;
            // A fresh entry on the same line data: nothing of the page
            // left behind stays with the next template.
            std::destroy_at(&e);
            std::construct_at(&e, line);
            e.ctx = ctx;
            e.handles = handles;
            e.templates = templates;
            char next_code[16] = {};
            std::snprintf(next_code, 9, "%-8.8s", next.c_str());
            if (!prepare_existing(e, next_code)) break;
            // Follows only after the next template has been read, so a failed step leaves the
            // caller's code on the template last shown.
            std::snprintf(code, 9, "%-8.8s", next_code);
            prepare_shown(e);
            start = 1;
            continue;
        }
        if (key == 2 && e.page != PAGE_ANALYSIS) {
            // Remembered in a local, as fieldnum is a global that the browse screens may change.
            const int on = fieldnum;
            if (on == field_number(e, "key") && integrated()) {
                asset_browsed(e);
            } else if (on == field_number(e, "key")) {
                // Without integration only the number is taken over; asset_browsed also brings the
                // asset's values, codes and texts.
                char chosen[16] = {};
                if (fa_asset_list(e.handles.master, chosen)) {
                    const std::string number(rtrim(chosen));
                    put(e.key, number.substr(0, std::min<size_t>(10, number.size())));
                    e.add_on = number.size() > 10 ? std::atoi(number.substr(10).c_str()) : 0;
                }
            } else if (on == field_number(e, "nlcat")) {
                char chosen[8] = {};
                if (fa_category_list(e.handles.categories, chosen)) put(e.nlcat, std::string(rtrim(chosen)));
            } else if (on == field_number(e, "code")) {
                char chosen[8] = {};
                if (fa_method_list(e.handles.methods, chosen)) put(e.code, std::string(rtrim(chosen)));
            }
            continue;
        }
        if (key == 4 && e.page != PAGE_ANALYSIS && fieldnum == field_number(e, "key")) {
            char number[16] = {};
            const bool taken = integrated() && data.kind != '1' ? fa_next_number_take(number, &e.t, e.ctx) != 0
                                                                : fa_next_number_peek(number) != 0;
            if (taken) put(e.key, number);
            continue;
        }
        if (key == 6) {
            // A disposal consists of a single page, so F6 has nowhere to go and simply shows it
            // again.
            if (e.page == PAGE_DISPOSAL) continue;
            // Leaving the asset page requires its checks to pass; coming back from the analysis
            // page always works, as that page has none.
            const check_fault f = page_check(e);
            if (f.message) {
                fpopmsg(f.message);
                start = field_number(e, f.field);
                continue;
            }
            e.page = e.page == PAGE_ASSET ? PAGE_ANALYSIS : PAGE_ASSET;
            start = 1;
            continue;
        }
        if (key == 9) {
            const check_fault f = page_check(e);
            if (f.message) {
                fpopmsg(f.message);
                start = field_number(e, f.field);
                continue;
            }
            // When the clerk declines or the write fails, the loop goes round again and the page
            // reappears with everything still in the entry.
            if (save(e)) {
                saved = true;
                break;
            }
        }
    }
    for (const char* form : {"fa_fat1", "fa_fat2", "fa_disposal"}) closform(form);
    // Applies to saving and leaving alike, as prepare_existing locked the row for the whole time
    // it was on screen.
    if (integrated() && e.existing) dbi_unlock(e.templates, 0);
    if (!saved) return false;
    std::snprintf(code, 9, "%-8.8s", e.t.template_code);
    std::snprintf(data.category, sizeof data.category, "%-4.4s", e.t.nl_category);
    data.type = e.type;
    // An adjustment matches neither branch, so the caller's value stays as it was passed in.
    if (!integrated() || e.type == 'N') data.value = e.t.capital_cost;
    else if (e.type == 'D') data.value = e.x.fat_proceeds;
    return true;
}
