// The lines screen of a configuration: its lines in pages, each row
// entered, checked and typed (product, service, comment, or a standard
// comment expanded into comment lines), changed or deleted; in enquiry the
// pages are only shown. Line numbers are never reused: a new line takes
// the highest number in use plus one.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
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
#include "records/catalogue/system_keys.h"
#include "sales/configurations/configuration_maint.h"
#include "sales/configurations/configuration_work.h"
#include "common/orders/browses/common_browses.h"
#include "tables/common_browses.h"
#include "tables/legal_paper_screens.h"
#include "tables/stock.h"

namespace {

constexpr const char* MAIN = "main";
// The line number is the last four digits of the 24-character line key, after the 20 characters of
// the code, so 9999 is the highest that fits; write_line refuses a new line once it is reached.
constexpr int MOST_LINE_NUMBER = 9999;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// The width comes from the array type here. A bare pointer has lost it and must go through the
// form above with its width given, as alternatives does with 21 and expand_comment with 41.
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// Two characters, blank-padded, as the warehouse tests take them.
std::string wh2(const char* wh) {
    // "W" becomes "W " and an empty string two blanks, so two warehouses can be compared with ==
    // however they were padded.
    char b[3];
    std::snprintf(b, sizeof b, "%-2.2s", wh);
    return b;
}

bool read_stock(const config_work& w, const std::string& wh, const std::string& product, stock_row& s) {
    // Without a stock file every item counts as not found: config_row_decimals then falls back to
    // the general decimals, and accept_row goes on to its service and comment tests.
    if (!w.stock || w.stock_h < 0) return false;
    char k[RECORD_KEY_MAX + 1] = {};
    // The key is two characters of warehouse and twenty of product, both blank-padded: "W1" and
    // "WIDGET" give "W1WIDGET" and fourteen blanks. Unpadded parts would run together and miss the
    // record.
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", wh.c_str(), product.c_str());
    // A lookup that finds nothing is an ordinary answer here, so errcode is put back and an
    // earlier error is not overwritten by the miss. The service and comment reads below do the
    // same.
    const int kept = errcode;
    const bool found = ARead(w.stock_h, DBI_EQUAL, k, 1, 0, &s, sizeof s) >= 0;
    errcode = kept;
    return found;
}

bool read_service(const config_work& w, const std::string& code, opserv_row& s) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-20.20s", code.c_str());
    const int kept = errcode;
    const bool found = ARead(w.service_h, DBI_EQUAL, k, 1, 0, &s, sizeof s) >= 0;
    errcode = kept;
    return found;
}

bool read_comment(const config_work& w, const std::string& code, opcomm_row& c) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-6.6s", code.c_str());
    const int kept = errcode;
    const bool found = ARead(w.comment_h, DBI_EQUAL, k, 1, 0, &c, sizeof c) >= 0;
    errcode = kept;
    return found;
}

std::string quantity_shown(double q, int dp) {
    char b[64];
    std::snprintf(b, sizeof b, "%14.*f", dp, q);
    return b;
}

void show_row(const config_work& w, int r, const opdtcon_row& line, const opdtcon_x& x) {
    putarray(MAIN, "warehouse", r, text(line.warehouse));
    putarray(MAIN, "product", r, text(line.product));
    putarray(MAIN, "short_desc", r, text(line.short_desc));
    putarray(MAIN, "long_desc", r, text(line.long_desc));
    if (line.line_type == 'C') {
        putarray(MAIN, "quantity", r, "");
        putarray(MAIN, "attach_comment_to", r, w.extended ? text(x.attach_comment_to) : "");
    } else {
        // The decimals belong to the row's own product or service, so drawing a product row costs
        // a further stock read. A comment line has no quantity and shows that field blank.
        putarray(MAIN, "quantity", r, quantity_shown(line.quantity, config_row_decimals(w, line)));
        putarray(MAIN, "attach_comment_to", r, "");
    }
}

void blank_row(int r) {
    for (const char* f : {"warehouse", "product", "short_desc", "long_desc", "quantity", "attach_comment_to"})
        putarray(MAIN, f, r, "");
}

std::string code_of(const config_work& w) { return config_code_key(w.header.code); }

