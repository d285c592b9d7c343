// vstr_opinv: the invoice run's selection, its checks, the prescan of the
// line codes and the call of the engine.
#include "sales/invoice_run/invoice_run_program.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/sales_invoice_posting/invoice_services.h"
#include "common/orders/invoice_lock/invoice_lock.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/edition/edition_config.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/effective_dates.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/services/close_all.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_selection.h"
#include "tables/sales_orders.h"

namespace {

constexpr const char* VERSION = "Z9/1.55";
// An order or a selection may reach this count; one more is too many. Counting stops soon after
// the limit is passed, so a total above it is not the full number of codes.
constexpr int PRESCAN_LIMIT = 9999;
// Length of one line code, and of the whole row and key of the prescan work table. It is also the
// step between the four codes inside an opdet row.
constexpr int PRESCAN_ROW = 18;

// The engine that opinv_call_engine forwards to. It stays in force for the process until
// opinv_set_engine changes it.
opinv_engine_fn engine = opinv_print_post;

bool blank(std::string_view s) { return trim(s).empty(); }

// The value of a system key without trailing blanks. A key that cannot be read gives an empty
// text, so a comparison with "YES" fails and the option counts as off.
std::string key_text(const char* name) {
    char value[32] = {};
    if (!syskey_copy(name, value)) return std::string();
    return std::string(rtrim(field_text(value, sizeof value)));
}

// The program's state for the run.
struct opinv_program {
    std::string parameter;
    std::string update_mode;
    bool multi_company = false;
    bool consolidation = false;
    bool eff_phase = false;
    bool eff_starts_blank = false;
    bool nl_and_sl = false;
    // Filled only when nl_and_sl is set, from the period key of the user's group; it is an input
    // of the effective date check.
    char user_period[32] = {};
    // Opened before the form for the batch checks. It is not used after close_all_tables;
    // batch_has_invoices opens the table again for the check after the engine.
    int slinv = -1;
    char batch[5] = {};      // the field: four digits, a typed "SI" taken off once checked
    char ledger_batch[8] = {};  // "SI" and the four, as the ledger names the batch
    // Kept apart from batch so that the end of the run can tell whether the clerk accepted the
    // shown number. If 0042 was proposed and 0050 typed over it, the two differ and SLLASTINV
    // stays as it is. It also stays blank when the number came from sl_next_invoice_no.
    char proposed[8] = {};   // the next number of SLLASTINV shown for a blank batch
    long despatch = 0;       // day numbers
    long invoice = 0;
    long effective = 0;
    char prescan[2] = "N";
    char period[4] = {}, year[8] = {};
    // Each range takes two neighbouring rows, the lower end at 2 * i and the upper end at 2 * i +
    // 1, so the order range is in rows 2 and 3.
    char from[12][12] = {};  // the ranges as typed: customer, order, territory, class, region
    // First index the transaction code, second index 0 for the lower and 1 for the upper end.
    char tranco[3][2][11] = {};
    char consolidate[2] = {};
    char sequence[2] = {};
    char back_to_back[2] = {};
    invoice_selection selection{};
    std::string selection_path;
    // Open from before the lock until the selection is written, and null once closed, so that
    // delete_selection_file does not close it twice.
    FILE* selection_file = nullptr;
};

// Field numbers of form "main" as bound.
struct main_fields {
    // A number left at 0 means that the form of this run does not have that optional field.
    int batch = 0, despatch = 0, invoice = 0, prescan = 0, effective = 0, first_range = 0, consolidate = 0,
        sequence = 0, first_code = 0, back_to_back = 0;
};

// Closes the file before removing it. A null file or an empty path is passed over, so it can be
// called at either stage.
void delete_selection_file(opinv_program& p) {
    if (p.selection_file != nullptr) std::fclose(p.selection_file);
    p.selection_file = nullptr;
    if (!p.selection_path.empty()) file_remove(p.selection_path);
}

// Numbers the fields in reading order, leaving no gap for an optional field that is absent. With
// none of them, the ranges are 4 to 13, sequence is 14, the codes are 15 to 20 and back_to_back is
// 21; with prescan, effective date and consolidation, the ranges start at 6 and back_to_back is
// 24. The same options must be passed on each call, or the numbers held by the caller no longer
// fit.
main_fields bind_main(opinv_program& p, bool has_prescan) {
    main_fields f;
    int n = 0;
    usefield(f.batch = ++n, "batch", 0, field_ref(p.batch), "S4");
    usefield(f.despatch = ++n, "despatch_date", 0, field_ref(&p.despatch), "D8");
    usefield(f.invoice = ++n, "invoice_date", 0, field_ref(&p.invoice), "D8");
    if (has_prescan) usefield(f.prescan = ++n, "prescan", 0, field_ref(p.prescan), "U1");
    if (p.eff_phase) usefield(f.effective = ++n, "effective_date", 0, field_ref(&p.effective), "D8");
    f.first_range = n + 1;
    static const char* const names[5] = {"customer_number", "order_number", "territory", "ind_class", "region"};
    static const int widths[5] = {8, 10, 6, 6, 6};
    for (int i = 0; i < 5; ++i) {
        const std::string format = "S" + std::to_string(widths[i]);
        // The length given is the width plus one for the terminator. The widest field, 10
        // characters, needs 11 of the 12 bytes of its row.
        usefield(++n, names[i], 0, field_ref(p.from[2 * i], widths[i] + 1), format);
        usefield(++n, std::string(names[i]) + "1", 0, field_ref(p.from[2 * i + 1], widths[i] + 1), format);
    }
    if (p.consolidation) usefield(f.consolidate = ++n, "consolidate", 0, field_ref(p.consolidate), "U1");
    usefield(f.sequence = ++n, "sequence", 0, field_ref(p.sequence), "U1");
    f.first_code = n + 1;
    for (int i = 0; i < 3; ++i) {
        const std::string k = std::to_string(i + 1);
        usefield(++n, "from_tranco" + k, 0, field_ref(p.tranco[i][0]), "S10");
        usefield(++n, "to_tranco" + k, 0, field_ref(p.tranco[i][1]), "S10");
    }
    usefield(f.back_to_back = ++n, "back_to_back", 0, field_ref(p.back_to_back), "U1");
    return f;
}

// The effective date of the form: 0 when accepted, else the field to
// read from.
int check_effective(opinv_program& p, const main_fields& f) {
    // A blank effective date takes the invoice date. Where OPEFFDATE is "BLANK" it may stay empty
    // instead, and is then accepted below without a period or year.
    if (p.effective == 0 && !p.eff_starts_blank) {
        p.effective = p.invoice;
        newput();
    }
    // Cleared before the checks, so that a date refused further down does not leave the period of
    // an earlier attempt in the program's state.
    p.period[0] = p.year[0] = '\0';
    if (p.effective == 0) {
        putfield("main", "period", "");
        putfield("main", "year", "");
        return 0;
    }
    const std::string eff = datconv(p.effective), inv = datconv(p.invoice);
    if (using_da0789()) {
        if (!effdate_check_doc(eff.c_str(), inv.c_str(), "012", 1)) return f.invoice;
        // A run started with "NO_VPN" leaves out the order check, but the document check before it
        // still applies.
        if (p.parameter != "NO_VPN" && !effdate_check_order(eff.c_str(), "012")) return f.invoice;
    }
    char period[8] = {}, year[8] = {};
    // Non-zero when the calendar has the date; a date outside it has no
    // period or year to show.
    if (!cal_period_of(eff.c_str(), period, year) || !year[0]) {
        fpopmsg("post_period_error");
        // Refusals in this function lead back to the invoice date, not to the effective date
        // field.
        return f.invoice;
    }
    field_set(p.period, std::string_view(period).substr(0, 2));
    // The year is converted for display and for p.year only. The local year keeps the calendar's
    // own text, which is what effdate_validate receives below.
    std::snprintf(p.year, sizeof p.year, "%4d", year_fix(std::atoi(year)));
    putfield("main", "period", p.period);
    putfield("main", "year", p.year);
    if (p.nl_and_sl && !effdate_validate(true, p.user_period, key_text("SLPERIOD").c_str(), key_text("SLYEAR").c_str(),
                                          p.period, year))
        return f.invoice;
    return 0;
}

// Checks the accepted form: 0 when every check passes, else the field to
// read from, -1 to read from the start.
int check_main(opinv_program& p, const main_fields& f) {
    if (blank(p.batch)) {
        // The series' next number is only shown here: it is used up once the
        // run has invoiced under it (opinv_run), so that a run left or
        // finding nothing leaves it to the next one.
        char number[8] = {};
        // With da0848 the number comes from the ledger's own series; otherwise it is looked up
        // after SLLASTINV without being stored.
        const int got = using_da0848() ? (sl_next_invoice_no(p.slinv, number) ? 0 : -1)
                                       : opinv_free_batch(p.slinv, number);
        if (got < 0) return f.batch;
        field_set(p.batch, 5, std::string_view(number).substr(0, 4));
        // Remembered only for the SLLASTINV series, because only that one is stored by
        // opinv_take_batch after the run.
        if (!using_da0848()) field_set(p.proposed, 5, p.batch);
    } else if (!opinv_typed_batch(p.batch, p.multi_company)) {
        fpopmsg(p.multi_company ? "invalid_batch_mc" : "invalid_batch", std::string(trim(p.batch)));
        return f.batch;
    }
    // The field shows the four digits; the ledger names the batch with
    // "SI" before them.
    putfield("main", "batch", p.batch);
    // The field is already in its four-character form here: "15" typed has become 0015, which
    // gives SI0015. opinv_batch_used compares six characters, so the prefix has to be added before
    // the next check.
    std::snprintf(p.ledger_batch, sizeof p.ledger_batch, "SI%.4s", p.batch);
    if (opinv_batch_used(p.slinv, p.ledger_batch)) {
        fpopmsg("batch_exists", p.ledger_batch);
        return f.batch;
    }
    if (p.despatch == 0) {
        fpopmsg("invalid_desp_date");
        return f.despatch;
    }
    if (p.invoice == 0) {
        fpopmsg("invalid_inv_date");
        return f.invoice;
    }
    if (p.prescan[0] != 'Y' && p.prescan[0] != 'N') {
        fpopmsg("prescan_invalid");
        // Without a prescan field its number is 0, which is no field to read from, so the form
        // goes back to the batch.
        return f.prescan ? f.prescan : f.batch;
    }
    if (p.eff_phase) {
        const int at = check_effective(p, f);
        if (at != 0) return at;
    }
    if (p.consolidation && p.consolidate[0] != 'Y' && p.consolidate[0] != 'N') {
        fpopmsg("invalid_consflag");
        return f.consolidate;
    }
    if (p.sequence[0] != 'A' && p.sequence[0] != 'O') {
        fpopmsg("invalid_sequence");
        return f.sequence;
    }
    // Each F9 runs the checks from the top. Keys stored by an earlier attempt with sequence 'A'
    // must go, or they would remain after the clerk changed to 'O'.
    for (int k = 0; k < 3; ++k) invsel_set_sort_key(p.selection, k, -1);
    if (p.sequence[0] == 'A') {
        const int accepted = opinv_analysis_sequence(p.selection);
        // The analysis screen opened its own form, so "main" is made current again whether it was
        // accepted or left. Leaving it with F1 sends the clerk back to the start of this form.
        useform("main");
        if (!accepted) return -1;
    }
    if (!opinv_back_to_back_valid(p.back_to_back[0])) return f.back_to_back;
    return 0;
}

// The selection record from the form's answers.
void fill_selection(opinv_program& p) {
    invoice_selection& s = p.selection;
    field_set(s.customer_from, p.from[0]);
    field_set(s.customer_to, p.from[1]);
    field_set(s.order_from, p.from[2]);
    field_set(s.order_to, p.from[3]);
    field_set(s.territory_from, p.from[4]);
    field_set(s.territory_to, p.from[5]);
    field_set(s.class_from, p.from[6]);
    field_set(s.class_to, p.from[7]);
    field_set(s.region_from, p.from[8]);
    field_set(s.region_to, p.from[9]);
    for (int i = 0; i < 3; ++i) {
        field_set(s.tranco_from[i], p.tranco[i][0]);
        field_set(s.tranco_to[i], p.tranco[i][1]);
    }
    // Where consolidation is not in use the form has no such field, and a blank is stored in place
    // of an answer.
    field_set(s.consolidate, p.consolidation ? p.consolidate : " ");
    field_set(s.sequence, p.sequence);
    field_set(s.back_to_back, p.back_to_back);
    // Called after the ranges are copied, since it works on the finished record and a later copy
    // would overwrite its result.
    invsel_fill_high(s);
}

// The selection form until F9 with every check passed. false: F1.
bool selection_form(opinv_program& p) {
    const bool has_prescan = FieldExistence(c_appid, "main", "prescan") == 2;
    // When the form lacks the field, prescan keeps the "N" it was created with, which passes the
    // check and skips the count.
    if (has_prescan) getinitval("prescan", p.prescan);
    if (p.consolidation) getinitval("consolidate", p.consolidate);
    const main_fields f = bind_main(p, has_prescan);
    int start = 1;
    bool first_read = true;
    for (;;) {
        fkeys("F1 " + fmsg("exit") + "  " + fmsg("f9_accept"));
        allowkey({0});
        const int key = get(start, first_read ? 1 : 0);
        first_read = false;
        if (key == 1) return false;
        // Any key other than F1 and F9 starts the reading again at the first field, without
        // running the checks.
        if (key != 9) {
            start = 1;
            continue;
        }
        const int at = check_main(p, f);
        if (at == 0) return true;
        // The analysis screen binds its own fields 1 to 3, so the main fields are bound again
        // before the next read. The options have not changed, so the numbers in f still hold.
        bind_main(p, has_prescan);
        start = at < 0 ? 1 : at;
    }
}

// Opens a table of a directory key by path and closes it again; false when
// it cannot be opened.
bool table_exists(const char* dirkey, const char* name) {
    char path[512];
    buildpath(path, dirkey, name);
    dbi_handle handle;
    if (AOpen(path, nullptr, 0, handle.out(), 0, 0) < 0) return false;
    return true;
}

// -1 when the batch has rows in slinv.m now.
bool batch_has_invoices(const char* batch) {
    char path[512];
    buildpath(path, "SLFILESDD", "slinv.m");
    dbi_handle handle;
    // A table that cannot be opened counts as holding no rows for the batch, so the caller then
    // leaves SLLASTINV alone.
    if (AOpen(path, nullptr, 0, handle.out(), 0, 0) < 0) return false;
    const bool used = opinv_batch_used(handle.get(), batch) != 0;
    return used;
}

}  // namespace

