/*
 * Turns the bought lines of a sales order into purchase orders, grouped by supplier.
 * b2b_create_pos drives it: walking the sales lines, it has b2b_po_header_create raise a header
 * when a supplier first turns up and b2b_po_line_add write the purchase line and raise the stock
 * on order, then links the two lines. Comment lines are gathered on the way and written after the
 * last product. Suppliers missing from the lines have to be filled in by b2b_lines_prepare
 * beforehand, as the grouping goes by supplier code. The settings are read once per opened company
 * and shared by these steps.
 */
#include "common/purchasing/back_to_back/b2b_orders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/purchasing/back_to_back/b2b_common.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/purchasing/back_to_back/optopo_orders.h"
#include "common/orders/order_records/order_records.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/address_postcode.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// The file calls take a slot beside the file number. Plain reads here pass LOOKUP_SLOT, locked
// reads and writes pass UPDATE_SLOT, and the unlocks name UPDATE_SLOT as well.
constexpr int LOOKUP_SLOT = 1;
constexpr int UPDATE_SLOT = 2;
constexpr int POHEAD_FILE = 48;
constexpr int PLSUPP_FILE = 19;
constexpr int SUPPLIER_KEY = 8;
constexpr int COMMENT_TEXT = 40;

// A purchase order raised in this call for one supplier.
struct raised_order {
    // Ten characters padded with blanks and a NUL, for example "000051" and four blanks. The same
    // ten characters begin the key of every purchase line.
    char number[11];
    pohead_row header;
    plsupp_row supplier;
    std::string buyer;      // the one buyer of the order's products so far
    bool buyer_rule = true;  // cleared once two products have different buyers
};

// A comment kept until all sales lines are read. Each purchase order gets every copied comment, in
// the sales order's sequence, whichever supplier's products it stood beside.
struct copied_comment {
    std::string code;
    std::string text;
};

std::string text_of(std::string_view field) { return std::string(rtrim(field)); }

// b2b_lines_prepare and b2b_create_pos both choose their lines with this test, so a line that is
// ordered is also one that was given a supplier. Both cases of the bundle letter count.
bool is_bought_line(char type) { return type == 'P' || type == 'B' || type == 'b'; }

// Reads the purchase order header with lock; while another user holds it
// the pop-up "po_locked" with the number paces each new try. The status.
int po_header_read_locked(const char* number, pohead_row& header) {
    const std::string shown(rtrim(number));
    row_lock_policy policy;
    policy.popup = "po_locked";
    policy.popup_text = shown.c_str();
    // Giving up only writes to the run log; the caller sees the negative status, and
    // b2b_create_pos then passes over that order.
    policy.give_up = [&] { printlog(fmsg("po_locked", shown)); };
    const int handle = FileOpen(POHEAD_FILE, UPDATE_SLOT);
    return wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX] = {};
            std::snprintf(k, sizeof k, "%-10.10s", number);
            return ARead(handle, DBI_EQUAL, k, 1, 1, &header, sizeof header);
        },
        policy);
}

// Writes a comment line at the first free line number of the purchase
// order from line on (a gap left by an erased line is taken again); line
// is left at the number written, so that the next comment of the order
// searches on from there. The status of the write (DUPLICATE when every
// line number is taken).
int comment_write(const char* po_number, const char* text, const char* code, int& line) {
    const int handle = FileOpen(PODET_FILE, UPDATE_SLOT);
    podet_row row{};
    char key[RECORD_KEY_MAX] = {};
    for (line = std::max(line, 1); line <= ORDER_LINE_MAX; ++line) {
        std::snprintf(key, sizeof key, "%-10s%4d", po_number, line);
        if (ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0) break;
    }
    if (line > ORDER_LINE_MAX) return errcode = DUPLICATE;
    std::snprintf(key, sizeof key, "%-10s%4d", po_number, line);
    std::memcpy(row.order_no, key, 10);
    std::memcpy(row.order_line_no, key + 10, 4);
    field_set(row.line_type, "C");
    const std::string given(code ? code : "");
    // The code goes where a product line has its warehouse, padded to three characters: "dd"
    // becomes "dd" and a blank, "di" becomes "d" and two blanks.
    std::snprintf(b2b_at(&row, 18), 4, "%-3.3s", given == "di" ? "d " : given.c_str());
    // These two stretches must hold blanks, as the row starts out as all NULs.
    std::memset(b2b_at(&row, 22), ' ', 20);
    std::memset(b2b_at(&row, 44), ' ', 20);
    std::snprintf(row.long_description, sizeof row.long_description, "%-40.40s", text ? text : "");
    return AWrite(handle, &row, sizeof row, 0);
}

