// Reproducing the record of stock record maintenance: into other
// warehouses (F4), under other product codes (F8) and as a family of
// sizes and colours; the reset of a copied record, and the copies of its
// technical pages and EAN codes that the warehouse copy shares.
#include "stock/reproduction/reproduction.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/screens/edition/edition_config.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/ean_codes/ean_codes.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/tax/australian_tax/australian_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "stock/product_numbers/product_numbers.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "tables/edition.h"
#include "tables/stock_tech_pages.h"

namespace {

constexpr int FILE_STKWH = 15;
constexpr int FILE_STPREX = 814;
constexpr int MAX_CODES = 20;  // sizes, and colours, of one family creation

// A record to reproduce and the side rows that travel with it.
struct repro_source {
    char key[STOCK_KEY_LENGTH + 1] = {};
    stock_row rec{};
    stock_x x{};
    stockl_row legal{};
    bsstockext_row site{};
    stprex_row prex{};
};

struct repro_options {
    bool quiet = false;             // no per-product pop-ups
    bool master_no = false;         // the copy's site row is not a master
    std::string pattern;            // family creation under VX17773: the alpha code's source
};

// The text of width w, blank-padded or cut.
std::string fit(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<size_t>(width < 0 ? 0 : width)));
    s.resize(static_cast<size_t>(width < 0 ? 0 : width), ' ');
    return s;
}

// A stock key of 22 characters (blank-padded) from a longer or shorter text.
void key_of(char (&out)[STOCK_KEY_LENGTH + 1], std::string_view text) {
    std::snprintf(out, sizeof out, "%-22.22s", std::string(text.substr(0, STOCK_KEY_LENGTH)).c_str());
}

// True when the product of the stock key is exactly as long as the family.
bool family_level_key(const stkcr_state& st, const char* stock_key) {
    return rtrim(std::string_view(stock_key + 2, STOCK_KEY_LENGTH - 2)).size() ==
           static_cast<size_t>(st.family_length);
}

bool family_level(const stkcr_state& st) { return family_level_key(st, st.key); }

repro_source source_of(const stkcr_state& st) {
    repro_source s;
    key_of(s.key, std::string_view(st.key, STOCK_KEY_LENGTH));
    s.rec = st.rec;
    s.x = st.x;
    s.legal = st.legal_row;
    s.site = st.site;
    s.prex = st.prex;
    return s;
}

// The side rows of another record of the family (read without lock): its
// legal papers, project expense code and site extension (a missing one
// is neither master nor obsolete).
void read_side_rows(const stkcr_state& st, repro_source& s) {
    char key[RECORD_KEY_MAX + 1];
    s.legal = stockl_row{};
    if (st.legal) lp_record_read(LP_READ_EQUAL, 0, s.key, 0, &s.legal, LP_PRODUCT);
    s.prex = stprex_row{};
    if (st.pr) {
        const int h = FileOpen(FILE_STPREX, 1);
        std::snprintf(key, sizeof key, "%s", s.key);
        if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &s.prex, sizeof s.prex) < 0) s.prex = stprex_row{};
    }
    s.site = bsstockext_row{};
    if (st.site_ext) {
        std::snprintf(key, sizeof key, "%s", s.key);
        if (ARead(st.site_ext_handle, DBI_EQUAL, key, 1, 0, &s.site, sizeof s.site) < 0) {
            s.site = bsstockext_row{};
            field_set(s.site.obsolete, "N");
            field_set(s.site.master_prod, "N");
        }
    }
}

// A side row of the new record that was not written; the record stays.
void side_failed(const repro_options& o, const char* what, const char* new_key) {
    if (!o.quiet) fpopmsg("side_write_failed", fmsg(what), rtrim(new_key), errcode);
}

// The path of a table of the stock directory.
std::string stock_path(const stkcr_state& st, const char* table) {
    std::string dir(rtrim(st.stock_dir));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + table;
}

