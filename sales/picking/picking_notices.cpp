// The notices of picking kept over its open writes.
#include "sales/picking/picking_notices.h"

#include <cstring>
#include <utility>

#include "platform/base/globals.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"

namespace {

struct kept_notice {
    std::string module, application;  // whose texts the message uses
    int number = 0;
    std::string key;
    std::vector<std::string> args;
    long serial = 0;  // in the order notices were kept
};

long notices_kept = 0;
// Notices up to this serial were kept by work a nested commit handed on.
long handed_on_upto = 0;

void tell(const kept_notice& n) {
    app_context_scope app(n.module, n.application, n.number);
    fpopmsg_list(n.key, n.args);
}

}  // namespace

void oppick_tell_list(std::string_view key, std::vector<std::string> args) {
    if (!dbi_intrans()) {
        fpopmsg_list(key, args);
        return;
    }
    kept_notice n;
    const char* slash = std::strchr(c_appid, '/');
    n.module = slash ? std::string(c_appid, slash - c_appid) : std::string(c_appid);
    n.application = slash ? std::string(slash + 1) : std::string();
    n.number = app_number();
    n.key = std::string(key);
    n.args = std::move(args);
    n.serial = ++notices_kept;
    dbi_after_end([n = std::move(n)](bool committed) {
        if (committed || n.serial > handed_on_upto) tell(n);
    });
}

void oppick_notices_handed_on() {
    if (dbi_intrans()) handed_on_upto = notices_kept;
}