// The settings of the company open, read at the first call after it was
// opened: a company opened anew reads its own, as a program starts.
struct b2b_kept {
    b2b_settings settings{};
    bool loaded = false;
};

// The function-local static is built at first use, so the company-open callback can reach it
// whatever order the program's static objects are set up in.
b2b_kept& b2b_kept_settings() {
    static b2b_kept kept;
    return kept;
}

// Only the initializer matters: it registers the callback while the program starts, and the comma
// expression gives the constant its value. Without it the settings of the first company would stay
// in force after another is opened.
[[maybe_unused]] const bool b2b_settings_forgotten_on_open =
    (db_on_company_open("back-to-back order settings", [] { b2b_kept_settings() = b2b_kept{}; }), true);

}  // namespace

// The reference points at the one kept copy, whose contents are cleared when a company is opened.
// It must not be relied on across such a change.
const b2b_settings& b2b_settings_read() {
    b2b_kept& kept = b2b_kept_settings();
    b2b_settings& s = kept.settings;
    if (kept.loaded) return s;
    kept.loaded = true;
    s.po_multi_units = b2b_multi_units("POMULTUNIT", "BUY");
    s.op_multi_units = b2b_multi_units("OPMULTUNIT", "SELL");
    s.po_pricing = syskey_value("POPRICING")[0] == 'P';
    s.nl_category = syskey_yes("PONLCAT", "00") != 0;
    s.po_cost_type = syskey_value("POCOSTTYPE")[0];
    s.st_cost_type = syskey_value("STCOSTTYPE")[0];
    s.buyer_auth = syskey_value("POBUYAUTH")[0];
    b2b_key_copy(s.qty_decimals, sizeof s.qty_decimals, "STQTYDEC");
    s.value_decimals = syskey_int("STVALDEC", "00");
    b2b_key_copy(s.supplier_choice, sizeof s.supplier_choice, "STSUPPSEL");
    b2b_dir_copy(s.pl_dir, sizeof s.pl_dir, "PLFILESDD");
    b2b_dir_copy(s.op_dir, sizeof s.op_dir, "OPFILESDD");
    b2b_dir_copy(s.st_dir, sizeof s.st_dir, "STFILESDD");
    b2b_dir_copy(s.po_dir, sizeof s.po_dir, "POFILESDD");
    s.deliver_to_customer = syskey_yes("OPPOADDR", "00") != 0;
    b2b_key_copy(s.comment_codes, sizeof s.comment_codes, "OPPODCOPY");
    return s;
}

int b2b_lines_prepare(const ophead_row& header, const char* ship_date) {
    const std::string order(field_text(header.order_number).substr(0, 10));
    const bool ship_dates = syskey_yes("OPSHIPDATE", "00") != 0;
    const int handle = FileOpen(OPDET_FILE, UPDATE_SLOT);
    // The lines change together or not at all.
    dbi_transaction transaction;
    opdet_row line{};
    opdet_x line_x{};
    int after = 0;
    int status = 0;
    // The walk goes by line number, not by a cursor, so reading the row again under lock and
    // rewriting it inside the loop doesn't disturb it.
    while (opdet_next(handle, order.c_str(), after, line, line_x) != 0) {
        after = opdet_line_number(line);
        if (!is_bought_line(line.line_type[0])) continue;
        const std::string key(field_text(line.line_key));
        row_lock_policy policy;
        policy.clerk_waits = true;
        policy.give_up = [&] { printlog(fmsg("line_locked", text_of(key))); };
        // opdet_next served only to find the line. It is read again with lock before the change,
        // so that what another user stored in the meantime isn't overwritten.
        status = wait_for_row_lock([&] { opdet_read(handle, order.c_str(), after, 1, line, line_x); return errcode; },
                                   policy);
        if (status < 0) break;
        // With OPSHIPDATE off, even a date already on the line is blanked. With it on, a date is
        // filled in only where there is none, so a second run keeps the first run's dates.
        if (!ship_dates) std::snprintf(line.ship_date, sizeof line.ship_date, "%8s", "");
        else if (trim(field_text(line.ship_date)).empty())
            std::snprintf(line.ship_date, sizeof line.ship_date, "%-8.8s", ship_date ? ship_date : "");
        if (trim(field_text(line.supplier_code)).empty()) {
            stock_row stock{};
            char k[RECORD_KEY_MAX] = {};
            std::snprintf(k, sizeof k, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                          std::string(field_text(line.product)).c_str());
            const bool found = FileRead(STOCK_FILE, LOOKUP_SLOT, 'D', 1, k, 0, &stock, 0) != 0;
            // A product without a stock row passes null, leaving it to st_select_supplier what the
            // line gets. A supplier already on the line is never replaced.
            std::snprintf(line.supplier_code, sizeof line.supplier_code, "%s",
                          st_select_supplier(found ? &stock : nullptr));
        }
        status = opdet_rewrite(handle, line, line_x) != 0 ? 0 : errcode;
        dbi_unlock(handle, 0);
        if (status < 0) break;
    }
    // A failure on one line leaves before the commit, so the lines already rewritten aren't
    // committed either.
    if (status < 0) return errcode = status;
    return errcode = transaction.commit();
}

