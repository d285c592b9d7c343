#include "ledgers/sales_cash/cash_batch_programs.h"

#include <string>

#include "common/ledgers/sales_cash_posting/sales_cash_posting.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"

namespace {

// One program: the application of its forms and messages and the type of
// batch the posting run is given.
struct batch_kind {
    const char* application;
    const char* type;
};

constexpr batch_kind kCash{"cash_entry", ""};
constexpr batch_kind kRefunds{"refund_entry", "R"};

// The batch screen: each batch named is posted; F1 leaves.
int post_batches(const batch_kind& kind) {
    setapp("sl", kind.application, 10);
    blkscn();
    openform("main");
    header(fmsg("program_head"));
    for (;;) {
        char batch[7] = {};
        putfield("main", "fnkey", fmsg("batch_fnkey"));
        usefield(1, "batch", 0, batch);
        allowkey({KEY_F1, KEY_F9});
        const int key = get(1);
        allowkey({});
        if (key == KEY_F1) break;
        const std::string reference(trim(batch));
        if (reference.empty()) continue;
        closform("main");
        const int outcome = slc_post_batch(reference.c_str(), kind.type, -1);
        // The run leaves the context of its own forms.
        setapp("sl", kind.application, 10);
        blkscn();
        openform("main");
        header(fmsg("program_head"));
        // A batch with nothing to post is told as the run told it, not as
        // one the clerk left unposted.
        const std::string& nothing = slc_last_totals().nothing_to_post;
        const char* line = outcome == SLC_POSTED                      ? "batch_posted"
                           : outcome == SLC_LEFT && !nothing.empty() ? nothing.c_str()
                                                                      : "batch_not_posted";
        putfield("main", "last_batch", fmsg(line, reference));
    }
    closeall_forms();
    close_all_tables();
    finish(0);
    return 0;
}

}  // namespace

int cash_entry(program_params) { return post_batches(kCash); }
int refund_entry(program_params) { return post_batches(kRefunds); }