// A null function puts opinv_print_post back, so there is an engine to call at any time.
void opinv_set_engine(opinv_engine_fn fn) { hook_note("opinv_set_engine", static_cast<bool>(fn)); engine = fn ? fn : opinv_print_post; }

int opinv_call_engine(const char* batch, const char* document_date, const char* mode, const char* selection,
                      double credit_note_rate, int ophead_handle, const char* run_option,
                      const char* vat_protocol_option) {
    return engine(batch, document_date, mode, selection, credit_note_rate, ophead_handle, run_option,
                  vat_protocol_option);
}

bool opinv_typed_batch(char* batch, bool multi_company) {
    std::string typed(trim(field_text(batch, 5)));
    // Only a capital "SI" is taken off. "SI" alone leaves an empty text, which is neither digits
    // nor a company batch, and is refused.
    if (typed.compare(0, 2, "SI") == 0) typed.erase(0, 2);
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (digits(typed)) {
        // Relies on batch holding at most four characters before its terminator: the number of
        // zeros is unsigned and would wrap for a longer text.
        typed.insert(0, 4 - typed.size(), '0');
    } else {
        // The other accepted form is one letter and exactly three digits, so "c002" becomes C002
        // while "C02" is refused. The cast matters because isalpha and toupper are undefined for
        // negative char values.
        const bool company = typed.size() == 4 && std::isalpha(static_cast<unsigned char>(typed[0])) &&
                             digits(std::string_view(typed).substr(1));
        if (!multi_company || !company) return false;
        typed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
    }
    field_set(batch, 5, typed);
    return true;
}

