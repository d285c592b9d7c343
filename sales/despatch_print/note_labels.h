// The labels a despatch or ship note prints besides the note: address
// labels of the order, sheet by sheet on form "label_print", and
// consignment labels numbered 1 to n on "consignment_label" and
// "consignment_label2". The caller opens the label spool and attaches the
// forms; these print on the current spool.
#pragma once
#include <string>

struct dl_note;

// The delivery address an address label carries.
struct note_label_address {
    std::string name;  // the customer, as the sales ledger names him
    std::string line[5];
    std::string postcode;  // bound only when with_postcode is set
    bool with_postcode = false;
};

// Prints count address labels on "label_print": as many across a sheet as
// the "destination_1" array field has elements (1 when it is no array);
// each label binds "company_name_1" to "company_name_6", "customer_name"
// (the delivery address holds no name), "destination_1" to
// "destination_5" and "postcode" at its position, the fields of a label
// numbered on from those of the one before; a sheet prints as section
// "labelprint" when full and when the count is reached. The number of
// labels put on sheets that printed; 0 for a count of 0 or less.
int note_address_labels(const std::string company[6], const note_label_address& address, int count);

// Prints count consignment labels: for each number 1 to count,
// "label_number" ("%-2.2d") with the note's header fields, section
// "label_header" and then "label_header2". The number of labels whose
// first section printed.
int note_consignment_labels(dl_note* note, int count);
