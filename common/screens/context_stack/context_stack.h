// The subroutine context stack of a long program routine.
//
// A program entry runs its screens and steps as local subroutines: each
// subroutine sees the routine's locals, is entered from several places
// (also from inside another subroutine) and comes back to the statement
// after the call that entered it. Here a subroutine is a lambda that
// captures the routine's locals by reference, so that what it changes is
// seen at the call site; the stack, a local of the routine, counts the
// calls under way and refuses a ninth nested one.
//
//     gosub_stack stack;
//     int deleted = 0;
//     auto delete_order = [&] {
//         if (!lock_order()) return gosub_return(stack);   // every path returns
//         deleted = 1;
//         return gosub_return(stack);
//     };
//     gosub(stack, "L1700", delete_order);
//     if (deleted) ...
//
// Every path of a subroutine ends in gosub_return. The three misuses end
// the program through aborterr: a ninth nested call ("call_nesting"), a
// return with no call under way ("call_unnesting"), and a subroutine that
// comes to its end without a return ("subr_fall_through" with its name).
#pragma once
#include <utility>

constexpr int GOSUB_DEPTH_MAX = 8;

struct gosub_stack {
    // The subroutines under way, entry 0 the oldest.
    const char* names[GOSUB_DEPTH_MAX] = {};
    // Calls under way, 0 to 8.
    int depth = 0;
};

// Enters a call: at depth 8 the program ends with "call_nesting";
// otherwise the call is counted under the subroutine's name.
void gosub_enter(gosub_stack& stack, const char* name);
// Returns from the subroutine under way: with none the program ends with
// "call_unnesting". The subroutine then leaves at once
// (return gosub_return(stack);).
void gosub_return(gosub_stack& stack);
// Checks, after the body of the subroutine entered at depth level, that
// it returned exactly once: no return ends the program with
// "subr_fall_through" naming it, more than one with "call_unnesting".
void gosub_leave(gosub_stack& stack, int level, const char* name);

// Calls the subroutine body under the name; comes back when it returns.
template <class Body>
void gosub(gosub_stack& stack, const char* name, Body&& body) {
    const int level = stack.depth;
    gosub_enter(stack, name);
    std::forward<Body>(body)();
    gosub_leave(stack, level, name);
}
