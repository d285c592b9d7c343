// The set-up of the reservation tests: an item W1WIDGET tracked in the
// stock queue, its layers, projects and reservations written straight
// into the temporary company, and the rows read back.
#pragma once
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "tables/extensions_stock.h"
#include "tables/project_bom.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace resv_test {

constexpr const char* kItem = "W1WIDGET              ";

// A layer key of the item: its stock key and the sequence.
std::string layer_key(const char* sequence, const char* item = kItem);

// Clears every table the reservations touch, installs DA0558 with
// PR_INSTAL YES, the stock queue keys, the unit "EA" and the projects
// P1, P2 and P3.
void setup();
// The item's stock record: on hand, tracking letter and decimals.
void stock_record(const char* item, double on_hand, char tracking = 'Y', const char* decimals = "0");
// A layer with its quantity and free quantity; passed 'N' awaits
// inspection.
void layer(const char* sequence, double quantity, double free, const char* batch, char passed = 'Y',
           const char* expiry = "", const char* item = kItem);
// A reservation as the service leaves it: the row, the layer's free
// quantity lowered and the item's total raised.
void reserved(const char* sequence, const char* project, double qty, const char* item = kItem);
void project(const char* code, const char* description);
// The project's bill-of-materials detail D1: committed of W1WIDGET, class 4.
void bom_commitment(const char* project, double committed);
// Detail D1 as stored now (a blank row, and a failed expectation, when it
// cannot be read).
pbldet_row bom_detail();

stque_row read_layer(const char* sequence, const char* item = kItem);
// The reservation rows ("LAYER|PROJECT=QTY" with trailing blanks cut),
// the item's total (-1 without a row) and the audit rows.
std::vector<std::string> reservations();
double item_total(const char* item = kItem);
std::vector<strsvaud_row> audit_rows();

}  // namespace resv_test