void show_page_numbers(config_work& w) {
    // Rounds up: with 10 rows, 10 lines give 9 / 10 + 1 = 1 page and 11 lines give 10 / 10 + 1 =
    // 2. The floor below matters for no lines on a one-row page, where -1 / 1 + 1 is 0.
    w.pages = w.rows > 0 ? (w.lines - 1) / w.rows + 1 : 1;
    if (w.pages < 1) w.pages = 1;
    char b[8];
    std::snprintf(b, sizeof b, "%4d", w.page);
    putfield(MAIN, "page_number", b);
    std::snprintf(b, sizeof b, "%4d", w.pages);
    putfield(MAIN, "total_pages", b);
}

// The current row from its page slot: a slot without a line is a new row.
void load_row(config_work& w) {
    // Rows count from 1 and slots from 0. The slot holds the 24-character key that
    // config_show_page or write_line put there, and an empty one marks a row free for a new line.
    const char* slot = w.slots[w.row - 1];
    w.line = opdtcon_row{};
    w.line_x = opdtcon_x{};
    w.new_row = true;
    if (slot[0] && config_read_line(w, slot, w.line, w.line_x, 0)) w.new_row = false;
    else w.line = opdtcon_row{}, w.line_x = opdtcon_x{};
    // The copy is the row as stored, blank for a new one. Typing changes w.line alone, so
    // accept_row can tell whether the product changed, and F4, F5 and F7 can put the old values
    // back on the screen.
    w.as_read = w.line;
    w.as_read_x = w.line_x;
    w.dp = w.new_row ? w.qty_dp : config_row_decimals(w, w.line);
}

void next_row(config_work& w, bool& show, bool& load) {
    ++w.row;
    load = true;
    // Past the last row the cursor goes to row 1 of the next page: with 10 rows, row 10 becomes 11
    // and then 1. The flags only ask for the work; the screen loop draws the page first and loads
    // the row after, as the row comes from the slots that drawing fills.
    if (w.row > w.rows) {
        w.row = 1;
        ++w.page;
        show = true;
    }
}

// Another line of the configuration that holds the warehouse and product.
bool duplicate(const config_work& w, const std::string& wh, const std::string& product) {
    for (const std::string& k : config_line_keys(w.line_h, code_of(w))) {
        // The row's own stored line is passed over, or a line moved to another product and back,
        // or simply compared with itself, would count as its own duplicate. A new row has no
        // stored key to pass over.
        if (!w.new_row && std::strncmp(k.c_str(), w.as_read.line_key, 24) == 0) continue;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", k.c_str());
        opdtcon_row other{};
        const int kept = errcode;
        const bool found = ARead(w.line_h, DBI_EQUAL, key, 1, 0, &other, sizeof other) >= 0;
        errcode = kept;
        // Only product lines are compared, so services and comments may stand in a configuration
        // more than once.
        if (found && other.line_type == 'P' && wh2(other.warehouse) == wh2(wh.c_str()) &&
            text(other.product) == product)
            return true;
    }
    return false;
}

// The successor chain of a stock item, each offered on "super_form".
void supersession(config_work& w, std::string& wh, std::string& product, stock_row& s) {
    // The starting item goes in first, so a chain such as A to B to A ends when A comes round
    // again. The bound of 50 steps limits a long chain without a loop.
    std::set<std::string> seen{wh2(wh.c_str()) + product};
    const long now = today();
    for (int depth = 0; depth < 50; ++depth) {
        const std::string next_wh = wh2(std::string(s.super_ware, 2).c_str());
        const std::string next_product = text(s.super_prod);
        if (next_product.empty()) return;
        const std::string date = text(s.super_date);
        // A blank date means the successor applies at once. A date that datchk turns into zero or
        // less, or one after today, ends the walk with the item reached so far.
        if (!date.empty()) {
            const long day = datchk(date);
            if (day <= 0 || day > now) return;
        }
        stock_row successor{};
        if (!read_stock(w, next_wh, next_product, successor)) {
            fpopmsg("missing_super", next_wh + next_product);
            return;
        }
        if (!seen.insert(next_wh + next_product).second) return;  // a chain that comes back
        openform("super_form");
        putfield("super_form", "alt_wh", next_wh, "alt_product", next_product, "long_desc",
                 text(successor.long_description), "short_desc", text(successor.description), "warehouse", wh,
                 "product", product);
        fkeys(fmsg("f1_f9"));
        allowkey({1, 9});
        const int key = getkey();
        allowkey({0});
        closform("super_form");
        // Any key but F9 keeps the item reached: in a chain A, B, C, F9 and then F1 leaves B. The
        // record, warehouse and product change together below, so the caller's duplicate test and
        // descriptions work on the same item.
        if (key != 9) return;
        s = successor;
        wh = next_wh;
        product = next_product;
    }
}

