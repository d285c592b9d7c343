/*
 * Maintains the components of an installed system: takes a component number, edits the component
 * on one screen, saves or erases it with its history, and shows its usage. RBEnterComponentKey
 * puts the number into the context and calls RBEnterComponent, which reads the row, copies it into
 * screen texts and loops on the keys. A save runs validate, then history_step, then writes the
 * component, the asset link and the history row before it lets go of the serial row. The context
 * carries the keys, the locks and the system row through these steps, and a failed step leads back
 * to the screen with the texts kept.
 */
#include "common/contracts/billing/installed_components.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/ledgers/period_units/period_units.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/installed_systems.h"
#include "common/contracts/billing/main_component.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "platform/print/print.h"
#include "platform/base/process.h"
#include "platform/base/dates.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kForm = "enter_component";
// Component and history rows to be written or erased go through slot 2, while the walks and
// searches over them use slot 4. A search in the middle of a save therefore does not move the slot
// that the write relies on.
constexpr int kWriteSlot = 2, kReadSlot = 4;
constexpr int kUsageRecordAgainst = 61;
constexpr int RB_MODEL_SERIAL = 147, RB_MODEL_SERIAL_ROW = 31;
constexpr int kAssetLinkFile = 600, kAssetLinkRow = 98, kAssetFile = 149;

// Offsets of rbincom.m.
constexpr int kDescription = 21, kModel = 62, kSerial = 73, kAsset = 94, kWarehouse = 109, kProduct = 112,
              kStatus = 133, kStatusReason = 135, kLocation = 146, kBirth = 278, kInstalled = 282,
              kWarrantyStart = 286, kWarrantyEnd = 290, kWarrantyTerm = 294, kWarrantyUnit = 302,
              kRefurbished = 306, kDisposal = 310, kDisposalReason = 314, kAnalysis = 325, kVersion = 391,
              kMeterCard = 402, kMeterCycle = 404;
// Offsets of rbcomph.m.
constexpr int kHistDate = 20, kHistSeq = 26, kHistModelSerial = 33, kHistStatus = 64, kHistInstalled = 66,
              kHistEnd = 70;

// Field numbers of the component screen, in entry order.
enum {
    // validate returns these numbers and newget takes them as the field to start on, so the
    // numbering must match bind. The six analysis codes take 18 to 23, which puts F_VERSION at 24,
    // and the four location lines take 27 to 30. A field added in between shifts the numbers
    // behind it.
    F_DESCRIPTION = 1, F_MODEL, F_PRODUCT, F_STATUS, F_STATUS_REASON, F_SERIAL, F_ASSET, F_WAREHOUSE, F_BIRTH,
    F_INSTALLED, F_WARRANTY_START, F_WARRANTY_END, F_WARRANTY_TERM, F_WARRANTY_UNIT, F_REFURBISHED, F_DISPOSAL,
    F_DISPOSAL_REASON, F_ANALYSIS1, F_VERSION = F_ANALYSIS1 + 6, F_METER_CARD, F_METER_CYCLE, F_LOCATION1
};