int b2b_po_number_next(char* number_out) {
    // Either of the two installations makes b2b_number_take use a discrete transaction. Its 1 is
    // turned into -1 here, so callers should test for 0 and not for a positive result.
    if (b2b_number_take(number_out, using_master_db() != 0 || using_da0651() != 0)) return -1;
    return 0;
}

int b2b_po_header_create(const char* supplier, const char* date_required, pohead_row& header_out,
                         plsupp_row& supplier_out, const ophead_row& sales_header, bool deliver_to_customer,
                         const char* mrp) {
    char number[11];
    // The number is taken before the supplier is looked up, so a missing or stopped supplier, or a
    // failed write, uses it up and leaves a gap in the series. With 000070 stored and the first
    // supplier missing, the first order raised is 000072.
    if (b2b_po_number_next(number) == 0) {
        b2b_tell("pop_numbers_used");
        return 0;
    }
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", supplier ? supplier : "");
    if (FileRead(PLSUPP_FILE, LOOKUP_SLOT, 'D', 1, key, 0, &supplier_out, 0) == 0) return 2;
    addr_postcode_fmt(reinterpret_cast<char*>(&supplier_out), "PO");
    const char stop = *b2b_at(&supplier_out, 232);
    // This byte of the supplier row holds the stop flag: 'Y' and 'Z' both refuse the order, but
    // only where DA0383 is in use. The pop-up is shown here, so the caller gets 0 and stays
    // silent.
    if (using_da0383() && (stop == 'Y' || stop == 'Z')) {
        b2b_tell("no_pop_allowed", text_of(field_text(supplier_out.supplier)));
        return 0;
    }
    std::string sixth;
    if (deliver_to_customer && using_project("DA0820", 0)) {
        ophead_row head{};
        ophead_x head_x{};
        // The postcode is in the extension row, which sales_header doesn't carry, so the sales
        // header is read again. If that fails, the sixth line stays empty and the order is still
        // raised.
        if (ophead_read(-1, std::string(field_text(sales_header.order_number)).c_str(), 0, head, head_x) != 0)
            sixth = std::string(field_text(head_x.postcode));
    }
    b2b_header_fill(header_out, number, supplier_out, sales_header, date_required, mrp, "", deliver_to_customer,
                    sixth.c_str(), false);
    pohead_x ext{};
    if (using_project("DA0537", 0)) std::memcpy(ext.fax, b2b_at(&supplier_out, 538), sizeof ext.fax);
    // b2b_header_fill leaves the exchange rate open, so this has to follow it and come before the
    // write.
    optopo_po_currency(header_out, ext);

    FXMarkColumns(POHEAD_FILE, 893);
    FXMarkColumns(POHEAD_FILE, 481);
    const bool typed = using_project("DA0569", 0) != 0;
    if ((typed || using_project("DA0537", 0)) && syskey_yes("OPPOBACK", "00")) {
        if (typed) {
            const std::string type(syskey_value("SOPOTYPE"));
            // Ten characters of type and ten of number make up typenum, both padded with blanks.
            // Exactly 20 bytes are copied, without the NUL, because the field is a fixed-width key
            // part.
            char typenum[24];
            std::snprintf(typenum, sizeof typenum, "%-10.10s%-10.10s", type.c_str(), number);
            std::memcpy(ext.typenum, typenum, 20);
            if (!trim(type).empty())
                std::snprintf(ext.type_description, sizeof ext.type_description, "%.41s",
                              narr_code_desc("061", type.c_str()));
        }
        FXMarkColumns(POHEAD_FILE, 569);
    }
    const int written = FileWritex(POHEAD_FILE, UPDATE_SLOT, -1, &header_out, &ext, 1, sizeof header_out, sizeof ext);
    if (written == 0) {
        b2b_tell("po_create_error", text_of(number), std::to_string(errcode));
        return 0;
    }
    return 1;
}

