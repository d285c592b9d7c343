// What picking tells its clerk while the writes of a list are open: kept
// until the transaction that holds them has ended, so that no other clerk
// of the company waits for his own writes while this one reads a pop-up.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/messages.h"

// Tells the clerk message key with args as fpopmsg does: at once when no
// transaction is open; within one, kept with the application whose texts
// it uses until oppick_notices_end.
void oppick_tell_list(std::string_view key, std::vector<std::string> args);
template <class... A>
void oppick_tell(std::string_view key, const A&... args) {
    oppick_tell_list(key, std::vector<std::string>{msg_arg(args)...});
}

// Picking's transaction has ended, committed or not: what was kept is
// told now, in the order it came. A commit that only closed a transaction
// nested in the caller's hands it on to the caller's commit (forgotten if
// that one is aborted: the caller tells why). errcode is kept.
void oppick_notices_end(bool committed);
