// The kind of a row, its project code, and the product and service steps
// that read what the row names and fill the line from it.
#include "sales/line_product/line_product.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/purchasing/back_to_back/optopo_orders.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/prices/price_entry.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/screens/edition/edition_config.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/supersession/supersession.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product_internal.h"
#include "sales/line_save/line_save.h"
#include "sales/matrix/matrix.h"
#include "tables/common_browses.h"
#include "tables/sales_orders.h"

namespace {

// While this is null, opdet_check_line_type reads a product typed without a warehouse as a
// service, never as a configuration.
lprod_config_exists_fn config_exists_hook = nullptr;

constexpr int OPSERV_FILE = 7;
constexpr int PRPJ_FILE = 339;

std::string text(std::string_view s) { return std::string(rtrim(s)); }

std::string warehouse_of(const opdet_row& line) { return std::string(field_text(line.warehouse)).substr(0, 2); }

// The stock key of the row as typed: warehouse (2) and product (20).
void row_stock_key(char (&out)[LINE_STOCK_KEY_SIZE], const opdet_row& line) {
    // The precisions cut long values and the widths pad short ones, so the product starts at
    // position 2 of a 22 character key: warehouse "01" and product "ABC" give "01ABC" and 17
    // blanks.
    std::snprintf(out, sizeof out, "%-2.2s%-20.20s", line.warehouse, line.product);
}

// Compares the first two characters of the warehouse and the product without its trailing blanks,
// so padding alone does not count as a change.
bool same_as_loaded(const line_entry_work& work) {
    return field_text(work.line.warehouse).substr(0, 2) == field_text(work.old_warehouse).substr(0, 2) &&
           rtrim(field_text(work.line.product)) == rtrim(field_text(work.old_product));
}

// Warehouse and product go back together, because the two form one stock key and a mix of old and
// new would name another product.
void put_back_loaded(line_entry_work& work) {
    field_set(work.line.warehouse, field_text(work.old_warehouse));
    field_set(work.line.product, field_text(work.old_product));
}

// With this flag, warehouse "dd" makes a comment row and is exempt from the same-warehouse rule in
// opdet_stock_product_step.
bool order_flag_c(const order_entry_context& context) {
    return lprod_delivery_flag(context) == 'c';
}

// Every flag but 'n' counts, so an order with flag 'c' goes through the supplier and unit checks
// as well.
bool direct_delivery(const order_entry_context& context) {
    return lprod_delivery_flag(context) != 'n';
}

bool blank(std::string_view s) { return trim(s).empty(); }

// The order's stock table, else this unit's own slot of it.
int stock_handle(const order_entry_context& context) {
    if (context.handles && context.handles->stock > 0) return context.handles->stock;
    return FileOpen(STOCK_FILE, 1);
}

// The stock key of the row differs from the line loaded (or the line is
// new): the line takes its defaults afresh.
bool stock_key_changed(const line_entry_work& work) {
    // A read_row of -1 marks a line read from file. Any other value is a new line, which counts as
    // changed without comparing keys.
    return work.read_row != -1 || opdet_stock_key_changed(work);
}

// The family configuration of the company open, and whether it has one: 0
// not asked, 1 loaded, -1 none. A company opened anew is asked again.
vestra_code_config family_block{};
// Must go back to 0 when the company changes, or the next company would work with the family
// lengths of the one before.
int family_state = 0;
// The comma expression registers the callback while the program's statics are set up and then
// yields true. The variable exists only to give that call a place to run.
[[maybe_unused]] const bool family_forgotten_on_open =
    (db_on_company_open("line families", [] { family_state = 0; }), true);

// The family configuration of the edition when the company has one
// (VXFAMCODE set), loaded once for the company open; else null.
const vestra_code_config* family_config() {
    if (family_state == 0) {
        // The key has to exist and also hold a non-blank value under "00". A blank value is
        // remembered as -1, so the system keys are not read again for each row.
        family_state = (syskey_exists("VXFAMCODE") && !blank(syskey_get("VXFAMCODE", "00"))) ? 1 : -1;
        if (family_state == 1) sizecol_load_config(&family_block);
    }
    // Callers get a pointer to the one shared block, whose contents are loaded again after another
    // company is opened, so it should not be kept between rows.
    return family_state == 1 ? &family_block : nullptr;
}

// A family is recognised by length alone: with a family_length of 8, an 8 character code is a
// family and an 11 character code is an ordinary product. Without a configuration nothing is a
// family.
bool family_code(const vestra_code_config* config, const opdet_row& line) {
    return config && static_cast<int>(rtrim(field_text(line.product)).size()) == config->family_length;
}

// Copies the unit decimals the unit services settled back into the
// decimal block the quantity checks read.
void keep_unit_decimals(order_entry_context& context, const order_decimal_formats& formats) {
    if (!context.decimals) return;
    context.decimals->unit_qty_dp = formats.line_unit_dp;
}

// Returns 1 when the row must be refused, after telling the clerk which branch the warehouse
// belongs to. With the DA0744 option off, every warehouse passes.
int branch_refused(const char* warehouse) {
    if (!using_da0744() || branch_wh_allowed(warehouse)) return 0;
    fpopmsg("invalid_branch", text(branch_of_wh(warehouse)));
    return 1;
}

// The price list of the customer holds the product (folio check).
bool on_list(order_entry_context& context, const opdet_row& line) {
    // Passes without looking when the list is not mandatory or there is no header to take the
    // list, customer and price date from.
    if (!context.price_list_mandatory || !context.header) return true;
    const std::string list = text(field_text(context.header->price_list));
    const std::string account = text(field_text(context.header->customer));
    const std::string product = text(field_text(line.product));
    const std::string date = text(field_text(context.header->price_date));
    return price_on_list_check(0, list.c_str(), product.c_str(), account.c_str(),
                               context.handles ? context.handles->price_list : 0, date.c_str()) != 0;
}

// Purchase and sales unit conversions of a product bought for direct
// delivery agree: either both units are the stock unit (or convert by 0
// or 1), or they are the same unit and the sales factor is the inverse of
// the purchase factor.
bool b2b_units_agree(const stock_row& s) {
    // Example: stock unit EACH, bought by BOX with factor 12 and sold by BOX with factor 1/12
    // agrees, as 1 / (1/12) is 12. The same purchase sold by EACH is refused, since one side
    // converts and the units differ.
    const std::string stock_unit = text(field_text(s.unit_code));
    const std::string buy = text(field_text(s.purchase_units));
    const std::string sell = text(field_text(s.selling_units));
    auto converts = [&](const std::string& unit, double factor) {
        return !unit.empty() && unit != stock_unit && factor != 0 && factor != 1;
    };
    if (!converts(buy, s.purchase_factor) && !converts(sell, s.selling_factor)) return true;
    if (buy != sell) return false;
    // Reached when the purchase side converts but the sales factor was never filled. It also keeps
    // the division below from dividing by zero.
    if (s.selling_factor == 0) return false;
    // The tolerance absorbs floating point rounding only. A sales factor held as 0.0833 gives
    // about 12.0048 and does not match a purchase factor of 12.
    return std::fabs(1.0 / s.selling_factor - s.purchase_factor) < 1e-9;
}

}  // namespace

