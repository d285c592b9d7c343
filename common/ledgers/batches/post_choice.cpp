/*
 * Asks the clerk whether a posting run goes out as one batch or item by item and returns the
 * choice as -1 or 0. The caller's application context is saved first and restored on both ways
 * out. The posting file is touched after the answer is known, and then just for a restarted batch.
 */
#include "common/ledgers/batches/post_choice.h"

#include <cstring>

#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/screen/screen.h"
#include "records/catalogue/calendar.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

// Empties the posting file: the batch run writes it from its start again.
void restart_posting_file(const char* path, std::FILE** posting_file) {
    if (*posting_file) std::fclose(*posting_file);
    *posting_file = nullptr;
    // The old handle is closed by now, so a missing path leaves the caller with null and errcode
    // -1.
    if (!path || !path[0]) {
        errcode = -1;
        return;
    }
    file_remove(path);
    *posting_file = file_open(path, "w");
    if (!*posting_file) errcode = -1;
}

}  // namespace

int cb_post_method_ask(const char* date, const char* path, char* period, char* year, std::FILE** posting_file,
                       int restart, int check_first) {
    saveapp();
    setapp("sl", "cb_posting_method", 10);
    // Checked before the form opens, so this way out has just the context to restore.
    if (check_first && !cal_period_of(date, period, year)) {
        restapp();
        return 0;
    }
    openform("post_method_cb");
    char choice[2] = {};
    getinitval("batch_or_item", choice);
    putfield("post_method_cb", "year", year ? year : "", "period", period ? period : "", "tran_date",
             date ? date : "");
    fkeys(fnkey_prompt({"9"}));
    keys_allow_only({9});
    keys_apply();
    for (;;) {
        getfield("post_method_cb", 0, {{"batch_or_item", "U1", field_ref(choice)}});
        if (choice[0] == 'B' || choice[0] == 'I') break;
        bell();
    }
    const int batch = choice[0] == 'B' ? -1 : 0;
    if (batch && restart && posting_file) restart_posting_file(path, posting_file);
    fkeys("");
    keys_allow_only({});
    keys_apply();
    closform("post_method_cb");
    restapp();
    return batch;
}
