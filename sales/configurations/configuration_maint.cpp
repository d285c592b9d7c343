// The configuration maintenance program: code entry, header, lines screen
// and release as a table of steps; the copy of a configuration under a new
// code, its print, and the configuration browse.
#include "sales/configurations/configuration_maint.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/sales_orders/sales_orders.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/configurations/configuration_work.h"
#include "tables/common_browses.h"

namespace {

constexpr const char* MAIN = "main";

// The value comes back as a trimmed copy, and a null from syskey_get turns into an empty string,
// so callers can compare the text without a null check.
std::string key_text(const char* value) {
    const char* v = syskey_get(value, "00");
    return std::string(rtrim(v ? v : ""));
}

std::string upper(std::string s) {
    // The cast to unsigned char comes first because std::toupper is undefined for negative values,
    // which a plain char above 127 may be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void read_settings(config_work& w) {
    w.stock = !key_text("ST_INSTAL").empty() && std::toupper(static_cast<unsigned char>(key_text("ST_INSTAL")[0])) == 'Y';
    const std::string multi = upper(key_text("OPMULTUNIT"));
    // Multiple units count only together with stock: "MULTIPLE" or "YES", in either case, leaves
    // multi_unit false when ST_INSTAL does not start with Y.
    w.multi_unit = w.stock && (multi == "MULTIPLE" || multi == "YES");
    w.qty_dp = std::atoi(key_text("STQTYDEC").c_str());
    // A setting outside 0 to 9 falls back to 0 and is not clamped, so "12" gives 0, not 9. A blank
    // or non-numeric text also gives 0, through atoi.
    if (w.qty_dp < 0 || w.qty_dp > 9) w.qty_dp = 0;
    w.extended = using_da0431() != 0;
}

// All opens are tried before any result is looked at, so a false return can leave some tables
// open; the caller then runs close_tables. Header and lines are opened in slot 2, the others in
// slot 1.
bool open_tables(config_work& w) {
    w.header_h = FileOpen(CONFIG_HEADER_FILE, 2);
    w.line_h = FileOpen(CONFIG_LINE_FILE, 2);
    w.service_h = FileOpen(7, 1);
    w.comment_h = FileOpen(23, 1);
    if (w.stock) {
        w.warehouse_h = FileOpen(15, 1);
        w.stock_h = FileOpen(8, 1);
    }
    // The warehouse and stock handles are tested only with stock on, since without it they were
    // not opened here and say nothing about success.
    return w.header_h >= 0 && w.line_h >= 0 && w.service_h >= 0 && w.comment_h >= 0 &&
           (!w.stock || (w.warehouse_h >= 0 && w.stock_h >= 0));
}

void close_tables() {
    // These file and slot pairs repeat the ones in open_tables, so a table added there needs its
    // pair here too. The first pair is spelled out because the list's type is deduced from it; the
    // bare braces after it cannot supply one.
    for (auto [file, slot] : {std::pair{CONFIG_HEADER_FILE, 2}, {CONFIG_LINE_FILE, 2}, {7, 1}, {23, 1}, {15, 1}, {8, 1}})
        FileClose(file, slot);
}

// The description indicator: blank or a code that holds no stock.
bool indicator_valid(const char* ind) {
    if (rtrim(field_text(ind, 3)).empty()) return true;
    return op_is_nonstock_wh(ind) != 0;
}

// Exactly one digit from 0 to 6 passes, followed by the end or a blank. "3" is accepted; "7", "12"
// and an empty field are refused, which is why a new header is written with "0".
bool decimals_valid(const char* dp) { return dp[0] >= '0' && dp[0] <= '6' && (dp[1] == 0 || dp[1] == ' '); }

void show_header(const config_work& w) {
    putfield(MAIN, "config_code", rtrim(field_text(w.header.code)));
    putfield(MAIN, "description", rtrim(field_text(w.header.description)));
    putfield(MAIN, "desc_ind", rtrim(field_text(w.header.description_ind)));
    putfield(MAIN, "dp", rtrim(field_text(w.header.decimal_places)));
}

// w.code is emptied along with the screen. A blank code at the next entry makes read_header walk
// on, so w.walked is left alone here.
void clear_header(config_work& w) {
    field_set(w.code, "");
    for (const char* f : {"config_code", "description", "desc_ind", "dp", "page_number", "total_pages"})
        putfield(MAIN, f, "");
}

void clear_rows(const config_work& w) {
    for (int r = 1; r <= w.rows; ++r)
        for (const char* f : {"warehouse", "product", "short_desc", "long_desc", "quantity", "attach_comment_to"})
            putarray(MAIN, f, r, "");
}

// Reads the header of the code with the run's lock; a blank code walks
// to the header after the last one walked to. 0 when it was read.
int read_header(config_work& w) {
    char key[RECORD_KEY_MAX + 1] = {};
    if (rtrim(field_text(w.code)).empty()) {
        ophdcon_row next{};
        int status;
        if (w.walked.empty()) {
            status = ARead(w.header_h, DBI_FIRST, nullptr, 1, 0, &next, sizeof next);
        } else {
            // To walk on, the handle is first placed on the last walked header and then moved with
            // DBI_NEXT. With A, B and C on file, blank entries give A, B, C, then the "eof"
            // message.
            std::snprintf(key, sizeof key, "%s", w.walked.c_str());
            ARead(w.header_h, DBI_EQUAL, key, 1, 0, nullptr, 0);
            status = ARead(w.header_h, DBI_NEXT, nullptr, 1, 0, &next, sizeof next);
        }
        if (status < 0) {
            // Forgetting the walked code at the end makes the next blank entry start again from
            // the first header.
            w.walked.clear();
            fpopmsg("eof");
            return ENDFILE;
        }
        w.walked = config_code_key(next.code);
        field_set(w.code, rtrim(field_text(next.code)));
    }
    std::snprintf(key, sizeof key, "%s", config_code_key(w.code).c_str());
    // The walk above reads without a lock; this second read by the full key takes the run's lock
    // and fills w.header, for typed and walked codes alike. Only LOCKED gets a message here,
    // because header_load decides what a MISSING header means.
    const int status = ARead(w.header_h, DBI_EQUAL, key, 1, w.lock, &w.header, sizeof w.header);
    if (status == LOCKED) fpopmsg("record_locked", rtrim(field_text(w.code)));
    return status;
}

// Step 0: the code (the parameter in enquiry).
int code_entry(config_work& w) {
    // In an enquiry configuration_maint has already put the code into w.code, so the form is not
    // asked.
    if (w.enquiry) return 1;
    useform(MAIN);
    fkeys(fmsg("f1_f2_f9"));
    allowkey({1, 2, 9, 0});
    usefield(1, "config_code", 0, field_ref(w.code, sizeof w.code));
    for (;;) {
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) return -1;
        if (key == 2) {
            char chosen[21] = {};
            std::snprintf(chosen, sizeof chosen, "%s", w.code);
            if (!config_browse(chosen, sizeof chosen)) {
                // The allowed keys were reset to 0 right after newget, so they have to be set
                // again before the loop asks once more.
                allowkey({1, 2, 9, 0});
                continue;
            }
            field_set(w.code, rtrim(chosen));
        }
        return 1;
    }
}