int opinv_batch_used(int slinv_handle, const char* batch) {
    char key[64] = {};
    // The key is brought to exactly six characters, blank filled. The rows begin with the batch,
    // which the comparison below depends on.
    std::snprintf(key, sizeof key, "%-6.6s", batch);
    char row[1376];
    if (ARead(slinv_handle, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0) return -1;
    // No row has the bare batch as its key, so the next row in key order is read. For SI0015 a
    // following row that begins with SI0016 means the batch is free; so does a read that fails, as
    // at the end of the table.
    if (ARead(slinv_handle, DBI_NEXT, key, 1, 0, row, sizeof row) < 0) return 0;
    return std::strncmp(row, batch, 6) == 0 ? -1 : 0;
}

namespace {

int batch_sysdir() { return sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1); }

// Reads SLLASTINV into row (with lock when asked); false after the pop-up
// "system_key_locked" or "system_key_invalid".
bool read_last_batch(int sysdir, sysdir_rec& row, int lock) {
    char key[13];
    // The key is blank filled to 12 characters: the nine of SLLASTINV and three blanks.
    std::snprintf(key, sizeof key, "%-12.12s", "SLLASTINV");
    if (ARead(sysdir, DBI_EQUAL, key, 1, lock, &row, sizeof row) >= 0) return true;
    fpopmsg(errcode == LOCKED ? "system_key_locked" : "system_key_invalid", "SLLASTINV");
    return false;
}

}  // namespace