// Reproduces one record under new_key: true when the new record was
// written. Nothing is written when the key exists or the write fails.
bool repro_one(stkcr_state& st, const repro_source& src, const char* new_key_text, const repro_options& o) {
    char new_key[STOCK_KEY_LENGTH + 1];
    key_of(new_key, new_key_text);
    // The pop-ups of pages, side rows and completion are left out for a
    // family-level source as well.
    const bool show = !o.quiet && !family_level_key(st, src.key);

    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", new_key);
    // A handle of its own: the program's walk over the records stays where it was.
    const int probe = FileOpen(STOCK_FILE, 1);
    const int found = probe < 0 ? probe : ARead(probe, DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (found >= 0) {
        if (!o.quiet) fpopmsg("record_exists", rtrim(new_key));
        return false;
    }
    if (found != MISSING) {
        if (!o.quiet) fpopmsg("read_failed", rtrim(new_key), found);
        return false;
    }

    stock_row copy = src.rec;
    stock_x x = src.x;
    if (ono_diag_on()) ono_diag_write(copy, "stkcr", c_appid, 3, 1, copy.on_order_qty, 0);
    st_copy_rules rules;
    rules.copy_costs = st.copy_std_costs;
    rules.copy_alternatives = st.copy_alts;
    st_copy_reset(copy, x, rules);
    if (!o.pattern.empty()) field_set(copy.alpha_code, o.pattern.substr(0, 10));
    stock_row_key_set(copy, new_key);
    FXMarkColumns(STOCK_FILE, -1);
    FileWritex(STOCK_FILE, -1, st.stock_update, &copy, &x, 0, sizeof copy, sizeof x);
    if (errcode < 0) {
        if (!o.quiet) fpopmsg("suddenly_appeared", rtrim(new_key), errcode);
        return false;
    }
    if (st.legal) {
        stockl_row legal = src.legal;
        std::memcpy(legal.warehouse, new_key, STOCK_KEY_LENGTH);
        legal.product[20] = '\0';
        if (!lp_record_write(LP_WRITE_ADD, 1, &legal, LP_PRODUCT)) side_failed(o, "row_legal", new_key);
    }

    {
        dbi_handle pages;
        const std::string pages_path = stock_path(st, st.archive ? "atech.m" : "sttech.m");
        if (AOpen(pages_path.c_str(), nullptr, 1, pages.out(), 1, 0) >= 0) {
            repro_techdesc(pages.get(), src.key, new_key, show);
        } else if (show) {
            fpopmsg("tech_write", rtrim(new_key));
        }
    }

    if (!st_foreign_desc_copy(src.key, new_key)) side_failed(o, "row_foreign", new_key);
    char ec[80];
    if (stkcr_ec_read(src.key, ec) && stkcr_ec() && stkcr_ec()->item_save) {
        std::memcpy(ec, new_key, STOCK_KEY_LENGTH + 1);
        if (!stkcr_ec()->item_save(ec, 'W')) side_failed(o, "row_ec", new_key);
    }
    if (using_da0418()) {
        aus_stock_tax(src.key, AUS_GET, nullptr, 0);
        aus_stock_tax(new_key, AUS_ADD, nullptr, 0);
        if (aus_stock_tax_failed()) side_failed(o, "row_tax_basis", new_key);
    }
    if (using_da0658() && syskey_yes("STPRODEAN", "00") && std::memcmp(new_key, src.key, 2) != 0 &&
        !st_ean_copy(src.key, new_key))
        side_failed(o, "row_ean", new_key);
    if (st.pr && !rtrim(field_text(src.prex.expense_code)).empty()) {
        stprex_row prex = src.prex;
        field_set(prex.stock_key, new_key);
        const int h = FileOpen(FILE_STPREX, 2);
        if ((h < 0 || AWrite(h, &prex, sizeof prex, 0) < 0) && show) fpopmsg("suddenly_appeared_ex", rtrim(new_key));
    }
    if (st.site_ext) {
        bsstockext_row site = src.site;
        field_set(site.stock_key, new_key);
        if (o.master_no || site.master_prod[0] != 'Y') field_set(site.master_prod, "N");
        if (site.obsolete[0] != 'Y') field_set(site.obsolete, "N");
        if (AWrite(st.site_ext_handle, &site, sizeof site, 0) < 0) side_failed(o, "row_site", new_key);
    }
    if (using_da0551_alias() && st.nonstock && !st_ns_link(new_key, st.project)) fpopmsg("error_entering_dets");

    stkcr_log_key(new_key, fmsg("reproduced", rtrim(src.key)).c_str());
    if (show) fpopmsg("reprod_complete");
    std::memcpy(st.recall_key, new_key, sizeof new_key);
    return true;
}

// ---------------------------------------------------------------- F4

// True when the warehouse is on file and (with branches) the user's; the
// refusal is told.
bool warehouse_ok(const char* warehouse) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s", warehouse);
    std::vector<char> row(static_cast<size_t>(FileRecLen(FILE_STKWH)) + 1);
    const int h = FileOpen(FILE_STKWH, 1);
    if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, row.data(), FileRecLen(FILE_STKWH)) < 0) {
        fpopmsg("wh_not_on_file");
        return false;
    }
    if (using_da0744() && !branch_wh_allowed(key)) {
        fpopmsg("invalid_branch", branch_of_wh(key));
        return false;
    }
    return true;
}