bool blank(const char* text) { return trim(text ? text : "").empty(); }
std::string code_of(const char* text) { return std::string(rtrim(text ? text : "")); }
// Texts are cut to the buffer they go to.
void copy(char* target, size_t size, const std::string& text) {
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// The screen this one is opened over leaves the screen: its labels would
// stand between the fields of this one.
void hide_caller() {
    const std::string under(_useform);
    if (!under.empty()) hideform(under);
}

// False means that no row was delivered, which the screen takes as a new component. The key is
// copied into a local buffer because FileRead is handed a plain character array. A lock of 1 asks
// for the row to be held, 0 just reads it.
bool read_component(int slot, const char* system, const char* component, char* row, int lock) {
    char key[RECORD_KEY_MAX + 1];
    copy(key, sizeof key, RBKey10_10(system, component));
    return FileRead(RB_COMPONENT, slot, 'D', 1, key, lock, row, 0) != 0;
}

// Gives up the context's maintenance locks and takes them again. The second call can leave c->stop
// set, so a caller that goes on working afterwards has to look at it, as history_step and the
// screen loop do.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

void log_line(const char* line, const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log");
    printfld(line, "system_number", code_of(c->system), "component_number", code_of(c->component), "date",
             std::string(sysdate), "time", std::string(systime), "who", ch_getuser());
    endprint("system_log");
    sysclose();
}

bool fa_installed() { return syskey_yes("FA_INSTAL", "00") != 0; }
bool st_installed() { return syskey_yes("ST_INSTAL", "00") != 0; }

// The latest history row of the component: true with it in row.
bool latest_history(const char* system, const char* component, char* row) {
    // first = 1 starts the walk, and since it goes backwards, the first row it delivers is the
    // latest one.
    int first = 1;
    return RBPrevComponentHistory(kReadSlot, system, component, row, &first) != 0;
}

// The screen's texts of one component row.
struct component_fields {
    // Each text has one byte more than its field in the row, for the closing zero. The screen
    // edits these members in place, so the row itself stays unchanged until into is called.
    char description[41], model[11], product[21], status[2], reason[11], serial[21], asset[15], warehouse[3];
    long birth, installed, warranty_start, warranty_end, refurbished, disposal;
    char term[21], term_unit[79], disposal_reason[11], analysis[6][11], version[11], meter_card[2],
        meter_cycle[11], location[4][33];

    // Fills the members from a stored or newly initialised row. It is called again after a change
    // of main component, because the row then holds another component and the old texts would be
    // saved over it.
    void from(const char* row) {
        copy(description, sizeof description, rb_text(row, kDescription, 40));
        copy(model, sizeof model, rb_text(row, kModel, 10));
        copy(product, sizeof product, rb_text(row, kProduct, 20));
        copy(status, sizeof status, rb_text(row, kStatus, 1));
        copy(reason, sizeof reason, rb_text(row, kStatusReason, 10));
        copy(serial, sizeof serial, rb_text(row, kSerial, 20));
        copy(asset, sizeof asset, rb_text(row, kAsset, 14));
        copy(warehouse, sizeof warehouse, rb_text(row, kWarehouse, 2));
        birth = rb_day(row, kBirth);
        installed = rb_day(row, kInstalled);
        warranty_start = rb_day(row, kWarrantyStart);
        warranty_end = rb_day(row, kWarrantyEnd);
        refurbished = rb_day(row, kRefurbished);
        disposal = rb_day(row, kDisposal);
        // The row holds the term as a number and the screen holds it as text. A zero becomes an
        // empty text, so a component without a warranty term shows a blank field and not "0".
        const double qty = rb_number(row, kWarrantyTerm);
        if (qty != 0)
            std::snprintf(term, sizeof term, "%.0f", qty);
        else
            term[0] = '\0';
        copy(term_unit, sizeof term_unit, period_unit_text(rb_text(row, kWarrantyUnit, 3).c_str()));
        copy(disposal_reason, sizeof disposal_reason, rb_text(row, kDisposalReason, 10));
        // The codes lie 11 bytes apart, 10 characters and a closing zero. The last one starts at
        // 325 + 11 * 5 = 380 and ends just before the version at 391.
        for (int i = 0; i < 6; ++i) copy(analysis[i], sizeof analysis[i], rb_text(row, kAnalysis + 11 * i, 10));
        copy(version, sizeof version, rb_text(row, kVersion, 10));
        copy(meter_card, sizeof meter_card, rb_text(row, kMeterCard, 1));
        copy(meter_cycle, sizeof meter_cycle, rb_text(row, kMeterCycle, 10));
        // Four lines of 32 characters lie 33 bytes apart: 146, 179, 212 and 245. The last one ends
        // at 277, just before the birth date at 278.
        for (int i = 0; i < 4; ++i) copy(location[i], sizeof location[i], rb_text(row, kLocation + 33 * i, 32));
    }
    // The texts into the row; the warranty term and unit are stored by
    // the validation.
    void into(char* row) const {
        rb_put_text(row, kDescription, 40, description);
        rb_put_text(row, kModel, 10, model);
        rb_put_text(row, kProduct, 20, product);
        rb_put_text(row, kStatus, 1, status);
        rb_put_text(row, kStatusReason, 10, reason);
        rb_put_text(row, kSerial, 20, serial);
        rb_put_text(row, kAsset, 14, asset);
        rb_put_text(row, kWarehouse, 2, warehouse);
        rb_put_day(row, kBirth, birth);
        rb_put_day(row, kInstalled, installed);
        rb_put_day(row, kWarrantyStart, warranty_start);
        rb_put_day(row, kWarrantyEnd, warranty_end);
        rb_put_day(row, kRefurbished, refurbished);
        rb_put_day(row, kDisposal, disposal);
        rb_put_text(row, kDisposalReason, 10, disposal_reason);
        for (int i = 0; i < 6; ++i) rb_put_text(row, kAnalysis + 11 * i, 10, analysis[i]);
        rb_put_text(row, kVersion, 10, version);
        rb_put_text(row, kMeterCard, 1, meter_card);
        rb_put_text(row, kMeterCycle, 10, meter_cycle);
        for (int i = 0; i < 4; ++i) rb_put_text(row, kLocation + 33 * i, 32, location[i]);
    }
};

// Ties the screen fields to the members of f, so f must outlive the input that follows. In enquiry
// mode each format gets a leading "-". RBEnterComponent calls this on every pass, since popups and
// other screens may have bound fields of their own in between.
void bind(component_fields& f, bool enquiry) {
    const std::string lock = enquiry ? "-" : "";
    usefield(F_DESCRIPTION, "description", 0, f.description, lock + "S40");
    usefield(F_MODEL, "model_number", 0, f.model, lock + "U10");
    usefield(F_PRODUCT, "product", 0, f.product, lock + "U20");
    usefield(F_STATUS, "component_status", 0, f.status, lock + "U1");
    usefield(F_STATUS_REASON, "status_description", 0, f.reason, lock + "U10");
    usefield(F_SERIAL, "serial_number", 0, f.serial, lock + "S20");
    usefield(F_ASSET, "asset_no", 0, f.asset, lock + "U14");
    usefield(F_WAREHOUSE, "warehouse", 0, f.warehouse, lock + "U2");
    usefield(F_BIRTH, "birth_date", 0, &f.birth, lock + "D8");
    usefield(F_INSTALLED, "date_installed", 0, &f.installed, lock + "D8");
    usefield(F_WARRANTY_START, "warranty_start_date", 0, &f.warranty_start, lock + "D8");
    usefield(F_WARRANTY_END, "warranty_end_date", 0, &f.warranty_end, lock + "D8");
    usefield(F_WARRANTY_TERM, "warranty_term", 0, f.term, lock + "S6");
    usefield(F_WARRANTY_UNIT, "warranty_term_mess", 0, f.term_unit, lock + "S12");
    usefield(F_REFURBISHED, "refurbished_date", 0, &f.refurbished, lock + "D8");
    usefield(F_DISPOSAL, "disposal_date", 0, &f.disposal, lock + "D8");
    usefield(F_DISPOSAL_REASON, "disposal_reason", 0, f.disposal_reason, lock + "U10");
    for (int i = 0; i < 6; ++i) {
        char name[20];
        std::snprintf(name, sizeof name, "analysis_code%d", i + 1);
        usefield(F_ANALYSIS1 + i, name, 0, f.analysis[i], lock + "U10");
    }
    usefield(F_VERSION, "version_number", 0, f.version, lock + "S10");
    usefield(F_METER_CARD, "send_meter_card", 0, f.meter_card, lock + "U1");
    usefield(F_METER_CYCLE, "meter_cycle", 0, f.meter_cycle, lock + "U10");
    // The four location lines are rows 1 to 4 of one array field, whereas the fields above have
    // names of their own and row 0.
    for (int i = 0; i < 4; ++i) usefield(F_LOCATION1 + i, "detail_location", i + 1, f.location[i], lock + "S32");
}

// What the validation found that the save is to do.
struct component_changes {
    bool history = false;          // a history row is due
    bool serial_locked = false;    // the rbmodsr.m row is held
    long effective = 0;
    std::string old_asset;         // the asset the stored component had
};

// The checks of the component screen: -1 when valid, else the field to
// read again.
int validate(rb_maint_context* c, char* row, component_fields& f, const std::string& status_at_entry, bool is_new,
             bool* main_changed) {
    const bool da0476 = using_da0476() != 0;
    // The texts go into the row before anything is checked, so the row carries the clerk's input
    // even when a check fails. Whoever needs the stored values afterwards must have kept them
    // beforehand, as RBEnterComponent does with old_model and its neighbours.
    f.into(row);
    // The stock checks only warn: F1 goes back to the field, F9 accepts the value as it is. The
    // serial number is looked up just when the product was found, as it is searched under that
    // product.
    if (st_installed()) {
        if (blank(f.product)) {
            if (RBWarningPrompt("warn_product_blank")) return F_PRODUCT;
        } else {
            char key[RECORD_KEY_MAX + 1], stock_row[2048] = {};
            std::snprintf(key, sizeof key, "%-20.20s", f.product);
            if (!FileRead(8, kReadSlot, 'D', 1, key, 0, stock_row, 0)) {
                if (RBWarningPrompt("warn_product_missing")) return F_PRODUCT;
            } else if (!blank(f.serial) && rb_serial_exists(f.product, f.serial, 0, 0) == 0) {
                if (RBWarningPrompt("serial_missing")) return F_SERIAL;
            }
        }
    }
    if (!blank(f.model)) {
        char key[RECORD_KEY_MAX + 1], model_row[RB_MODEL_ROW + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", f.model);
        if (!FileReadKey(RB_MODEL, 1, key, model_row, nullptr, -1, 0)) return F_MODEL;
    }
    const std::string status = code_of(f.status);
    // A component that was terminated on entry stays so: the text is set back to "T" before the
    // clerk returns to the field. The comparison uses the stored status, so a "T" typed during
    // this visit can still be changed.
    if (da0476 && status_at_entry == "T" && status != "T") {
        fpopmsg("cannot_activate_com");
        copy(f.status, sizeof f.status, "T");
        return F_STATUS;
    }
    // The length check comes first, so an empty status is refused before status[0] is looked at.
    // "T" is among the letters just with project DA0476.
    if (status.size() != 1 || !rb_valid_char(da0476 ? "AST" : "AS", status[0], "component_status", 0))
        return F_STATUS;
    // Asked when the status turns to "T", not on later saves of a component already terminated. A
    // result of confirm other than -1 sends the clerk back to the status.
    if (da0476 && status == "T" && status_at_entry != "T") {
        if (confirm(fmsg("terminate_component")) != -1) return F_STATUS;
        // The main component may only go while another takes its place.
        if (!is_new && code_of(c->component) == "00001" && RBCountLiveComponents(c->system) != 1) {
            if (RBChooseNewMainComponent(row, c) == 1) return F_STATUS;
            *main_changed = true;
            f.from(row);
        }
    }
    // The kind of reason code depends on the status: 068 for "T", 038 for "A" and 039 for "S". A
    // code that fits one status can therefore be refused after the status is changed. For these
    // checks -1 means the code is accepted.
    const char* reason_type = status == "T" ? "068" : status == "A" ? "038" : "039";
    if (narr_code_check(reason_type, f.reason, 1, 1) != -1) return F_STATUS_REASON;
    if (narr_code_check("030", f.disposal_reason, 1, 1) != -1) return F_DISPOSAL_REASON;
    if (narr_code_check("033", f.meter_cycle, 1, 1) != -1) return F_METER_CYCLE;
    if (!rb_valid_yesno(f.meter_card, "send_meter_card", 0)) return F_METER_CARD;
    // qty and unit start empty, so skipping period_unit_get for a blank term leaves a term of zero
    // without a unit, even if the screen still shows one.
    double qty = 0;
    char unit[4] = {};
    useform(kForm);
    // A term left blank is no term, whatever unit the form proposes.
    if (!blank(f.term) &&
        period_unit_get("warranty_term", "warranty_term_mess", f.term, &qty, f.term_unit, unit, PERIOD_BLANK_OK) != 0)
        return F_WARRANTY_TERM;
    int refocus = 0;
    if (!chk_date_range(f.warranty_start, f.warranty_end, "", "warranty_end_date", &refocus, 0))
        return F_WARRANTY_END;
    // This call gets the addresses of the end date, the quantity and the unit's buffer, so it can
    // change what was typed. For that reason the end date is put into the row a second time here,
    // and the term and unit, which into leaves out, are stored for the first time.
    const int again = period_end_check("warranty_term", "warranty_term_mess", f.warranty_start, &f.warranty_end,
                                       &qty, unit);
    rb_put_day(row, kWarrantyEnd, f.warranty_end);
    rb_put_number(row, kWarrantyTerm, qty);
    // The four bytes are cleared first, so a unit shorter than the previous one leaves none of its
    // letters behind.
    std::memset(row + kWarrantyUnit, 0, 4);
    std::memcpy(row + kWarrantyUnit, unit, std::strlen(unit));
    if (qty != 0)
        std::snprintf(f.term, sizeof f.term, "%.0f", qty);
    else
        f.term[0] = '\0';
    copy(f.term_unit, sizeof f.term_unit, period_unit_text(unit));
    // Returned after the row and the texts are brought up to date, so the clerk comes back to a
    // screen showing the values the check arrived at. Any result but 0 is used as the field to
    // read again.
    if (again != 0) return again;
    if (fa_installed()) {
        if (blank(f.asset)) {
            if (RBWarningPrompt("warn_asset_blank")) return F_ASSET;
        } else {
            char key[RECORD_KEY_MAX + 1], asset_row[1024] = {};
            std::snprintf(key, sizeof key, "%-14.14s", f.asset);
            if (!FileRead(kAssetFile, kReadSlot, 'D', 1, key, 0, asset_row, 0)) {
                if (RBWarningPrompt("warn_asset_missing")) return F_ASSET;
            }
            char other[RB_COMPONENT_ROW + 1] = {};
            // Walks the components from the given asset on and stops at the first row with another
            // asset. The component being edited is passed over, since it may keep its own asset.
            // Any other holder refuses the save, whatever its status, and the message names its
            // system and component.
            for (int first = 1; RBFindComponentByAsset(kReadSlot, f.asset, other, &first);) {
                if (rb_text(other, kAsset, 14) != code_of(f.asset)) break;
                if (rb_text(other, 0, 10) == code_of(c->system) && rb_text(other, 10, 10) == code_of(c->component))
                    continue;
                fpopmsg("asset_installed", rb_text(other, 0, 10), rb_text(other, 10, 10));
                return F_ASSET;
            }
        }
    }
    return -1;
}

// The serial lock and the effective date of a due history row. false
// when the save is abandoned (nothing held then).
bool history_step(rb_maint_context* c, const char* row, bool is_new, const std::string& old_model,
                  const std::string& old_serial, const std::string& old_status, component_changes* changes) {
    const std::string model = rb_text(row, kModel, 10), serial = rb_text(row, kSerial, 20),
                      status = rb_text(row, kStatus, 1);
    // A new component needs a history row when it has a serial number. A stored one needs it when
    // the status changed, or when the model or serial changed and at least one of the old and new
    // serials is filled. Changing just the model of a component that had no serial and still has
    // none brings no history.
    if (is_new)
        changes->history = !serial.empty();
    else
        changes->history = status != old_status ||
                           ((model != old_model || serial != old_serial) && !(serial.empty() && old_serial.empty()));
    if (!changes->history) return true;
    if (!serial.empty()) {
        char key[RECORD_KEY_MAX + 1], lock_row[RB_MODEL_SERIAL_ROW + 1] = {};
        // The key is the model padded to 10 and the serial padded to 20 characters. Holding this
        // row keeps a second clerk from passing the search below with the same pair at the same
        // time, and it stays held until the component is written.
        std::snprintf(key, sizeof key, "%-10.10s%-20.20s", model.c_str(), serial.c_str());
        if (!FileRead(RB_MODEL_SERIAL, kWriteSlot, 'D', 1, key, 1, lock_row, 0)) {
            // A row held by someone else is tried again through FileReadRetry, and the save is
            // dropped if that fails. Any other failure is taken as a missing row.
            if (errcode == LOCKED) {
                if (!FileReadRetry(RB_MODEL_SERIAL, kWriteSlot, key, lock_row, nullptr, 1, 0)) return false;
            } else {
                // First use of this model and serial: its row is made, then
                // held.
                std::memset(lock_row, 0, sizeof lock_row);
                std::snprintf(lock_row, sizeof lock_row, "%-10.10s%-20.20s", model.c_str(), serial.c_str());
                FileWrite(RB_MODEL_SERIAL, kWriteSlot, lock_row, 0);
                // The context's locks are renewed after the write, and c->stop is looked at before
                // going on. The new row is then read with a lock, since writing it did not get it
                // through the locking read.
                relock(c);
                if (c->stop) return false;
                std::snprintf(key, sizeof key, "%-10.10s%-20.20s", model.c_str(), serial.c_str());
                if (!FileReadRetry(RB_MODEL_SERIAL, kWriteSlot, key, lock_row, nullptr, 1, 0)) return false;
            }
        }
        changes->serial_locked = true;
        char other[RB_COMPONENT_ROW + 1] = {};
        // The search goes by serial, so a row with another serial ends it, while one with another
        // model is merely passed over. The component itself and components with status "R" do not
        // count as holders of the number. On a clash the serial row is released before returning,
        // as the caller expects nothing to be held.
        for (int first = 1; RBFindComponentBySerial(kReadSlot, model.c_str(), serial.c_str(), other, &first);) {
            if (rb_text(other, kSerial, 20) != serial) break;
            if (rb_text(other, kModel, 10) != model) continue;
            if (rb_text(other, 0, 10) == code_of(c->system) && rb_text(other, 10, 10) == code_of(c->component))
                continue;
            if (rb_text(other, kStatus, 1) == "R") continue;
            fpopmsg("serial_installed", rb_text(other, 0, 10), rb_text(other, 10, 10));
            FileUnlock(RB_MODEL_SERIAL, kWriteSlot);
            changes->serial_locked = false;
            return false;
        }
    }
    const long installed = rb_day(row, kInstalled);
    // A new component with an installation date takes that date as the start of its history. In
    // the other cases the clerk is asked, with today proposed.
    if (is_new && installed > 0) {
        changes->effective = installed;
        return true;
    }
    char latest[RB_COMPONENT_HISTORY_ROW + 1] = {};
    const bool has_latest = latest_history(c->system, c->component, latest);
    // The date is stored in the history key as six digits, so "009131" is read as 9131. Without
    // history it is 0.
    const long latest_date = has_latest ? std::atol(std::string(latest + kHistDate, 6).c_str()) : 0;
    const app_context_scope app("rb", "system", 0);
    openform("effective_date");
    long date = today();
    int key = 0;
    for (;;) {
        useform("effective_date");
        usefield(1, "effective_date", 0, &date, "D8");
        fkeys(fnkey_prompt({"f1_abandon", "f9_accept"}));
        allowkey({1, 9, 0});
        key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        if (key != 9) continue;
        if (date <= 0) {
            fpopmsg("effective_date_blank");
            continue;
        }
        // The new row may start on the day of the latest one but not before it, because
        // RBWriteComponentHistory ends the latest row on this same date. With a latest date of
        // 9131, 9130 is refused and 9131 is accepted.
        if (has_latest && date < latest_date) {
            fpopmsg("effective_previous", datconv(latest_date));
            continue;
        }
        break;
    }
    closform("effective_date");
    // F1 gives up the save, so the serial row taken above has to be released here. The flag is
    // cleared with it, so that it is not released twice.
    if (key == 1) {
        if (changes->serial_locked) FileUnlock(RB_MODEL_SERIAL, kWriteSlot);
        changes->serial_locked = false;
        return false;
    }
    changes->effective = date;
    return true;
}

// With project DA0476 the asset's link row names the component, its
// model and serial, the system's location and the contract; an asset
// the component no longer has loses its link.
void link_asset(const rb_maint_context* c, const char* row, const std::string& old_asset) {
    if (!using_da0476() || !fa_installed()) return;
    const std::string asset = rb_text(row, kAsset, 14);
    // The old link is erased when the asset was changed or cleared; an unchanged asset keeps its
    // link row, which is rewritten below. An empty old_asset skips the erase, which is how the
    // caller protects the link of the previous main component.
    if (!old_asset.empty() && old_asset != asset) famastc_erase(old_asset.c_str());
    if (asset.empty()) return;
    char key[RECORD_KEY_MAX + 1], link[kAssetLinkRow + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", asset.c_str());
    // An existing link is read with a lock and rewritten, so the bytes not set below keep their
    // stored values. A missing one starts from zeros with the asset as its key.
    const bool exists = FileRead(kAssetLinkFile, kWriteSlot, 'D', 1, key, 1, link, 0) != 0;
    if (!exists) {
        std::memset(link, 0, sizeof link);
        rb_put_text(link, 0, 14, asset.c_str());
    }
    char model_serial[31];
    std::snprintf(model_serial, sizeof model_serial, "%-10.10s%-20.20s", rb_text(row, kModel, 10).c_str(),
                  rb_text(row, kSerial, 20).c_str());
    rb_put_text(link, 16, 30, model_serial);
    rb_put_text(link, 48, 8, rb_text(c->system_row, 65, 8).c_str());
    rb_put_text(link, 58, 10, code_of(c->system).c_str());
    rb_put_text(link, 70, 10, code_of(c->component).c_str());
    rb_put_text(link, 82, 15, code_of(c->contract).c_str());
    if (exists) {
        FileRewrite(kAssetLinkFile, kWriteSlot, link);
        FileUnlock(kAssetLinkFile, kWriteSlot);
    } else {
        FileWrite(kAssetLinkFile, kWriteSlot, link, 0);
    }
}

// The key is copied into a local array because RBICKeyStore gets it as a plain buffer. is_new is
// passed as 1 for a first save and 0 for a change or a deletion.
void store_key(const rb_maint_context* c, int is_new) {
    char stored[RECORD_KEY_MAX + 1];
    copy(stored, sizeof stored, RBKey10_10(c->system, c->component));
    RBICKeyStore(stored, 'S', is_new, nullptr);
}

}  // namespace

// Proposes the number after the last one of the system: "00007" gives "00008", and a system
// without components gives "00001". The result is 0, with number untouched, when the last one is
// not five digits, as with "A12", or is already 99999. number must have room for 11 bytes, and
// messages appear for mode -1 alone.
int RBCheckComponentNo(const char* system, char* number, int mode) {
    const app_context_scope app("rb", "system", 0);
    const bool popups = mode == -1;
    char row[RB_COMPONENT_ROW + 1] = {};
    int first = 1;
    long next = 1;
    // The walk backwards can deliver a row of another system when this one has no components,
    // hence the comparison of the system code.
    if (RBPrevComponent(kReadSlot, system, row, &first) && rb_text(row, 0, 10) == code_of(system)) {
        const std::string last = rb_text(row, 10, 10);
        bool digits = last.size() == 5;
        for (char ch : last) digits = digits && std::isdigit(static_cast<unsigned char>(ch));
        if (!digits) {
            if (popups) fpopmsg("last_comp_invalid", last);
            return 0;
        }
        next = std::atol(last.c_str()) + 1;
    }
    if (next > 99999) {
        if (popups) fpopmsg("last_comp_too_big");
        return 0;
    }
    std::snprintf(number, 11, "%05d", static_cast<int>(next));
    return 1;
}

void RBEnterComponentKey(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    hide_caller();
    openform(kForm);
    RBShowKeyFields(kForm, c);
    char number[11] = {};
    int key = 0;
    for (;;) {
        useform(kForm);
        usefield(1, "component_number", 0, number, "U10");
        fkeys(fnkey_prompt({"f1_abandon", "f6_next_component", "f9_accept"}));
        allowkey({1, 6, 9, 0});
        key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        // F6 fills in the next number and goes straight on to the component screen without waiting
        // for F9. When no number can be proposed, the clerk stays on the field.
        if (key == 6) {
            char next[11] = {};
            if (!RBCheckComponentNo(c->system, next, -1)) continue;
            copy(number, sizeof number, next);
            putfield(kForm, "component_number", number);
        } else if (key != 9) {
            continue;
        }
        if (blank(number)) {
            fpopmsg("component_blank");
            continue;
        }
        copy(c->component, sizeof c->component, code_of(number));
        // The form's name is passed on, which tells RBEnterComponent that the form is already
        // open, so it is opened and closed here alone.
        RBEnterComponent(kForm, c);
        number[0] = '\0';
        // Once the component screen was entered, gotkey ends as 4 whatever key closed it, and
        // after F1 on the number it is 1. It is set after closform, so callers can tell the two
        // outcomes apart by it.
        key = 4;
        break;
    }
    closform(kForm);
    gotkey = key;
}

void RBEnterComponent(const char* form, rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    // The system lock is taken here just when the context does not hold it yet. took_lock
    // remembers this, so a caller that came with the lock still has it afterwards. Failing to get
    // it returns before a form is opened.
    const bool took_lock = !RBContractMaintLock('A', c, RB_SYSTEM);
    if (took_lock) {
        c->system_lock = {1, 1, -1};
        if (!RBContractMaintLock('L', c, RB_SYSTEM)) {
            c->system_lock.wanted = 0;
            return;
        }
    }
    // A blank form name means that the screen has to be opened and closed here. Otherwise kForm
    // must already be open, since the calls below use that name whatever was passed.
    const bool own_form = blank(form);
    if (own_form) {
        hide_caller();
        openform(kForm);
    }
    const bool enquiry = c->enquiry != 0;
    char row[RB_COMPONENT_ROW + 1] = {};
    bool is_new = !read_component(kWriteSlot, c->system, c->component, row, 0);
    if (is_new) {
        char key[RECORD_KEY_MAX + 1], system_row[RB_SYSTEM_ROW + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", c->system);
        // RBInitComponent gets the context's system row, so a fresh copy is read into it first. If
        // the system is not found, the row already in the context is used.
        if (FileRead(RB_SYSTEM, kReadSlot, 'D', 1, key, 0, system_row, 0))
            std::memcpy(c->system_row, system_row, RB_SYSTEM_ROW);
        RBInitComponent(c->system, c->component, row, c->system_row, kForm);
    }
    // Kept aside now because validate overwrites row with the screen's texts. They are what a
    // later save is compared with, to see whether history is due and whether an asset link has to
    // go. For a new component they are empty.
    const std::string old_model = is_new ? "" : rb_text(row, kModel, 10),
                      old_serial = is_new ? "" : rb_text(row, kSerial, 20),
                      old_status = is_new ? "" : rb_text(row, kStatus, 1),
                      old_asset = is_new ? "" : rb_text(row, kAsset, 14);
    component_fields f{};
    f.from(row);
    RBShowKeyFields(kForm, c);
    if (!is_new) putfield(kForm, "component_number", code_of(c->component));
    RBShowNotesFlag('A', kForm, RB_COMPONENT, kWriteSlot, row);
    int field = F_DESCRIPTION, key = 0;
    bool saved = false;
    for (;;) {
        useform(kForm);
        bind(f, enquiry);
        // An empty entry leaves a key out of the line, but allowkey below still lets most of these
        // keys through. The branches therefore repeat the conditions, and a key that does not
        // apply, such as F3 on a new component, falls through to the test for F9 and just reads
        // again.
        fkeys(fnkey_prompt({"f1_abandon", enquiry ? "" : "2", is_new ? "" : "f3_history",
                            is_new ? "" : "f4_usage_history", (enquiry || is_new || !blank(c->contract)) ? "" : "5",
                            enquiry ? "" : "f9_accept", c->show_actuals ? "f12_show_actuals" : "",
                            NotesInUse() ? "f14_notes" : ""}));
        if (enquiry) {
            // An enquiry waits for a key without entering a field, and its list leaves out the
            // keys that change data. The test for enquiry further down ends the pass before any
            // branch that browses into a field, erases or saves.
            allowkey({1, 3, 4, 12, 14, 0});
            newput();
            key = getkey();
        } else {
            allowkey({1, 2, 3, 4, 5, 9, 12, 14, 0});
            key = newget(field, 0);
            // Remembers where the clerk was, so that F2 knows which field to browse for and the
            // next pass starts there. If no field is reported, the first one is used.
            field = fieldnum > 0 ? fieldnum : F_DESCRIPTION;
        }
        allowkey({0});
        if (key == 1 || c->stop) break;
        if (key == 3 && !is_new) {
            RBComponentHistoryBrowse(c->system, c->component);
            continue;
        }
        if (key == 4 && !is_new) {
            RBShowComponentUsage(c, row);
            continue;
        }
        if (key == 14) {
            RBShowNotesFlag('A', kForm, RB_COMPONENT, kWriteSlot, row);
            continue;
        }
        if (key == 12) {
            if (c->show_actuals)
                RBChargeEnquiry(1, 0, nullptr, "", "S", "", "", "", "", "", "", c->system, c->component);
            continue;
        }
        if (enquiry) continue;
        // A choice is copied into the screen text alone; it reaches the row with the next F9. A
        // browse that does not return -1 leaves the text as it was.
        if (key == 2) {
            if (field == F_MODEL) {
                char chosen[11];
                copy(chosen, sizeof chosen, f.model);
                if (RBModelBrowse(chosen, 0) == -1) copy(f.model, sizeof f.model, chosen);
            } else if (field == F_WARRANTY_UNIT) {
                char code[4] = {};
                if (period_unit_choose(code, 1) == -1) copy(f.term_unit, sizeof f.term_unit, period_unit_text(code));
            } else if (field == F_ASSET && !fa_installed()) {
                fpopmsg("fa_not_installed");
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        // A component may be erased when it is stored and its system has no contract. The clerk
        // then has to confirm, and RBCheckEquipmentCovered has to return 0.
        if (key == 5 && !is_new && blank(c->contract)) {
            if (!AConfirmErase(FileOpen(RB_COMPONENT, kWriteSlot), 0, 0)) continue;
            if (RBCheckEquipmentCovered(c, 'C')) continue;
            // The confirmation read its own row: the row to erase is read
            // again into the slot.
            read_component(kWriteSlot, c->system, c->component, row, 0);
            RBDeleteComponent(c, RB_COMPONENT);
            saved = true;
            break;
        }
        if (key != 9) continue;
        bool main_changed = false;
        // validate can succeed with row replaced by another component, which main_changed reports.
        // On failure its result becomes the field the next pass starts on.
        const int failed = validate(c, row, f, old_status, is_new, &main_changed);
        if (failed != -1) {
            field = failed;
            continue;
        }
        component_changes changes;
        // After a change of main component the row is the new main one:
        // its own stored values are what the history compares with.
        const bool now_new = is_new && !main_changed;
        if (!history_step(c, row, now_new, main_changed ? rb_text(row, kModel, 10) : old_model,
                          main_changed ? rb_text(row, kSerial, 20) : old_serial,
                          main_changed ? "A" : old_status, &changes))
            continue;
        int ok;
        if (now_new) {
            ok = FileWrite(RB_COMPONENT, kWriteSlot, row, 0);
        } else {
            // The row is re-read before its rewrite: the slot may have
            // read another component since.
            char current[RB_COMPONENT_ROW + 1] = {};
            // The stored row goes into a buffer that is not used further. Reading it into row
            // would replace the clerk's changes just before they are saved.
            read_component(kWriteSlot, c->system, c->component, current, 0);
            ok = FileRewrite(RB_COMPONENT, kWriteSlot, row);
        }
        // The serial row is released before going back to the screen, because the next F9 runs
        // history_step again and takes it anew.
        if (!ok) {
            fpopmsg("rb_write_failed", "rbincom.m", errcode);
            if (changes.serial_locked) FileUnlock(RB_MODEL_SERIAL, kWriteSlot);
            continue;
        }
        // Runs after the component is stored, so a failed write leaves the links as they were.
        // After a change of main component old_asset belongs to the former one and not to row, so
        // an empty text is passed and its link is not erased.
        link_asset(c, row, main_changed ? std::string() : old_asset);
        if (changes.history && !rb_text(row, kSerial, 20).empty())
            RBWriteComponentHistory(row, changes.effective, !old_serial.empty() && !now_new);
        // Released once the component is stored, so the next clerk's search for this serial finds
        // it.
        if (changes.serial_locked) FileUnlock(RB_MODEL_SERIAL, kWriteSlot);
        relock(c);
        store_key(c, now_new ? 1 : 0);
        saved = true;
        break;
    }
    (void)saved;
    if (own_form) closform(kForm);
    // wanted is cleared along with the release, undoing what was set when the lock was taken on
    // entry.
    if (took_lock) {
        c->system_lock.wanted = 0;
        RBContractMaintLock('U', c, RB_SYSTEM);
    }
}

// Adds a history row for the component's present model, serial and status, first ending the latest
// row when the component had a serial before. The component row must already hold the new values.
// True means the row was written; a failure shows a message and returns false, with the end date
// of the previous row already stored.
bool RBWriteComponentHistory(const char* component_row, long effective_date, bool had_serial) {
    const std::string system = rb_text(component_row, 0, 10), component = rb_text(component_row, 10, 10);
    char latest[RB_COMPONENT_HISTORY_ROW + 1] = {};
    const bool has_latest = latest_history(system.c_str(), component.c_str(), latest);
    if (had_serial && has_latest) {
        char key[RECORD_KEY_MAX + 1] = {};
        // The first 32 bytes are the whole key: system 10, component 10, date 6 and sequence 6.
        // The row is read again with a lock in the write slot, because the walk found it in the
        // read slot without one.
        std::memcpy(key, latest, 32);
        char current[RB_COMPONENT_HISTORY_ROW + 1] = {};
        if (FileRead(RB_COMPONENT_HISTORY, kWriteSlot, 'D', 1, key, 1, current, 0)) {
            rb_put_day(current, kHistEnd, effective_date);
            FileRewrite(RB_COMPONENT_HISTORY, kWriteSlot, current);
            FileUnlock(RB_COMPONENT_HISTORY, kWriteSlot);
        }
    }
    char date[7];
    // Zeros in front keep the dates in order as text: 9131 becomes "009131" and sorts before
    // "010000". The buffer has room for six digits, so the date has to stay within 999999.
    std::snprintf(date, sizeof date, "%06ld", effective_date);
    int sequence = 1;
    // The sequence starts at 1 on each date. If the latest row has the same date with sequence 2,
    // this one begins at 3.
    if (has_latest && std::string(latest + kHistDate, 6) == date)
        sequence = std::atoi(std::string(latest + kHistSeq, 6).c_str()) + 1;
    char row[RB_COMPONENT_HISTORY_ROW + 1] = {};
    // A sequence already taken on that date (a row another clerk wrote)
    // moves on to the next free one; the search is bounded.
    for (int tries = 0; tries < 1000; ++tries, ++sequence) {
        std::memset(row, 0, sizeof row);
        std::snprintf(row, 33, "%-10.10s%-10.10s%s%6d", system.c_str(), component.c_str(), date, sequence);
        char model_serial[31];
        std::snprintf(model_serial, sizeof model_serial, "%-10.10s%-20.20s",
                      rb_text(component_row, kModel, 10).c_str(), rb_text(component_row, kSerial, 20).c_str());
        rb_put_text(row, kHistModelSerial, 30, model_serial);
        rb_put_text(row, kHistStatus, 1, rb_text(component_row, kStatus, 1).c_str());
        rb_put_day(row, kHistInstalled, rb_day(component_row, kInstalled));
        rb_put_day(row, kHistEnd, 0);
        if (FileWrite(RB_COMPONENT_HISTORY, kWriteSlot, row, 0)) return true;
        // Just a duplicate key is worth another try with the next sequence. Any other error would
        // come back with each number, so it ends the loop and is reported.
        if (errcode != DUPLICATE) break;
    }
    fpopmsg("rb_write_failed", "rbcomph.m", errcode);
    return false;
}

// Erases the component together with its history and, where assets are linked, its asset link. The
// asset is read from the row first, as it is gone once the row is erased. The caller argument
// decides whether the locks are renewed and the deletion is logged here; with a value other than
// RB_COMPONENT both are left to the caller.
void RBDeleteComponent(rb_maint_context* c, int caller) {
    const app_context_scope app("rb", "system", 0);
    char row[RB_COMPONENT_ROW + 1] = {};
    const bool found = read_component(kReadSlot, c->system, c->component, row, 0);
    if (found && using_da0476() && fa_installed()) {
        const std::string asset = rb_text(row, kAsset, 14);
        if (!asset.empty()) famastc_erase(asset.c_str());
    }
    // The keys are gathered before the first row is erased, so the walk does not run over rows
    // that vanish beneath it.
    std::vector<std::string> history;
    char hist[RB_COMPONENT_HISTORY_ROW + 1] = {};
    for (int first = 1; RBNextComponentHistory(kReadSlot, c->system, c->component, hist, &first);)
        history.emplace_back(hist, 32);
    for (const std::string& k : history) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, k.data(), 32);
        // Each row is read with a lock into the write slot, since the erase works on the row in
        // that slot. A row that cannot be read is passed over.
        if (FileRead(RB_COMPONENT_HISTORY, kWriteSlot, 'D', 1, key, 1, hist, 0))
            FileErase(RB_COMPONENT_HISTORY, kWriteSlot);
    }
    // The component goes after its history, so an interruption in between leaves a component
    // without history and not history without a component.
    if (read_component(kWriteSlot, c->system, c->component, row, 1)) FileErase(RB_COMPONENT, kWriteSlot);
    store_key(c, 0);
    if (caller == RB_COMPONENT) {
        relock(c);
        log_line("component_deleted", c);
    }
}

// Shows the usage of the component one type after another, taking the types from its model. A
// component without a model, or whose model has no suitable type, gets a single message instead.
void RBShowComponentUsage(const rb_maint_context* c, const char* row) {
    const app_context_scope app("rb", "system", 0);
    const std::string model = rb_text(row, kModel, 10);
    const std::string system = rb_text(row, 0, 10), component = rb_text(row, 10, 10);
    // The usage types are gathered first: the browse reads the tables the
    // walk would be reading.
    std::vector<std::pair<std::string, std::string>> types;
    char allowed[RB_MODEL_USAGE_ROW + 1] = {};
    for (int first = 1; !model.empty() && RBNextModelUsage(kReadSlot, model.c_str(), allowed, &first);) {
        const std::string type = rb_text(allowed, 10, 10);
        char utype[RB_USAGE_TYPE_ROW + 1] = {}, key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-10.10s", type.c_str());
        if (!FileRead(RB_USAGE_TYPE, 1, 'D', 1, key, 0, utype, 0)) continue;
        const std::string against = rb_text(utype, kUsageRecordAgainst, 1);
        // Types recorded against "S" are left out, and so is a type whose own row is missing. The
        // letter is kept with the type because the second loop chooses its search keys by it.
        if (against != "S") types.emplace_back(type, against);
    }
    if (types.empty()) {
        fpopmsg("no_usage_history");
        return;
    }
    for (const auto& [type, against] : types) {
        // A type recorded against "B" is searched with the contract, customer and coverage group
        // when a contract is set. Otherwise those three stay empty, and the system, component and
        // type alone make up the search.
        const bool keyed = against == "B" && !blank(c->contract);
        const std::string contract = keyed ? code_of(c->contract) : "", user = keyed ? code_of(c->user) : "",
                          group = keyed ? code_of(c->coverage_group) : "";
        // Counted first so that a type without records gives a message instead of an empty browse.
        // The loop then goes on to the next type in either case.
        if (RBCountUsageRecords('N', contract.c_str(), user.c_str(), group.c_str(), system.c_str(), component.c_str(),
                                type.c_str()) > 0)
            RBUsageHistoryBrowse(0, 0, "", "", 0, 0, 0, contract.c_str(), user.c_str(), group.c_str(), system.c_str(),
                                 component.c_str(), type.c_str(), 0, 0);
        else
            fpopmsg("no_usage_for", type);
    }
}
