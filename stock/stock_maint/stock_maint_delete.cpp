// The deletion of a stock record with every row that belongs to it, the
// same checks refusing a change of its unit, and the record's side
// details: the legal-paper and Indian tax forms, the product group
// cross-reference and the smaller field checks.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/tolerances/tolerances.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/tax/australian_tax/australian_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "stock/code_lookups/material_categories.h"
#include "stock/packaging/packaging.h"
#include "stock/stock_maint/stock_maint.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "tables/sales_orders.h"
#include "tables/stock_queue.h"

namespace {

// Refuses or carries out the removal of a stock record, and edits and checks some of its side
// details. st_delete_check runs its use checks in a fixed order; a unit change ends after them,
// while a deletion goes on to a question, the stock row and then the side rows. Database failures
// travel through the global errcode, so each must be reported before another call overwrites it.
// The two detail screens keep a copy, edit the row in place and leave on F9 only once their
// validator passes; a refused field becomes the next starting field.
constexpr int FILE_STQUE = 65;
constexpr int FILE_STBATW = 661;
constexpr int FILE_STPREX = 814;
constexpr int FILE_PBLDET = 1129;

// The key of a use that refuses a deletion (mode 0) or a unit change (1).
const char* usage_message(int use, int mode) {
    // Uses 1 and 2 share one key for both modes; only 3 and 4 have a separate text for a unit
    // change. Use 3 gives "order_exists" in mode 0 and "u_order_exists" in mode 1. A number
    // outside 1 to 4 gives an empty key.
    switch (use) {
        case 1: return "product_exists";
        case 2: return "assembly_exists";
        case 3: return mode ? "u_order_exists" : "order_exists";
        case 4: return mode ? "u_route_exists" : "route_exists";
        default: return "";
    }
}

// True when a sales order line of the record's warehouse names its
// product (lines read by product from the sales directory).
bool sales_line_exists(const stkcr_state& st) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/opdet.m", st.op_dir);
    dbi_handle h;
    // A file that does not open counts as no order line, so the caller goes on to its next check.
    if (AOpen(path, nullptr, 0, h.out(), 0, 0) < 0) return false;
    char key[32];
    // The stock key is two characters of warehouse followed by twenty of product, so the product
    // starts at offset 2.
    std::snprintf(key, sizeof key, "%.20s", st.key + 2);
    static opdet_row row;
    bool found = false;
    // The first row at or after the product, then the next ones.
    int status = ARead(h.get(), DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status < 0) status = ARead(h.get(), DBI_NEXT, key, 2, 0, &row, sizeof row);
    // Rows come in product order, so the first row of another product ends the search. For a
    // record 01 WIDGET, a line of WIDGET in warehouse 02 is passed over and the scan goes on to
    // the next line.
    while (!found && status >= 0 && std::memcmp(row.product, st.key + 2, 20) == 0) {
        found = std::memcmp(row.warehouse, st.key, 2) == 0;
        status = ARead(h.get(), DBI_NEXT, key, 2, 0, &row, sizeof row);
    }
    return found;
}

// True when a project bill of materials names the stock key.
bool project_bom_exists(const stkcr_state& st) {
    const int h = FileOpen(FILE_PBLDET, 1);
    if (h < 0) return false;
    char key[32];
    std::snprintf(key, sizeof key, "%s", st.key);
    // Only the status matters here, so no row buffer is given.
    return ARead(h, DBI_EQUAL, key, 3, 0, nullptr, 0) >= 0;
}

// Shows a failed erase of a side row with its status.
void erase_failed(const stkcr_state& st, const char* what) {
    // Reads the global errcode at this moment, so call it straight after the failed erase.
    fpopmsg("erase_failed", fmsg(what), rtrim(st.key), errcode);
}

}  // namespace

