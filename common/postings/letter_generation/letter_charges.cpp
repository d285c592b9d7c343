/*
 * Works out the charges of a letter from the components of its payment type's charge code and
 * gathers them in a work table keyed by payment type. cm_letter_charges opens the tables, reads
 * the code, locks or creates the work row, lets cm_charge_lines add to it and rewrites it, so
 * letters of one type accumulate line by line. The work table must be created and opened by the
 * caller beforehand. Reads report through the global errcode, which has to be tested before the
 * next call changes it.
 */
#include "common/postings/letter_generation/letter_charges.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/nominal.h"
#include "tables/payment_terms.h"
#include "tables/vat.h"

namespace {

// A clerk is shown the message; a run without one has it in its run log.
template <class... A>
void tell(std::string_view key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

int charge_handle = -1;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The row of a table opened by path for one computation (mode 0), closed
// by the guard.
struct path_table {
    int handle = -1;
    path_table(const char* dirkey, const char* table) { cm_table_file(&handle, dirkey, table, CM_OPEN, 0); }
    ~path_table() { cm_table_file(&handle, "", "", CM_CLOSE, 0); }
    // A copy would close the same handle a second time.
    path_table(const path_table&) = delete;
    path_table& operator=(const path_table&) = delete;
};

}  // namespace

int cm_charge_file(int operation, int value) {
    return cm_table_file(&charge_handle, "CMFILESDD", "cmcharge.m", operation, value);
}

int cm_charge_read(const char* code, int lock, charge_code_row* row) {
    // The key is two characters wide: a null code becomes two blanks, "A" is padded to "A " and
    // longer text is cut.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    ARead(cm_charge_file(CM_HANDLE, 0), DBI_EQUAL, key, 1, lock, row, static_cast<int>(sizeof *row));
    return errcode >= 0 ? 1 : 0;
}

int cm_charge_browse(int handle, const char* code, charge_code_row* row) {
    // The browse fills a local row, so leaving it with a key other than F9 keeps the caller's row
    // as it was.
    charge_code_row shown{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    BrFormat(1, fmsg("charge_code"), BR_TEXT, 2, 0, shown.code);
    BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, shown.description);
    if (browse(2, handle, key, 2, 1, &shown, static_cast<int>(sizeof shown)) != KEY_F9) return 0;
    *row = shown;
    return 1;
}

int cm_charge_work_create(char* path, size_t size) {
    std::string dir(rtrim(syskey_get("WORKDD", "01")));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // The remainder keeps the number to six digits: 12345678 gives ch345678.t. The table's one key
    // is the first four bytes of the row, the payment type.
    std::snprintf(path, size, "%sch%06ld.t", dir.c_str(), uniqueno() % 1000000);
    errcode = dbi_create(path, 0, static_cast<int>(sizeof(charge_work_row)), 0, 1, {{0, 4}});
    return errcode >= 0 ? 1 : 0;
}

int cm_charge_work_drop(const char* path) {
    errcode = dbi_drop(path, 0, 0);
    return errcode >= 0 ? 1 : 0;
}

double cm_charge_lines(double amount, int decimals, const charge_code_row& charge, int vat_handle,
                       charge_work_row* work, int nominal_handle, charge_vat_list* vat_list,
                       const rate_record* rate) {
    double sum = 0;
    int line = 0;
    for (int p = 0; p < CHARGE_PARTS && line < CHARGE_WORK_LINES; ++p) {
        const char type = charge.part_type[p][0];
        // A component without a type or a positive value takes no line. This depends on the charge
        // code and not on the letter, so a component lands on the same line each time and its
        // amounts can be added up.
        if (type == '\0' || type == ' ' || !(charge.part_value[p] > 0)) continue;
        double value = 0;
        // Type V is a fixed amount, converted when a rate is given; other types are percentages.
        if (std::toupper(static_cast<unsigned char>(type)) == 'V')
            value = rate ? curr_apply_rate_inverse(charge.part_value[p], rate, -1) : charge.part_value[p];
        else if (std::tolower(static_cast<unsigned char>(charge.part_base[p][0])) == 'n')
            value = charge.part_value[p] / 100 * amount;
        else
            value = charge.part_value[p] / 100 * (amount + sum);
        const double amount_charge = pellround(value, decimals, 0);
        const std::string vat_code = text_of(charge.part_vat[p], sizeof charge.part_vat[p]);

        field_set(work->nominal[line], text_of(charge.part_nominal[p], sizeof charge.part_nominal[p]));
        field_set(work->description[line], text_of(charge.part_desc[p], sizeof charge.part_desc[p]));
        // Adds to what earlier letters of the same payment type left on this line, whereas the
        // texts around it are simply set again.
        work->amount[line] = pellround(work->amount[line] + amount_charge, decimals, 0);
        field_set(work->kind[line], "G");
        field_set(work->vat_code[line], vat_code);
        sum += amount_charge;
        ++line;

        cevat_row vat{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-3.3s", vat_code.c_str());
        ARead(vat_handle, DBI_EQUAL, key, 1, 0, &vat, static_cast<int>(sizeof vat));
        if (errcode < 0) {
            // The slot stays reserved, so this component's VAT keeps its
            // line in every letter; its amount 0 ends the row for readers.
            if (line < CHARGE_WORK_LINES) work->amount[line] = 0;
            ++line;
            continue;
        }
        double amount_vat = 0;
        // The component's own line may have been the last of the row. The VAT then stays 0, so the
        // sum matches what the row received.
        if (vat.rate > 0 && line < CHARGE_WORK_LINES) {
            amount_vat = pellround(vat.rate / 100 * amount_charge, decimals, 0);
            const std::string nominal = text_of(vat.nominal_account, sizeof vat.nominal_account);
            std::string name;
            if (nominal_handle >= 0) {
                nlmast_row account{};
                char nkey[RECORD_KEY_MAX + 1] = {};
                std::snprintf(nkey, sizeof nkey, "%s", nominal.c_str());
                ARead(nominal_handle, DBI_EQUAL, nkey, 1, 0, &account, static_cast<int>(sizeof account));
                if (errcode >= 0) name = text_of(account.description, sizeof account.description);
            }
            work->amount[line] = pellround(work->amount[line] + amount_vat, decimals, 0);
            field_set(work->nominal[line], nominal);
            field_set(work->description[line], name);
            field_set(work->kind[line], "V");
            field_set(work->vat_code[line], vat_code);
        }
        if (using_da0370() && vat_list) {
            char entry_key[16];
            std::snprintf(entry_key, sizeof entry_key, "%-10.10s%-3.3s", "", vat_code.c_str());
            // Components with the same VAT code share an entry, keyed by ten blanks and the code.
            // The example of 2.00 and 5.12 under one code adds 7.12 to base and 1.50 to vat.
            charge_vat_entry& e = (*vat_list)[entry_key];
            e.base = pellround(e.base + amount_charge, decimals, 0);
            e.vat = pellround(e.vat + amount_vat, decimals, 0);
        }
        sum += amount_vat;
        if (vat.rate > 0) ++line;
    }
    return sum;
}

// Returns 1 when the row is updated, 0 after telling why a table or the charge code could not be
// had, and -1 when the work table fails. The result is added to *charges on 1 only.
int cm_letter_charges(double amount, const cmpaytyp_row& type, int work_handle, int decimals, double* charges,
                      charge_vat_list* vat_list, const rate_record* rate) {
    path_table charge_table("CMFILESDD", "cmcharge.m");
    if (charge_table.handle < 0) {
        tell("charge_file_not_open");
        return 0;
    }
    path_table vat_table("CEFILESDD", "cevat.m");
    if (vat_table.handle < 0) {
        tell("vat_file_not_open");
        return 0;
    }
    // Not checked like the two tables above: it supplies just the description of VAT lines, and
    // cm_charge_lines leaves that empty on a negative handle.
    path_table nominal_table("NLFILESDD", "nlmast.m");

    const std::string code = text_of(type.charge_code, 2);
    charge_code_row charge{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code.c_str());
    ARead(charge_table.handle, DBI_EQUAL, key, 1, 0, &charge, static_cast<int>(sizeof charge));
    if (errcode < 0) {
        tell("charge_not_found", code);
        return 0;
    }

    charge_work_row work{};
    char wkey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(wkey, sizeof wkey, "%-4.4s", type.pay_type);
    ARead(work_handle, DBI_EQUAL, wkey, 1, 1, &work, static_cast<int>(sizeof work));
    if (errcode == MISSING) {
        work = charge_work_row{};
        std::snprintf(work.pay_type, sizeof work.pay_type, "%-4.4s", type.pay_type);
        if (AWrite(work_handle, &work, static_cast<int>(sizeof work), 0) < 0) return -1;
        // The new row is read back with a lock, so the rewrite below finds it in the same state as
        // a row that already existed.
        ARead(work_handle, DBI_EQUAL, wkey, 1, 1, &work, static_cast<int>(sizeof work));
    }
    if (errcode < 0) return -1;
    const double result = cm_charge_lines(amount, decimals, charge, vat_table.handle, &work, nominal_table.handle,
                                          vat_list, rate);
    const int status = ARewrite(work_handle, &work, static_cast<int>(sizeof work), 0);
    // The status is kept first and tested afterwards, so the lock is released after a failed
    // rewrite too.
    dbi_unlock(work_handle, 0);
    if (status < 0) return -1;
    *charges += result;
    return 1;
}

double cm_charge_work_total(int handle) {
    double total = 0;
    charge_work_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    // Charge and VAT lines both count, so the total includes VAT. An empty table gives 0, as the
    // first read already ends the loop.
    for (int mode = DBI_FIRST; ARead(handle, mode, key, 1, 0, &row, static_cast<int>(sizeof row)) >= 0;
         mode = DBI_NEXT) {
        for (double a : row.amount) total += a;
    }
    return total;
}

void cm_charges_forget() { cm_charge_file(CM_CLOSE, 0); }