// F4: an alternative of the row's product taken into the row.
bool alternatives(config_work& w, char* wh, size_t wh_size, char* product, size_t product_size) {
    stock_row s{};
    const std::string key = wh2(wh) + text(product, product_size);
    if (!read_stock(w, wh2(wh), text(product, product_size), s)) {
        fpopmsg("no_alternatives", key);
        return false;
    }
    struct alt {
        const char* wh;
        const char* product;
    };
    // The ten pairs are separate fields of the stock record; gathered in an array of pointers they
    // can be walked by index. They point into s, which must therefore stay unchanged while the
    // loop runs.
    const alt alts[10] = {{s.alt_wh01, s.alt_prod01}, {s.alt_wh02, s.alt_prod02}, {s.alt_wh03, s.alt_prod03},
                          {s.alt_wh04, s.alt_prod04}, {s.alt_wh05, s.alt_prod05}, {s.alt_wh06, s.alt_prod06},
                          {s.alt_wh07, s.alt_prod07}, {s.alt_wh08, s.alt_prod08}, {s.alt_wh09, s.alt_prod09},
                          {s.alt_wh10, s.alt_prod10}};
    int first = 0;
    while (first < 10 && text(alts[first].product, 21).empty() && rtrim(std::string_view(alts[first].wh, 2)).empty())
        ++first;
    stock_row a{};
    if (first == 10 || !read_stock(w, wh2(std::string(alts[first].wh, 2).c_str()), text(alts[first].product, 21), a)) {
        fpopmsg("no_alternatives", key);
        return false;
    }
    for (int i = first; i < 10; ++i) {
        const std::string awh = wh2(std::string(alts[i].wh, 2).c_str());
        const std::string aproduct = text(alts[i].product, 21);
        // A later entry that is blank or no longer in stock is passed over without a message. F4
        // on the form moves to the next entry, F9 takes the one shown and F1 gives up.
        if (aproduct.empty() || !read_stock(w, awh, aproduct, a)) continue;
        openform("alt_form");
        putfield("alt_form", "alt_wh", awh, "alt_product", aproduct, "long_desc", text(a.long_description),
                 "short_desc", text(a.description), "warehouse", wh2(wh), "product", text(product, product_size));
        fkeys(fmsg("f1_f4_f9"));
        allowkey({1, 4, 9});
        const int k = getkey();
        allowkey({0});
        closform("alt_form");
        if (k == 1) return false;
        if (k == 9) {
            // The choice goes back through the caller's buffers. The screen loop copies them into
            // w.line and onto the row, and nothing is stored until the row is accepted with F9.
            std::snprintf(wh, wh_size, "%s", awh.c_str());
            std::snprintf(product, product_size, "%s", aproduct.c_str());
            if (text(a.long_description) != text(w.as_read.long_desc) || text(a.description) != text(w.as_read.short_desc)) {
                field_set(w.line.long_desc, text(a.long_description));
                field_set(w.line.short_desc, text(a.description));
            }
            return true;
        }
    }
    fpopmsg("no_more");
    return false;
}