// Gathers what the unit services need into one block. It points into the line, the formats and the
// product instead of copying them, so it must not outlive them. Set work.unit_text before the
// call, because its text is taken here. Services pass with_stock false, which leaves both stock
// pointers null.
oi_line_work lprod_unit_work(order_entry_context& context, line_entry_work& work, product_work& product,
                             order_decimal_formats& formats, bool with_stock) {
    oi_line_work u{};
    u.line = &work.line;
    u.line_x = &work.line_x;
    u.formats = &formats;
    u.header = context.header;
    u.stock = with_stock ? &product.stock : nullptr;
    u.product_stock = with_stock ? &product.stock : nullptr;
    u.product_key = product.stock_key;
    u.units = context.selling_units;
    u.back_order = context.back_orders;
    u.required_qty = work.required_qty;
    u.mode = context.mode;
    u.on_file = work.read_row == -1 ? 1 : 0;
    u.unit_screen = work.unit_screen;
    field_set(u.stock_unit, field_text(work.unit_text));
    return u;
}

// Passing null takes the check out again, and rows without a warehouse then fall back to services.
void opdet_set_config_exists(lprod_config_exists_fn fn) {
    hook_note("opdet_set_config_exists", fn != nullptr);
    config_exists_hook = fn;
}

// Decides the kind from warehouse and product. A non-stock warehouse, or "dd" under flag 'c',
// gives a comment; another warehouse with a product gives a product, bundle or component; a blank
// warehouse with a product gives a service or configuration; otherwise no product means refusal.
// The line type letter is set along the way, and the result is both returned and kept in
// product.kind.
int opdet_check_line_type(order_entry_context& context, line_entry_work& work, product_work& product,
                          int pick_new_line) {
    opdet_row& line = work.line;
    const bool pick = (context.mode & OPMODE_PICK_CONFIRM) != 0;
    // A line already on the order when picking is confirmed. It may not change its key, nor be
    // taken as a stock product or a configuration.
    const bool pick_old_line = pick && pick_new_line == 0;
    const std::string wh = warehouse_of(line);
    int kind = LINE_KIND_REFUSED;
    // Every exit passes through here so that product.kind agrees with the value returned. A
    // refusal also blanks the line type, because a letter such as 'P' may have been written before
    // the refusing test.
    auto done = [&](int k) {
        if (k == LINE_KIND_REFUSED) field_set(line.line_type, " ");
        product.kind = k;
        return k;
    };

    if (pick_old_line && !same_as_loaded(work)) {
        fpopmsg("cant_change_pick");
        put_back_loaded(work);
        return done(LINE_KIND_REFUSED);
    }
    if (work.read_row == -1 && !same_as_loaded(work)) {
        // A refusal blanks the letter in the line itself, so the letter in work.image is tested
        // too. A filled bundle_link protects the components in the same way as the bundle.
        const bool bundle = line.line_type[0] == 'B' || line.line_type[0] == 'b' ||
                            work.image.line_type[0] == 'B' || work.image.line_type[0] == 'b';
        if (bundle || !blank(field_text(line.bundle_link))) {
            fpopmsg("cant_change_bundle");
            put_back_loaded(work);
            return done(LINE_KIND_REFUSED);
        }
    }

    const bool empty_product = blank(field_text(line.product));
    if (!op_is_blank_wh(wh.c_str()) || empty_product) {
        if (op_is_nonstock_wh(wh.c_str()) || (wh == "dd" && order_flag_c(context))) {
            field_set(line.line_type, "C");
            kind = LINE_KIND_COMMENT;
        } else if (empty_product) {
            return done(LINE_KIND_REFUSED);
        } else if (!pick_old_line) {
            // Provisional: the stock record read below may replace it with the bundle letter.
            field_set(line.line_type, "P");
            // The value -1 means installed. A null pointer or any other value refuses the product.
            if (!context.stock_installed || *context.stock_installed != -1) {
                fpopmsg("stock_not_inst");
                return done(LINE_KIND_REFUSED);
            }
            // A component is settled by its link without reading stock, so a component never opens
            // a bundle of its own.
            if (!blank(field_text(line.bundle_link))) {
                kind = LINE_KIND_PRODUCT | LINE_KIND_BUNDLE_COMPONENT;
            } else {
                char stock_key[LINE_STOCK_KEY_SIZE];
                row_stock_key(stock_key, line);
                char key[64];  // the read may hand back a key of the index's width
                std::snprintf(key, sizeof key, "%s", stock_key);
                stock_row s{};
                ARead(stock_handle(context), DBI_EQUAL, key, 1, 0, &s, sizeof s);
                // A failed read counts as an ordinary product here. opdet_stock_product_step reads
                // the key again and reports the error.
                const char letter = errcode >= 0 ? s.stock_type[0] : ' ';
                if (letter == 'B' || letter == 'b') {
                    // A line already on file cannot turn into a bundle; a new line can. The letter
                    // is then kept in the case the stock record has.
                    if (work.read_row == -1) {
                        fpopmsg("cant_chg_to_bundle");
                        return done(LINE_KIND_REFUSED);
                    }
                    line.line_type[0] = letter;
                    line.line_type[1] = '\0';
                    kind = LINE_KIND_PRODUCT | LINE_KIND_BUNDLE;
                } else {
                    kind = LINE_KIND_PRODUCT;
                }
            }
            // Added as a further bit, so the product, bundle or component bits stay set and
            // callers have to test bits, not compare the whole value.
            if (using_da0514() && opdeth_exists(work.line_key)) kind |= LINE_KIND_FREE_OF_CHARGE;
        } else {
            fpopmsg("cant_enter_stock");
            return done(LINE_KIND_REFUSED);
        }
    } else {
        // Without a warehouse the row is a service unless the hook finds a configuration. A
        // configuration leaves the line type empty, while a service takes 'S'.
        const int configured = config_exists_hook ? config_exists_hook(context, work) : 0;
        if (!configured) {
            field_set(line.line_type, "S");
            kind = LINE_KIND_SERVICE;
        } else if (!pick_old_line) {
            field_set(line.line_type, "");
            kind = LINE_KIND_CONFIGURATION;
        } else {
            fpopmsg("cant_enter_config");
            return done(LINE_KIND_REFUSED);
        }
    }

    if (!(kind > 0 && (kind & LINE_KIND_PRODUCT))) {
        // Function key 4 asks for an alternative product, which is found from a stock record.
        // Comments, services and configurations have none to start from.
        if (fnkey == 4) {
            fpopmsg("no_alt_allowed");
            return done(LINE_KIND_REFUSED);
        }
        if (kind == LINE_KIND_REFUSED && !blank(product.stock_key)) fpopmsg("invalid_line");
    }
    if (kind == LINE_KIND_REFUSED) return done(kind);
    const char t = line.line_type[0];
    // Rows typed C or S skip the branch test. It comes last, so a row refused earlier does not
    // raise a second message about its branch.
    if (t != 'c' && t != 'C' && t != 's' && t != 'S' && branch_refused(wh.c_str())) return done(LINE_KIND_REFUSED);
    return done(kind);
}