// Step 1: a configuration code may not be a service code.
int service_check(config_work& w) {
    // A blank code has nothing to compare yet: read_header picks the code in the next step.
    if (rtrim(field_text(w.code)).empty()) return 2;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", w.code);
    opserv_row service{};
    // Not finding the service is the normal outcome, so errcode is put back afterwards and the
    // lookup leaves no trace for later code that tests it.
    const int kept = errcode;
    const bool found = ARead(w.service_h, DBI_EQUAL, key, 1, 0, &service, sizeof service) >= 0;
    errcode = kept;
    if (found) {
        fpopmsg("service_exists", rtrim(field_text(w.code)));
        return w.enquiry ? -1 : 0;
    }
    return 2;
}

// Step 2: the header read, or written for a new code.
int header_load(config_work& w) {
    // Reset on each load, otherwise a configuration opened after a new one would still count as
    // new and F1 in header_entry would erase it.
    w.new_config = false;
    const int status = read_header(w);
    if (status >= 0) {
        show_header(w);
        config_count_lines(w);
        config_show_page(w);
        return 3;
    }
    // Outside enquiry a MISSING header goes on to be created. Any other failure, such as LOCKED or
    // ENDFILE, has had its handling in read_header and returns to code entry; in enquiry every
    // failure ends the run.
    if (status != MISSING || w.enquiry) {
        if (status == MISSING) fpopmsg("config_not_on_file", rtrim(field_text(w.code)));
        return w.enquiry ? -1 : 0;
    }
    ophdcon_row fresh{};
    field_set(fresh.code, config_code_key(w.code));
    field_set(fresh.decimal_places, "0");
    if (AWrite(w.header_h, &fresh, sizeof fresh, 1) < 0) {
        fpopmsg("write_error", errcode);
        return 0;
    }
    // The new header is already on file at this point, before anything is entered. The flag lets
    // header_entry erase it again on F1. The read that follows fetches the row back under the
    // run's lock.
    w.new_config = true;
    if (read_header(w) < 0) return 0;
    show_header(w);
    config_count_lines(w);
    config_show_page(w);
    return 3;
}