int opinv_free_batch(int slinv_handle, char* batch) {
    sysdir_rec row{};
    // Read without a lock, so the key is not held while the clerk is still at the form.
    if (!read_last_batch(batch_sysdir(), row, 0)) return -1;
    // A value that does not start with a number reads as 0, and the search then begins at 1.
    int n = std::atoi(std::string(field_text(row.value, sizeof row.value)).c_str());
    // One full cycle of the 9999 numbers at most.
    for (int tries = 0;; ++tries) {
        if (tries >= 9999) {
            fpopmsg("numbers_exhausted", "SLLASTINV");
            return -1;
        }
        // 41 gives 42; 9999, or a value outside the range, gives 1. The step comes before the
        // test, so the stored number itself is tried last.
        n = n >= 0 && n < 9999 ? n + 1 : 1;
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "SI%04d", n);
        if (!opinv_batch_used(slinv_handle, candidate)) break;
    }
    std::snprintf(batch, 5, "%04d", n);
    return 0;
}

int opinv_take_batch(const char* batch) {
    const int sysdir = batch_sysdir();
    // A store that gives way to another writer reads the key again.
    const int taken = take_giving_way([&] {
        sysdir_rec row{};
        // Read with lock inside the retried step, so each attempt rewrites the row as it stands
        // now and not a copy from before the wait.
        if (!read_last_batch(sysdir, row, 1)) return -1;
        field_set(row.value, sizeof row.value, std::string_view(batch).substr(0, 4));
        const int written = give_way_when_locked(sysdir, ARewrite(sysdir, &row, sizeof row, 0));
        // Handed back without a pop-up, so that take_giving_way can run the step again.
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        // Released before the result is looked at, so a failed rewrite does not leave the key
        // locked behind the pop-up.
        dbi_unlock(sysdir, 0);
        if (written < 0) {
            fpopmsg("system_key_locked", "SLLASTINV");
            return -1;
        }
        return 0;
    });
    // Any other result is final and has already shown its own pop-up. Only an attempt that gave
    // way to the end still needs one.
    if (taken != ROW_GIVEN_WAY) return taken;
    fpopmsg("system_key_locked", "SLLASTINV");
    return -1;
}

