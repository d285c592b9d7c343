// Which stock roll a program opens: MRVERSION, read only where the
// planning module is installed.
#include "planning/stock_roll/roll_select.h"

#include <string>

#include "platform/base/hooks.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"

namespace {

mr_stock_rolls rolls;

// A system key read afresh from sysdir.m (another program may have
// changed the version since this one started).
std::string read_key(int handle, const char* name) {
    char value[64] = {};
    if (t_rdsys(handle, name, value, 0, 1) < 0) return "";
    return std::string(rtrim(value));
}

void not_in_use() {
    const app_context_scope kept("mr", "mr_stock_roll_select", 10);
    fpopmsg("stock_roll_not_in_use");
}

}  // namespace

void mr_stock_roll_set_rolls(const mr_stock_rolls& r) {
    hook_note("mr_stock_roll_set_rolls", r.roll_on != nullptr || r.simple != nullptr);
    rolls = r;
}

void mr_stock_roll_select(const char* module, const char* application, const char* stock_key) {
    std::string version = "1";
    dbi_handle handle;
    AOpen("sysdir.m", nullptr, 0, handle.out(), 0, 0);
    if (handle.ok()) {
        if (read_key(handle.get(), "MR_INSTAL") == "YES") version = read_key(handle.get(), "MRVERSION");
        handle.reset();
    }
    if (version == "1") {
        if (rolls.roll_on)
            rolls.roll_on(module, application, stock_key, 0, 0);
        else
            not_in_use();
    } else if (rolls.simple) {
        rolls.simple(module, application, stock_key);
    } else {
        not_in_use();
    }
}