// Returns -1 to accept and 0 to refuse. Accepts at once when project codes are not in use.
int opdet_check_project_code(line_entry_work& work) {
    if (!using_pr_da0558()) return -1;
    const std::string code = text(field_text(work.project));
    if (using_da0555() && !code.empty() && !st_resv_project_authorised(code.c_str())) {
        fpopmsg("cant_reserve_proj", code);
        return 0;
    }
    // Once the line has an ordered or despatched quantity, the code must equal the stored one.
    // This comes before blank codes are accepted, so clearing a stored "P100" counts as a change:
    // the code is put back and the row refused.
    if (work.line.sell_despatched_qty != 0 || work.line.sell_ordered_qty != 0) {
        const std::string stored = text(oi_detpr_text(work.line_key));
        if (stored != code) {
            fpopmsg("project_code_locked");
            field_set(work.project, stored);
            return 0;
        }
    }
    if (code.empty()) return -1;
    // Room for the widest row the project table may hold.
    char row[2048] = {};
    char key[64];
    std::snprintf(key, sizeof key, "%s", code.c_str());
    int status = FileOpen(PRPJ_FILE, 3);
    if (status >= 0) {
        FileRead(PRPJ_FILE, 3, 'D', 1, key, 0, row, 0);
        // The status is saved before FileClose, which may set errcode itself. A failed open and a
        // failed read end in the same message.
        status = errcode;
        FileClose(PRPJ_FILE, 3);
    }
    if (status < 0) {
        fpopmsg("bad_project_code", code);
        return 0;
    }
    return -1;
}