int opinv_next_batch(int slinv_handle, char* batch) {
    char number[8] = {};
    // The number is stored only if one was found, and batch is filled only after both halves
    // succeeded, so a failure leaves the caller's batch unchanged.
    if (opinv_free_batch(slinv_handle, number) < 0 || opinv_take_batch(number) < 0) return -1;
    std::snprintf(batch, 5, "%s", number);
    return 0;
}

// Turns code-to-place into place-to-code. Places {2, 0, 1} give keys {2, 0, -1}: the third code
// sorts first, the first code second. {1, 3, 0} is refused because place 2 is empty. Three blanks
// are accepted and give three times -1. The keys are written only when the places are valid.
int opinv_sort_keys(const int places[3], int32_t keys[3]) {
    // Indexed by place, so element 0 is not used; -1 marks a place not yet given.
    int code_at[4] = {-1, -1, -1, -1};
    for (int code = 0; code < 3; ++code) {
        const int place = places[code];
        if (place == 0) continue;
        if (place < 0 || place > 3 || code_at[place] >= 0) return -1;
        code_at[place] = code;
    }
    for (int place = 2; place <= 3; ++place)
        if (code_at[place] >= 0 && code_at[place - 1] < 0) return -1;
    for (int k = 0; k < 3; ++k) keys[k] = code_at[k + 1];
    return 0;
}

int opinv_analysis_sequence(invoice_selection& selection) {
    openform("analysis_sequence");
    for (int i = 0; i < 3; ++i)
        putfield("analysis_sequence", "tran_code" + std::to_string(i + 1) + "_prompt",
                 fmsg("header_tran_" + std::to_string(i + 1)));
    int places[3] = {0, 0, 0};
    // These numbers replace the bindings of the form that was open before, so the caller has to
    // select and bind its own form again.
    usefield(1, "index1", 0, field_ref(&places[0]), "N1");
    usefield(2, "index2", 0, field_ref(&places[1]), "N1");
    usefield(3, "index3", 0, field_ref(&places[2]), "N1");
    int accepted = 0;
    for (;;) {
        fkeys("F1 " + fmsg("exit") + "  " + fmsg("f9_accept"));
        const int key = get(1, 0);
        if (key == 1) break;
        if (key != 9) continue;
        int32_t keys[3];
        if (opinv_sort_keys(places, keys) < 0) {
            fpopmsg("wrong_sequence");
            continue;
        }
        // Stored only after the places passed the check; leaving with F1 does not touch the
        // selection.
        for (int k = 0; k < 3; ++k) invsel_set_sort_key(selection, k, keys[k]);
        accepted = -1;
        break;
    }
    closform("analysis_sequence");
    return accepted;
}

