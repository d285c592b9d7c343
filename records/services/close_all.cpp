#include "records/services/close_all.h"

#include <array>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"

namespace {

std::array<onclose_handler, ONCLOSE_SLOTS>& table() {
    static std::array<onclose_handler, ONCLOSE_SLOTS> t{};
    return t;
}

}  // namespace

void onclose_handler_register(int register_flag, onclose_handler handler) {
    auto& t = table();
    if (register_flag) {
        for (onclose_handler& slot : t) {
            if (!slot) {
                slot = handler;
                return;
            }
        }
        aborterr(fmsg("onclose_too_many"));
    }
    for (onclose_handler& slot : t) {
        if (slot == handler) {
            slot = nullptr;
            return;
        }
    }
}

int close_all_tables() {
    auto& t = table();
    // A handler that registers or removes handlers changes only the table
    // that is emptied below, so each handler present now runs once.
    const std::array<onclose_handler, ONCLOSE_SLOTS> run = t;
    for (onclose_handler h : run)
        if (h) h();
    t.fill(nullptr);
    const int status = dbi_close(-1, 0);
    errcode = status;
    return status;
}