bool erase_configuration(config_work& w) {
    dbi_transaction t;
    // The keys are collected before the first erase, so removing rows cannot disturb the walk that
    // finds them. Each early return leaves the transaction without its commit.
    for (const std::string& k : config_line_keys(w.line_h, config_code_key(w.header.code))) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", k.c_str());
        opdtcon_row row{};
        // AErase is given no key, just the handle, so the line is read by its key, with lock 1,
        // immediately before. The extended erase receives the key itself.
        if (ARead(w.line_h, DBI_EQUAL, key, 1, 1, &row, sizeof row) < 0) return false;
        if (w.extended) {
            FXMarkColumns(CONFIG_LINE_FILE, CONFIG_LINE_X_FILE);
            if (FileErasex(CONFIG_LINE_FILE, 2, w.line_h, key, 1) < 0 || errcode < 0) return false;
        } else if (AErase(w.line_h) < 0) {
            return false;
        }
    }
    // This relies on header_h still standing on the configuration's header; the loop above works
    // through line_h and leaves it there. Do not put another read on header_h before this.
    if (AErase(w.header_h) < 0) return false;
    return t.commit() >= 0;
}

void copy_configuration(config_work& w);
void print_configuration(config_work& w);

// Step 3: the header fields, or only shown in enquiry.
int header_entry(config_work& w) {
    if (w.enquiry) return 4;
    useform(MAIN);
    // Entry goes into local buffers and reaches w.header only after the checks, so a refused value
    // stays on the form for correction while the header keeps its old one.
    char ind[3] = {}, desc[41] = {}, dp[2] = {};
    field_set(ind, rtrim(field_text(w.header.description_ind)));
    field_set(desc, rtrim(field_text(w.header.description)));
    field_set(dp, rtrim(field_text(w.header.decimal_places)));
    int start = 1;
    for (;;) {
        fkeys(fmsg(w.new_config ? "f1_f9" : "f1_f5_f8_f9_f10"));
        // A header just created offers neither copy, print nor delete; F1 is the way to drop it.
        if (w.new_config) allowkey({1, 9, 0});
        else allowkey({1, 5, 8, 9, 10, 0});
        usefield(1, "desc_ind", 0, field_ref(ind, sizeof ind));
        usefield(2, "description", 0, field_ref(desc, sizeof desc));
        usefield(3, "dp", 0, field_ref(dp, sizeof dp));
        int key = newget(start, 0);
        allowkey({0});
        start = 1;
        // Finishing the form with key 0 counts as F9, so it is checked and written the same way.
        if (key == 0) key = 9;
        // F1 and F5 skip the checks, so the user can leave or delete with an invalid field on the
        // form. Copy and print work from w.header and so see the values just entered, even though
        // nothing has been written yet.
        if (key == 8 || key == 9 || key == 10) {
            if (!indicator_valid(ind)) {
                fpopmsg("invalid_ind", ind);
                start = 1;
                continue;
            }
            if (!decimals_valid(dp)) {
                fpopmsg("invalid_dp", dp);
                start = 3;
                continue;
            }
            field_set(w.header.description_ind, rtrim(ind));
            field_set(w.header.description, rtrim(desc));
            field_set(w.header.decimal_places, dp);
        }
        switch (key) {
        case 8:
            copy_configuration(w);
            // After the copy the step leaves as if F1 had been pressed. The erase under F1 cannot
            // hit the source, because F8 is not allowed while new_config is set.
            key = 1;
            break;
        case 10:
            print_configuration(w);
            continue;
        case 9: {
            if (ARewrite(w.header_h, &w.header, sizeof w.header, 1) < 0) {
                fpopmsg("write_error", errcode);
                continue;
            }
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%s", config_code_key(w.header.code).c_str());
            // The row is read back with the run's lock after the rewrite, so the lines step starts
            // from the stored header. If that fails, the run goes back to code entry without
            // opening the lines.
            const int status = ARead(w.header_h, DBI_EQUAL, k, 1, w.lock, &w.header, sizeof w.header);
            if (status < 0) {
                fpopmsg(status == LOCKED ? "record_locked" : "read_error", rtrim(field_text(w.header.code)));
                return 0;
            }
            show_header(w);
            return 4;
        }
        case 5:
            // Declining the confirmation, like a failed delete, still lets the header go and
            // returns to code entry.
            if (!w.new_config && AConfirmErase(w.header_h, 0, 0)) {
                if (!erase_configuration(w)) fpopmsg("delete_error", errcode);
            }
            dbi_unlock(w.header_h, 0);
            clear_header(w);
            clear_rows(w);
            return 0;
        default:
            break;
        }
        if (key == 1) {
            if (w.new_config) {
                if (AErase(w.header_h) < 0) fpopmsg("delete_error", errcode);
            }
            dbi_unlock(w.header_h, 0);
            clear_header(w);
            clear_rows(w);
            return 0;
        }
    }
}

