// The despatch print list: the orders of one print run, taken back in the
// order their documents are to come out of the printer. A run adds every
// selected order (operation 1), reads them back in ascending order of a
// sort key built from the order (operation 2) and clears the list at its
// end (operation 3). One list per process.
#pragma once

// Sort key of an order: 44 characters and the NUL.
constexpr int DSPLST_KEY_LENGTH = 44;
// The order number starts at character 31 of the key (10 characters, 14
// for the kind 'l': order and line number).
constexpr int DSPLST_ORDER_AT = 31;

// The list operations of dsplst_add.
enum : int { DSPLST_ADD = 1, DSPLST_NEXT = 2, DSPLST_CLEAR = 3 };

// Operation 1 builds the order's key (dsplst_key) and inserts it in key
// order, after any equal keys; "malloc_error" when no room is left (the
// list stays as it was). Operation 2 gives the next key in ascending order,
// from the smallest on the first call after the list was filled or
// cleared, and "" once the list is exhausted. Operation 3 frees the list
// so that a new run can begin. The result is a buffer of the unit, "" for
// every operation but 2. errcode is the status of the header read of
// operation 1.
const char* dsplst_add(const char* order, int header_handle, char kind, int operation, int select1, int select2,
                       int select3);

// The sort key of the order for the kind (a buffer of the unit):
//   'a'  the three code fields of the header (tranco_1 to tranco_3) in the
//        places chosen by the selectors (0, 1, 2; another selector leaves
//        its place blank), then the order number;
//   'c'  with DA0349: two blank fields, the header's customer, the order;
//   'l'  with DA0746 and DA0820: the transport batch, load and drop of the
//        transport details row whose key is order (order and line), then
//        the row's order and line number;
//   any other kind (and 'c', 'l' without their projects): three blank
//   fields and the order number. A header or transport row that is
//   missing gives three blank fields and the first 10 characters of order.
const char* dsplst_key(const char* order, int header_handle, char kind, int select1, int select2, int select3);

// The number of orders in the list (for the tests and callers that count).
int dsplst_count();

// Makes the next allocation of operation 1 fail, as when no memory is left
// (for the tests of that path).
void dsplst_fail_next_allocation();