// Every other record of the family of the state's record (same warehouse
// and family code) into the warehouse, each with its own extension and
// side rows; masters and obsolete records only where VXCOPYMAST and
// VXCOPYOBS say YES; keys that exist there are passed over silently.
void family_copy(stkcr_state& st, const char* warehouse) {
    const size_t prefix = 2 + static_cast<size_t>(st.family_length);
    const bool masters = syskey_yes("VXCOPYMAST", "00") != 0;
    const bool obsolete = syskey_yes("VXCOPYOBS", "00") != 0;
    dbi_handle scan;
    const std::string path = stock_path(st, "stock.m");
    if (AOpen(path.c_str(), nullptr, 0, scan.out(), 0, 0) < 0) {
        fpopmsg("read_failed", rtrim(st.key), errcode);
        return;
    }
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%.*s", static_cast<int>(prefix), st.key);
    ARead(scan.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    repro_options o;
    o.quiet = true;
    for (;;) {
        repro_source s;
        FXMarkColumns(STOCK_FILE, -1);
        if (!FileReadx(STOCK_FILE, -1, scan.get(), 'N', 1, key, 0, &s.rec, &s.x, 0, sizeof s.rec, sizeof s.x)) break;
        if (std::memcmp(s.rec.warehouse, st.key, prefix) != 0) break;
        key_of(s.key, stock_row_key(s.rec));
        read_side_rows(st, s);
        if (st.site_ext && ((s.site.master_prod[0] == 'Y' && !masters) || (s.site.obsolete[0] == 'Y' && !obsolete)))
            continue;
        char new_key[STOCK_KEY_LENGTH + 1];
        stock_key(new_key, warehouse, std::string_view(s.key + 2, STOCK_KEY_LENGTH - 2));
        repro_one(st, s, new_key, o);
    }
}

// ---------------------------------------------------------------- F8

// Under VX17773 the new family code, exactly a family long (F6 offers
// the next free one): false when the clerk leaves with F1.
bool ask_family(stkcr_state& st, char (&family)[21]) {
    const vestra_code_config& cfg = st.code_config;
    openform("vestra_product");
    family[0] = '\0';
    bool taken = false;
    for (;;) {
        keys_allow_only({1, 6, 9});
        keys_apply();
        fkeys(fmsg("list_169"));
        usefield(1, "product", 0, family, cfg.family_field_format);
        WRecordSourceLocation("GETFIELD", "reproduction", __LINE__);
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key == 6) {
            st_next_family_number(&cfg, family);
            continue;
        }
        if (key != 9 && key != 0) continue;
        if (rtrim(field_text(family)).size() == static_cast<size_t>(cfg.family_length)) {
            taken = true;
            break;
        }
        fpopmsg("invalid_product_code");
    }
    closform("vestra_product");
    return taken;
}