int b2b_po_line_add(const char* po_number, const char* ship_date, const opdet_row& sales_line,
                    const pohead_row& po_header, const plsupp_row& supplier, podet_row& line_out, char* buyer_out) {
    // Cleared first so that each early return leaves an all-zero line and an empty buyer, never
    // the values of the caller's previous line.
    std::memset(&line_out, 0, sizeof line_out);
    if (buyer_out) buyer_out[0] = '\0';
    const b2b_settings& s = b2b_settings_read();
    char key[STOCK_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(sales_line.warehouse)).c_str(),
                  std::string(field_text(sales_line.product)).c_str());
    stock_row stock{};
    stock_x stock_ext{};
    const int status = b2b_stock_read_locked(key, stock, stock_ext);
    // A row still locked after the waiting ends quietly with 0; any other failure is reported as a
    // missing product. In both cases nothing has been written and there is no lock to release.
    if (status == LOCKED) return 0;
    if (status < 0) {
        b2b_tell("stock_missing", text_of(key));
        return 0;
    }
    if (buyer_out) std::snprintf(buyer_out, 9, "%-8.8s", stock.buyer);
    auto unlock_stock = [] {
        // The unlock is a table call that may set errcode, so the value of the earlier failure is
        // put back for whoever reads it afterwards.
        const int kept = errcode;
        FileUnlock(STOCK_FILE, UPDATE_SLOT);
        errcode = kept;
    };
    // A working copy, as po_header is const: whatever po_line_create does to the header it is
    // handed doesn't reach the caller's.
    pohead_row header = po_header;
    const char type[2] = {sales_line.line_type[0], '\0'};
    const podet_row* line = po_line_create(
        'S', po_number, ship_date, stock, &supplier, header, std::string(field_text(sales_line.unit)).c_str(),
        sales_line.ordered_qty, std::string(field_text(sales_line.stock_qty_decs)).c_str(),
        sales_line.sell_ordered_qty, std::string(field_text(sales_line.sell_qty_decs)).c_str(),
        sales_line.unit_factor, std::string(field_text(sales_line.unit_operator)).c_str(), s.po_dir, s.po_pricing,
        s.value_decimals, s.po_multi_units, s.op_multi_units, 0, s.nl_category, s.po_cost_type, s.st_cost_type, 0.0,
        0.0, -1, "", 0, 0, std::string(field_text(sales_line.bundle_link)).c_str(), type,
        reinterpret_cast<const char*>(&sales_line), reinterpret_cast<const char*>(&stock_ext), "", nullptr, "", "");
    if (!line) {
        unlock_stock();
        return 0;
    }
    line_out = *line;
    // Bundles leave the quantity on order alone; other lines add theirs while the row is still
    // locked. A product with 1 on order and a line of 2 ends at 3. The lock taken before the line
    // was created is what keeps two users from adding to the same old figure.
    if (type[0] != 'B' && type[0] != 'b') {
        if (ono_diag_on()) ono_diag_write(stock, "newtopo", c_appid, 1, 0, stock.on_order_qty, sales_line.ordered_qty);
        stock.on_order_qty += sales_line.ordered_qty;
        // The purchase line is already on file, so a failed rewrite is shown but still answers -1.
        // The caller then links the line, and a later run doesn't order it a second time.
        if (FileRewrite(STOCK_FILE, UPDATE_SLOT, &stock) == 0) {
            b2b_tell("stock_not_updated", text_of(key), std::to_string(errcode));
            unlock_stock();
            return -1;
        }
    }
    unlock_stock();
    return -1;
}

int b2b_po_comment_add(const char* po_number, const char* text, const char* code) {
    int line = 1;
    return comment_write(po_number, text, code, line);
}

bool b2b_code_in_list(const char* list, const char* code) {
    const std::string want(code ? code : "");
    std::string word;
    for (const char* c = list ? list : "";; ++c) {
        // The closing NUL counts as a separator too, so the last word is compared before the
        // search ends. Empty words are passed over, so "dd, di" splits into two words and an empty
        // code never matches.
        if (*c == '\0' || *c == ' ' || *c == ',') {
            if (!word.empty() && word == want) return true;
            word.clear();
            if (*c == '\0') return false;
        } else {
            word += *c;
        }
    }
}

