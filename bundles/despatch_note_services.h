// The services the despatch and ship notes print from (dl_services): one
// registration that each unit providing a part of it fills, so that the
// order-line lots and the EC fields of the order both reach the notes,
// whichever of them a bundle installs and in which order.
#pragma once

// The lots of each line (order-line lots).
void despatch_note_lots();
// Our and the client's EC VAT state and number of the order (EC trade).
void despatch_note_ec_fields();
