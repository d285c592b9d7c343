#include "purchasing/requisition_status/requisition_status.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_authority/project_authority.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_approval/requisition_approval.h"
#include "common/purchasing/requisition_budget/requisition_budget.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/orders/browses/common_browses.h"
#include "common/purchasing/po_tax_lines/requisition_tax_lines.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/requisition_display/requisition_display.h"
#include "purchasing/requisition_orders/requisition_orders.h"
#include "purchasing/requisition_print/requisition_print.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/requisition_headers.h"

namespace {

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

constexpr const char* STATUSES = "012345";

std::string id8(const char* id) {
    char out[POREQ_USER_LEN + 1];
    std::snprintf(out, sizeof out, "%-8.8s", id ? id : "");
    return out;
}

void set_id(char* field, const std::string& id) { std::snprintf(field, POREQ_USER_LEN + 1, "%s", id8(id.c_str()).c_str()); }

std::string number_of(const poreq_row& header) {
    return std::string(trimmed(std::string(header.requisition_number, strnlen(header.requisition_number, 10))));
}

// A refusal of the chosen status: the message with the texts that say the
// status stays, answered with F9 or Enter.
void refuse(const std::string& message) {
    allowkey({9, 31, 0});
    poplist({message, fmsg("change_status"), fmsg("press_label", getlabel(31))});
    allowkey({0});
}

// The requisition's value against the user's limit.
double limit_value(const poreq_row& header) {
    if (using_da0940()) return req_lines_net_value("R", header.requisition_number);
    return header.total_cost;
}

// Rewrites the header with its extension columns (the caller's handle
// holds its lock): the write's status.
int rewrite_header(int handle, const poreq_row& header, const poreq_x& ext) {
    FXMarkColumns(POREQ_FILE, -1);
    FileRewritex(POREQ_FILE, 1, handle, &header, &ext, nullptr, sizeof header, sizeof ext);
    return errcode;
}

// Reads the header again with lock, the clerk pacing each try while
// another holds it; one gone ends the program.
void relock_header(int handle, const poreq_row& header) {
    char key[POREQ_NUMBER_LEN + 1];
    const std::string shown = number_of(header);
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { runlog_write(fmsg("record_locked", shown)); };
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%-10.10s", header.requisition_number);
            poreq_row row{};
            return dbi_read(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        },
        policy);
    if (status < 0 && status != LOCKED) er_fatal(fmsg("record_gone", shown));
}

}  // namespace

const char* poreq_status_offered(char level, int limit_type) {
    static char offered[7];
    int n = 0;
    for (const char* d = STATUSES; *d; ++d)
        if (po_status_move_allowed(level, *d, limit_type)) offered[n++] = *d;
    offered[n] = '\0';
    return offered;
}

char poreq_status_menu(const char* form, char level, char current, int limit_type, bool* left) {
    if (left) *left = false;
    openform(form);
    useform(form);
    if (limit_type == 2 || limit_type == 3) fpopmsg("no_progression");
    static char entries[6][2];
    const std::string offered = poreq_status_offered(level, limit_type);
    const char start_status = po_jump_auth_check(level, limit_type);
    int start = 1;
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        const char d = STATUSES[i];
        const std::string field = std::string("status_") + d;
        putfield(form, field + "_text", poreq_status_text(d));
        std::snprintf(entries[i], sizeof entries[i], "%c", d);
        if (offered.find(d) == std::string::npos) {
            // Shown for the order of the statuses, not to be chosen.
            putfield(form, field, poreq_status_char(d));
            chattr(field, ATTR_DIM);
            chattr(field + "_text", ATTR_DIM);
            continue;
        }
        ++count;
        usefield(count, field, 0, entries[i]);
        if (d == start_status) start = count;
    }
    newput();
    // The menu's bar is shown reversed: the status the requisition stands
    // at is marked bold, so that the clerk tells the two apart.
    chattr(std::string("status_") + current, ATTR_BOLD);
    fkeys(fmsg("list_19"));
    allowkey({1, 9, 0});
    char chosen = current;
    for (;;) {
        const int key = menu(count, start, 0);
        if (key == 1) {
            if (left) *left = true;
            break;
        }
        if (key == 9 && fieldnum >= 1 && fieldnum <= count) {
            int n = 0;
            for (char d : offered)
                if (++n == fieldnum) chosen = d;
            break;
        }
    }
    allowkey({0});
    closform(form);
    return chosen;
}

