// Process entry of the vestrad bundle: the start-up hands everything to the
// screen runtime. The despatch and ship notes print serial numbers that
// follow one another under the serial mask as ranges.
#include "common/startup/startup.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/document_print/serial_ranges.h"

int main(int argc, char** argv) {
    opdprint_set_serial_follows([](const char* first, const char* next) {
        return op_serial_is_successor(first, next) != 0;
    });
    return bundle_main(argc, argv);
}