// Returns -1 when the deletion was done (mode 0) or the unit may change (mode 1), and 0 for a
// refusal or an unconfirmed question.
int st_delete_check(stkcr_state& st, int mode) {
    int result = 0;
    // The body is a lambda run by gosub, so every early return leaves through gosub_return. The
    // answer travels in result, captured by reference: it starts at 0, and each refusal can simply
    // return.
    gosub(st.stack, "st_delete_check", [&] {
        app_context_scope app("st", "st_stock_maint", 10);
        const stock_row& r = st.rec;
        // st_ns_archived answers 0 while no hook is set, so this check then refuses nothing. A
        // non-stock caller skips it altogether.
        if (using_da0551_alias() && !st.nonstock_caller && st_ns_archived(st.key)) {
            fpopmsg("still_in_use");
            return gosub_return(st.stack);
        }
        if (st.op && sales_line_exists(st)) {
            fpopmsg(mode ? "u_quote_exists" : "quote_exists");
            return gosub_return(st.stack);
        }
        if (st.bm || st.ws) {
            st_usage_fn usage = stkcr_usage_hook();
            // Without a registered usage check the answer is unknown, and unknown refuses: the
            // record is kept rather than removed while something may still use it.
            if (!usage) {
                fpopmsg("usage_not_available");
                return gosub_return(st.stack);
            }
            const int use = usage(r, mode);
            if (use) {
                fpopmsg(usage_message(use, mode));
                return gosub_return(st.stack);
            }
        }
        if (st.pr && using_da0552() && project_bom_exists(st)) {
            fpopmsg("exists_on_pbom");
            return gosub_return(st.stack);
        }
        const int dp = stkcr_qty_decimals(st);
        // Each quantity is tested by itself, so 5 on hand and -5 on order do not cancel out.
        // Rounding to the record's quantity decimals comes first: with two decimals a leftover of
        // 0.001 counts as zero, while 0.01 or a negative amount refuses.
        const double quantities[] = {r.units, spall_allocated_total(r), r.back_order_qty, r.forward_order_qty,
                                     r.on_order_qty};
        for (double q : quantities)
            if (pellround(q, dp) != 0) {
                fpopmsg(mode ? "u_delete_not_allowed" : "delete_not_allowed");
                return gosub_return(st.stack);
            }
        // A unit change needs only the checks above; returning here keeps it away from the
        // question and the erases.
        if (mode == 1) {
            result = -1;
            return gosub_return(st.stack);
        }
        // Only F1 and F5 are let through, and poplist leaves the key pressed in gotkey. F5
        // confirms; otherwise result is still 0 and nothing has been erased.
        keys_allow_only({1, 5});
        keys_apply();
        poplist({fmsg("confirm_delete", std::string(rtrim(st.key))), fmsg("delete_keys")});
        if (gotkey != 5) return gosub_return(st.stack);

        // Every check passed: the record goes first; a failure there ends
        // the deletion and takes back the whole dialogue's transaction.
        FXMarkColumns(STOCK_FILE, -1);
        FileErasex(STOCK_FILE, -1, st.stock_update, st.key, -1);
        if (errcode < 0) {
            // The status is saved before the abort, so the popup shows the erase's own failure
            // whatever the abort leaves in errcode.
            const int status = errcode;
            dbi_abortx();
            fpopmsg("erase_failed", fmsg("row_stock"), rtrim(st.key), status);
            return gosub_return(st.stack);
        }
        // Set by the engineering, packaging and tax steps, and read only by the legal-paper step,
        // which is skipped after a failure. The later steps run regardless.
        bool failed = false;
        if (using_da0618() && st.batw_exists) {
            const int h = FileOpen(FILE_STBATW, 2);
            char key[32];
            std::snprintf(key, sizeof key, "%s", st.key);
            // AErase takes no key: it removes the row the read has just positioned on. The order
            // of the || terms therefore matters, and a failed open or read skips the erase.
            if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 || AErase(h) < 0) {
                erase_failed(st, "row_engineering");
                failed = true;
            }
        }
        if (st.wp && !wp_uom_struct_erase_all(st.key, st.stock_dir)) {
            erase_failed(st, "row_packaging");
            failed = true;
        }
        if (using_da0418()) {
            aus_stock_tax(st.key, AUS_DELETE, nullptr, 0);
            // The delete call's own result is not used; failure is asked for separately, right
            // after it.
            if (aus_stock_tax_failed()) {
                erase_failed(st, "row_tax_basis");
                failed = true;
            }
        }
        // A record without legal papers is normal, so MISSING is not reported. The erase must
        // stand before the errcode test, which reads the status it leaves.
        if (st.legal && !failed && !lp_record_erase(1, st.key, LP_PRODUCT) && errcode != MISSING)
            erase_failed(st, "row_legal");
        stkcr_erase_technical_pages(st);
        // The service receives the record held in memory, which is still there although its
        // database row is gone.
        if (const st_ec_services* ec = stkcr_ec(); ec && ec->item_delete) ec->item_delete(r);
        // st_queue_delete puts its status back in errcode before returning, which is what
        // erase_failed then shows.
        if (st.queue_letter != ' ' && !st_queue_delete(st.stock_dir, st.key)) erase_failed(st, "row_queue");
        if (syskey_yes("STALTUNIT", "00")) stkcr_erase_conversions(st);
        // Cuts the 22-character key into its two parts, each buffer having one byte more for the
        // terminator.
        char wh[3], prod[21];
        std::snprintf(wh, sizeof wh, "%.2s", st.key);
        std::snprintf(prod, sizeof prod, "%.20s", st.key + 2);
        st_foreign_desc_delete(wh, prod, st.archive ? 1 : 0);
        if (st.pr && st.prex_exists) {
            const int h = FileOpen(FILE_STPREX, 2);
            char key[32];
            std::snprintf(key, sizeof key, "%s", st.key);
            if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 || AErase(h) < 0)
                erase_failed(st, "row_expense");
        }
        ean_delete_all(&st.eans);
        if (ean_save_failed()) erase_failed(st, "row_ean");
        if (st.site_ext && st.site_exists) {
            char key[32];
            std::snprintf(key, sizeof key, "%s", st.key);
            // The site file is already open in the state, so unlike the blocks above this one
            // opens nothing.
            if (ARead(st.site_ext_handle, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 || AErase(st.site_ext_handle) < 0)
                erase_failed(st, "row_site");
        }
        stkcr_log_action(st, fmsg("deleted").c_str());
        // The stock row is gone by now, so the answer is -1 even when a side row could not be
        // erased; those failures were only shown.
        result = -1;
        return gosub_return(st.stack);
    });
    return result;
}