// The clerk's choice of up to 20 sizes (or colours) from the open table,
// by code or by sequence, in the order the browse hands the marks back.
// False when the clerk leaves.
bool choose_codes(int handle, bool sizes, std::vector<std::string>& codes) {
    const int how = pcselbrw({"code_browse", "seq_browse"});
    if (how != 2 && how != 3) return false;
    const int index = how == 2 ? 1 : 2;
    const int key_length = index == 1 ? 10 : 4;
    opprdsiz_row row{};
    BrTitle(fmsg(sizes ? "prod_size_browse" : "prod_colour_browse"));
    brformat(1, fmsg(sizes ? "size_code" : "colour_code"), BR_TEXT, 11, offsetof(opprdsiz_row, code));
    brformat(2, fmsg("sequence"), BR_TEXT, 5, offsetof(opprdsiz_row, sequence));
    brformat(3, fmsg("description"), BR_TEXT, 11, offsetof(opprdsiz_row, description));
    BrSelect(0, MAX_CODES, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    if (browse(3, handle, key, key_length, index, &row, sizeof row) != 9) return false;
    for (int i = 0; i < MAX_CODES; ++i) {
        const char* marked = brselkey(i);
        if (!marked || !*marked) break;
        if (index == 1) {
            codes.emplace_back(rtrim(std::string_view(marked)));
            continue;
        }
        char seq[RECORD_KEY_MAX + 1];
        std::snprintf(seq, sizeof seq, "%s", marked);
        opprdsiz_row found{};
        if (ARead(handle, DBI_EQUAL, seq, 2, 0, &found, sizeof found) >= 0)
            codes.emplace_back(rtrim(field_text(found.code)));
    }
    return !codes.empty();
}

// The row of a size or colour code (zeroed when it has none).
opprdsiz_row code_row(int handle, const std::string& code) {
    opprdsiz_row row{};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", code.c_str());
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) row = opprdsiz_row{};
    return row;
}

// Texts joined by commas, each without its trailing blanks.
std::string joined(std::string_view a, std::string_view b, std::string_view c) {
    return std::string(rtrim(a)) + "," + std::string(rtrim(b)) + "," + std::string(rtrim(c));
}

// A family of every chosen size with every chosen colour, made from the
// family-level record (or, with cost_copy, the record's costs copied
// into each variant). The completion is told only when at least one
// variant was written.
void family_create(stkcr_state& st) {
    fkeys(fmsg("f8_f9_fam_copy"));
    keys_allow_only({});
    keys_apply();
    WRecordSourceLocation("GETKEY", "reproduction", __LINE__);
    const int choice = getkey();
    if (choice == 1) return;
    const bool cost_copy = choice == 8;
    const vestra_code_config& cfg = st.code_config;
    char family[21] = {};
    if (cfg.family_from_alpha && !ask_family(st, family)) return;

    dbi_handle sizes, colours;
    if (AOpen(cfg.size_table_path, nullptr, 0, sizes.out(), 0, 0) < 0) {
        fpopmsg("no_product_size_file");
        return;
    }
    if (AOpen(cfg.colour_table_path, nullptr, 0, colours.out(), 0, 0) < 0) {
        fpopmsg("no_product_colour_file");
        return;
    }
    std::vector<std::string> size_codes, colour_codes;
    if (choose_codes(sizes.get(), true, size_codes) && choose_codes(colours.get(), false, colour_codes)) {
        const bool descriptions = syskey_yes("VXSTDESC", "00") != 0;
        const std::string record_key(rtrim(std::string_view(st.key, STOCK_KEY_LENGTH)));
        const std::string product(rtrim(std::string_view(st.key + 2, STOCK_KEY_LENGTH - 2)));
        repro_options o;
        o.quiet = true;
        o.master_no = true;
        int written = 0;
        for (const std::string& size : size_codes) {
            const opprdsiz_row size_row = code_row(sizes.get(), size);
            for (const std::string& colour : colour_codes) {
                const opprdsiz_row colour_row = code_row(colours.get(), colour);
                const std::string variant = fit(size, cfg.size_length) + fit(colour, cfg.colour_length);
                std::string key_text;
                if (cfg.family_from_alpha) {
                    key_text = fit(std::string_view(st.key, 2), 2) + std::string(rtrim(field_text(family))) + variant;
                    o.pattern = std::string(rtrim(product + variant));
                } else {
                    key_text = record_key + variant;
                }
                char new_key[STOCK_KEY_LENGTH + 1];
                key_of(new_key, key_text);
                if (cost_copy) {
                    if (copy_cost(st, new_key)) ++written;
                    continue;
                }
                repro_source s = source_of(st);
                if (descriptions) {
                    std::snprintf(s.rec.description, sizeof s.rec.description, "%-20.20s",
                                  joined(field_text(st.rec.description), field_text(size_row.description),
                                         field_text(colour_row.description)).c_str());
                    std::snprintf(s.rec.long_description, sizeof s.rec.long_description, "%-40.40s",
                                  joined(field_text(st.rec.long_description), field_text(size_row.long_description),
                                         field_text(colour_row.long_description)).c_str());
                }
                if (repro_one(st, s, new_key, o)) ++written;
            }
        }
        if (written > 0) fpopmsg("reprod_complete");
    }
}

