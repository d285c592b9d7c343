#include "common/screens/context_stack/context_stack.h"

#include "platform/base/messages.h"
#include "platform/base/process.h"

void gosub_enter(gosub_stack& stack, const char* name) {
    if (stack.depth >= GOSUB_DEPTH_MAX) aborterr(fmsg("call_nesting"));
    if (stack.depth < 0) aborterr(fmsg("call_unnesting"));
    stack.names[stack.depth++] = name;
}

void gosub_return(gosub_stack& stack) {
    if (stack.depth < 1) aborterr(fmsg("call_unnesting"));
    stack.names[--stack.depth] = nullptr;
}

void gosub_leave(gosub_stack& stack, int level, const char* name) {
    if (stack.depth > level) aborterr(fmsg("subr_fall_through", name ? name : ""));
    if (stack.depth < level) aborterr(fmsg("call_unnesting"));
}
