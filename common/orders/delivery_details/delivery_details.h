// The delivery details of a sales order header moved to and from the
// shipping work area on which the shipping fields of a form work.
#pragma once

struct ship_details;
struct ophead_row;
struct ophead_x;

// Copies the header's delivery details into work under work's switches:
// address lines 1 to 5 (use_address), delivery method (use_delmeth),
// despatch date and vehicle (use_date_vehicle), always payer reference
// and response, delivery reason, ship note, shippers, shipping and
// appearance texts and shipping department, and the loaded copies of ship
// note and department; with project DA0820 also the extra delivery text
// (the postcode of header_x). Returns work; nothing else of work changes.
ship_details* op_get_delivery_details(ship_details* work, const ophead_row* header, const ophead_x* header_x);

// Copies the same fields back from work into header under the same
// switches (never address line 6, the client language or the loaded
// copies). Nothing else of header changes.
void op_put_delivery_details(ophead_row* header, const ship_details* work);