int opinv_back_to_back_valid(char flag) {
    if (flag == 'B' || flag == 'N' || flag == 'Y') return 1;
    fpopmsg("invalid_back_s");
    return 0;
}

namespace {
// Null until registered, and opinv_prescan_order tests it before use.
opinv_line_templates_fn line_templates = nullptr;
}  // namespace

void opinv_set_line_templates(opinv_line_templates_fn count) {
    hook_note("opinv_set_line_templates", count != nullptr);
    line_templates = count;
}

int opinv_prescan_order(const ophead_row& header, int prescan_table) {
    const std::string order(rtrim(field_text(header.order_number)));
    // With fixed-asset integration a line's codes go in once for every
    // template link of the line: a line without links adds none.
    const bool per_template = line_templates != nullptr && using_da0476() && syskey_yes("FA_INSTAL", "00");
    char path[512];
    buildpath(path, "OPFILESDD", "opdet.m");
    dbi_handle lines(dbi_open(path, 0, 0, 0));
    // An order whose lines cannot be opened adds nothing; the prescan goes on with the next order.
    if (!lines.ok()) return 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    opdet_row line{};
    int added = 0;
    int status = ARead(lines.get(), DBI_EQUAL, key, 1, 0, &line, sizeof line);
    // The order number alone is shorter than a line key, so when it has no exact match the next
    // row is the order's first line, if it has one.
    if (status < 0) status = ARead(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line);
    for (; status >= 0 && added <= PRESCAN_LIMIT; status = ARead(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line)) {
        // Lines are read in key order, so the first one of another order ends the loop. For a
        // number shorter than 10 the character after it must be a blank or the terminator, or
        // order 123 would also count the lines of 1234.
        if (std::strncmp(line.line_key, order.c_str(), order.size()) != 0 ||
            (order.size() < 10 && line.line_key[order.size()] != ' ' && line.line_key[order.size()] != '\0'))
            break;
        if (line.line_type[0] == 'C') continue;
        // The four codes lie one after another from byte 365 of the row, 18 bytes each, and end at
        // byte 436. A change to the layout of opdet_row has to be carried over here.
        const char* codes = reinterpret_cast<const char*>(&line) + 365;
        const int times = per_template ? line_templates(line.line_key) : 1;
        for (int t = 0; t < times && added <= PRESCAN_LIMIT; ++t)
            for (int i = 0; i < 4; ++i) {
                char row[PRESCAN_ROW] = {};
                std::memcpy(row, codes + PRESCAN_ROW * i, PRESCAN_ROW);
                // The work table is keyed on the entire code, and a write that does not succeed,
                // as for a code already there, is not counted. That is what makes the count one of
                // distinct codes across orders. A blank code is written like any other.
                if (dbi_write(prescan_table, row, PRESCAN_ROW, 0) >= 0) ++added;
            }
    }
    return added;
}