// Step 4: the lines.
int lines_step(config_work& w) {
    config_lines_screen(w);
    // An enquiry ends here and skips release; it read its header with lock 0.
    return w.enquiry ? -1 : 5;
}

// Step 5: the header let go.
int release(config_work& w) {
    dbi_unlock(w.header_h, 0);
    clear_header(w);
    clear_rows(w);
    return 0;
}

// ---------------------------------------------------------------- copy

void copy_configuration(config_work& w) {
    // The source key is kept apart because header_h moves to other codes below, and this key is
    // what brings it back at the end.
    const std::string source = config_code_key(w.header.code);
    saveapp();
    openform("copy_config");
    putfield("copy_config", "from_code", rtrim(field_text(w.header.code)));
    putfield("copy_config", "from_desc", rtrim(field_text(w.header.description)));
    putfield("copy_config", "from_descind", rtrim(field_text(w.header.description_ind)));
    putfield("copy_config", "from_dp", rtrim(field_text(w.header.decimal_places)));
    char code[21] = {}, desc[41] = {}, ind[3] = {}, dp[2] = {};
    field_set(desc, rtrim(field_text(w.header.description)));
    field_set(ind, rtrim(field_text(w.header.description_ind)));
    field_set(dp, rtrim(field_text(w.header.decimal_places)));
    for (;;) {
        fkeys(fmsg("f1_f9"));
        allowkey({1, 9, 0});
        usefield(1, "to_code", 0, field_ref(code, sizeof code));
        usefield(2, "to_desc", 0, field_ref(desc, sizeof desc));
        usefield(3, "to_descind", 0, field_ref(ind, sizeof ind));
        usefield(4, "to_dp", 0, field_ref(dp, sizeof dp));
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        if (rtrim(field_text(code)).empty()) {
            fpopmsg("blank_code");
            continue;
        }
        if (!indicator_valid(ind)) {
            fpopmsg("invalid_ind", ind);
            continue;
        }
        if (!decimals_valid(dp)) {
            fpopmsg("invalid_dp", dp);
            continue;
        }
        const std::string target = config_code_key(code);
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", target.c_str());
        ophdcon_row there{};
        // Copying a configuration onto itself is refused here as well, since the source is on file
        // under that key.
        if (ARead(w.header_h, DBI_EQUAL, k, 1, 0, &there, sizeof there) >= 0) {
            fpopmsg("on_file", rtrim(code));
            continue;
        }
        bool copied = false;
        {
            // The target with all its lines or nothing of it.
            dbi_transaction t;
            ophdcon_row fresh{};
            field_set(fresh.code, target);
            field_set(fresh.description, rtrim(desc));
            field_set(fresh.description_ind, rtrim(ind));
            field_set(fresh.decimal_places, dp);
            // The code was free a moment ago, but another user may have written it since, so a
            // failed write is reported as "on_file". The continue leaves the block without a
            // commit and keeps the typed code on the form.
            if (AWrite(w.header_h, &fresh, sizeof fresh, 0) < 0) {
                fpopmsg("on_file", rtrim(code));
                continue;
            }
            bool ok = true;
            // The source keys are gathered before any line is written, so the new rows, which go
            // into the same table, cannot turn up in this loop.
            for (const std::string& line_key : config_line_keys(w.line_h, source)) {
                opdtcon_row row{};
                opdtcon_x x{};
                if (!config_read_line(w, line_key.c_str(), row, x, 0)) {
                    ok = false;
                    break;
                }
                char nk[26];
                // The first 20 characters of the key become the target code and the last four are
                // kept, so lines hold their numbering. For target "AB" and a line ending in "0003"
                // the key is "AB", 18 blanks, "0003". The .4 limit stops the read at the end of
                // the four characters.
                std::snprintf(nk, sizeof nk, "%-20.20s%.4s", target.c_str(), row.line_key + 20);
                field_set(row.line_key, nk);
                int status;
                if (w.extended) {
                    FXMarkColumns(CONFIG_LINE_FILE, CONFIG_LINE_X_FILE);
                    status = FileWritex(CONFIG_LINE_FILE, 2, w.line_h, &row, &x, 1, sizeof row, sizeof x);
                } else {
                    status = AWrite(w.line_h, &row, sizeof row, 1);
                }
                if (status < 0 || errcode < 0) {
                    ok = false;
                    break;
                }
            }
            if (ok && t.commit() >= 0) copied = true;
            else fpopmsg("write_error", errcode);
        }
        if (copied) fpopmsg("code_copied", rtrim(code));
        // Clearing the code readies the form for another copy with the same description, indicator
        // and decimals; F1 ends the loop.
        field_set(code, "");
    }
    closform("copy_config");
    restapp();
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", source.c_str());
    // The checks and writes for the targets used header_h too, so the source header is read again
    // to restore the handle's position, the run's lock and w.header. Header entries that were not
    // written before F8 are lost with this read.
    ARead(w.header_h, DBI_EQUAL, k, 1, w.lock, &w.header, sizeof w.header);
}