// The price step relies on the stock record and defaults the product step leaves in product and
// the line, so it runs only after a result of 1.
int opdet_validate_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    if (opdet_stock_product_step(context, work, product) != 1) return STEP_BACK;
    return opdet_price_step(context, work, product);
}

// The lines the matrix made are committed and the header takes the
// status their back orders give it. In order entry
// the commit carries the header with the lines' running totals, the
// customer's balance they stand for and that status, so that no end of
// the program after it leaves lines on file that the order's header does
// not count; where the header cannot be stored the lines stay in the
// pass's transaction and stand or fall with the header at the close of the
// pass. Elsewhere the status is written in a commit of its own. Either
// way the new transaction holds the header locked and has written nothing
// when the row is shown to the clerk again.
void opdet_matrix_commit(order_entry_context& context) {
    // Copied out now, because the header is read over further down and the number is the key for
    // those reads.
    const std::string number = context.header ? text(field_text(context.header->order_number)) : "";
    const int h = context.handles && context.handles->header ? context.handles->header : -1;
    const bool back_orders = context.back_order_count && *context.back_order_count > 0;
    const auto back_order_status = [&] {
        // Status '2' or '3' becomes '3'; any other becomes '4'.
        const char s = context.header->status[0];
        context.header->status[0] = (s == '2' || s == '3') ? '3' : '4';
    };
    const bool entry = (context.mode & OPMODE_ORDER_ENTRY) && context.header;
    if (entry) {
        // The pass holds the header; the read makes it the handle's current
        // row again (the grid read others meanwhile) and keeps what the pass
        // changed in it, which the store then writes.
        ophead_row held{};
        ophead_x held_x{};
        if (!lprod_read_header_locked(h, number.c_str(), held, held_x)) return;
        // Put back if the store fails, so the header in memory does not show a status that was
        // never written.
        const char status_before = context.header->status[0];
        if (back_orders && context.header_x && context.handles) back_order_status();
        if (!opdet_header_store(context)) {
            context.header->status[0] = status_before;
            return;
        }
    }
    // A commit that fails keeps nothing of it: the clerk is told, and the
    // pass goes on in a transaction of its own.
    const auto commit_and_begin = [] {
        const bool committed = dbi_commitx() >= 0;
        // The commit's error is saved before dbi_beginx can replace it. The new transaction starts
        // even after a failed commit, since the rest of the pass needs one open.
        const int status = errcode;
        dbi_beginx();
        if (!committed) fpopmsg("write_error", status);
        return committed;
    };
    if (!commit_and_begin()) return;
    if (!context.header || !context.header_x || !context.handles) return;
    // The commit gave up the lock, so the header is read and locked again, this time into the
    // context, which then matches the file.
    if (!lprod_read_header_locked(h, number.c_str(), *context.header, *context.header_x)) return;
    // In order entry the status went out with the first commit, and without back orders there is
    // none to write.
    if (entry || !back_orders) return;
    back_order_status();
    if (!ophead_rewrite(h, *context.header, *context.header_x)) {
        fpopmsg("write_error", errcode);
        return;
    }
    if (!commit_and_begin()) return;
    lprod_read_header_locked(h, number.c_str(), *context.header, *context.header_x);
}

