/*
 * Passes the allocation's reservation questions to functions registered at run time, or to a
 * default while a function is null.
 */
#include "common/stock/allocation/reservation_hooks.h"

#include "common/stock/stock_reservations/reservation_issue.h"
#include "platform/base/hooks.h"

namespace {

// Built on first use, so services can be registered even while other units' static objects are
// being initialised.
fifo_resv_services& registered() {
    static fifo_resv_services s;
    return s;
}

}  // namespace

void fifo_set_resv_services(const fifo_resv_services& services) {
    hook_note("fifo_set_resv_services", true);
    // The whole set is replaced: a member left null here drops one registered earlier.
    registered() = services;
}

int alloc_resv_check(const char* project) {
    return registered().resv_check ? registered().resv_check(project) : 0;
}

int alloc_project_resv_take(const char* project, const stock_row& stock) {
    return registered().project_resv_take ? registered().project_resv_take(project, stock) : 0;
}

bool alloc_steal_offered() { return registered().steal_reservation != nullptr; }

int alloc_steal_reservation(char* project, const stock_row& stock, int decimals) {
    return registered().steal_reservation ? registered().steal_reservation(project, stock, decimals) : 0;
}

int alloc_lock_prompt(const char* message, const char* key_text) {
    return registered().lock_prompt ? registered().lock_prompt(message, key_text) : fifo_lock_prompt(message, key_text);
}
