#include "common/delivery_details/delivery_details.h"

// not built yet
ship_details* op_get_delivery_details(ship_details* work, const ophead_row*, const ophead_x*) { return work; }
// not built yet
void op_put_delivery_details(ophead_row*, const ship_details*) {}