// F2: the warehouse and then the browse of products, services or comments.
void browse_row(config_work& w, char* wh, size_t wh_size, char* product, size_t product_size, int field) {
    app_context_scope app("op", "order_entry", 10);
    // F2 on the warehouse field asks for the warehouse first and then goes on to the item browse,
    // which starts from the warehouse chosen.
    if (field == 1 && w.stock) {
        stkwh_row whrow{};
        std::snprintf(whrow.warehouse, sizeof whrow.warehouse, "%-2.2s", wh);
        if (!wh_browse(w.warehouse_h, &whrow)) return;
        std::snprintf(wh, wh_size, "%.2s", whrow.warehouse);
    }
    const int choice = w.stock ? pcselbrw({"product_browse", "alpha_browse", "service_browse", "comment_browse"})
                               : pcselbrw({"service_browse", "comment_browse"});
    // Brings both menus to one numbering: with stock a choice of 2 becomes 1 and 5 becomes 4,
    // while without stock 2 becomes 3 and 3 becomes 4. The branches below then serve either menu.
    const int which = choice == 0 ? 0 : (w.stock ? choice - 1 : choice + 1);  // 1 product .. 4 comment
    if (which == 1 || which == 2) {
        stock_row s{};
        std::memcpy(s.warehouse, wh2(wh).c_str(), 2);
        if (which == 1) field_set(s.product, text(product, product_size));
        else field_set(s.alpha_code, text(product, product_size).substr(0, 10));
        if (!(which == 1 ? stock_browse(nullptr, &s) : stock_alpha_browse(nullptr, &s, nullptr))) return;
        std::snprintf(wh, wh_size, "%.2s", s.warehouse);
        std::snprintf(product, product_size, "%s", text(s.product).c_str());
        field_set(w.line.short_desc, text(s.description));
        field_set(w.line.long_desc, text(s.long_description));
    } else if (which == 3) {
        opserv_row s{};
        if (!service_browse(w.service_h, &s)) return;
        // A service line is known by its blank warehouse, and accept_row looks for a service only
        // when the warehouse is blank, so whatever was typed there is cleared.
        std::snprintf(wh, wh_size, "  ");
        std::snprintf(product, product_size, "%s", text(s.service).c_str());
        field_set(w.line.short_desc, text(s.description));
        field_set(w.line.long_desc, text(s.long_description));
    } else if (which == 4) {
        opcomm_row c{};
        field_set(c.comment, text(product, product_size).substr(0, 6));
        if (!comment_browse(w.comment_h, &c)) return;
        // The warehouse stays as typed here. For accept_row to expand the comment it must be one
        // that op_is_nonstock_wh accepts.
        std::snprintf(product, product_size, "%s", text(c.comment).c_str());
        field_set(w.line.short_desc, "");
        field_set(w.line.long_desc, text(c.description));
    } else {
        // The caller reads fnkey after the return, and 1 tells it that nothing was chosen and the
        // row is to stay as it is.
        fnkey = 1;
    }
}

// Writes the row as a new line after the highest, or rewrites it.
bool write_line(config_work& w, opdtcon_row& line, opdtcon_x& x, bool fresh) {
    if (fresh) {
        if (w.highest >= MOST_LINE_NUMBER) {
            fpopmsg("too_many_lines", MOST_LINE_NUMBER);
            return false;
        }
        char key[40];
        // For code KIT1 and a highest number of 7 the key is "KIT1", sixteen blanks and "0008".
        // Zeros in front keep the lines in number order when they are read by key.
        std::snprintf(key, sizeof key, "%-20.20s%04d", code_of(w).c_str(), (w.highest + 1) % 10000);
        field_set(line.line_key, key);
        int status;
        if (w.extended) {
            FXMarkColumns(CONFIG_LINE_FILE, CONFIG_LINE_X_FILE);
            status = FileWritex(CONFIG_LINE_FILE, 2, w.line_h, &line, &x, 1, sizeof line, sizeof x) ? errcode : -1;
        } else {
            status = AWrite(w.line_h, &line, sizeof line, 1);
        }
        if (status < 0) {
            fpopmsg("write_error", errcode);
            return false;
        }
        // The counts move only after a successful write, so a failed one uses up no number and can
        // be tried again.
        ++w.highest;
        ++w.lines;
        // With its key in the slot the row is now a stored line: load_row finds it there, and
        // config_show_page can start the next page after it.
        std::snprintf(w.slots[w.row - 1], sizeof w.slots[0], "%.24s", key);
        return true;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.24s", line.line_key);
    opdtcon_row held{};
    // The read is made for its lock, and to make this record the current one, since ARewrite takes
    // no key. What it reads into held is not used; the row written is the caller's.
    if (ARead(w.line_h, DBI_EQUAL, key, 1, 1, &held, sizeof held) < 0) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "read_error", key);
        return false;
    }
    int status;
    if (w.extended) {
        FXMarkColumns(CONFIG_LINE_FILE, CONFIG_LINE_X_FILE);
        status = FileRewritex(CONFIG_LINE_FILE, 2, w.line_h, &line, &x, key, sizeof line, sizeof x) ? errcode : -1;
    } else {
        status = ARewrite(w.line_h, &line, sizeof line, 1);
    }
    // The lock is released before the status is tested, so a failed rewrite does not leave the
    // line locked.
    dbi_unlock(w.line_h, 0);
    if (status < 0) {
        fpopmsg("write_error", errcode);
        return false;
    }
    return true;
}