// Returns 1 when the product is settled and its defaults are on the line, 0 to keep the clerk on
// the row. The order matters: the record is read first, an alternative or successor may then
// replace the key, and the defaults follow once the product is final.
int opdet_stock_product_step(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const std::string wh = warehouse_of(line);
    // The value 2 ties stock rows to the header's warehouse. Blank and non-stock warehouses are
    // exempt, as is "dd" under flag 'c'.
    if (context.same_warehouse == 2 && !op_is_blank_wh(wh.c_str()) && !op_is_nonstock_wh(wh.c_str()) &&
        !(wh == "dd" && order_flag_c(context)) && context.header &&
        wh != field_text(context.header->warehouse).substr(0, 2)) {
        fpopmsg("not_same_wh", text(field_text(context.header->warehouse).substr(0, 2)));
        return 0;
    }

    FXMarkColumns(STOCK_FILE, -1);
    const vestra_code_config* family = family_config();
    char key[LINE_STOCK_KEY_SIZE];
    row_stock_key(key, line);
    // A family code is not read as typed: a member of the family stands in for it, so that the
    // read and the checks have a stock record to work on.
    if (family_code(family, line)) {
        char member[21] = {};
        sizecol_family_of_product(family, wh.c_str(), text(field_text(line.product)).c_str(), member);
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh.c_str(), member);
    }
    const int lock = stalloc_lock_on() && !using_da0651() ? 1 : 0;
    const int h = stock_handle(context);
    // The read gets its own wide copy, as it may write the key back, and key is still needed
    // unchanged for product.stock_key and the messages.
    char read_key[64];
    std::snprintf(read_key, sizeof read_key, "%s", key);
    FileReadx(STOCK_FILE, 1, h, 'D', 1, read_key, lock, &product.stock, &product.stock_ext, 0, sizeof product.stock,
              sizeof product.stock_ext);
    if (errcode < 0) {
        op_read_error(errcode);
        return 0;
    }
    std::snprintf(product.stock_key, sizeof product.stock_key, "%s", key);
    if (!lprod_line_legal_fields(LP_PRODUCT, key, nullptr)) return 0;

    // Returns 0 even when the matrix made its lines: those are committed already, and the row
    // holding the family code does not become a line itself.
    if (family_code(family, line)) {
        opmatrix_enter(context, work, product, *family);
        opdet_matrix_commit(context);
        return 0;
    }

    const int mode = context.mode;
    if (using_da0432() && (mode & (OPMODE_SALES_ORDER | OPMODE_INVOICE | OPMODE_CREDIT)) &&
        !po_user_check(product.stock.pgroup_a, product.stock.pgroup_b, product.stock.pgroup_c)) {
        fpopmsg("user_not_auth_prod", text(key));
        return 0;
    }
    // An exact comparison, unlike the bit test above: any further mode bit leaves the outstanding
    // orders unshown.
    if (using_da0432() && mode == (OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER) && syskey_yes("OPINTPDCHK", "00") &&
        work.cost_option == 'Y')
        opdet_outstanding_orders(context, product);

    if (fnkey == 4) {
        char chosen[LINE_STOCK_KEY_SIZE] = {};
        if (!oi_alternative_product(product.stock, product.stock_ext, line, chosen, h, work.current_row)) return 0;
        std::snprintf(product.stock_key, sizeof product.stock_key, "%s", chosen);
    }
    if (context.header) {
        // Runs after the alternative is chosen, so when there is a successor its key is the one
        // left in product.stock_key.
        char successor[LINE_STOCK_KEY_SIZE] = {};
        if (oi_supersession(product.stock, product.stock_ext, *context.header, line, successor, h,
                            work.current_row, 1, work.display_off == -1 ? 0 : 1, mode) > 0)
            std::snprintf(product.stock_key, sizeof product.stock_key, "%s", successor);
    }
    if (branch_refused(wh.c_str())) return 0;

    if (using_da0398() && !lprod_find_cost_source(context, wh.c_str())) return 0;
    if (!on_list(context, line)) return 0;

    // Bundle components skip the supplier and unit checks. STPRODCONV turns on the comparison of
    // units, while the supplier is checked regardless.
    if (direct_delivery(context) && blank(field_text(line.bundle_link))) {
        if (!optopo_supplier_exists(&product.stock)) {
            fpopmsg("supplier_invalid");
            return 0;
        }
        if (syskey_yes("STPRODCONV", "00") && !b2b_units_agree(product.stock)) {
            fpopmsg("inv_prod_spec_b2b");
            return 0;
        }
    }

    if (!opdet_product_defaults(context, work, product)) return 0;

    if (!(mode & OPMODE_DIRECT) && context.header) {
        // The result is kept in product as well as tested here. A partly despatched line may be
        // edited but may not move to another stock key.
        product.partly_despatched =
            oi_partly_despatched(work.read_row, context.back_orders, *context.header, line, work.image);
        if (product.partly_despatched && stock_key_changed(work)) {
            fpopmsg("backorder_line");
            return 0;
        }
    }
    if (using_legal_paper_doc() && context.legal_header) {
        // The tax comment step can leave the legal fields half changed when it refuses, so the
        // earlier copy is put back.
        const opdetl_row kept = work.line_legal;
        if (!opdet_tax_comment(*context.legal_header, work.line_legal)) {
            work.line_legal = kept;
            return 0;
        }
    }
    return 1;
}