// Erases every queue row of one stock key by reading the first remaining row again and again.
// Returns -1 when no row of the key is left, also when there was none, and 0 when the open or an
// erase fails.
int st_queue_delete(const char* stock_directory, const char* stock_key) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/stque.m", stock_directory);
    int result = -1;
    int status = 0;
    {
        dbi_handle h;
        if (AOpen(path, nullptr, 1, h.out(), 1, 0) < 0) return 0;
        char prefix[24];
        // Padding to the full 22 characters keeps neighbours apart: "01WIDGET" is compared with a
        // blank in its ninth place, where "01WIDGETS" has an S.
        std::snprintf(prefix, sizeof prefix, "%-22.22s", stock_key);
        for (;;) {
            char key[40];
            // The key is rebuilt on every pass, so the search starts again at the front of the
            // product's rows after an erase or a locked row.
            std::snprintf(key, sizeof key, "%s", prefix);
            ARead(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
            static stque_row row;
            static stque_x x;
            FXMarkColumns(FILE_STQUE, -1);
            FileReadx(FILE_STQUE, -1, h.get(), 'N', 1, key, 1, &row, &x, 0, sizeof row, sizeof x);
            // A locked row is not skipped: the user is told, and the same row is tried again for
            // as long as it stays locked.
            if (errcode == LOCKED) {
                keys_allow_only({});
                keys_apply();
                fpopmsg("queue_locked", rtrim(prefix));
                continue;
            }
            // A failed read or a row of another key ends the loop with result still -1, so callers
            // must judge by the return value, not by errcode.
            if (errcode < 0 || std::memcmp(row.stock_key, prefix, 22) != 0) break;
            FileErasex(FILE_STQUE, -1, h.get(), key, -1);
            if (errcode < 0) {
                result = 0;
                break;
            }
            dbi_unlock(h.get(), 0);
        }
        status = errcode;
    }
    // The handle's scope has ended above; restoring errcode only now keeps its closing from hiding
    // the status.
    errcode = status;
    return result;
}