// The details of a typed row: true when it was written.
bool row_details(config_work& w) {
    opdtcon_row& line = w.line;
    opdtcon_x& x = w.line_x;
    const char type = line.line_type;
    w.dp = config_row_decimals(w, line);
    // Product and service lines share one form with quantity and descriptions. A comment has its
    // text, and with the extension file also the field that says where it attaches.
    const char* form = type != 'C' ? "details" : w.extended ? "details3" : "details2";
    saveapp();
    openform(form);
    // The clerk edits these copies. F1 therefore leaves w.line with the texts and quantity it came
    // with, and they are copied back only once the tests have passed.
    char long_desc[41] = {}, short_desc[21] = {}, attach[2] = {};
    field_set(long_desc, text(line.long_desc));
    field_set(short_desc, text(line.short_desc));
    double qty = line.quantity;
    if (type == 'C' && w.extended) {
        if (w.new_row) getinitval("attach_comment_to", attach);
        else field_set(attach, text(x.attach_comment_to));
    }
    if (type != 'C') putfield(form, "warehouse", text(line.warehouse), "product", text(line.product));
    char qty_format[16];
    // The entry format carries the decimals of this row: 2 gives "N20.2".
    std::snprintf(qty_format, sizeof qty_format, "N20.%1d", w.dp);
    bool written = false;
    for (;;) {
        fkeys(fmsg("f1_f9"));
        allowkey({1, 9, 0});
        if (type != 'C') {
            usefield(1, "quantity", 0, field_ref(&qty), qty_format);
            usefield(2, "long_desc", 0, field_ref(long_desc, sizeof long_desc));
            usefield(3, "short_desc", 0, field_ref(short_desc, sizeof short_desc));
        } else {
            usefield(1, "long_desc", 0, field_ref(long_desc, sizeof long_desc));
            if (w.extended) usefield(2, "attach_comment_to", 0, field_ref(attach, sizeof attach));
        }
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        // Zero and negative quantities are refused and the form stays open with what was typed.
        // Comments skip the test, as their quantity is set to 0 below.
        if (type != 'C' && !(qty > 0)) {
            fpopmsg("invalid_qty");
            continue;
        }
        // The attachment may be blank, p or n, in small letters.
        if (type == 'C' && w.extended && attach[0] != 0 && attach[0] != ' ' && attach[0] != 'p' && attach[0] != 'n') {
            fpopmsg("invalid_attach_to", attach);
            continue;
        }
        field_set(line.long_desc, rtrim(long_desc));
        if (type == 'C') {
            field_set(line.short_desc, "");
            line.quantity = 0;
            field_set(x.attach_comment_to, w.extended ? std::string(rtrim(attach)) : std::string());
        } else {
            field_set(line.short_desc, rtrim(short_desc));
            line.quantity = qty;
        }
        // A write that fails has already told the clerk why, and the loop goes round with the form
        // still open, so the entry is not lost.
        written = write_line(w, line, x, w.new_row);
        if (written) break;
    }
    closform(form);
    restapp();
    return written;
}

