// The reservation routines of the stock issue: the project's right to
// draw reserved stock, the reserved quantity of a layer, the layer check
// of the reserved walk, the taking of a reservation row and the update of
// the project's commitments afterwards.
#include "common/stock/issue_reservations/issue_reservations.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/allocation/reservation_hooks.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_reservations/reservations.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/lists/project_bom_links.h"
#include "records/services/using.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int LAYER_KEY = 28;    // stock key (22) and sequence (6)
constexpr int PROJECT = 20;
constexpr const char* WRITER = "FIFO_OUT";

struct issue_texts {
    std::string mode;
    std::string reference;
};

// One copy for the process, made on first use. fifo_resv_issue_texts fills it and fifo_resv_reduce
// reads it for the audit row, so the texts have to be set before the first reduction they belong
// to.
issue_texts& kept_texts() {
    static issue_texts t;
    return t;
}

// Gives exactly width characters: longer text is cut, shorter text filled with blanks, and null
// becomes all blanks.
std::string padded(const char* text, size_t width) {
    std::string s(rtrim(field_text(text ? text : "", width)));
    s.resize(width, ' ');
    return s;
}

// The key is the first 28 bytes of the row. Zero bytes become blanks, as the key is passed on as a
// C string and would otherwise end at the first of them.
std::string layer_key_of(const stque_row& layer) {
    std::string key(reinterpret_cast<const char*>(&layer), LAYER_KEY);
    for (char& c : key)
        if (c == '\0') c = ' ';
    return key;
}

bool blank(const char* text) { return !text || rtrim(field_text(text, PROJECT)).empty(); }

// 'Y', 'N' or blank: the layer's inspected flag in upper case.
char inspected_flag(const stque_row& layer) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(layer.passed[0])));
}

}  // namespace

void fifo_resv_issue_texts(const char* mode, const char* reference) {
    kept_texts().mode = std::string(field_text(mode ? mode : "", 16));
    kept_texts().reference = std::string(field_text(reference ? reference : "", 16));
}

int fifo_resv_check(const char* project) {
    const int kept = errcode;
    const int answer = st_resv_project_authorised(project);
    errcode = kept;
    return answer ? -1 : 0;
}

// A failed lookup counts as nothing reserved, and the caller's errcode is kept, so the failure
// does not show outside.
double fifo_reserved_qty(const stque_row& layer, const char* project) {
    if (!using_pr_da0558() || blank(project)) return 0;
    const int kept = errcode;
    int status = 0;
    const double qty = st_resv_qty(padded(project, PROJECT).c_str(), layer_key_of(layer).c_str(), &status);
    errcode = kept;
    return status == 0 ? qty : 0;
}

// Returns -1 when the layer may be drawn, with its row in layer and still locked for the caller,
// and 0 when it is passed over.
int fifo_resv_layer_check(const stresrv_row& resv, int queue_handle, stque_row& layer, int* uninspected_seen,
                          const char* project, int first_pass, char letter, int expiry, long today) {
    // Another project's reservation or an empty one is turned away before the layer is read, so no
    // lock is taken for it.
    if (_scomp(rtrim(field_text(resv.project_code)), rtrim(field_text(project ? project : "", PROJECT))) != 0 ||
        !(resv.res_qty > 0))
        return 0;
    const std::string key(reinterpret_cast<const char*>(&resv), LAYER_KEY);
    for (;;) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        ARead(queue_handle, DBI_EQUAL, k, 1, 1, &layer, sizeof layer);
        // 1 ends the reading, whether a row was found or not, and -1 gives up on the layer. Any
        // other answer reads again, with the key built afresh.
        const int answer = fifo_lock_prompt("bat_rec_locked", key.c_str());
        if (answer == 1) break;
        if (answer == -1) return 0;
    }
    if (errcode < 0) {
        alloc_tell("queue_gone", key);
        return 0;
    }
    // From here on the layer is locked, so each refusal has to go through this release.
    const auto pass_over = [&] {
        dbi_unlock(queue_handle, 0);
        return 0;
    };
    const bool moves_held = letter == 'N' || letter == 'T' || letter == 'X';
    if (!moves_held && std::tolower(static_cast<unsigned char>(queue_attr_held(layer)[0])) == 'y') return pass_over();
    const char flag = inspected_flag(layer);
    // The first pass leaves out layers flagged 'N', unless the letter is one of B, K, N, T and X,
    // and notes that it met one. The later pass leaves out those flagged 'Y'.
    if (first_pass) {
        if (flag == 'N' && !std::strchr("BKNTX", letter)) {
            if (uninspected_seen) *uninspected_seen = 1;
            return pass_over();
        }
    } else if (flag == 'Y') {
        return pass_over();
    }
    if (expiry) {
        const long expires = datchk(field_text(layer.expiry_date));
        // A layer is still good on its expiry date itself, and one without a usable date does not
        // expire. For an expired layer only the answer 9 goes on; an unattended run passes it over
        // without asking.
        if (expires > 0 && expires < today) {
            if (alloc_unattended()) return pass_over();
            if (alloc_ask({1, 9}, fmsg("use_expired", rtrim(field_text(layer.batch_number)))) != 9)
                return pass_over();
        }
    }
    return -1;
}