int b2b_create_pos(const ophead_row& header, const char* mrp) {
    const b2b_settings& s = b2b_settings_read();
    // The key is the supplier padded to eight characters, the same form for every line. Numbers
    // are handed out in the order suppliers appear on the sales order, while the closing loop runs
    // in supplier order.
    std::map<std::string, raised_order> orders;  // by supplier (8 characters)
    std::vector<copied_comment> comments;
    int count = 0;
    b2b_note("check_for_b2b");
    const std::string order(field_text(header.order_number).substr(0, 10));
    const int handle = FileOpen(OPDET_FILE, LOOKUP_SLOT);
    opdet_row line{};
    opdet_x line_x{};
    int after = 0;
    while (opdet_next(handle, order.c_str(), after, line, line_x) != 0) {
        after = opdet_line_number(line);
        const char type = line.line_type[0];
        const std::string line_key(field_text(line.line_key));
        // A line that already has a link was ordered by an earlier run and is skipped, which is
        // what makes running the same order twice harmless to stock and numbers.
        if (is_bought_line(type) && b2b_link_find(line_key.c_str(), 1) == 0) {
            char supplier[SUPPLIER_KEY + 1];
            std::snprintf(supplier, sizeof supplier, "%-8.8s", line.supplier_code);
            auto found = orders.find(supplier);
            if (found == orders.end()) {
                b2b_note("creating_btbs");
                raised_order raised{};
                const int made = b2b_po_header_create(supplier, header.date_required, raised.header, raised.supplier,
                                                      header, s.deliver_to_customer, mrp);
                // Only a missing supplier needs a message here; on 0 the reason was already shown.
                // Neither enters the map, so the next line of that supplier tries again and takes
                // a further number.
                if (made == 2) {
                    b2b_tell("supplier_invalid", text_of(std::string(field_text(line.warehouse)) +
                                                        std::string(field_text(line.product))));
                } else if (made == 1) {
                    std::snprintf(raised.number, sizeof raised.number, "%s", raised.header.order_no);
                    found = orders.emplace(supplier, raised).first;
                    ++count;
                }
            }
            if (found != orders.end()) {
                raised_order& po = found->second;
                podet_row po_line{};
                char buyer[9] = {};
                if (b2b_po_line_add(po.number, line.ship_date, line, po.header, po.supplier, po_line, buyer) != 0) {
                    // Products without a buyer don't count. BUY1, none, BUY1 leaves BUY1; BUY1,
                    // BUY2 clears the rule for good, so a later BUY1 can't bring it back.
                    if (s.buyer_auth == 'A' && po.buyer_rule) {
                        const std::string code(rtrim(buyer));
                        if (trim(po.buyer).empty()) po.buyer = code;
                        else if (!code.empty() && code != po.buyer) po.buyer_rule = false;
                    }
                    char po_key[B2B_LINE_KEY + 1];
                    std::snprintf(po_key, sizeof po_key, "%-10.10s%-4.4s", po_line.order_no, po_line.order_line_no);
                    if (b2b_link_write(line_key.c_str(), 1, line_key.c_str(), po_key, line.ship_date, "", "N") < 0)
                        b2b_tell("b2b_link_failed", text_of(line_key), std::to_string(errcode));
                }
            }
        } else if (type == 'C') {
            // On a comment line the warehouse field holds the comment's code. "dd" is copied
            // whatever OPPODCOPY says, other codes only when listed there.
            const std::string code(trim(field_text(line.warehouse)));
            if (code == "dd" || b2b_code_in_list(s.comment_codes, code.c_str()))
                comments.push_back({code, std::string(field_text(line.long_description, COMMENT_TEXT))});
        }
    }
    for (auto& [supplier, po] : orders) {
        pohead_row head{};
        // The header is read afresh under lock, and that row is the one rewritten. The copy in the
        // map dates from before the lines were added.
        if (po_header_read_locked(po.number, head) < 0) continue;
        int next_line = 1;
        for (const copied_comment& c : comments) {
            if (comment_write(po.number, c.text.c_str(), c.code.c_str(), next_line) < 0)
                b2b_tell("po_comment_failed", text_of(po.number), std::to_string(errcode));
            // comment_write leaves next_line at the number it used. After products on 1 and 2 the
            // first comment takes 3, and the search for the second starts at 4.
            ++next_line;
        }
        // With differing buyers the header keeps the blank buyer it was created with. If POBUYAUTH
        // isn't 'A', the rule is never cleared and blanks are written.
        if (po.buyer_rule) {
            std::snprintf(head.buyer_id, sizeof head.buyer_id, "%-8.8s", s.buyer_auth == 'A' ? po.buyer.c_str() : "");
            if (ARewrite(FileOpen(POHEAD_FILE, UPDATE_SLOT), &head, sizeof head, 0) < 0)
                b2b_tell("po_create_error", text_of(po.number), std::to_string(errcode));
        }
        // Needed even after the rewrite is skipped, since the locked read above holds the header
        // either way.
        dbi_unlock(FileOpen(POHEAD_FILE, UPDATE_SLOT), 0);
    }
    b2b_note("");
    return count;
}