// A standard comment: each non-blank text line of it a comment line of its
// own, from the current row on.
void expand_comment(config_work& w, const opcomm_row& c, const std::string& wh, bool& show, bool& load) {
    const char* lines[6] = {c.line1, c.line2, c.line3, c.line4, c.line5, c.line6};
    for (const char* t : lines) {
        const std::string line_text = text(t, 41);
        // Blank texts use up no row and no line number: a comment with texts 1, 2 and 4 filled
        // makes three consecutive lines.
        if (line_text.empty()) continue;
        // The text before this one filled the page. The new page must be drawn before the write,
        // because config_show_page clears the slots and write_line stores the new key in one. From
        // row 9 of 10, three texts go to rows 9 and 10 and then to row 1 of the next page.
        if (show) {
            config_show_page(w);
            show = false;
        }
        opdtcon_row line{};
        opdtcon_x x{};
        line.line_type = 'C';
        field_set(line.warehouse, wh);
        field_set(line.long_desc, line_text);
        w.new_row = true;
        // A failed write stops the expansion; the lines already made stay, and the row is where
        // the next text would have gone.
        if (!write_line(w, line, x, true)) return;
        w.page_empty = false;
        show_row(w, w.row, line, x);
        show_page_numbers(w);
        next_row(w, show, load);
    }
    // Drawn here with the flag cleared, so the screen loop does not draw the page a second time.
    // The slots are empty by then, and a second call would start again from the first line.
    if (show) {
        config_show_page(w);
        show = false;
    }
}

// The screen loop moves to the next row only after written. After expanded, expand_comment has
// already moved the row and set the flags; after refused, the row stays for correction.
enum class accepted { refused, written, expanded };

// F9 on a row: checked and typed, then its details.
accepted accept_row(config_work& w, std::string wh, std::string product, bool& show, bool& load) {
    wh = wh2(wh.c_str());
    const bool blank_wh = rtrim(wh).empty();
    stock_row s{};
    opserv_row service{};
    opcomm_row comment{};
    // The standard descriptions are taken when the row is new or its item changed. An unchanged
    // item keeps the texts the clerk gave that line earlier.
    auto changed = [&] { return w.new_row || wh != wh2(w.as_read.warehouse) || product != text(w.as_read.product); };
    if (!blank_wh && read_stock(w, wh, product, s)) {
        // Comes before the duplicate test, as it may replace the item: the successor finally
        // accepted is what must not already be in the configuration.
        supersession(w, wh, product, s);
        if (changed() && duplicate(w, wh, product)) {
            fpopmsg("dup_product", wh + product);
            return accepted::refused;
        }
        if (changed()) {
            field_set(w.line.short_desc, text(s.description));
            field_set(w.line.long_desc, text(s.long_description));
        }
        w.line.line_type = 'P';
    } else if (blank_wh && !product.empty() && read_service(w, product, service)) {
        if (changed()) {
            field_set(w.line.short_desc, text(service.description));
            field_set(w.line.long_desc, text(service.long_description));
        }
        w.line.line_type = 'S';
    } else if (!blank_wh && op_is_nonstock_wh(wh.c_str()) && product.empty()) {
        // A non-stock warehouse with no product is a free comment, its text typed on the details
        // form. With a code it is a standard comment, handled by the next branch.
        w.line.line_type = 'C';
    } else if (!blank_wh && op_is_nonstock_wh(wh.c_str())) {
        // Expansion makes new lines, numbered after the highest and placed from the current row
        // on, so it is refused on a stored line and on any page before the last.
        if (!w.new_row || w.page < w.pages) {
            fpopmsg("cant_change");
            return accepted::refused;
        }
        if (!read_comment(w, product.substr(0, 6), comment)) {
            fpopmsg("invalid_line");
            return accepted::refused;
        }
        expand_comment(w, comment, wh, show, load);
        return accepted::expanded;
    } else {
        fpopmsg("invalid_line");
        return accepted::refused;
    }
    // Both go into w.line before row_details, which looks up the decimals by them and then writes
    // the row.
    field_set(w.line.warehouse, w.line.line_type == 'S' ? std::string("  ") : wh);
    field_set(w.line.product, product);
    return row_details(w) ? accepted::written : accepted::refused;
}

void delete_row(config_work& w) {
    if (!confirm(fmsg("confirm_delete_line", text(w.as_read.product), text(w.as_read.long_desc)))) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.24s", w.as_read.line_key);
    dbi_transaction t;
    opdtcon_row held{};
    // The locked read also sets the record that AErase removes, as that call is given the file
    // handle and no key.
    if (ARead(w.line_h, DBI_EQUAL, key, 1, 1, &held, sizeof held) < 0) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "read_error", key);
        return;
    }
    int status;
    if (w.extended) {
        FXMarkColumns(CONFIG_LINE_FILE, CONFIG_LINE_X_FILE);
        status = FileErasex(CONFIG_LINE_FILE, 2, w.line_h, key, 1) ? errcode : -1;
    } else {
        status = AErase(w.line_h);
    }
    // The commit is tried only when the erase succeeded, and a failure of either leaves the line
    // count as it was.
    if (status < 0 || t.commit() < 0) {
        fpopmsg("delete_error", errcode);
        return;
    }
    --w.lines;
}

}  // namespace

