// The picking list as order entry calls it. The list itself is not part of
// this installation yet: the call says so and answers failure, so that
// the order stays as it was saved and can be picked later.
#include "sales/picking/picking_list.h"

#include <string>

#include "platform/screen/screen.h"
#include "sales/picking/picking_internal.h"

int oppickle_main(const char* caller, const char* order, int, int, int, int, int) {
    (void)caller;
    fpopmsg("picking_not_built", std::string(order ? order : "").substr(0, 10));
    return -4;
}