// ---------------------------------------------------------------- print

std::string quantity_text(double q, int dp) {
    char b[64];
    // Right-aligned in 20 characters: 12.5 with dp 2 gives "12.50" after 15 blanks. A longer
    // number widens the text, and snprintf cuts it at 63 characters.
    std::snprintf(b, sizeof b, "%20.*f", dp, q);
    return b;
}

void print_configuration(config_work& w) {
    if (spoolopn(4, getprog()) < 0) return;
    useprint("print_form");
    printfld("header", "config_code", std::string(rtrim(field_text(w.header.code))), "descind",
             std::string(rtrim(field_text(w.header.description_ind))), "desc",
             std::string(rtrim(field_text(w.header.description))), "dp",
             std::string(rtrim(field_text(w.header.decimal_places))), "attach_comment_p",
             w.extended ? fmsg("attach_comment_p") : std::string());
    for (const std::string& k : config_line_keys(w.line_h, config_code_key(w.header.code))) {
        opdtcon_row row{};
        opdtcon_x x{};
        // A line that cannot be read is left out and the print carries on with the next.
        if (!config_read_line(w, k.c_str(), row, x, 0)) continue;
        const std::string wh(rtrim(field_text(row.warehouse))), product(rtrim(field_text(row.product)));
        const std::string long_desc(rtrim(field_text(row.long_desc))), short_desc(rtrim(field_text(row.short_desc)));
        // Type C prints as a comment without quantity, P as a product, and any other type as a
        // service. The attach_comment_to text is blank without the extension, because
        // config_read_line clears x.
        if (row.line_type == 'C') {
            printfld("detail_comment", "warehouse", wh, "product", product, "long_desc", long_desc, "attach_comment_to",
                     std::string(rtrim(field_text(x.attach_comment_to))));
        } else {
            printfld(row.line_type == 'P' ? "detail_product" : "detail_service", "warehouse", wh, "product",
                     product, "long_desc", long_desc, "short_desc", short_desc, "quantity",
                     quantity_text(row.quantity, config_row_decimals(w, row)));
        }
    }
    endprint();
    spoolcl();
    fpopmsg("config_printed");
}