int config_row_decimals(const config_work& w, const opdtcon_row& line) {
    int dp = w.qty_dp;
    char unit[7] = {};
    char own[2] = {};
    if (line.line_type == 'P') {
        stock_row s{};
        // An item no longer on file still has to be shown, so the general decimals are used
        // instead of refusing the row.
        if (!read_stock(w, wh2(line.warehouse), text(line.product), s)) return dp;
        std::snprintf(unit, sizeof unit, "%.6s", s.unit_code);
        std::snprintf(own, sizeof own, "%.1s", s.number_of_dp);
    } else if (line.line_type == 'S') {
        opserv_row s{};
        if (!read_service(w, text(line.product), s)) return dp;
        std::snprintf(unit, sizeof unit, "%.6s", s.unit);
        std::snprintf(own, sizeof own, "%d", w.qty_dp);
    } else {
        return dp;
    }
    // With several units in use the unit decides, through unit_decimals, with the item's own
    // setting and the general one handed over as well.
    if (w.multi_unit) {
        char out[2] = {};
        return unit_decimals(1, unit, out, own, w.qty_dp);
    }
    // A digit on the stock record wins, '2' giving 2. A blank there, or a service line, falls back
    // to the general decimals.
    if (line.line_type == 'P' && std::isdigit(static_cast<unsigned char>(own[0]))) return own[0] - '0';
    return dp;
}

void config_count_lines(config_work& w) {
    const std::vector<std::string> keys = config_line_keys(w.line_h, code_of(w));
    w.lines = static_cast<int>(keys.size());
    w.highest = 0;
    // The number is the four characters after the code. Keys ending in 0001, 0003 and 0007 give
    // three lines but a highest of 7, so the two must be kept apart.
    for (const std::string& k : keys) w.highest = std::max(w.highest, std::atoi(k.substr(20, 4).c_str()));
    w.page = 1;
    w.row = 1;
    // Empty slots make config_show_page start at the first line, and clearing page_empty lets the
    // screen loop draw even if the page before was empty.
    std::memset(w.slots, 0, sizeof w.slots);
    w.page_empty = false;
}

