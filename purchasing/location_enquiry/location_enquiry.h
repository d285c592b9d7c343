// The enquiry of the requisition and order lines delivered to one
// delivery location (project DA0361): their ordered, received and
// invoiced quantities and values from the location rows, restricted to
// what is outstanding when asked, in two sorts and five layouts, paged,
// searched and printed.
#pragma once

// The start form "main": the location with its description and the
// outstanding flag; F9 runs the enquiry, F1 leaves.
void po_loc_enquiry_start(const char* location);

// The enquiry of location; outstanding 'Y' or 'y' lists only lines not
// fully received or invoiced (and requisition lines not yet ordered).
void po_loc_enquiry(const char* location, const char* outstanding);