int poreq_limit_type(const poreq_row& header, const char* user, int restricted) {
    int type = po_value_limit_check(id8(user).c_str(), limit_value(header)) ? 1 : 0;
    if (using_da0246_po_budget() && header.budget_flag == 'F') type = 0;
    if (restricted && using_da0383_da0421()) type += 2;
    return type;
}

namespace {

// True when the change to wanted commits (mode and the enhanced order
// commitment allowing).
bool status_commits(int mode, char wanted) {
    return (mode > 3 && wanted >= '0' + mode) || (using_da0585() && wanted == '5' && mode == PONLCOM_PORDER);
}

}  // namespace

bool poreq_status_budget_due(int mode, char status, const poreq_row& header, char kind) {
    return status_commits(mode, status) && using_da0246_po_budget() && status != header.current_status &&
           (status == '0' + mode || mode == PONLCOM_PORDER) && kind == 'R';
}

int poreq_status_budget(int mode, char* status, poreq_row& header, poreq_x& ext, char kind) {
    if (!poreq_status_budget_due(mode, *status, header, kind)) return 1;
    poreq_row checked = header;
    const int passed = po_budget_check(poreq_acting_user(""), checked, ext);
    if (!passed) {
        fpopmsg("status_unchanged");
        *status = header.current_status;
    }
    header = checked;
    return passed ? 1 : 0;
}

int poreq_status_commit(int mode, char* status, poreq_row& header, poreq_x& ext, double order_value, char kind,
                        bool budget_checked) {
    const char wanted = *status;
    const bool enhanced = using_da0585() != 0;
    if (!status_commits(mode, wanted)) return 0;
    if (!budget_checked && !poreq_status_budget(mode, status, header, ext, kind)) return 0;
    const char* user = poreq_acting_user("");
    if (wanted == '4' && kind == 'R')
        return ponlcom_req_commit('R', reinterpret_cast<char*>(&header), 0, user, true) ? 1 : -1;
    if (wanted == '5' && kind == 'O' && !(enhanced && mode == PONLCOM_PORDER && !(wanted == '5' && kind == 'O')))
        return ponlcom_req_commit('O', reinterpret_cast<char*>(&header), static_cast<int>(order_value), user, true)
                   ? 1
                   : -1;
    return 0;
}