// ---------------------------------------------------------------- browse

ophdcon_row browse_row{};

// F8 of the browse: the enquiry of the row under the cursor.
int browse_enquiry() {
    const std::string code(rtrim(field_text(browse_row.code)));
    configuration_maint(code.c_str());
    // The enquiry opened and closed a form under the same name, so the main form is selected again
    // before returning to the browse.
    useform(MAIN);
    return 0;
}

}  // namespace

// Gives exactly 20 characters: a short code is padded with blanks, a longer one is cut, and null
// gives 20 blanks. Header keys and the front of line keys are built this way, so comparisons
// depend on the padding.
std::string config_code_key(const char* code) {
    char k[21];
    std::snprintf(k, sizeof k, "%-20.20s", code ? code : "");
    return k;
}

std::vector<std::string> config_line_keys(int line_handle, const std::string& code) {
    std::vector<std::string> keys;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", code.c_str());
    const int kept = errcode;
    // This read with the bare code serves to place the handle, and its result is ignored. The
    // DBI_NEXT reads then collect keys until the first 20 characters differ or a read fails.
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdtcon_row row{};
    while (ARead(line_handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(row.line_key, key, 20) == 0)
        keys.emplace_back(row.line_key, 24);
    // The walk can end on a failed read, and callers such as the copy test errcode afterwards, so
    // the earlier value is restored.
    errcode = kept;
    return keys;
}

bool config_read_line(config_work& w, const char* key, opdtcon_row& row, opdtcon_x& x, int lock) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    // Cleared first, so that without the extension the caller gets an empty x and not one left
    // from another line.
    x = opdtcon_x{};
    if (w.extended) {
        FXMarkColumns(CONFIG_LINE_FILE, CONFIG_LINE_X_FILE);
        // The two calls report success differently: FileReadx by a nonzero result with errcode not
        // negative, ARead by a result of 0 or more.
        return FileReadx(CONFIG_LINE_FILE, 2, w.line_h, 'D', 1, k, lock, &row, &x, 0, sizeof row, sizeof x) != 0 &&
               errcode >= 0;
    }
    return ARead(w.line_h, DBI_EQUAL, k, 1, lock, &row, sizeof row) >= 0;
}