// The plain reproduction: each product code the clerk types becomes a
// copy in the same warehouse, until F1.
void plain_reproduction(stkcr_state& st) {
    const repro_source src = source_of(st);
    repro_options o;
    o.master_no = true;
    openform("reproduce");
    putfield("reproduce", "new_wh_prompt", fmsg("new_product_code"));
    char product[21] = {};
    for (;;) {
        keys_allow_only({1, 9});
        keys_apply();
        fkeys(fmsg("list_19"));
        product[0] = '\0';
        usefield(1, "new_product", 0, product, "S20");
        WRecordSourceLocation("GETFIELD", "reproduction", __LINE__);
        if (newget(1, 0) == 1) break;
        if (rtrim(field_text(product)).empty()) {
            bell();
            continue;
        }
        char new_key[STOCK_KEY_LENGTH + 1];
        stock_key(new_key, std::string_view(st.key, 2), rtrim(field_text(product)));
        repro_one(st, src, new_key, o);
    }
    closform("reproduce");
}

}  // namespace

// ---------------------------------------------------------------- shared

void st_copy_reset(stock_row& row, stock_x& x, const st_copy_rules& rules) {
    row.units = 0;
    spall_set_allocated(0, 0, row, 0);
    row.worder_allocations = 0;
    row.back_order_qty = 0;
    row.forward_order_qty = 0;
    row.on_order_qty = 0;
    row.uninspected = 0;
    row.average_sales = 0;
    for (stock_series s : {stock_series::month_to_date, stock_series::year_to_date, stock_series::month_sales})
        for (int k = 1; k <= stock_series_size(s); ++k) stock_series_set(row, s, k, 0);
    for (stock_series s : {stock_series::issues, stock_series::issues_value, stock_series::period_demand})
        for (int k = 1; k <= rules.period_slots && k <= stock_series_size(s); ++k) stock_series_set(row, s, k, 0);
    row.batches_received = 0;
    row.lowest_level = 0;
    row.activity_count = 0;
    x.reserved_qty = 0;
    x.proj_res_qty = 0;
    if (rules.inspection_counts) {
        x.batpass = 0;
        x.qtypass = 0;
    }
    if (!rules.copy_costs) {
        // Member by member: the row is packed, its doubles unaligned.
        row.standard_cost = row.standard_labour = row.standard_ohead = row.std_mat_cost = row.standard_subcon = 0;
        row.current_cost = row.current_material = row.current_labour = row.current_overhead = 0;
        row.current_subcontrac = row.expected_cost = 0;
        row.last_revalued = 0;
    }
    std::snprintf(row.last_issue_date, sizeof row.last_issue_date, "%8s", "");
    std::snprintf(row.stock_take_date, sizeof row.stock_take_date, "%8s", "");
    std::snprintf(row.delivery_date, sizeof row.delivery_date, "%8s", "");
    std::snprintf(row.activity_text, sizeof row.activity_text, "%6s", "");
    if (!rules.copy_alternatives) {
        stock_super_set(row, "");
        std::snprintf(row.super_date, sizeof row.super_date, "%8s", "");
        for (int k = 1; k <= STOCK_ALTERNATIVES; ++k) stock_alt_set(row, k, "");
    }
}

int repro_techdesc(int handle, const char* source_key, const char* new_key, bool show) {
    char want[STOCK_KEY_LENGTH + 1];
    key_of(want, source_key ? source_key : "");
    char target[STOCK_KEY_LENGTH + 1];
    key_of(target, new_key ? new_key : "");
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", want);
    int result = -1;
    int failure = 0;
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    sttech_row page{};
    while (ARead(handle, DBI_NEXT, key, 1, 0, &page, sizeof page) >= 0 &&
           std::memcmp(&page, want, STOCK_KEY_LENGTH) == 0) {
        const int number = std::atoi(std::string(page.page, 3).c_str());
        char page_key[32];
        std::snprintf(page_key, sizeof page_key, "%-22.22s%03d", target, number % 1000);
        sttech_row copy = page;
        std::memcpy(&copy, page_key, 26);
        if (AWrite(handle, &copy, sizeof copy, 0) < 0) {
            failure = errcode;
            result = 0;
            if (show) fpopmsg("tech_write", rtrim(page_key));
        }
    }
    if (failure < 0) errcode = failure;
    return result;
}