int poreq_next_user_entry(const char* form, poreq_row& header, poreq_context& context, poreq_x& ext, int handle) {
    openform(form);
    useform(form);
    const bool buyer_level = context.level == '1';
    char comment[61];
    char next[9];
    char supplier[9];
    std::snprintf(comment, sizeof comment, "%s", header.comment);
    std::snprintf(next, sizeof next, "%s", id8(header.next_id).c_str());
    std::snprintf(supplier, sizeof supplier, "%s", header.supplier_code);
    const std::string supplier_before = id8(supplier);
    usefield(1, "comment", 0, comment, "S60");
    usefield(2, "next_user_id", 0, next, "S8");
    if (buyer_level) usefield(3, "supplier_code", 0, supplier, "S8");
    fkeys(fmsg(buyer_level ? "list_290" : "list_90"));
    const int fields = buyer_level ? 3 : 2;
    int start = 1;
    int key = 0;
    // The supplier named on the form copied into the header, the lines
    // costed again for him and checked again. The header and its lines are
    // recosted in one short transaction, so that the form then waits with
    // nothing held and a clerk who goes no further leaves them costed for
    // one supplier.
    auto take_supplier = [&] {
        std::snprintf(header.supplier_code, sizeof header.supplier_code, "%s", supplier);
        poreq_supplier_fill(header, 1, ext);
        poreq_supplier_show(form, header, ext);
        dbi_transaction recost;
        poreq_lines_recost_all(0, handle, header, ext, 1);
        recost.commit();
        double value = 0;
        char buyer[9] = {};
        int coded = 1;
        poreq_lines_check(header.requisition_number, &value, buyer, &coded,
                          using_da0199() ? header.supplier_code : nullptr);
    };
    for (;;) {
        if (buyer_level) allowkey({2, 9, 10, 0});
        else allowkey({9, 10, 0});
        WRecordSourceLocation("GET", "requisition_status");
        newget(start, 0);
        key = fnkey;
        allowkey({0});
        if (key == 2 && buyer_level) {
            char code[16] = {};
            std::snprintf(code, sizeof code, "%s", supplier);
            if (browse_generic(-1, code, "", 1, 0, header.pl_company, 1, 0, nullptr)) {
                std::snprintf(supplier, sizeof supplier, "%-8.8s", code);
                take_supplier();
            }
            start = fields;
            continue;
        }
        if (key != 9 && key != 10) {
            bell();
            continue;
        }
        if (header.current_status >= '2' &&
            !supplier_for_company(header.pl_company, id8(buyer_level ? supplier : header.supplier_code).c_str(),
                                  nullptr)) {
            const std::string code = trimmed(id8(buyer_level ? supplier : header.supplier_code));
            if (buyer_level) {
                fpopmsg("supplier_invalid", code);
                start = 3;
                continue;
            }
            refuse(fmsg("supplier_invalid", code));
            header.current_status = po_jump_auth_check('0', 0) == '1' ? '1' : '0';
        }
        if (using_da0555() && !supp_user_authorised(id8(buyer_level ? supplier : header.supplier_code).c_str())) {
            fpopmsg("supplier_not_auth", trimmed(id8(buyer_level ? supplier : header.supplier_code)));
            start = buyer_level ? 3 : 1;
            continue;
        }
        if (!trimmed(id8(next)).empty() && !pouser_status_allowed(id8(next).c_str(), header.current_status)) {
            fpopmsg("activity_bad", trimmed(id8(next)), poreq_status_char(header.current_status));
            start = 2;
            continue;
        }
        break;
    }
    if (buyer_level && id8(supplier) != supplier_before) take_supplier();
    std::snprintf(header.comment, sizeof header.comment, "%s", comment);
    set_id(header.next_id, next);
    closform(form);
    return key;
}

