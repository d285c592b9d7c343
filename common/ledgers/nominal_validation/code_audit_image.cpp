/*
 * Copies a posting-code row into a fixed 1224-byte audit image, stamps it and writes it to the
 * audit table. The row's fields keep their offsets up to byte 1176, where the audit block takes
 * over, so the row's trailing flag and amount move behind it. For one table number a form section
 * is printed as well, and the write's status is held back until that is done.
 */
#include "common/ledgers/nominal_validation/code_audit_image.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"

using namespace nl_layout;

namespace {

constexpr int NLPRX_FILE = 628;  // nlprx.m, the project rules of posting codes
constexpr int IMAGE = 1224;
constexpr int FIELDS = 1176;      // the row's fields up to the last balance table
constexpr int AUDIT_TYPE = 1176;  // then type (1), date (9), time (15), user (9)
constexpr int AUDIT_DATE = 1177;
constexpr int AUDIT_TIME = 1186;
constexpr int AUDIT_USER = 1201;
// The audit block takes 1 + 9 + 15 + 9 = 34 bytes, 1176 to 1209, so the flag follows at 1210.
constexpr int LAST_FLAG = 1210;    // the row's last flag, moved behind the audit
constexpr int LAST_AMOUNT = 1216;  // and its last amount
constexpr int ROW_LAST_FLAG = 1176;
constexpr int ROW_LAST_AMOUNT = 1184;

}  // namespace

int nlmst_audit_print(int audit_handle, const void* row_in, int table_number, const char* post_type,
                      const char* audit_type) {
    const char* row = static_cast<const char*>(row_in);
    char image[IMAGE] = {};
    std::memcpy(image, row, FIELDS);
    image[AUDIT_TYPE] = audit_type && *audit_type ? audit_type[0] : ' ';
    gettime();
    field_set(image + AUDIT_DATE, 9, sysdate);
    field_set(image + AUDIT_TIME, 15, systime);
    field_set(image + AUDIT_USER, 9, ch_getuser());
    image[LAST_FLAG] = row[ROW_LAST_FLAG];
    std::memcpy(image + LAST_AMOUNT, row + ROW_LAST_AMOUNT, 8);
    const int status = AWrite(audit_handle, image, IMAGE, 0);
    if (table_number == NLPRX_FILE) {
        const errcode_kept kept;
        printlog(getprog());
        sysopen();
        useprint("aud_form");
        // A null or empty post type prints as one blank.
        const char post[2] = {post_type && *post_type ? post_type[0] : ' ', '\0'};
        printfld("details", "account", std::string(field_text(image, MAST_CODE_WIDTH)), "audit_type",
                 audit_type ? audit_type : "", "post_type", post);
        endprint("aud_form");
        sysclose();
    }
    // Set last, so the caller sees the write's outcome whatever the print calls left in errcode.
    errcode = status;
    return status;
}