int st_ean_copy(const char* from_key, const char* to_key) {
    if (!using_da0658()) return -1;
    char from_wh[3], to_wh[3], from_product[21], to_product[21];
    std::snprintf(from_wh, sizeof from_wh, "%.2s", from_key);
    std::snprintf(from_product, sizeof from_product, "%.20s", from_key + 2);
    std::snprintf(to_wh, sizeof to_wh, "%.2s", to_key);
    std::snprintf(to_product, sizeof to_product, "%.20s", to_key + 2);
    bool ok = true;
    for (int type : {EAN_RECEIPT, EAN_STOCK, EAN_CONSUMER, EAN_DESPATCH}) {
        ean_entry source{}, target{};
        ean_init(type, from_wh, from_product, &source);
        ean_read(0, &source);
        ean_init(type, to_wh, to_product, &target);
        ean_read(0, &target);
        field_set(target.code, field_text(source.code));
        field_set(target.check_digit, field_text(source.check_digit));
        ean_save(&target);
        ok = ok && !ean_save_failed();
    }
    return ok ? -1 : 0;
}

// ---------------------------------------------------------------- stock record maintenance

int st_reproduce(stkcr_state& st, int key) {
    bool family = false;
    if (key == 8 && family_level(st)) {
        fkeys(fmsg("f8_f9_cr_prodf"));
        keys_allow_only({1, 8, 9});
        keys_apply();
        int answer = 0;
        while (answer != 1 && answer != 8 && answer != 9) {
            WRecordSourceLocation("GETKEY", "reproduction", __LINE__);
            answer = getkey();
        }
        if (answer == 1) return 0;
        family = answer == 9;
    }
    if (!stkcr_save_record(st)) return -1;
    // The record stands saved before the clerk types the copies: each copy
    // is written by itself, so that no write of the dialogue is held open
    // (on the embedded back end, the company's writes) while the clerk
    // types. The commit gives back the lock of the rewritten record; it is
    // taken again at once, and held until the end of the dialogue. The
    // copies come from the record as saved, whoever takes it meanwhile.
    if (!stkcr_store_so_far(st)) return -1;
    if (key == 4)
        wrepro_in_new_wh(st);
    else
        repro_in_same_wh(st, family);
    return 1;
}

void wrepro_in_new_wh(stkcr_state& st) {
    const bool family = family_level(st);
    const repro_source src = source_of(st);
    openform("reproduce");
    putfield("reproduce", "new_wh_prompt", fmsg("new_warehouse_code"));
    char warehouse[3] = {};
    for (;;) {
        if (family)
            keys_allow_only({1, 8, 9});
        else
            keys_allow_only({1, 9});
        keys_apply();
        fkeys(fmsg(family ? "list_189" : "list_19"));
        warehouse[0] = '\0';
        usefield(1, "new_warehouse", 0, warehouse, "S2");
        WRecordSourceLocation("GETFIELD", "reproduction", __LINE__);
        const int key = newget(1, 0);
        if (key == 1) break;
        if (rtrim(field_text(warehouse)).empty()) {
            bell();
            continue;
        }
        if (!warehouse_ok(warehouse)) continue;
        char new_key[STOCK_KEY_LENGTH + 1];
        stock_key(new_key, warehouse, std::string_view(st.key + 2, STOCK_KEY_LENGTH - 2));
        if (!repro_one(st, src, new_key, repro_options{})) continue;
        if (!family) continue;  // its own completion was shown
        if (key == 8) family_copy(st, warehouse);
        fpopmsg("reprod_complete");
    }
    closform("reproduce");
}

void repro_in_same_wh(stkcr_state& st, bool family) {
    if (family)
        family_create(st);
    else
        plain_reproduction(st);
}

bool repro_stock(stkcr_state& st, const char* new_key, bool quiet, bool master_no) {
    repro_options o;
    o.quiet = quiet;
    o.master_no = master_no;
    return repro_one(st, source_of(st), new_key, o);
}