int poreq_status_change(const char* form, poreq_row& header, int handle, poreq_context& context, poreq_x& ext,
                        int restricted) {
    poreq_row original = header;
    poreq_x original_ext = ext;
    const bool history = using_da0269() != 0;
    const int mode = ponlcom_mode();
    const char old_status = header.current_status;
    const std::string acting = id8(poreq_acting_user(""));
    const std::string number = number_of(header);

    // Gives the change up: nothing of it is kept, the header is as it was
    // read and no longer locked. The clerk is told message once all of it
    // is rolled back, so that no write of the change waits on his answer.
    auto give_up = [&](dbi_transaction* tx, const char* message = nullptr, int status = 0) {
        if (tx) tx->abort();
        header = original;
        ext = original_ext;
        dbi_unlock(handle, 0);
        if (message && status) fpopmsg(message, number, status);
        else if (message) fpopmsg(message, number);
        return 0;
    };

    double value = 0;
    char buyer[9] = {};
    int coded = 1;
    char uncoded[5] = "";
    int lines = poreq_lines_check(header.requisition_number, &value, buyer, &coded,
                                  using_da0199() ? header.supplier_code : nullptr, uncoded);
    const int limit_type = poreq_limit_type(header, acting.c_str(), restricted);
    if (context.level == '0' && context.amended) header.current_status = '0';
    const char current = header.current_status;

    poreq_header_show(form, header, ext, context);
    // The status menu and the next-user form stand where the header stands:
    // the header is off the screen while either is up, so that none of its
    // labels show through them, and comes back when it is shown again.
    hideform(form);
    // F1 on the menu leaves the requisition where it stands: its status
    // and its next user as they were, and no next-user screen.
    bool left_menu = false;
    char chosen = poreq_status_menu("status", context.level, current, limit_type, &left_menu);
    const long day = today();

    if (chosen > '1' && lines != POREQ_LINES_VALID) {
        const char* message = lines == POREQ_LINES_ZERO_QTY                           ? "zero_qty"
                              : lines == POREQ_LINES_NOT_APPROVED && using_da0199() ? "not_approved_supp"
                              : lines == POREQ_LINES_INVALID                          ? "line_invalid"
                                                                                      : nullptr;
        if (message) {
            refuse(fmsg(message, number));
            chosen = current;
        }
    }
    if (syskey_yes("NL_INSTAL", "00") && chosen > '3' && !coded) {
        refuse(fmsg("nl_invalid", number, trimmed(uncoded)));
        chosen = current;
    }
    bool manager_next = false;
    if (chosen > current) {
        switch (current) {
            case '1':
                set_id(header.buyer_id, acting);
                header.buyer_ok = static_cast<int32_t>(day);
                break;
            case '2':
                if (po_value_limit_check(acting.c_str(), limit_value(header))) {
                    set_id(header.manager_id, acting);
                    header.manager_ok = static_cast<int32_t>(day);
                } else {
                    refuse(fmsg("limit_exceeded", number));
                    chosen = current;
                    const std::string manager = poreq_user_manager(acting.c_str());
                    if (!trimmed(manager).empty()) {
                        set_id(header.next_id, manager);
                        manager_next = true;
                    }
                }
                break;
            case '3':
                set_id(header.budget_id, acting);
                header.budget_ok = static_cast<int32_t>(day);
                break;
            case '4':
                if (po_value_limit_check(acting.c_str(), header.total_cost) || po_user_no_limit(acting.c_str())) {
                    set_id(header.final_id, acting);
                    header.final_ok = static_cast<int32_t>(day);
                } else {
                    refuse(fmsg("limit_exceeded", number));
                    chosen = current;
                }
                break;
            default: break;
        }
    }

    const bool consolidating = using_da0682() && ext.consolidated[0] == 'y';
    bool reverse = history && mode == PONLCOM_NLCODE && old_status == '4' && !(consolidating && chosen == '5');
    // The page of exceeded budgets waits for the clerk before the change
    // writes anything, so that nobody's writes wait on him there. A
    // commitment to reverse first (an amended requisition committed
    // again) is stored before it, with the requisition back where it
    // stands now: the check then counts its budget free, and a clerk who
    // goes no further leaves the requisition whole, uncommitted.
    const bool budget_first = history && poreq_status_budget_due(mode, chosen, header, 'R');
    if (budget_first && reverse) {
        dbi_transaction undone;
        if (!ponlcom_req_reverse(header)) return give_up(&undone, "commit_failed");
        set_id(header.commit_id, "");
        header.commit_date = 0;
        const int written = rewrite_header(handle, header, ext);
        if (written < 0) return give_up(&undone, "write_failed", written);
        if (undone.commit() < 0) return give_up(nullptr, "write_failed", DBI_ERROR);
        // Giving up now leaves the requisition as this step stored it.
        original = header;
        original_ext = ext;
        relock_header(handle, header);
        reverse = false;
    }
    const bool budget_passed = !budget_first || poreq_status_budget(mode, &chosen, header, ext, 'R');

    dbi_transaction tx;
    if (reverse) {
        if (!ponlcom_req_reverse(header)) {
            return give_up(&tx, "commit_failed");
        }
        set_id(header.commit_id, "");
        header.commit_date = 0;
    }
    if (history) {
        // A failed budget check has put the status back: nothing commits.
        if (budget_passed && poreq_status_commit(mode, &chosen, header, ext, -1, 'R', budget_first) < 0) {
            return give_up(&tx, "commit_failed");
        }
    } else if (using_da0246_po_budget() && chosen != current && ponlcom_status_crosses(current, chosen)) {
        // A requisition referred to its budget holder keeps the status the
        // referral gave it.
        if (!po_budget_check(acting.c_str(), header, ext)) chosen = current;
    }

    // An order is raised once, in the pass that reaches status 5.
    const bool reaching_five = chosen == '5' && current != '5';
    if (!reaching_five || consolidating) {
        if (using_da0361() && !poreq_loc_rebuild(header.requisition_number)) {
            return give_up(&tx, "commit_failed");
        }
    } else {
        // The clerk is told on the key line, without a key to press: the
        // order is written at once.
        allowkey({0});
        fkeys(fmsg("creating_order", number));
        flushscr();
        int first_line = -1;
        int stock_failed = 0;
        const char* order = poreq_po_create(header, mode, history ? &first_line : nullptr, ext, 0, &stock_failed);
        fkeys("");
        if (order && *order) {
            std::snprintf(header.purchase_order, sizeof header.purchase_order, "%-10.10s", order);
            if (history) {
                if (poreq_status_commit(mode, &chosen, header, ext, first_line, 'O') < 0 ||
                    !poreq_po_flag_set(order, 'Y'))
                    return give_up(&tx);
            }
        } else {
            // The order creation has aborted the transaction and said why.
            // A deferred stock update that failed may have let the header
            // go: it is taken again, or the program ends when it is gone.
            if (stock_failed && using_da0651()) {
                give_up(&tx);
                relock_header(handle, original);
                return 0;
            }
            return give_up(&tx);
        }
    }
    if (!history && chosen != current && ponlcom_status_crosses(current, chosen)) {
        if (!ponlcom_req_post(header, chosen > current ? 1 : 0, acting.c_str())) {
            return give_up(&tx, "commit_failed");
        }
        if (chosen == '5' && !trimmed(id8(header.commit_id)).empty() && !consolidating &&
            !poreq_po_flag_set(header.purchase_order, 'Y'))
            return give_up(&tx);
    }

    if (chosen > current) {
        header.current_status = chosen;
        set_id(header.next_id, poreq_next_user_default(header, buyer));
    } else if (chosen < current) {
        set_id(header.next_id, poreq_approver_of(header, chosen));
        header.current_status = chosen;
    } else if (!manager_next && !left_menu) {
        set_id(header.next_id, acting);
    }

    poreq_header_show(form, header, ext, context);
    const auto stamp_amended = [&] {
        if (!context.new_requisition && (context.amended || poreq_header_changed(header, ext)))
            header.amend_date = static_cast<int32_t>(day);
    };
    // The change is stored, with the next user it gives, before the clerk
    // is asked for another: nobody's writes wait on the form, and a clerk
    // who goes no further leaves the change whole.
    stamp_amended();
    const int written = rewrite_header(handle, header, ext);
    if (written < 0) return give_up(&tx, "write_failed", written);
    if (tx.commit() < 0) {
        fpopmsg("write_failed", number, DBI_ERROR);
        header = original;
        ext = original_ext;
        dbi_unlock(handle, 0);
        return 0;
    }
    int key = 9;
    if (header.current_status != '5' && !left_menu) {
        // The commit let the header go: it is the clerk's again for the form.
        relock_header(handle, header);
        hideform(form);
        key = poreq_next_user_entry("next_user", header, context, ext, handle);
        stamp_amended();
        dbi_transaction named;
        const int renamed = rewrite_header(handle, header, ext);
        if (renamed < 0 || named.commit() < 0) {
            // The change stands as stored; only what the form gave is lost.
            fpopmsg("write_failed", number, renamed < 0 ? renamed : static_cast<int>(DBI_ERROR));
            dbi_unlock(handle, 0);
            return 1;
        }
    }
    dbi_unlock(handle, 0);
    (void)lines;
    if (reaching_five && header.current_status == '5' && !consolidating) {
        if (using_legal_paper_doc() && !poreq_icms_line(header, ext, 0)) fpopmsg("icms_line_failed", number);
        fpopmsg("order_created", trimmed(std::string(header.purchase_order, 10)));
    }
    if (key == 10) poreq_print(header.requisition_number);
    return 1;
}