// The key goes in as the starting position and comes back as the chosen code. Returns -1 when a
// row was chosen with F9; any other key, or a failed open, gives 0 and leaves the key untouched.
int config_browse(char* key, size_t size) {
    app_context_scope app("op", "configuration_maint", 10);
    const int h = FileOpen(CONFIG_HEADER_FILE, 2);
    if (h < 0) return 0;
    ophdcon_row& row = browse_row;
    row = ophdcon_row{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-20.20s", key);
    brformat(1, fmsg("con_code"), BR_TEXT, 20, offsetof(ophdcon_row, code));
    brformat(2, fmsg("desc_ind"), BR_TEXT, 2, offsetof(ophdcon_row, description_ind));
    brformat(3, fmsg("desc"), BR_TEXT, 40, offsetof(ophdcon_row, description));
    brformat(4, fmsg("decimal_places"), BR_TEXT, 1, offsetof(ophdcon_row, decimal_places));
    BrTitle(fmsg("config_browse"));
    brmsg(2, fmsg("f8_enquiry"));
    brfunc(8, browse_enquiry);
    const int kept = errcode;
    browse(4, h, k, 20, 1, &row, sizeof row);
    errcode = kept;
    if (gotkey != 9) return 0;
    // rtrim's result is copied into a std::string to get the terminator that %s needs.
    std::snprintf(key, size, "%s", std::string(rtrim(field_text(row.code))).c_str());
    return -1;
}

int configuration_maint(const char* code) {
    // A code that is not blank makes the run an enquiry, without locks or header entry. Null or
    // blanks start maintenance.
    const bool enquiry = code && !rtrim(code).empty();
    app_context_scope app("op", "configuration_maint", 10);
    config_work w;
    w.enquiry = enquiry;
    w.lock = enquiry ? 0 : 1;
    if (enquiry) field_set(w.code, rtrim(code));
    read_settings(w);
    if (!enquiry) blkscn();
    header(fmsg(enquiry ? "enquiry_title" : "title"));
    openform(MAIN);
    int first = 0, last = 0;
    arraylim("warehouse", &first, &last);
    // Rows must be numbered from 1, since clear_rows counts from 1 to w.rows, and the form may
    // hold at most 20.
    if (first != 1 || last < 1 || last > 20) {
        fpopmsg("invalid_setup");
        closform(MAIN);
        if (enquiry) return 0;
        finish(1);
    }
    w.rows = last;
    if (!open_tables(w)) {
        fpopmsg("open_error", errcode);
        closform(MAIN);
        close_tables();
        if (enquiry) return 0;
        finish(1);
    }
    using step_fn = int (*)(config_work&);
    // Each step returns the index of the next, so the order here must match the numbers in the
    // return statements. A maintenance run goes 0, 1, 2, 3, 4, 5 and back to 0 for the next code,
    // until F1 at code entry returns -1. An enquiry goes 0 to 4 and then ends.
    static const step_fn steps[] = {code_entry, service_check, header_load, header_entry, lines_step, release};
    for (int step = 0; step >= 0 && step < 6;) step = steps[step](w);
    closform(MAIN);
    // An enquiry returns to its caller before close_tables and finish. browse_enquiry calls it
    // while config_browse is still browsing the header file, opened in the same slot 2.
    if (enquiry) return 0;
    close_tables();
    finish(0);
    return 0;
}

int configuration_maint_program(program_params params) { return configuration_maint(params[0]); }
