// Serial numbers of the units that leave with a sales order: the entry
// screen "serial_entry" of pick confirmation, the checks of format,
// duplicates and quantities, the storage in opserial.m, and the test that
// an order's serials are complete.
//
// A serialised line is a product line ('P') whose serial indicator is 'P';
// it needs one serial per unit of its quantity taken forward. Every
// function takes the order number (its first 10 characters; an ophead.m
// row may be passed as it starts with the number).
#pragma once
#include <cstdint>

struct ll_list;

// One unit of the order on the entry screen (a record of the work list).
struct serial_entry_rec {
    char position[7];    // "%06d", from 000000; key 0
    char serial[21];
    char stock_key[23];  // warehouse (2) and product (20); key 1 when kept
    char line_key[21];   // the opserial.m key the serial is assigned to
    int32_t state;       // SERIAL_ENTERED, SERIAL_LOADED, SERIAL_DUPLICATE_OK
};
static_assert(sizeof(serial_entry_rec) == 76);

constexpr int32_t SERIAL_ENTERED = 0;       // entered or changed on the screen
constexpr int32_t SERIAL_LOADED = 1;        // loaded from opserial.m
constexpr int32_t SERIAL_DUPLICATE_OK = 2;  // accepted as a duplicate

// -1 when the order has a serialised line, else 0.
int opserial_needed(const char* order);
// Runs the serial entry screen of the order and stores its serials when
// the clerk accepts them; "no_serial" when the order needs none.
void opserial_enter(const char* order);
// -1 when the order's stored serials satisfy OPSNBLANK, else 0 after the
// pop-up "blank_serial".
int opserial_complete(const char* order);

// Fills list (created by the caller: 76-byte records, 'U', key 0 of
// length 6) with the stored serials and blank positions up to the units
// the serialised lines need. The number of units; loaded_out the number of
// stored serials.
int opserial_build(const char* order, ll_list* list, int* loaded_out);
// Adds the stored serials of every line of the order (at most its quantity
// taken forward each) to list. The next free position.
int opserial_load(ll_list* list, const char* order);
// As opserial_load, with a blank position for every unit without a serial;
// every entry in state SERIAL_LOADED. The number of positions.
int opserial_load_all(ll_list* list, const char* order);
// Replaces the order's opserial.m rows by the assigned entries of list in
// one transaction. 0, or the failing table status (nothing changed).
int opserial_store(ll_list* list, const char* order);
// The entry screen over list: true when the clerk accepted with F9 and
// the check passed, false after F1.
bool opserial_screen(ll_list* list, int total, int loaded, const char* order);
// Assigns the serials of list to the serialised lines of the order and
// validates each: 9 when all are valid and assigned, else 0 after the
// pop-up that says why.
int opserial_check(ll_list* list, const char* order);