// Turns the 1 or 0 of the service step into the step codes of line entry.
int opdet_service_first_step(order_entry_context& context, line_entry_work& work, product_work& product) {
    return opdet_service_product_step(context, work, product) == 1 ? STEP_NEXT : STEP_BACK;
}

// The counterpart of opdet_stock_product_step for services, with the same 1 and 0. A new or
// changed service takes its texts, codes, price and units from the service record; an unchanged
// one keeps the line's own values and has its decimals refreshed.
int opdet_service_product_step(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    work.alt_unit = 0;
    FXMarkColumns(OPSERV_FILE, -1);
    opserv_row service{};
    opserv_x service_x{};
    char key[64];
    // The service key is the product alone, padded to 21 characters, with no warehouse in front:
    // "DELIV" is followed by 16 blanks.
    std::snprintf(key, sizeof key, "%-21.21s", line.product);
    const int h = context.handles && context.handles->service > 0 ? context.handles->service : -1;
    FileReadx(OPSERV_FILE, 1, h, 'D', 1, key, 0, &service, &service_x, 0, sizeof service, sizeof service_x);
    if (errcode < 0) {
        op_read_error(errcode);
        return 0;
    }
    if (!lprod_line_legal_fields(LP_SO_SERVICE, key, nullptr)) return 0;

    // Set before lprod_unit_work, which takes over the unit text. The stock row in product was not
    // read for a service, so it is given the unit too.
    field_set(work.unit_text, field_text(service.unit).substr(0, 6));
    field_set(product.stock.unit_code, field_text(work.unit_text));
    if (!on_list(context, line)) return 0;

    order_decimal_formats local{};
    order_decimal_formats& formats = lprod_formats(context, local);
    oi_line_work units = lprod_unit_work(context, work, product, formats, false);
    // Worked out once, before the defaults overwrite the line, and used again below for the
    // refusal of partly despatched lines.
    const bool changed = stock_key_changed(work);
    if (changed) {
        char vat[11] = {};
        const std::string order_vat = context.header ? text(field_text(context.header->customer_code)) : "";
        const std::string own_vat = text(field_text(service.vat_code));
        vat_matrix_lookup(vat, order_vat.c_str(), own_vat.c_str(), own_vat.c_str());
        field_set(line.vat_code, vat);
        lprod_vat_inclusive(context, line, field_text(service.vat_inclusive));
        lprod_second_vat_code(line);
        lprod_india_codes(context, work.line_x, service_x.excise_type, service_x.use_type);
        if (using_da0483()) work.line_x.assess_value = service_x.assess_value;
        field_set(line.new_product_mark, "");
        // Factors of 1 with '*' make the sales, second and price units count alike: 5 sold stays
        // 5.
        line.unit_factor = line.second_factor = line.price_factor = 1;
        field_set(line.unit_operator, "*");
        line.price_operator = '*';
        if (context.header && context.customer)
            oi_default_tran_codes(*context.header, &line, *context.customer, "", context.tran_code_keys);
        field_set(line.description, field_text(service.description));
        field_set(line.long_description, field_text(service.long_description));
        field_set(line.unit, field_text(service.unit));
        char price_unit[8];
        std::snprintf(price_unit, sizeof price_unit, "%-6.6s", work.unit_text);
        field_set(line.price_unit, price_unit);
        field_set(line.discount_group, field_text(service.discount_group));
        field_set(line.category_code, field_text(service.category_code));
        field_set(line.product_group1, field_text(service.product_group1));
        field_set(line.product_group2, field_text(service.product_group2));
        field_set(line.product_group3, field_text(service.product_group3));
        // List and net price both start from the service's price. They must be on the line before
        // lprod_to_order_currency converts it.
        line.list_price = service.price;
        line.net_price = service.price;
        line.unit_cost = service.cost;
        if (using_da0512() || using_da0263()) {
            field_set(work.line_x.dtanald, field_text(service_x.svanald));
            field_set(work.line_x.dtanale, field_text(service_x.svanale));
            field_set(work.line_x.dtanalf, field_text(service_x.svanalf));
        }
        if (!lprod_line_legal_fields(LP_SO_SERVICE, key, &work.line_legal)) return 0;
        lprod_to_order_currency(context, line);
        if (!oi_line_units(units)) return 0;
        keep_unit_decimals(context, formats);
        line.unit_weight = service.weight;
        field_set(line.stock_reference, std::string(10, ' '));
        field_set(line.serial_indicator, " ");
        field_set(line.label_type, "L");
    } else {
        // The key is as loaded, so just the decimals are worked out and the clerk's prices and
        // texts stay.
        oi_line_unit_decimals(units);
        keep_unit_decimals(context, formats);
    }

    if (!(context.mode & OPMODE_DIRECT) && context.header) {
        product.partly_despatched =
            oi_partly_despatched(work.read_row, context.back_orders, *context.header, line, work.image);
        // The message comes here but the refusal waits until the row marks and tax comment are
        // done.
        if (product.partly_despatched && changed) fpopmsg("backorder_line");
    }
    if (using_legal_paper_india()) work.line_x.assessed_value = line_qty_amount(&line, lp_assessable_unit(work));
    oi_clear_row_marks(line.line_type[0], work.current_row, work.image, 0);
    if (using_legal_paper_doc() && context.legal_header) {
        const opdetl_row kept = work.line_legal;
        if (!opdet_tax_comment(*context.legal_header, work.line_legal)) {
            work.line_legal = kept;
            return 0;
        }
    }
    if (product.partly_despatched && changed) return 0;

    // A service counts in the standard quantity decimals unless the line
    // has its own.
    const int qty_dp = formats.qty_dp;
    if (blank(field_text(line.stock_qty_decs))) {
        // The remainder keeps this to a single digit, so 2 decimals are stored as "2".
        field_set(line.stock_qty_decs, std::to_string(qty_dp % 10));
        formats.stock_unit_dp = qty_dp;
    }
    if (blank(field_text(line.sell_qty_decs))) {
        field_set(line.sell_qty_decs, std::to_string(qty_dp % 10));
        formats.line_unit_dp = qty_dp;
    }
    oi_line_formats(formats);
    // Copied once more because line_unit_dp may have changed just above, after the earlier copy
    // was made.
    keep_unit_decimals(context, formats);
    return 1;
}
