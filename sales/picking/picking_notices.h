// What picking tells its clerk while the writes of a list are open: kept
// until the transaction that holds them has ended, so that no other clerk
// of the company waits for his own writes while this one reads a pop-up.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/messages.h"

// Tells the clerk message key with args as fpopmsg does: at once when no
// transaction is open; within one, once the outermost transaction has
// ended, committed or not, in the order they came and with the texts of
// the application that kept them. errcode is kept.
void oppick_tell_list(std::string_view key, std::vector<std::string> args);
template <class... A>
void oppick_tell(std::string_view key, const A&... args) {
    oppick_tell_list(key, std::vector<std::string>{msg_arg(args)...});
}

// An order's transaction nested in the caller's has committed: what
// picking kept until now belongs to kept work and is told only if the
// caller's transaction commits too (if that one is aborted, the caller
// tells why). Nothing outside a transaction.
void oppick_notices_handed_on();
