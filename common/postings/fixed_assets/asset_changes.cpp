// Carrying out one pending asset template against the asset master: an
// addition (a new asset or an add-on), a disposal or an adjustment, with
// the asset numbers of FALASTNO, the sub-numbers of add-ons, the history,
// the change audit and the log print.
//
// Each operation makes its checks first, without writing, so that a
// template that cannot be carried out leaves the caller's transaction as it
// was; its writes then go into one transaction (joined to the caller's),
// and the audit text file gains the asset's number once that has committed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "extensions/projects_works.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/fixed_assets.h"

namespace {

constexpr int ORDER_HEADER_FILE = 44;
constexpr int ORDER_DATE_AT = 262;      // eight characters of the order header
constexpr int ORDER_CUSTOMER_AT = 22;   // ten characters of the order header
// A double holds whole numbers exactly far beyond ten digits, so counting up in steps of 1 stays
// exact as far as this limit.
constexpr double LAST_NUMBER = 9999999999.0;  // ten digits

// The order header of an order key (first ten characters), or false.
bool order_header(const char* order_key, char* header, int length) {
    // The read takes no lock, and a caller must treat the buffer as filled only when the result is
    // true.
    const int h = FileOpen(ORDER_HEADER_FILE, 1);
    if (h < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is cut or padded with blanks to exactly ten characters, so "AB12" is looked up as
    // "AB12" and six blanks.
    std::snprintf(key, sizeof key, "%-10.10s", order_key);
    return ARead(h, DBI_EQUAL, key, 1, 0, header, length) >= 0;
}

// The width in the format supplies the blank padding, so callers pass one such as "%-8.8s" that
// suits the field. A null value is stored as an empty text.
void put_text(char* field, size_t width, const char* format, const char* value) {
    fa_put(field, width, fa_fmt(format, value ? value : ""));
}

// Copies the nine analysis fields and five memo lines between rows.
void copy_texts(char* analysis_to, const char* analysis_from, char* memo_to, const char* memo_from) {
    // Analysis fields lie 12 bytes apart with 10 bytes of text each. The text is first padded with
    // blanks to 10, then the whole slot is zeroed, so the two spare bytes end up as zeros instead
    // of keeping old content.
    for (int i = 0; i < 9; ++i) {
        char field[16];
        std::snprintf(field, sizeof field, "%-10.10s", std::string(field_text(analysis_from + 12 * i, 10)).c_str());
        std::memset(analysis_to + 12 * i, 0, 12);
        std::memcpy(analysis_to + 12 * i, field, 10);
    }
    // Memo lines follow the same scheme with slots of 40 bytes, of which 38 are text.
    for (int i = 0; i < 5; ++i) {
        char field[48];
        std::snprintf(field, sizeof field, "%-38.38s", std::string(field_text(memo_from + 40 * i, 38)).c_str());
        std::memset(memo_to + 40 * i, 0, 40);
        std::memcpy(memo_to + 40 * i, field, 38);
    }
}

// Appends a line to a text file of the register directory.
void audit_file_append(const fa_context& ctx, const char* file, const std::string& number) {
    // The path is worked out now and captured by value together with the number, because the
    // lambda can run after the caller's context and strings have gone. If the text file cannot be
    // opened the line is dropped quietly: by then the asset change has been committed and cannot
    // be refused.
    const std::string path = fa_path(ctx.fa_dir, file);
    dbi_after_commit([path, number] {
        FILE* f = path.empty() ? nullptr : topen(path.c_str(), "a");
        if (!f) return;
        std::fprintf(f, "%s\n", number.c_str());
        tclose(f);
    });
}

// A history row of the asset in the current history period.
int history_write(const fa_context& ctx, const char* number, const char* type, const std::string& narrative,
                  double amount, double amount2) {
    // A register without history gives 0, which callers take as success since they test for a
    // negative status.
    if (!ctx.history) return 0;
    const std::string path = fa_path(ctx.fa_dir, "fahist.m");
    const dbi_handle h(path.empty() ? DBI_ERROR : dbi_open(path.c_str(), 1, 0, 1));
    // The error goes into errcode as well as the result, and a handle that is not open gives a
    // negative value in either case, so the caller aborts its transaction.
    if (!h.ok()) return errcode = h.get() < 0 ? h.get() : DBI_ERROR;
    fahist_row row{};
    // The key is the asset number padded to 14 characters followed by the five-character period.
    // An adjustment with several changes writes several rows under this same key, so the key does
    // not identify a single row.
    std::snprintf(row.hist_key, sizeof row.hist_key, "%-14.14s%-5.5s", number, ctx.history_period);
    field_set(row.type, type);
    // Narratives are cut to 30 characters here; the formats used by the callers are laid out to
    // fit that width.
    field_set(row.narrative, narrative.substr(0, 30));
    row.amount = amount;
    row.amount2 = amount2;
    return dbi_write(h.get(), &row, static_cast<int>(sizeof row), 0);
}

// The FALASTNO row read with lock through its own sysdir.m handle, waiting
// while another user holds it.
struct last_number {
    // The row lock belongs to this handle, so the object must stay alive from last_number_read
    // until the new value has been written and committed. Letting it go out of scope earlier would
    // let another user read the same last number.
    dbi_handle sysdir;
    // The whole row is kept because last_number_write changes its value field and rewrites the
    // rest as it was read.
    sysdir_rec row{};
    double value = 0;
};

// On true the FALASTNO row is locked and its number is in last.value; on false the handle is
// closed and nothing is locked. Callers must stop on false, as last.value then says nothing about
// the stored number.
bool last_number_read(last_number& last, const char* wait_message) {
    AOpen("sysdir.m", nullptr, 1, last.sysdir.out(), 1, 0);
    if (!last.sysdir.ok()) {
        fpopmsg("invalid_falastno");
        return false;
    }
    char key[16] = "FALASTNO";
    const int status = fa_wait_read(
        [&] { return dbi_read(last.sysdir.get(), DBI_EQUAL, key, 1, 1, &last.row, static_cast<int>(sizeof last.row)); },
        wait_message, "FALASTNO");
    if (status < 0) {
        // LOCKED means the wait for the other user was given up, which is not a damaged row, so
        // the "invalid_falastno" message is left out.
        if (status != LOCKED) fpopmsg("invalid_falastno");
        last.sysdir.reset();
        return false;
    }
    // The number is stored as text. A field with no digits reads as 0, so numbering then begins at
    // 1.
    last.value = std::atof(std::string(field_text(last.row.value, sizeof last.row.value)).c_str());
    // A negative number is put right by the clerk; F1 leaves. A run
    // without a user cannot put it right.
    while (last.value < 0) {
        // With no one to correct the row the loop would read the same negative number again and
        // again, so an unattended run prints the message and gives up.
        if (!user_present()) {
            printlog(fmsg("last_no_inv"));
            last.sysdir.reset();
            return false;
        }
        fpopmsg("last_no_inv");
        if (gotkey == 1) {
            last.sysdir.reset();
            return false;
        }
        dbi_unlock(last.sysdir.get(), 0);
        if (fa_wait_read([&] { return dbi_read(last.sysdir.get(), DBI_EQUAL, key, 1, 1, &last.row,
                                               static_cast<int>(sizeof last.row)); },
                         wait_message, "FALASTNO") < 0) {
            last.sysdir.reset();
            return false;
        }
        last.value = std::atof(std::string(field_text(last.row.value, sizeof last.row.value)).c_str());
    }
    return true;
}

// Call this after a successful last_number_read, with that object still alive and inside a
// transaction. With the format "%010.0f%20.20s" the value 123 becomes "0000000123" followed by
// twenty blanks, which overwrites whatever stood behind the number.
int last_number_write(last_number& last, double value, const char* format) {
    fa_put(last.row.value, sizeof last.row.value, fa_fmt(format, value, ""));
    return dbi_rewrt(last.sysdir.get(), &last.row, static_cast<int>(sizeof last.row), 0);
}

// The next value after the row's that no pending template (but own) uses;
// false (after "numbers_exhausted") when the ten digits run out.
bool next_unused(double& value, const fatemp_row* own, const fa_context& ctx) {
    // The value is both input and result: it goes in as the last number used and comes out as the
    // one to use. With 41 stored and 42 named by another pending template, the result is 43.
    // Nothing is written here and the asset master is not consulted, so the caller sees to both.
    for (;;) {
        value += 1;
        // The test comes before the number is formatted, since 10000000000 would need eleven
        // digits. 9999999999 itself can still be given out.
        if (value > LAST_NUMBER) {
            fpopmsg("numbers_exhausted", "FALASTNO");
            return false;
        }
        char number[32];
        std::snprintf(number, sizeof number, "%010.0f", value);
        if (!fa_template_number_used(own, 1, number, ctx.fa_dir)) return true;
    }
}

// Rewrites the template done, with the asset number.
int template_done(int handle, fatemp_row& t, const char* number) {
    // Status "1" marks the template as carried out, and fa_template_number_used passes over such
    // rows. The complete row is rewritten, so other changes the caller made to t are stored with
    // it, and the caller must still hold the lock from template_take.
    field_set(t.status, "1");
    put_text(t.asset_no, sizeof t.asset_no, "%-14.14s", number);
    return ARewrite(handle, &t, static_cast<int>(sizeof t), 0);
}

// The order number is the first ten characters of the reference, and a null reference gives an
// empty text.
std::string reference_order(const char* reference) {
    return std::string(reference ? reference : "").substr(0, 10);
}

// The invoice number is the ten characters from offset 14 of the reference. The length test
// matters because substr throws when the offset lies beyond the end; a reference of 14 characters
// or fewer gives an empty text.
std::string reference_invoice(const char* reference) {
    const std::string r(reference ? reference : "");
    return r.size() > 14 ? std::string(rtrim(r.substr(14, 10))) : "";
}

// Opens the templates for update and reads the template with wait; false
// (nothing held) when either fails.
bool template_take(dbi_handle& templates, const char* code, fatemp_row& t, fatemp_x& x, const fa_context& ctx) {
    // The template stays locked through the handle the caller passes in, so that handle has to
    // live until template_done has rewritten the row.
    if (!fa_template_open(templates.out(), 1, ctx.fa_dir, 1) || !templates.ok()) return false;
    const std::string shown = fa_text(code, 8);
    return fa_wait_read([&] { return fa_read_template(templates.get(), code, &t, &x, 1); }, "template_locked", shown) >= 0;
}

// Reads the asset a disposal or adjustment names, with lock; false after
// the pop-up when it is missing or disposed.
bool asset_take(int assets, const fatemp_row& t, famast_row& a, famast_x& ax, const char* module,
                const char* reference) {
    const std::string number = fa_text(t.asset_no, sizeof t.asset_no);
    const std::string code = fa_text(t.template_code, sizeof t.template_code);
    // The module decides how the reference is read and which messages are shown: "op" quotes an
    // order number, anything else an invoice number.
    const bool op = std::strcmp(module, "op") == 0;
    const std::string ref = op ? reference_order(reference) : reference_invoice(reference);
    const int status = fa_wait_read([&] { return fa_read_asset(assets, t.asset_no, &a, &ax, 1); }, "asset_locked", number);
    if (status < 0) {
        if (status != LOCKED) fpopmsg(op ? "asset_nonexists_op" : "asset_nonexists", ref, code, number);
        return false;
    }
    // A filled disposal date is what marks an asset as disposed. This test keeps an asset from
    // being disposed of twice or adjusted after its disposal.
    if (!fa_blank(field_text(a.disposal_date, sizeof a.disposal_date))) {
        fpopmsg(op ? "asset_disp_op" : "asset_disp", ref, code, number);
        return false;
    }
    return true;
}

// The format comes from the caller and must take exactly one double. With "%12.2f" the value
// 1234.5 becomes "1234.50" behind five blanks; the blanks are trimmed before the audit row is
// written.
std::string value_text(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The heading is cut to 18 characters, which leaves 12 of the 30 a history narrative holds: a
// blank, the sign and ten characters of amount, enough for 9999999.99. A rise is given a plus
// sign, while a fall brings its own minus, so 250 ends in "+250.00" and -250 in "-250.00".
std::string change_text(const char* message, double change) {
    char text[96];
    const std::string head = fmsg(message).substr(0, 18);
    if (change > 0) std::snprintf(text, sizeof text, "%s +%.2f", head.c_str(), change);
    else std::snprintf(text, sizeof text, "%s %.2f", head.c_str(), change);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- numbers

bool fa_template_number_used(const fatemp_row* own, int exclude_own, const char* number, const char* directory) {
    int h = -1;
    const std::string path = fa_path(directory, "fatemp.m");
    // If the templates cannot be opened, no template can claim the number and the answer is false.
    if (path.empty() || AOpen(path.c_str(), "fa_template", 0, &h, 0, 0) < 0 || h < 0) return false;
    const dbi_handle guard(h);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", number);
    const std::string wanted(rtrim(key));
    fatemp_row t{};
    // The scan runs along key 3, the asset number, from the wanted value onwards. Several
    // templates may carry the same number, so one that does not count must not end the search.
    for (int status = dbi_read(h, DBI_EQUAL, key, 3, 0, &t, static_cast<int>(sizeof t));
         status >= 0 || status == MISSING; status = dbi_read(h, DBI_NEXT, key, 3, 0, &t, static_cast<int>(sizeof t))) {
        // A MISSING status brought no row, so t is not looked at and the scan moves to the next
        // one.
        if (status == MISSING) continue;
        // Rows come in key order, so the first different number ends the search. The full number
        // is compared: an add-on such as "00000000420001" does not make "0000000042" used.
        if (fa_text(t.asset_no, sizeof t.asset_no) != wanted) break;
        // A template already carried out no longer reserves its number; the asset master answers
        // for that asset.
        if (t.status[0] == '1') continue;
        // With exclude_own set, the template being worked on does not block the number it holds
        // itself. Templates are told apart by their eight-character code.
        if (exclude_own && own && std::strncmp(t.template_code, own->template_code, 8) == 0) continue;
        return true;
    }
    return false;
}

// The row stays locked from the read to the commit, so two users cannot be given the same number.
// The number counts as used from then on, even if the caller makes no asset with it, unless an
// enclosing transaction is aborted. The buffer needs 11 characters, and the asset master is not
// checked here.
int fa_next_number_take(char* out, const fatemp_row* own, const fa_context& ctx) {
    const app_context_scope app("fa", "fa_integration", 10);
    last_number last;
    if (!last_number_read(last, "last_no_locked")) return 0;
    double value = last.value;
    if (!next_unused(value, own, ctx)) return 0;
    dbi_transaction txn;
    if (last_number_write(last, value, "%010.0f%20.20s") < 0 || txn.commit() < 0) {
        fpopmsg("key_write_failed", "FALASTNO", errcode);
        return 0;
    }
    std::snprintf(out, 11, "%010.0f", value);
    return 1;
}

// This shows the number after the stored one, for example "0000000042" when 41 is stored, but
// neither stores it nor compares it with the templates. The lock ends on return, so the number is
// not reserved and another caller may be given it.
int fa_next_number_peek(char* out) {
    const app_context_scope app("fa", "fa_integration", 10);
    last_number last;
    if (!last_number_read(last, "last_no_locked")) return 0;
    std::snprintf(out, 11, "%010.0f", last.value + 1);
    return 1;
}

int fa_next_number_template_free(char* out) {
    const app_context_scope app("fa", "fa_integration", 10);
    last_number last;
    if (!last_number_read(last, "record_locked")) return 0;
    const int templates = FileOpen(FA_TEMPLATE_FILE, 1);
    // Dropping any fraction makes sure that the steps of 1 below run over whole numbers.
    double value = std::floor(last.value);
    for (;;) {
        value += 1;
        if (value > LAST_NUMBER) {
            fpopmsg("numbers_exhausted", "FALASTNO");
            return 0;
        }
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%010.0f", value);
        char row[512];
        // Without the templates there is nothing to compare with, so the first candidate is
        // accepted.
        if (templates < 0) break;
        // The first read has no buffer and serves to position the file on key 3; the row that is
        // tested is the one the following NEXT read brings.
        dbi_read(templates, DBI_EQUAL, key, 3, 0, nullptr, 0);
        if (dbi_read(templates, DBI_NEXT, key, 3, 0, row, 500) < 0) break;
        fatemp_row t{};
        std::memcpy(&t, row, sizeof t);
        char number[16];
        std::snprintf(number, sizeof number, "%010.0f", value);
        // The comparison covers ten characters and ignores the status. So a template already
        // carried out, or one for an add-on of the same main number, also makes the number
        // unavailable, which is stricter than fa_template_number_used.
        if (fa_text(t.asset_no, 10) != number) break;
    }
    dbi_transaction txn;
    if (last_number_write(last, value, "%010.0f%20.20s") < 0 || txn.commit() < 0) {
        fpopmsg("key_write_failed", "FALASTNO", errcode);
        return 0;
    }
    std::snprintf(out, 11, "%010.0f", value);
    return 1;
}

namespace {

// True when a row of the handle carries the key under key number keyno.
bool key_taken(int handle, int keyno, const char* number) {
    // A negative handle, meaning the file is not open, counts as carrying no number at all. The
    // row is read to learn that it exists; its content is not used.
    if (handle < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", number);
    char row[700];
    return dbi_read(handle, DBI_EQUAL, key, keyno, 0, row, static_cast<int>(sizeof row)) >= 0;
}

}  // namespace

// This is the widest of the searches here: a number must be absent from the templates, whatever
// their status, and from the asset master. With 41 stored, 42 in a template and 43 in the master,
// 44 is stored and returned.
int fa_next_number_unused(char* out, const fa_context& ctx) {
    const app_context_scope app("fa", "fa_integration", 10);
    last_number last;
    if (!last_number_read(last, "record_locked")) return 0;
    dbi_handle templates;
    dbi_handle assets;
    fa_template_open(templates.out(), 0, ctx.fa_dir, 0);
    fa_master_open(assets.out(), 0, ctx.fa_dir, 0);
    double value = std::floor(last.value);
    for (;;) {
        value += 1;
        if (value > LAST_NUMBER) {
            fpopmsg("numbers_exhausted", "FALASTNO");
            return 0;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%010.0f", value);
        if (!key_taken(templates.get(), 3, number) && !key_taken(assets.get(), 1, number)) break;
    }
    dbi_transaction txn;
    if (last_number_write(last, value, "%010.0f%20.20s") < 0 || txn.commit() < 0) {
        fpopmsg("key_write_failed", "FALASTNO", errcode);
        return 0;
    }
    std::snprintf(out, 11, "%010.0f", value);
    return 1;
}

// The main asset's row holds the counter for its add-ons. It is read with lock, so two add-ons
// made at once get different sub-numbers. When called inside fa_asset_add's transaction, an abort
// there also takes the counter back. The output buffer needs five characters.
int fa_sub_number_next(const char* main_asset, char* out, const fa_context& ctx) {
    const app_context_scope app("fa", "fa_integration", 10);
    dbi_handle assets;
    fa_master_open(assets.out(), 1, ctx.fa_dir, 0);
    if (!assets.ok()) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", main_asset);
    famast_row a{};
    famast_x ax{};
    if (fa_wait_read([&] { return fa_read_asset(assets.get(), key, &a, &ax, 1); }, "asset_locked", std::string(rtrim(key))) < 0)
        return 0;
    // The old counter value is handed out and the next one is stored: a counter of 1 gives "0001"
    // and leaves 2 in the row.
    const int taken = a.next_sub;
    a.next_sub = taken + 1;
    dbi_transaction txn;
    if (ARewrite(assets.get(), &a, static_cast<int>(sizeof a), 0) < 0 || txn.commit() < 0) return 0;
    // The remainder keeps the text at four digits, which is the length copied below.
    const std::string sub = fa_fmt("%04d", taken % 10000);
    std::memcpy(out, sub.data(), 4);
    out[4] = '\0';
    return 1;
}

// ---------------------------------------------------------------- log

void fa_log_line(int log_print, const char* asset_no, const char* code, const char* reference, char kind,
                 const char* module, const char* const* texts) {
    const app_context_scope app("fa", "fa_integration", 10);
    // Log lines for disposals and adjustments depend on the da0476 setting, whereas additions are
    // logged without it.
    if ((kind == 'd' || kind == 'a') && !using_da0476()) return;
    const print_target_scope print(log_print, "sys_form");
    if (!print.active()) return;
    const std::string number(rtrim(asset_no ? asset_no : ""));
    const std::string template_code = fa_text(code ? code : "", 8);
    const bool op = module && std::strcmp(module, "op") == 0;
    const std::string ref = op ? reference_order(reference) : std::string(rtrim(reference ? reference : ""));
    // A kind other than 'n' or 'd' gets the adjustment heading.
    const char* first = kind == 'n' ? "log_fa1" : kind == 'd' ? "log_dispose1" : "log_adjust1";
    printfld("details", "message", fmsg(first, number, template_code));
    printfld("details", "message", op ? fmsg("log_fa2_op", ref) : fmsg("log_fa2", reference_invoice(reference)));
    // The three texts are the name of the change, the old value and the new value, in the order in
    // which fa_asset_adjust fills them.
    if (kind == 'a' && texts) printfld("details", "message", fmsg("log_adjust2", texts[0], texts[1], texts[2]));
}

// ---------------------------------------------------------------- addition

int fa_asset_add(const char* code, const char* reference, double divisor, const fa_context& ctx, int log_print) {
    // The number is settled before the transaction begins; then the asset, the FALASTNO row, the
    // template and the history are written together. Any failure on the way aborts all of them and
    // returns 0, so an asset cannot exist with its template still pending. The template lock is
    // held throughout, which stops another user from carrying out the same template.
    const app_context_scope app("fa", "fa_integration", 10);
    fatemp_row t{};
    fatemp_x tx{};
    dbi_handle templates;
    if (!template_take(templates, code, t, tx, ctx)) return 0;
    dbi_handle assets;
    fa_master_open(assets.out(), 1, ctx.fa_dir, 0);
    if (!assets.ok()) return 0;
    const bool da0476 = using_da0476() != 0;
    const std::string module = da0476 ? fa_text(tx.fat_module, sizeof tx.fat_module) : "pl";
    // Every link kind other than FA_LINK_NEW is treated as an add-on to an existing asset.
    const bool add_on = t.link_kind != FA_LINK_NEW;

    // The asset's number, found before anything is written.
    std::string number;
    std::string main_asset;
    // This is declared outside the branch that fills it so that the FALASTNO lock lasts until
    // after the commit.
    last_number last;
    // A negative value means that no number was drawn from FALASTNO, and the counter is then left
    // alone further down.
    double taken = -1;
    famast_row existing{};
    famast_x existing_x{};
    if (add_on) {
        // For an add-on the template's first ten characters name the main asset. Its existence is
        // checked here, but the sub-number has to wait for the transaction because taking it
        // rewrites the main asset.
        main_asset = std::string(field_text(t.asset_no, sizeof t.asset_no)).substr(0, 10);
        if (fa_read_asset(assets.get(), main_asset.c_str(), &existing, &existing_x, 0) < 0) {
            fpopmsg("asset_not_known", main_asset);
            return 0;
        }
    } else if (!fa_blank(field_text(t.asset_no, sizeof t.asset_no))) {
        // A number already on the template is used as it stands, provided that no asset has it
        // yet.
        if (fa_read_asset(assets.get(), t.asset_no, &existing, &existing_x, 0) >= 0) {
            fpopmsg("asset_exists");
            return 0;
        }
        number = fa_text(t.asset_no, sizeof t.asset_no);
    } else {
        if (!last_number_read(last, "last_no_locked")) {
            fpopmsg("error_gennext");
            return 0;
        }
        double value = last.value;
        for (int tries = 0;; ++tries) {
            // Here next_unused steps over numbers in pending templates and the read below over
            // numbers in the master. The loop tries 101 candidates, tries 0 to 100, before it
            // gives up, so a counter lying far behind the master does not cause an endless search.
            if (tries > 100) {
                fpopmsg("cant_genfanum");
                return 0;
            }
            if (!next_unused(value, &t, ctx)) {
                fpopmsg("error_gennext");
                return 0;
            }
            char candidate[16];
            std::snprintf(candidate, sizeof candidate, "%010.0f", value);
            if (fa_read_asset(assets.get(), candidate, &existing, &existing_x, 0) < 0) {
                number = candidate;
                taken = value;
                break;
            }
        }
    }

    // The order the template came from gives a missing date and the
    // customer's location.
    char header[1024] = {};
    // When there is no order, or da0476 is off, the date and location fallbacks below are not
    // applied.
    const bool have_order = da0476 && order_header(tx.fat_orderkey, header, static_cast<int>(sizeof header));

    dbi_transaction txn;
    if (add_on) {
        char sub[8] = {};
        // The call runs inside this transaction, so a later failure also undoes the increment of
        // the main asset's counter.
        if (!fa_sub_number_next(main_asset.c_str(), sub, ctx)) {
            fpopmsg("asset_not_known", main_asset);
            txn.abort();
            return 0;
        }
        char joined[32];
        // The main number is padded to ten characters so that the sub-number starts at offset 10:
        // "0000000042" and "0001" give "00000000420001".
        std::snprintf(joined, sizeof joined, "%-10.10s%-4.4s", main_asset.c_str(), sub);
        number = joined;
    }
    gettime();
    famast_row a{};
    famast_x ax{};
    put_text(a.asset_no, sizeof a.asset_no, "%-14.14s", number.c_str());
    put_text(a.short_name, sizeof a.short_name, "%-8.8s", std::string(field_text(t.short_name, sizeof t.short_name)).c_str());
    put_text(a.description, sizeof a.description, "%-20.20s",
             std::string(field_text(t.description, sizeof t.description)).c_str());
    put_text(a.dep_method, sizeof a.dep_method, "%-3.3s", std::string(field_text(t.dep_method, sizeof t.dep_method)).c_str());
    copy_texts(a.analysis, t.analysis, a.memo, t.memo);
    put_text(a.reserved_360, sizeof a.reserved_360, "%-3.3s", "");
    put_text(a.nl_category, sizeof a.nl_category, "%-4.4s", std::string(field_text(t.nl_category, sizeof t.nl_category)).c_str());
    // Both category fields start out equal. fa_asset_adjust fills the second one only when it
    // finds it blank.
    std::memcpy(a.nl_category2, a.nl_category, sizeof a.nl_category2);
    put_text(a.entry_date, sizeof a.entry_date, "%-8.8s", sysdate);
    put_text(a.entry_period, sizeof a.entry_period, "%-5.5s", ctx.period_text);
    put_text(a.disposal_date, sizeof a.disposal_date, "%-8.8s", "");
    put_text(a.disposal_period, sizeof a.disposal_period, "%-5.5s", "");
    put_text(a.disposal_period2, sizeof a.disposal_period2, "%-5.5s", "");
    std::string date(field_text(t.tran_date, sizeof t.tran_date));
    // The template's own date takes precedence; the order date fills in for a blank one when
    // da0476 is on.
    if (da0476 && fa_blank(date) && have_order) date = std::string(header + ORDER_DATE_AT, 8);
    put_text(a.tran_date, sizeof a.tran_date, "%-8.8s", std::string(field_text(date.c_str(), 8)).c_str());
    // The period is worked out into the template row, from which the next statement copies it.
    // template_done later stores it in the template too.
    if (da0476 && fa_blank(field_text(t.start_period, sizeof t.start_period)))
        fa_dep_start_period(t.dep_method, t.start_period, ctx);
    put_text(a.start_period, sizeof a.start_period, "%-5.5s",
             std::string(field_text(t.start_period, sizeof t.start_period)).c_str());
    put_text(a.period_430, sizeof a.period_430, "%-5.5s", "");
    put_text(a.period_436, sizeof a.period_436, "%-5.5s", "");
    a.post_nl[0] = t.post_nl[0];
    field_set(a.created_flag, "Y");
    put_text(a.reserved_446, sizeof a.reserved_446, "%-6.6s", "");
    // A new asset has not been depreciated, so its written-down value equals its cost.
    a.capital_cost = a.wdv = t.capital_cost;
    a.reval_value = t.reval_value;
    a.insured_value = t.insured_value;
    // The divisor spreads the template's amounts over several assets: a cost of 1000 with divisor
    // 3 and two decimals gives 333.33 here. Divisors 0 and 1 leave the amounts as they are,
    // without rounding, and 0 would otherwise be a division by zero.
    if (divisor != 0 && divisor != 1.0) {
        const int decimals = syskey_int("LOCALDEC", "00");
        for (double* v : {&a.capital_cost, &a.wdv, &a.reval_value, &a.insured_value})
            *v = pellround(*v / divisor, decimals);
    }
    // A new main asset starts its counter at 1, so its first add-on is 0001.
    a.next_sub = add_on ? 0 : 1;

    int status;
    if (da0476) {
        char model[40];
        // The model number is padded to ten characters so that the serial number begins at offset
        // 10 of the joined field.
        std::snprintf(model, sizeof model, "%-10.10s%-20.20s",
                      std::string(field_text(tx.fat_model_no, sizeof tx.fat_model_no)).c_str(),
                      std::string(field_text(tx.fat_serial_no, sizeof tx.fat_serial_no)).c_str());
        field_set(ax.model_ser_no, model);
        std::memcpy(ax.system_number, tx.fat_system, sizeof ax.system_number);
        std::memcpy(ax.component_number, tx.fat_component, sizeof ax.component_number);
        std::memcpy(ax.contract_number, tx.fat_contract, sizeof ax.contract_number);
        put_text(ax.customer_loc, sizeof ax.customer_loc, "%-9.9s",
                 have_order ? std::string(field_text(header + ORDER_CUSTOMER_AT, 10)).c_str() : "");
        FXMarkColumns(FA_MASTER_FILE, FA_CONTRACT_FILE);
        FileWritex(FA_MASTER_FILE, 1, assets.get(), &a, &ax, 0, static_cast<int>(sizeof a), static_cast<int>(sizeof ax));
        // The outcome is taken from errcode, so nothing that might change errcode may come between
        // the write and this line.
        status = errcode;
    } else {
        status = AWrite(assets.get(), &a, static_cast<int>(sizeof a), 0);
    }
    if (status < 0) {
        fpopmsg("write_faerr", number, status);
        txn.abort();
        return 0;
    }
    // The counter moves in the same transaction as the asset, so a failed addition gives the
    // number back. It stores the number actually used, which also skips the ones found occupied on
    // the way.
    if (taken >= 0 && last_number_write(last, taken, "%010.0f%20.20s") < 0) {
        fpopmsg("key_write_failed", "FALASTNO", errcode);
        txn.abort();
        return 0;
    }
    if ((status = template_done(templates.get(), t, number.c_str())) < 0) {
        fpopmsg("template_write_failed", fa_text(code, 8), status);
        txn.abort();
        return 0;
    }
    char narrative[40];
    // The prefix takes 6 characters and the description 20, so the 26 together fit the 30 of a
    // history narrative.
    std::snprintf(narrative, sizeof narrative, "FAI - %-20.20s", std::string(field_text(a.description, sizeof a.description)).c_str());
    if ((status = history_write(ctx, number.c_str(), "a", narrative, a.capital_cost, a.capital_cost)) < 0) {
        fpopmsg("history_write_failed", number, status);
        txn.abort();
        return 0;
    }
    if (txn.commit() < 0) {
        fpopmsg("write_faerr", number, errcode);
        return 0;
    }
    audit_file_append(ctx, "faauda.m", number);
    fa_log_line(log_print, number.c_str(), code, reference, 'n', module.c_str());
    return 1;
}

// ---------------------------------------------------------------- disposal

int fa_asset_dispose(const char* code, const char* reference, const fa_context& ctx, const char* module, int log_print) {
    const app_context_scope app("fa", "fa_integration", 10);
    fatemp_row t{};
    fatemp_x tx{};
    dbi_handle templates;
    if (!template_take(templates, code, t, tx, ctx)) return 0;
    dbi_handle assets;
    fa_master_open(assets.out(), 1, ctx.fa_dir, 0);
    if (!assets.ok()) return 0;
    famast_row a{};
    famast_x ax{};
    // The asset is read with lock before anything is written, and the lock is needed because the
    // row is rewritten from this copy.
    if (!asset_take(assets.get(), t, a, ax, module, reference)) return 0;
    const std::string number = fa_text(a.asset_no, sizeof a.asset_no);

    // The disposal period comes from the FAPERIOD key as it stands now, not from the period in ctx
    // that an addition uses.
    char period[64] = {};
    t_rdsys(-1, "FAPERIOD", period, 0, 1);
    dbi_transaction txn;
    put_text(a.disposal_period, sizeof a.disposal_period, "%-5.5s", period);
    std::memcpy(a.disposal_period2, a.disposal_period, sizeof a.disposal_period2);
    put_text(a.disposal_date, sizeof a.disposal_date, "%-8.8s",
             std::string(field_text(tx.fat_disp_date, sizeof tx.fat_disp_date)).c_str());
    a.proceeds = tx.fat_proceeds;
    // The template's memo lines replace the asset's, copied as whole 40-byte slots, so the padding
    // comes across unchanged.
    for (int i = 0; i < 5; ++i) std::memcpy(a.memo + 40 * i, t.memo + 40 * i, 40);
    // The base row is rewritten without the extension: nothing in ax changes on a disposal.
    int status = ARewrite(assets.get(), &a, static_cast<int>(sizeof a), 0);
    if (status < 0) {
        fpopmsg("write_faerr", number, status);
        txn.abort();
        return 0;
    }
    gettime();
    if ((status = template_done(templates.get(), t, a.asset_no)) < 0) {
        fpopmsg("template_write_failed", fa_text(code, 8), status);
        txn.abort();
        return 0;
    }
    char format[16];
    // The format is itself built by formatting: with two decimals the doubled percent signs leave
    // "%s %.2f".
    std::snprintf(format, sizeof format, "%%s %%.%df", ctx.value_decimals);
    char narrative[96];
    std::snprintf(narrative, sizeof narrative, format, fmsg("proceeds").substr(0, 30).c_str(), tx.fat_proceeds);
    // The history amount is the asset's written-down value at disposal, which this function leaves
    // unchanged in the master; the proceeds appear in the narrative.
    if ((status = history_write(ctx, a.asset_no, "d", narrative, a.wdv, 0)) < 0) {
        fpopmsg("history_write_failed", number, status);
        txn.abort();
        return 0;
    }
    // A failure to set the flag counts only where the key exists, so an installation without
    // FADSPOST can still dispose of assets. Being set before the commit, the flag is undone if the
    // disposal is aborted.
    if (!syskey_set("FADSPOST", "YES") && syskey_exists("FADSPOST")) {
        fpopmsg("key_write_failed", "FADSPOST", errcode);
        txn.abort();
        return 0;
    }
    if (txn.commit() < 0) {
        fpopmsg("write_faerr", number, errcode);
        return 0;
    }
    audit_file_append(ctx, "faaudd.m", number);
    fa_log_line(log_print, number.c_str(), code, reference, 'd', module);
    return 1;
}

// ---------------------------------------------------------------- adjustment

int fa_asset_adjust(const char* code, const char* reference, const fa_context& ctx, const char* module, int log_print) {
    // The old asset row is compared with the template first, each difference giving a log line, a
    // history row and mostly an audit row. Only then are the template's values copied over it.
    // Copying any field earlier would make its change invisible to the comparison.
    const app_context_scope app("fa", "fa_integration", 10);
    dbi_handle allowances;
    // The allowances are opened only where CCA_INSTAL is set. Otherwise the handle stays closed
    // and the step that clears an allowance is skipped.
    if (syskey_yes("CCA_INSTAL", "00")) AOpen(fa_path(ctx.fa_dir, "facca.m").c_str(), "fa_allowance", 1, allowances.out(), 1, 0);
    fatemp_row t{};
    fatemp_x tx{};
    dbi_handle templates;
    if (!template_take(templates, code, t, tx, ctx)) return 0;
    dbi_handle assets;
    fa_master_open(assets.out(), 1, ctx.fa_dir, 0);
    if (!assets.ok()) return 0;
    famast_row a{};
    famast_x ax{};
    if (!asset_take(assets.get(), t, a, ax, module, reference)) return 0;
    const std::string number = fa_text(a.asset_no, sizeof a.asset_no);
    const std::string audit_path = fa_path(ctx.fa_dir, "faaudc.m");
    const dbi_handle audit(audit_path.empty() ? DBI_ERROR : dbi_open(audit_path.c_str(), 1, 0, 1));
    // The audit table is opened before the transaction starts, so a failure here returns with
    // nothing to undo.
    if (!audit.ok()) {
        fpopmsg("audit_write_failed", number, audit.get());
        return 0;
    }

    gettime();
    // This row holds what all audit rows of the adjustment have in common; each change takes a
    // copy and adds its code and values.
    faaudc_row base{};
    char head[32];
    std::snprintf(head, sizeof head, "%-14.14s%-8.8s", number.c_str(), sysdate);
    std::memcpy(base.asset_no, head, 14);
    field_set(base.change_date, std::string(head + 14, 8));
    field_set(base.period, ctx.period_text);
    field_set(base.description, std::string(field_text(a.description, sizeof a.description)).substr(0, 21));

    dbi_transaction txn;
    // The lambdas share this status. After the first failure no further history or audit row is
    // written, and the single test after the comparisons aborts the adjustment.
    int status = 0;
    std::string texts_store[3];
    const char* texts[3] = {"", "", ""};
    const auto changed = [&](const char* message, const std::string& before, const std::string& after,
                             const std::string& narrative, double amount, double amount2, const char* audit_code) {
        texts_store[0] = fmsg(message);
        texts_store[1] = before;
        texts_store[2] = after;
        // The pointers are taken after all three strings have been assigned, since an assignment
        // may move a string's buffer.
        for (int i = 0; i < 3; ++i) texts[i] = texts_store[i].c_str();
        fa_log_line(log_print, number.c_str(), code, reference, 'a', module, texts);
        if (status >= 0) status = history_write(ctx, a.asset_no, "c", narrative, amount, amount2);
        // A change passed with a null audit code, as for the two date fields, is recorded in the
        // history but gets no audit row.
        if (status >= 0 && audit_code) {
            faaudc_row row = base;
            field_set(row.code, audit_code);
            // The values are trimmed before the cut to 13 characters, because amounts arrive
            // padded on the left and would otherwise lose digits.
            field_set(row.old_value, std::string(trim(before)).substr(0, 13));
            field_set(row.new_value, std::string(trim(after)).substr(0, 13));
            status = dbi_write(audit.get(), &row, static_cast<int>(sizeof row), 0);
        }
    };
    // The result tells whether the field differed, which the category change below relies on. The
    // cut argument is a format for the change's name, the old value and the new value, in that
    // order.
    const auto field_change = [&](const char* message, const char* cut, const char* before_field, size_t before_width,
                                  const char* after_field, size_t after_width, const char* audit_code,
                                  double amount2) {
        const std::string before = fa_text(before_field, before_width);
        const std::string after = fa_text(after_field, after_width);
        if (before == after) return false;
        char narrative[96];
        std::snprintf(narrative, sizeof narrative, cut, fmsg(message).c_str(), before.c_str(), after.c_str());
        changed(message, before, after, narrative, 0, amount2, audit_code);
        return true;
    };
    // The name is cut so that the narrative fits the history: 12 characters, a blank, an
    // 8-character date, a hyphen and another date make exactly 30. The period line reaches 30 in
    // the same way with 18, 1, 5, 1 and 5.
    field_change("tran_date", "%-.12s %-s-%-s", a.tran_date, sizeof a.tran_date, t.tran_date, sizeof t.tran_date, nullptr, 0);
    field_change("tran_per", "%-.18s %-s-%-s", a.start_period, sizeof a.start_period, t.start_period,
                 sizeof t.start_period, nullptr, 0);
    const std::string old_category = fa_text(a.nl_category, sizeof a.nl_category);
    // When the second category is still blank it receives the category the asset had before this
    // change; one that is already filled is kept.
    if (field_change("nl_cat", "%-.20s %-s %-s", a.nl_category, sizeof a.nl_category, t.nl_category, sizeof t.nl_category,
                     "8", 0) &&
        fa_blank(field_text(a.nl_category2, sizeof a.nl_category2)))
        put_text(a.nl_category2, sizeof a.nl_category2, "%-.5s", old_category.c_str());
    field_change("dep_code", "%-.20s %-s %-s", a.dep_method, sizeof a.dep_method, t.dep_method, sizeof t.dep_method, "7",
                 a.wdv);

    // The amounts, compared at the register's decimals.
    char format[16];
    std::snprintf(format, sizeof format, "%%12.%df", ctx.value_decimals);
    const int dec = ctx.value_decimals;
    // The value to store starts from the template's figure and is altered by the cost and
    // revaluation steps below, so those steps must run in this order.
    double new_wdv = t.wdv;
    // Both sides are rounded first, so with two decimals 100.001 and 100.00 count as equal and
    // produce no history.
    if (pellround(t.wdv, dec) != pellround(a.wdv, dec)) {
        const double change = t.wdv - a.wdv;
        // The three change totals are running sums, so the difference is added to each: from 600
        // to 550 adds -50.
        a.change_1 += change;
        a.change_2 += change;
        a.change_3 += change;
        changed("wdv_change", value_text(format, a.wdv), value_text(format, t.wdv), change_text("wdv_change", change),
                change, a.wdv, "1");
        // An asset written down to nothing has no allowance left, so its row in the allowance
        // table is cleared. This happens only when the written-down value changed in this
        // adjustment.
        if (t.wdv <= 0 && allowances.ok()) {
            facca_row cca{};
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-14.14s", a.asset_no);
            if (fa_wait_read([&] { return ARead(allowances.get(), DBI_EQUAL, key, 1, 1, &cca, static_cast<int>(sizeof cca)); },
                             "asset_locked", number) < 0) {
                // An allowance that cannot be read is reported and the adjustment goes on, whereas
                // a failed rewrite sets status and aborts it.
                fpopmsg("ccafile_error", number);
            } else {
                cca.allowance = 0;
                if (status >= 0) status = ARewrite(allowances.get(), &cca, static_cast<int>(sizeof cca), 0);
            }
            dbi_unlock(allowances.get(), 0);
        }
    }
    if (pellround(t.capital_cost, dec) != pellround(a.capital_cost, dec)) {
        const double change = t.capital_cost - a.capital_cost;
        // A change of cost carries through to the written-down value: with 600 on the template and
        // the cost raised from 1000 to 1200, 800 is stored, and the accumulated totals each rise
        // by 200.
        new_wdv += change;
        a.accum_1 += change;
        a.accum_2 += change;
        a.accum_3 += change;
        changed("cap_cost", value_text(format, a.capital_cost), value_text(format, t.capital_cost),
                change_text("cap_cost", change), change, t.capital_cost, "2");
    }
    if (pellround(t.reval_value, dec) != pellround(a.reval_value, dec)) {
        // A revaluation above the template's written-down value lifts the asset to it: 600
        // revalued at 900 adds 300 to the change totals and stores 900, replacing the figure built
        // up so far. A lower or equal one is recorded without touching the written-down value.
        if (pellround(t.wdv, dec) < pellround(t.reval_value, dec)) {
            const double rise = t.reval_value - t.wdv;
            a.change_1 += rise;
            a.change_2 += rise;
            a.change_3 += rise;
            new_wdv = t.reval_value;
        }
        changed("rval_change", value_text(format, a.reval_value), value_text(format, t.reval_value),
                change_text("rval_change", t.reval_value - a.reval_value), 0, t.wdv, "A");
    }
    // This catches any failure kept in status by the steps above, before the master or the
    // template has been rewritten.
    if (status < 0) {
        fpopmsg("audit_write_failed", number, status);
        txn.abort();
        return 0;
    }

    std::memcpy(a.nl_category, t.nl_category, sizeof a.nl_category);
    std::memcpy(a.short_name, t.short_name, sizeof a.short_name);
    std::memcpy(a.description, t.description, sizeof a.description);
    std::memcpy(a.dep_method, t.dep_method, sizeof a.dep_method);
    copy_texts(a.analysis, t.analysis, a.memo, t.memo);
    std::memcpy(a.tran_date, t.tran_date, sizeof a.tran_date);
    std::memcpy(a.start_period, t.start_period, sizeof a.start_period);
    a.post_nl[0] = t.post_nl[0];
    a.capital_cost = t.capital_cost;
    a.reval_value = t.reval_value;
    a.insured_value = t.insured_value;
    // The figure worked out above is stored, not the template's own, which lacks the effect of a
    // cost or revaluation change.
    a.wdv = new_wdv;
    if (using_da0476()) {
        // With da0476 the customer location follows the template's account, cut to nine
        // characters, and the extension is therefore rewritten together with the base row.
        put_text(ax.customer_loc, sizeof ax.customer_loc, "%-9.9s", std::string(field_text(t.account, sizeof t.account)).c_str());
        FXMarkColumns(FA_MASTER_FILE, FA_CONTRACT_FILE);
        FileRewritex(FA_MASTER_FILE, 1, assets.get(), &a, &ax, nullptr, static_cast<int>(sizeof a), static_cast<int>(sizeof ax));
        status = errcode;
    } else {
        status = ARewrite(assets.get(), &a, static_cast<int>(sizeof a), 0);
    }
    if (status < 0) {
        fpopmsg("write_faerr", number, status);
        txn.abort();
        return 0;
    }
    gettime();
    if ((status = template_done(templates.get(), t, a.asset_no)) < 0) {
        fpopmsg("template_write_failed", fa_text(code, 8), status);
        txn.abort();
        return 0;
    }
    if (txn.commit() < 0) {
        fpopmsg("write_faerr", number, errcode);
        return 0;
    }
    // Nothing is left to do after the commit: the log lines were printed as each change was found,
    // and the audit went into its table within the transaction.
    return 1;
}

// ---------------------------------------------------------------- purchase-order lines

int fa_create_from_po_line(int log_print, int templates, int report_print, const char* po_line, const fa_context& ctx,
                           fatemp_row* record, const char* line_x, int* headings) {
    const app_context_scope app("po", "po_invoice_posting", 2);
    fa_report_headings(report_print, headings);
    // Only an order line flagged "y" or "Y" at this offset of its extension creates assets; the
    // template code follows at offset 68.
    if (std::tolower(static_cast<unsigned char>(line_x[66])) != 'y') return 0;
    char code[16];
    std::snprintf(code, sizeof code, "%-8.8s", line_x + 68);
    if (!fa_template_read(templates, code, record, 0)) return 0;
    double quantity = 0;
    // The quantity is copied byte by byte because a double at this offset of a character buffer
    // need not be aligned.
    std::memcpy(&quantity, po_line + 106, sizeof quantity);
    int count = 0;
    // The cast drops fractions, so a quantity of 2.9 makes two assets and one below 1 makes none.
    for (int unit = 0; unit < static_cast<int>(quantity); ++unit) {
        // The first unit uses the template as it stands. After it the template carries the number
        // of the asset just made, so a further new asset needs a fresh one, or fa_asset_add would
        // refuse it as existing. Add-ons need none: the first ten characters still name the main
        // asset, which supplies the next sub-number.
        if (unit > 0 && record->link_kind == FA_LINK_NEW) {
            char number[16] = {};
            if (!fa_next_number_template_free(number)) break;
            put_text(record->asset_no, sizeof record->asset_no, "%-14.14s", number);
            fatemp_row again{};
            // This read locks the row and makes it current for the rewrite; what is then written
            // is the caller's record with the new number, not this copy.
            if (fa_wait_read([&] { return fa_read_template(templates, code, &again, nullptr, 1); }, "template_locked",
                             fa_text(code, 8)) < 0)
                break;
            if (ARewrite(templates, record, static_cast<int>(sizeof *record), 0) < 0) break;
        }
        // fa_asset_add opens the templates through its own handle and reads this row with lock, so
        // the lock held here has to go first.
        dbi_unlock(templates, 0);
        // A unit that fails is not counted and the loop carries on with the next one. Each unit
        // commits its own work, and with divisor 1.0 each asset takes the template's full amounts.
        if (fa_asset_add(code, po_line, 1.0, ctx, log_print)) {
            ++count;
            fa_report_line(1, code, templates, record->invoice_no, "", report_print);
        }
        // The record is read again because fa_asset_add has changed the row through another
        // handle; the next rewrite would otherwise put old values back.
        fa_template_read(templates, code, record, 0);
    }
    dbi_unlock(templates, 0);
    return count;
}