void config_show_page(config_work& w) {
    show_page_numbers(w);
    std::string from = code_of(w);
    // The page drawn is the one that follows the last key in the slots. To go forward a caller
    // leaves the slots as they are; to return to the first page it clears them through
    // config_count_lines.
    for (int i = w.rows - 1; i >= 0; --i)
        if (w.slots[i][0]) {
            from = std::string(w.slots[i], 24);
            break;
        }
    std::memset(w.slots, 0, sizeof w.slots);
    for (int r = 1; r <= w.rows; ++r) blank_row(r);
    w.page_empty = true;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from.c_str());
    const std::string code = code_of(w);
    const int kept = errcode;
    // This read only sets the position, so its result is not looked at: with the bare code no line
    // matches, and the first DBI_NEXT gives the first line. After a last key of 0010 it gives the
    // next line above it.
    ARead(w.line_h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The keys are gathered first and the lines read afterwards, so the reads by key cannot
    // disturb the walk with DBI_NEXT.
    std::vector<std::string> shown;
    opdtcon_row row{};
    while (static_cast<int>(shown.size()) < w.rows && ARead(w.line_h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(row.line_key, code.c_str(), 20) == 0)
        shown.emplace_back(row.line_key, 24);
    errcode = kept;
    for (size_t i = 0; i < shown.size(); ++i) {
        opdtcon_row line{};
        opdtcon_x x{};
        // A line that cannot be read leaves its row blank and its slot empty, while the lines
        // after it keep their places.
        if (!config_read_line(w, shown[i].c_str(), line, x, 0)) continue;
        std::snprintf(w.slots[i], sizeof w.slots[0], "%s", shown[i].c_str());
        show_row(w, static_cast<int>(i) + 1, line, x);
        w.page_empty = false;
    }
}

void config_lines_screen(config_work& w) {
    useform(MAIN);
    config_count_lines(w);
    bool show = true, load = true;
    for (;;) {
        show_page_numbers(w);
        if (show) {
            // An empty page is not drawn again at row 1: with no key in its slots,
            // config_show_page would go back to the first line of the configuration while the page
            // number stayed.
            if (!(w.row == 1 && w.page_empty)) config_show_page(w);
            show = false;
        }
        if (load) {
            load_row(w);
            load = false;
        }
        int key;
        char wh[3] = {}, product[21] = {};
        // Filled from w.line and not from the stored copy, so an item picked with F2 or F4, or
        // typed and refused, is still there when the loop comes round without loading the row.
        field_set(wh, text(w.line.warehouse));
        field_set(product, text(w.line.product));
        if (w.enquiry) {
            fkeys(fmsg("f1_f3_f6"));
            allowkey({1, 3, 6});
            key = getkey();
            allowkey({0});
        } else {
            fkeys(fmsg("f1_f9"), fmsg(w.stock ? "f2_f3_f4_f5_f6_f7" : "f2_f3_f5_f6_f7"));
            allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
            usefield(1, "warehouse", w.row, field_ref(wh, sizeof wh));
            usefield(2, "product", w.row, field_ref(product, sizeof product));
            key = newget(1, 0);
            allowkey({0});
            // A return of 0 from the entry counts as F9, so it accepts the row as well.
            if (key == 0) key = 9;
        }
        // Taken at once, before a browse or another form can move fieldnum; browse_row needs the
        // field the cursor was on when F2 was pressed.
        const int field = fieldnum;
        switch (key) {
        case 1:
            return;
        case 2:
            browse_row(w, wh, sizeof wh, product, sizeof product, field);
            useform(MAIN);
            if (fnkey == 1) continue;  // nothing chosen: the row stays as it is
            putarray(MAIN, "warehouse", w.row, wh);
            putarray(MAIN, "product", w.row, product);
            field_set(w.line.warehouse, wh);
            field_set(w.line.product, product);
            continue;
        case 3:
            w.page_empty = false;
            config_count_lines(w);
            show = load = true;
            continue;
        case 4:
            if (w.stock && alternatives(w, wh, sizeof wh, product, sizeof product)) {
                field_set(w.line.warehouse, wh);
                field_set(w.line.product, product);
                putarray(MAIN, "warehouse", w.row, wh);
                putarray(MAIN, "product", w.row, product);
                continue;
            }
            show_row(w, w.row, w.as_read, w.as_read_x);
            continue;
        case 5:
            show_row(w, w.row, w.as_read, w.as_read_x);
            if (!w.new_row && !w.page_empty) {
                delete_row(w);
                blank_row(w.row);
                next_row(w, show, load);
            }
            continue;
        case 6:
            // A filled last slot means the page is full and another may follow. After exactly 10
            // lines of 10 rows F6 leads to an empty page, ready for new lines, and page_empty then
            // stops F6 from going further.
            if (!w.page_empty && w.slots[w.rows - 1][0]) {
                ++w.page;
                w.row = 1;
                show = load = true;
            } else if (w.enquiry) {
                bell();
            }
            continue;
        case 7:
            // F7 drops what was typed on a stored line and moves on. On a new row it does nothing,
            // so no gap is left between the lines on the screen.
            if (!w.new_row) {
                show_row(w, w.row, w.as_read, w.as_read_x);
                next_row(w, show, load);
            }
            continue;
        case 9: {
            const accepted a = accept_row(w, wh, std::string(rtrim(product)), show, load);
            useform(MAIN);
            if (a == accepted::written) {
                // Shows the row as written, since the details form and a successor may have
                // changed what was typed.
                show_row(w, w.row, w.line, w.line_x);
                w.page_empty = false;
                next_row(w, show, load);
            } else if (a == accepted::refused) {
                // The row stays as typed for correction.
                field_set(w.line.warehouse, wh);
                field_set(w.line.product, product);
                putarray(MAIN, "warehouse", w.row, wh);
                putarray(MAIN, "product", w.row, product);
            }
            continue;
        }
        default:
            continue;
        }
    }
}
