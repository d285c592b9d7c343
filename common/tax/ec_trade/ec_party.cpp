/*
 * Runs the screen on which the EC trade details of one customer or supplier are shown, entered,
 * changed or deleted. The party's row is read into a byte buffer, its fields are copied into texts
 * that the form edits, and on F9 the checked texts go back into the same buffer, which is then
 * rewritten or added. Row bytes that no field covers thus pass through unchanged. When editing, an
 * existing row is read with the lock flag set, and leaving without saving or deleting must release
 * it.
 */
#include "common/tax/ec_trade/ec_party.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/tax/ec_trade/ec_states.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

constexpr int FILE_SLCUSTE = 29;
constexpr int FILE_PLSUPPE = 31;
constexpr int PARTY_ROW = 64;
// The slot of the supplier table of a named company: opened for the
// screen and closed after it.
constexpr int COMPANY_SLOT = 4;
constexpr int OWN_SLOT = 2;
constexpr int F5_DELETE = 5;
constexpr int F2_LOOKUP = 2;

// The party row's fields: offset and width with the NUL.
struct party_field {
    int offset;
    int width;
};
// The offsets are those of the stored row and are not contiguous: bytes 26 to 40 and those from 58
// on belong to no field here.
constexpr party_field ACCOUNT{0, 10};
constexpr party_field VAT_REG_NO{10, 16};
constexpr party_field VAT_REG_STATE{41, 4};
constexpr party_field STATE{45, 4};
constexpr party_field DELIVERY_TERMS{49, 4};
constexpr party_field NATURE{53, 3};
constexpr party_field TRANSPORT{56, 2};

// The fields of the form, edited as texts.
struct party_texts {
    char vat_reg_no[16] = {};
    char vat_reg_state[4] = {};
    char state[4] = {};
    char delivery_terms[4] = {};
    char nature[3] = {};
    char transport[2] = {};
};

// Reads one byte less than the width, leaving out the NUL, and drops trailing blanks. The
// std::string in between supplies the terminator that "%s" needs.
void get_text(char* out, size_t size, const std::array<char, PARTY_ROW>& row, party_field f) {
    std::snprintf(out, size, "%s", std::string(rtrim(field_text(row.data() + f.offset, static_cast<size_t>(f.width - 1)))).c_str());
}
// Clears the whole field first, because snprintf writes no further than its NUL: putting "FR" over
// "GBR" style longer texts would otherwise leave old bytes behind. Text too long for the field is
// cut.
void put_text(std::array<char, PARTY_ROW>& row, party_field f, const char* text) {
    std::memset(row.data() + f.offset, 0, static_cast<size_t>(f.width));
    std::snprintf(row.data() + f.offset, static_cast<size_t>(f.width), "%s", text);
}

void from_row(party_texts& t, const std::array<char, PARTY_ROW>& row) {
    get_text(t.vat_reg_no, sizeof t.vat_reg_no, row, VAT_REG_NO);
    get_text(t.vat_reg_state, sizeof t.vat_reg_state, row, VAT_REG_STATE);
    get_text(t.state, sizeof t.state, row, STATE);
    get_text(t.delivery_terms, sizeof t.delivery_terms, row, DELIVERY_TERMS);
    get_text(t.nature, sizeof t.nature, row, NATURE);
    get_text(t.transport, sizeof t.transport, row, TRANSPORT);
}
// The account is left out on purpose: it is the key of the row and stays as it was read or, for a
// new row, as it was first filled in.
void to_row(std::array<char, PARTY_ROW>& row, const party_texts& t) {
    put_text(row, VAT_REG_NO, t.vat_reg_no);
    put_text(row, VAT_REG_STATE, t.vat_reg_state);
    put_text(row, STATE, t.state);
    put_text(row, DELIVERY_TERMS, t.delivery_terms);
    put_text(row, NATURE, t.nature);
    put_text(row, TRANSPORT, t.transport);
}