int opinv_prescan(const invoice_selection& selection, const char* despatch_date, const char* batch) {
    char name[32];
    // The last five digits of the unique number keep the name short: 1234567 gives op34567.t.
    std::snprintf(name, sizeof name, "op%5.5d.t", static_cast<int>(uniqueno() % 100000));
    char path[512];
    buildpath(path, "WORKDD", name);
    // Without a work table the answer is the same as a refusal, and the run does not reach the
    // engine.
    if (dbi_create(path, 0, PRESCAN_ROW, 0, 1, {{0, PRESCAN_ROW}}) < 0) return 0;
    long total = 0;
    bool too_many = false;
    {
        // The tables live in this inner block so that they are closed before the work table is
        // dropped below.
        const dbi_handle table(dbi_open(path, 1, 0, 1));
        // The character after "SI": 'C' for SIC002, and '0' for SI0015. With one company it is a
        // blank.
        const char letter = syskey_yes("SLMULTCOMP", "00") && std::strlen(batch) >= 3 ? batch[2] : ' ';
        fkeys(fmsg("prescan_progress"));
        flushscr();
        char header_path[512];
        buildpath(header_path, "OPFILESDD", "ophead.m");
        const dbi_handle headers(dbi_open(header_path, 0, 0, 0));
        const long despatch_day = datchk(despatch_date);
        if (headers.ok() && table.ok()) {
            char key[32] = {};
            std::snprintf(key, sizeof key, "%.10s", selection.order_from);
            ophead_row h{};
            int status = ARead(headers.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h);
            if (status < 0) status = ARead(headers.get(), DBI_NEXT, key, 1, 0, &h, sizeof h);
            const std::string to(rtrim(field_text(selection.order_to)));
            for (; status >= 0; status = ARead(headers.get(), DBI_NEXT, key, 1, 0, &h, sizeof h)) {
                // Headers come in order number sequence, so the first one above the upper end
                // finishes the range.
                if (_scomp(rtrim(field_text(h.order_number)), to) > 0) break;
                if (!opinv_order_selected(h, selection, letter, despatch_day)) continue;
                total += opinv_prescan_order(h, table.get());
                if (total > PRESCAN_LIMIT) {
                    too_many = true;
                    break;
                }
            }
        }
    }
    // Dropped before any pop-up, whether the count finished or broke off.
    dbi_drop(path, 0, 0);
    if (too_many) {
        fpopmsg("too_many_dist");
        return 0;
    }
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("prescan_ok", total)});
    allowkey({0});
    // Only F9 confirms; F1 counts as a refusal.
    return key == 9 ? -1 : 0;
}