// ---------------------------------------------------------------- legal papers

int st_legpap_valid(const void* row_in, int* field, int show) {
    const stockl_row& row = *static_cast<const stockl_row*>(row_in);
    // Puts the number of the refused field in *field, using the numbers the entry screen binds. A
    // null message is for checks that were handed show themselves.
    auto fail = [&](int n, const char* message) {
        if (message && show) fpopmsg(message);
        *field = n;
        return 0;
    };
    if (!lp_tax_op_check(-1, row.icms_op, show)) return fail(2, nullptr);
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", row.icms_op);
    char op[64] = {};
    // An ICMS operation may exist and still be refused, because its type byte is '4'. The field
    // then takes the cursor again.
    if (lp_record_read(LP_READ_EQUAL, 0, key, 0, op, LP_TAX_OP) && op[LP_TAX_OP_ICMS_TYPE_AT] == '4')
        return fail(2, "invalid_icms_tax");
    if (!lp_tax_op_check(-1, row.ipi_op, show)) return fail(3, nullptr);
    if (!lp_use_code_check(-1, row.use_code, show)) return fail(4, nullptr);
    if (trim(field_text(row.un_number)).empty()) return fail(5, "invalid_un_number");
    if (trim(field_text(row.class_)).empty()) return fail(6, "invalid_class");
    return -1;
}

void st_legpap_details(void* row_in, const stock_row& record, int mode) {
    stockl_row& row = *static_cast<stockl_row*>(row_in);
    // Taken before the key is filled in, so F1 gives back the row exactly as the caller passed it.
    const stockl_row copy = row;
    app_context_scope app("st", "st_stock_legpap", 0);
    openform("legpap");
    // The 22 bytes run on from warehouse into product, which must therefore stay adjacent in both
    // rows; the terminator after the product is set separately.
    std::memcpy(row.warehouse, record.warehouse, 22);
    row.product[20] = '\0';
    auto bind = [&] {
        usefield(1, "nom_merch", 0, row.nom_merch, "S35");
        usefield(2, "icms_op", 0, row.icms_op, "S3");
        usefield(3, "ipi_op", 0, row.ipi_op, "S3");
        usefield(4, "use_code", 0, row.use_code, "S2");
        usefield(5, "un_number", 0, row.un_number, "S4");
        usefield(6, "class", 0, row.class_, "S3");
    };
    if (mode == 2) {
        putfield("legpap", "nom_merch", rtrim(field_text(row.nom_merch)), "icms_op", rtrim(field_text(row.icms_op)),
                 "ipi_op", rtrim(field_text(row.ipi_op)), "use_code", rtrim(field_text(row.use_code)));
        putfield("legpap", "un_number", rtrim(field_text(row.un_number)), "class", rtrim(field_text(row.class_)));
        keys_allow_only({});
        keys_apply();
        fkeys(fmsg("press_return"));
        getkey();
    } else {
        bool first_entry = mode == 1;
        int start = 1;
        for (;;) {
            keys_allow_only({1, 2, 9});
            keys_apply();
            fkeys(fnkey_prompt({"1", "2", "9"}));
            bind();
            WRecordSourceLocation("NEWGET", "stock_maint_delete", __LINE__);
            const int key = newget(start, first_entry ? 1 : 0);
            // Remembers the field the user was on, so a browse returns to it.
            start = fieldnum;
            if (key == 1) {
                row = copy;
                break;
            }
            if (key == 2) {
                char code[8];
                if (fieldnum == 2 || fieldnum == 3) {
                    char* target = fieldnum == 2 ? row.icms_op : row.ipi_op;
                    // The browse works on a scratch copy, so leaving it without a choice keeps the
                    // field. At most three characters go back into the four-byte field.
                    field_set(code, rtrim(field_text(target, 4)));
                    if (lp_tax_op_browse(-1, code, 0)) field_set(target, 4, rtrim(code).substr(0, 3));
                } else if (fieldnum == 4) {
                    field_set(code, rtrim(field_text(row.use_code)));
                    if (lp_use_code_browse(-1, code, 0)) field_set(row.use_code, rtrim(code));
                } else {
                    fpopmsg("invalid_browse");
                }
                continue;
            }
            if (key == 9) {
                int field = 1;
                if (st_legpap_valid(&row, &field, 1)) break;
                start = field;
            }
        }
    }
    closform("legpap");
}