bool blank(const char* s) { return rtrim(s).empty(); }

// The checks of F9: a customer's registration outside the EC takes no
// number; inside it, the state and the number go together. A registration
// state other than the arrival state is only a warning. With the
// member-state file the states are looked up there.
bool party_valid(const party_texts& t, bool supplier) {
    const bool da0370 = using_da0370() != 0;
    if (!supplier) {
        // A supplier skips the registration checks, since its form takes no registration.
        if (da0370 && !blank(t.vat_reg_state) && !ec_state_check(t.vat_reg_state, true, false)) return false;
        const bool outside = ec_outside_by_state(t.vat_reg_state);
        const bool ec_state = da0370 ? !blank(t.vat_reg_state) && !outside : !outside;
        if (outside && !blank(t.vat_reg_no)) {
            fpopmsg("ec_not_vatreg_nonec");
            return false;
        }
        // Fails when exactly one of the two is blank. Both filled or both blank pass.
        if (ec_state && blank(t.vat_reg_state) != blank(t.vat_reg_no)) {
            fpopmsg("ec_both_vatreg_flds");
            return false;
        }
        // No return here: the message is shown and saving goes on.
        if (!da0370 && !blank(t.vat_reg_state) && rtrim(t.vat_reg_state) != rtrim(t.state))
            fpopmsg("arrival_state_diff");
    }
    // Applies to customers and suppliers alike; a blank state passes.
    return !(da0370 && !blank(t.state) && !ec_country_check(t.state, true));
}

// Where the party's row is read and written: the own table in slot 2, or
// the supplier table of another company opened for this screen.
struct party_table {
    int file = FILE_SLCUSTE;
    int slot = OWN_SLOT;
    int handle = -1;
    bool own_open = false;

    party_table(bool supplier, const char* company) {
        if (!supplier) {
            handle = FileOpen(file, slot);
            return;
        }
        file = FILE_PLSUPPE;
        if (company && !rtrim(company).empty()) {
            slot = COMPANY_SLOT;
            handle = FileOpenCompany(company, file, slot, FileSlotMode(slot));
            own_open = handle >= 0;
        } else {
            handle = FileOpen(file, slot);
        }
    }
    ~party_table() {
        if (own_open) FileClosex(file, slot);
    }
    party_table(const party_table&) = delete;
    party_table& operator=(const party_table&) = delete;
};

}  // namespace