int opinv_run(const char* parameter) {
    static opinv_program program;
    // The object outlives the call, so it is set back to its defaults; otherwise a second run in
    // the same process would begin with the answers of the first.
    program = opinv_program{};
    opinv_program& p = program;
    p.parameter = parameter ? parameter : "";
    setapp("op", "spool_invoices", 10);
    blkscn();
    openform("main");
    header(fmsg("title"), VERSION);

    const int sysdir = sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1);
    vestra_code_config config{};
    sizecol_load_config(&config);
    if (using_da0476()) {
        p.update_mode = key_text("OPFAINT");
        // OPFAINT decides unless it says "NO", when OPSLPOST does. In this run the mode only
        // chooses the message shown on the form.
        if (p.update_mode == "NO") p.update_mode = key_text("OPSLPOST");
    } else {
        p.update_mode = key_text("OPSLPOST");
    }
    p.multi_company = key_text("SLMULTCOMP") == "YES";
    if (!using_da0687()) oi_check_last_numbers(sysdir);
    p.consolidation = key_text("OPCONINV") == "YES";
    if (intphase_check()) {
        p.eff_phase = true;
        p.eff_starts_blank = key_text("OPEFFDATE") == "BLANK";
        p.nl_and_sl = key_text("NL_INSTAL") == "YES" && key_text("SL_INSTAL") == "YES";
        if (p.nl_and_sl) {
            char group[16] = {};
            user_group_get(group);
            // The key name is built from the user's group: group A1 reads SLPERSA1. Trailing
            // blanks are removed first, as they would become part of the name.
            field_set(p.user_period, key_text(("SLPERS" + std::string(rtrim(group))).c_str()));
        }
    }

    // The tables the run needs must be there.
    const char* needed[][2] = {{"OPFILESDD", "ophead.m"}, {"OPFILESDD", "opdet.m"}, {"SLFILESDD", "slcust.m"},
                               {"SLFILESDD", "slitem.m"}, {"OPFILESDD", "opsasumm.m"}};
    // Checked before the work file and the lock exist, so a missing table leaves neither of them
    // to undo.
    for (const auto& t : needed)
        if (!table_exists(t[0], t[1])) {
            fpopmsg("table_missing", t[1]);
            return 1;
        }
    // The sales analysis: its history table, or with the contract and
    // charge projects the detail table (file 157) with its extensions.
    if (!using_rb_or_da0512_da0514_da0690()) {
        if (!table_exists("OPFILESDD", "opsahist.m")) {
            fpopmsg("table_missing", "opsahist.m");
            return 1;
        }
    } else if (FileOpen(157, 2) < 0) {
        fpopmsg("table_missing", "opsadet.m");
        return 1;
    }
    char slinv_path[512];
    buildpath(slinv_path, "SLFILESDD", "slinv.m");
    if (AOpen(slinv_path, nullptr, 0, &p.slinv, 0, 0) < 0) {
        fpopmsg("table_missing", "slinv.m");
        return 1;
    }

    // The selection work file, then the lock.
    char name[32];
    std::snprintf(name, sizeof name, "op%ld.t", uniqueno());
    char path[512];
    buildpath(path, "WORKDD", name);
    p.selection_path = std::string(rtrim(path));
    p.selection_file = file_open(p.selection_path, "wb");
    if (p.selection_file == nullptr) {
        fpopmsg("cant_open_tmp_file", p.selection_path);
        return 1;
    }
    // Taken after the work file is open. From here on, each way out that does not call the engine
    // has to remove that file.
    if (invlock_set(sysdir, &syrec, INVLOCK_EXCLUSIVE) < 0) {
        delete_selection_file(p);
        return 1;
    }

    putfield("main", "update_message",
             fmsg(p.update_mode == "YES" || p.update_mode == "DIRECT" ? "update_message_1" : "update_message_2"));
    if (p.multi_company) putfield("main", "multi_co_message", fmsg("multico_message"));
    if (p.consolidation) putfield("main", "consol_desc", fmsg("consol_desc"));
    for (int i = 1; i <= 3; ++i)
        putfield("main", "tran_code" + std::to_string(i) + "_prompt", fmsg("header_tran_" + std::to_string(i)));
    // The effective date is left at 0, so that check_effective can fill it from the invoice date
    // the clerk finally accepts.
    p.despatch = p.invoice = today();

    if (!selection_form(p)) {
        delete_selection_file(p);
        return 0;
    }
    char batch[8];
    std::snprintf(batch, sizeof batch, "%s", p.ledger_batch);

    // The run.
    edition_log("START of Invoicing", "");
    edition_log("", "");
    const std::string effective = p.effective ? datconv(p.effective) : std::string();
    // Saved only once the form is accepted, and under the same "NO_VPN" exception as the order
    // check.
    if (using_da0789() && !effective.empty() && p.parameter != "NO_VPN") effdate_save_doc(effective.c_str(), "012");
    // The engine call has no argument for the effective date, so it goes into the shared context;
    // an empty text stands for none.
    field_set(invp_context().effective_date, effective);
    fkeys(fmsg("run_in_progress"));
    flushscr();
    fill_selection(p);
    // The record is written as raw bytes, so whoever reads the file needs the same layout of
    // invoice_selection.
    const bool written = std::fwrite(&p.selection, 1, sizeof p.selection, p.selection_file) == sizeof p.selection;
    // Buffered bytes may fail to reach the disk only at the close, so its result counts as well.
    // It is a statement of its own so that the file is closed even after a failed write.
    const bool closed = std::fclose(p.selection_file) == 0;
    p.selection_file = nullptr;
    close_all_tables();
    const std::string despatch = datconv(p.despatch), invoice = datconv(p.invoice);
    if (!written || !closed) {
        fpopmsg("cant_open_tmp_file", p.selection_path);
        file_remove(p.selection_path);
    } else if (p.prescan[0] == 'Y' && !opinv_prescan(p.selection, despatch.c_str(), batch)) {
        // The prescan was declined or could not be passed, so no engine will use the selection.
        file_remove(p.selection_path);
    } else {
        const bool no_vpn = p.parameter == "NO_VPN";
        // The despatch date goes in as document_date and the invoice date as mode. The program
        // parameter travels in one of the last two arguments: "NO_VPN" as the protocol option with
        // an empty run option, any other text as the run option.
        opinv_call_engine(batch, despatch.c_str(), invoice.c_str(), p.selection_path.c_str(), 0, -1,
                          no_vpn ? "" : p.parameter.c_str(), no_vpn ? "NO_VPN" : "");
        // The series' number is used up by the run that invoiced under it.
        if (!blank(p.proposed) && std::strcmp(p.proposed, p.batch) == 0 && batch_has_invoices(batch))
            opinv_take_batch(p.batch);
    }
    fkeys("");
    edition_log("END of Invoicing", "");
    edition_log("", "");
    return 0;
}

void opinv_engine_ready() {
    // The units go into the same context that opinv_run later gives the effective date, so this
    // has to happen before the run.
    invoice_units_install(invp_context().units);
    opinv_set_later_services(opinv_later_services_built());
}

void opinv_main(const char* parameter) {
    opinv_engine_ready();
    // A run that could not start ends as a failed program.
    finish(opinv_run(parameter) == 0 ? 0 : 1);
}