// ---------------------------------------------------------------- Indian tax

int st_india_tax_valid(const stock_x& x, int* field, int show) {
    // Only the excise flag is checked; a blank is refused like any other character. The two type
    // fields are free text.
    const char included = x.excise_included[0];
    if (included != 'Y' && included != 'N') {
        if (show) fpopmsg("inc_excise_invalid");
        *field = 1;
        return 0;
    }
    return -1;
}

void st_india_tax_details(stock_x& x, int mode) {
    // Holds the whole extension row, not just these three fields, and F1 restores all of it.
    const stock_x copy = x;
    openform("indian_tax_details");
    putfield("indian_tax_details", "excise_included_msg", fmsg("excise_included_msg"), "use_type_msg",
             fmsg("use_type_msg"), "excise_type_msg", fmsg("excise_type_msg"));
    if (mode == 2) {
        putfield("indian_tax_details", "excise_included", field_text(x.excise_included), "excise_type",
                 rtrim(field_text(x.excise_type)), "use_type", rtrim(field_text(x.use_type)));
        keys_allow_only({});
        keys_apply();
        fkeys(fmsg("press_return"));
        getkey();
    } else {
        int start = 1;
        for (;;) {
            keys_allow_only({1, 2, 9});
            keys_apply();
            fkeys(fnkey_prompt({"1", "2", "f9_accept"}));
            usefield(1, "excise_included", 0, x.excise_included, "Y1");
            usefield(2, "excise_type", 0, x.excise_type, "S10");
            usefield(3, "use_type", 0, x.use_type, "S10");
            const int key = newget(start, 0);
            start = fieldnum;
            if (key == 1) {
                x = copy;
                break;
            }
            if (key == 2) {
                fpopmsg("no_browse");
                continue;
            }
            if (key == 9) {
                int field = 1;
                if (st_india_tax_valid(x, &field, 1)) break;
                start = field;
            }
        }
    }
    closform("indian_tax_details");
}

// ---------------------------------------------------------------- small checks

bool st_fa_integration_valid(const char* flag) {
    // Only the first character counts, and a null pointer is treated like an empty flag, which is
    // valid.
    const char c = flag ? flag[0] : '\0';
    return c == 'V' || c == 'Y' || c == 'N' || c == ' ' || c == '\0';
}

// Returns 1 when the groups are valid, leaving *index untouched, and 0 with the zero-based group
// in *index: 0 for A, 2 for C.
int st_pgroup_xref_valid(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f,
                         int* index) {
    const char* groups[6] = {a, b, c, d, e, f};
    for (int k = 0; k < 6; ++k)
        if (!stkcr_group_check(static_cast<char>('A' + k), groups[k])) {
            *index = k;
            return 0;
        }
    // Without this system key the groups are only checked one by one; with it, B must belong to A
    // and C to B. D, E and F have no such link.
    if (!syskey_yes("EPPGXREFS", "00")) return 1;
    auto blank = [](const char* t) { return !t || trim(t).empty(); };
    int failing = -1;
    const char* message = nullptr;
    if (!blank(b)) {
        if (blank(a)) {
            failing = 1;
            message = "pgx_b_needs_a";
        } else if (!stkcr_group_xref_exists('A', a, b)) {
            failing = 1;
            message = "pgx_b_not_for_a";
        }
    }
    if (!blank(c)) {
        // Runs even when B has failed, and a failure here replaces B's. Groups "A1", "", "C1" pass
        // the B test, as B is blank, then fail here with index 2.
        if (blank(b)) {
            failing = 2;
            message = "pgx_c_needs_b";
        } else if (!stkcr_group_xref_exists('B', b, c)) {
            failing = 2;
            message = "pgx_c_not_for_b";
        }
    }
    if (failing < 0) return 1;
    keys_allow_only({});
    keys_apply();
    poplist({fmsg(message)});
    *index = failing;
    return 0;
}

bool stkcr_tolerance_ok(const char* text) { return tol_check_syntax(text) != 0; }