// Returns -1 after a save or a finished display, and 0 if EC trade is not in use, the table cannot
// be opened, the clerk leaves with F1 or the row is deleted. A caller cannot tell these last cases
// apart.
int ec_party_screen(const char* account, int supplier, int display, const char* company) {
    if (!ec_trade_in_use()) return 0;
    const app_context_scope app("sy", "ec_trade", 2);
    party_table table(supplier != 0, company);
    if (table.handle < 0) {
        fpopmsg("file_missing_from_co", company ? company : "", supplier ? "plsuppe.m" : "slcuste.m");
        return 0;
    }
    std::array<char, PARTY_ROW> row{};
    char key[RECORD_KEY_MAX + 1] = {};
    // Nine characters at most, as the account field has ten bytes with its NUL. A null account
    // gives an empty key.
    std::snprintf(key, sizeof key, "%.9s", account ? account : "");
    const bool exists = HandleFileRead(table.file, table.handle, 'D', 1, key, display ? 0 : 1, row.data(), 0) != 0;
    if (!exists) {
        // Starts a new row from zeros, whatever the failed read left in the buffer, with just the
        // account filled in.
        row.fill('\0');
        put_text(row, ACCOUNT, key);
    }
    party_texts t;
    from_row(t, row);
    const std::string state_label = fmsg(supplier ? "despatch_state_:" : "arrival_state_:");
    const std::string reg_label = supplier ? std::string() : fmsg("reg_:");

    openform("ec_trade_cust_supp");
    putfield("", "state_msg", state_label, "registration_msg", reg_label);
    const char* ro = display ? "-" : "";
    // Puts "-" before each field format in display mode and nothing when editing.
    auto fmt = [ro](const char* f) { return std::string(ro) + f; };
    int n = 1;
    if (!supplier || display) {
        // A supplier has no registration on this form: its fields stay empty.
        static const char none[] = "";
        usefield(n++, "EC_vatreg_state", 0, supplier ? field_ref(none) : field_ref(t.vat_reg_state), fmt("S3"));
        usefield(n++, "EC_vatreg", 0, supplier ? field_ref(none) : field_ref(t.vat_reg_no), fmt("S15"));
    }
    // The position varies: the state is field 1 when a supplier is edited, otherwise field 3,
    // after the two registration fields. The F2 branch needs the actual number.
    const int state_field = n;
    usefield(n++, "EC_state", 0, field_ref(t.state), fmt("S3"));
    usefield(n++, "EC_deliv_terms", 0, field_ref(t.delivery_terms), fmt("S3"));
    usefield(n++, "EC_nat_of_tranac", 0, field_ref(t.nature), fmt("S2"));
    usefield(n++, "EC_mode_of_transp", 0, field_ref(t.transport), fmt("S1"));
    int result = 0;
    if (display) {
        fkeys(fnkey_prompt({"1"}));
        allowkey({KEY_F1, 0});
        do {
            WRecordSourceLocation("GET", "ectrade.c");
            newget(1, 0);
        } while (fnkey != KEY_F1);
        result = -1;
    } else {
        const bool da0370 = using_da0370() != 0;
        if (da0370) {
            fkeys(fnkey_prompt({"1", "2", "5", "9"}));
            allowkey({KEY_F1, F2_LOOKUP, F5_DELETE, KEY_F9, 0});
        } else {
            fkeys(fnkey_prompt({"1", "5", "9"}));
            allowkey({KEY_F1, F5_DELETE, KEY_F9, 0});
        }
        // F1 and a deletion both end with result 0; this flag tells them apart, so that no unlock
        // is tried on a row that is gone.
        bool erased = false;
        for (;;) {
            WRecordSourceLocation("GET", "ectrade.c");
            newget(1, 0);
            if (fnkey == KEY_F1) break;
            if (fnkey == F2_LOOKUP) {
                // The registration state's look-up fills the number the
                // member-state file holds for it.
                if (!supplier && fieldnum == 1) {
                    if (ec_state_browse(t.vat_reg_state, -1))
                        std::snprintf(t.vat_reg_no, sizeof t.vat_reg_no, "%.15s", ec_our_vat_regno(t.vat_reg_state));
                } else if (fieldnum == state_field) {
                    ec_country_browse(t.state, -1);
                }
                continue;
            }
            if (fnkey == F5_DELETE) {
                // Deleting the shown row ends the screen unsaved.
                if (!exists || !AConfirmErase(table.handle, 0, 0)) continue;
                if (AErase(table.handle) < 0) {
                    fpopmsg("ec_delete_failed", errcode);
                    continue;
                }
                erased = true;
                break;
            }
            // The texts reach the row only after the checks pass, so a refused entry leaves the
            // buffer untouched and the clerk can correct it.
            if (fnkey != KEY_F9 || !party_valid(t, supplier != 0)) continue;
            to_row(row, t);
            const int ok = exists ? HandleFileRewrite(table.file, table.handle, row.data())
                                  : HandleFileWrite(table.file, table.handle, row.data(), 0);
            // A failed write keeps the form open with its entries, to try again or leave with F1.
            if (!ok) {
                fpopmsg("ec_write_failed", errcode);
                continue;
            }
            result = -1;
            break;
        }
        // Reached with F1, also after a failed save or deletion: the existing row is still locked
        // from the read and is released here.
        if (exists && result == 0 && !erased) dbi_unlock(table.handle, 0);
    }
    allowkey({0});
    closform("ec_trade_cust_supp");
    return result;
}