// Returns -1 when the reservation was reduced or there was nothing to take, and 0 with errcode set
// when the row could not be changed.
int fifo_resv_reduce(stresrv_row& resv, const stque_row& layer, const char* project, const char* other_project,
                     char* key, int resv_handle, double qty, char, int decimals, int stolen) {
    const double take = pellround(qty, decimals);
    if (!(take > 0)) return -1;
    const double before = resv.res_qty;
    // Rounded again, so that a tiny remainder of the subtraction cannot keep a used-up row alive:
    // 0.3 less 0.1 and then 0.2 has to end at 0 for the row to be erased.
    const double after = pellround(before - take, decimals);
    gettime();
    char audit_key[96];
    // Project (20), layer (28), then date and time, so later takings from the same layer get keys
    // of their own. gettime runs just before for that reason.
    std::snprintf(audit_key, sizeof audit_key, "%-20.20s%s%s%s", padded(project, PROJECT).c_str(),
                  layer_key_of(layer).c_str(), sysdate, systime);
    // A missing audit table does not keep the stock back: the reservation
    // is still reduced.
    fifo_resv_audit_write(audit_key, std::string(rtrim(field_text(layer.batch_number))).c_str(),
                          stolen ? padded(other_project, PROJECT).c_str() : "", after, before,
                          kept_texts().mode.c_str(), kept_texts().reference.c_str(), WRITER);
    int status = 0;
    if (after <= 0) {
        status = AErase(resv_handle);
        if (status >= 0 && key) {
            // Stand where the erased row stood: the next NEXT read gives
            // the row after it.
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%.*s", RECORD_KEY_MAX, key);
            const int kept = errcode;
            // This read is expected to miss, as the row is gone; it serves to set the position,
            // and its error is hidden by restoring errcode.
            ARead(resv_handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
            errcode = kept;
        }
    } else {
        resv.res_qty = after;
        status = ARewrite(resv_handle, &resv, sizeof resv, 0);
    }
    if (status < 0) {
        errcode = status;
        return 0;
    }
    return -1;
}

// Meant to run after the rows have been reduced: it totals what the project still has reserved of
// the stock item and passes that remainder on to pbom_detail_reduce. Without project reservations
// or a project there is nothing to do, which counts as success. A failed total is shown to the
// user and returns 0.
int fifo_project_resv_take(const char* project, const stock_row& stock) {
    if (!using_pr_da0558() || blank(project)) return -1;
    const std::string p(rtrim(field_text(project, PROJECT)));
    const std::string stock_key(stock_row_key(stock));
    int status = 0;
    const double left = st_resv_project_qty(stock_key.c_str(), p.c_str(), &status);
    if (status != 0) {
        st_resv_message(status);
        return 0;
    }
    pbom_detail_reduce(p.c_str(), stock_key.c_str(), left);
    return -1;
}

// Hands these routines to the allocation code as a table of functions, so that it can call them
// without naming them.
void fifo_resv_services_register() {
    fifo_resv_services s;
    s.resv_check = fifo_resv_check;
    s.project_resv_take = fifo_project_resv_take;
    s.steal_reservation = fifo_steal_reservation;
    s.lock_prompt = fifo_lock_prompt;
    fifo_set_resv_services(s);
}
