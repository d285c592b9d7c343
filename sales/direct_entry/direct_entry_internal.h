// The state of one run of direct invoice entry, shared by its screens.
#pragma once
#include <cstdint>

#include "common/orders/order_records/order_records.h"
#include "extensions/sales.h"
#include "sales/direct_entry/direct_entry.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

// The settings read at each cycle start.
struct dord_settings {
    int mode = 0;                 // the mode word
    char kind[2] = "";            // the first parameter
    bool vpn_checks = true;       // the option was not "NO_VPN"
    bool instant = false;         // OPINSTINV YES: print and post from the end menu
    char batch[16] = "";          // OPIBATCH as the engine gets it
    bool use_next = false;        // OPUSENEXT: typed numbers must exist
    char demand[32] = "OFF";      // OPCNDEMAND, "OFF" when missing or blank
    bool post_prefix = false;     // OPPSTPREFX: credit notes take OPPREFIX too
    char prefix[3] = "";          // OPPREFIX, its first two characters
};

// The document on the screens.
struct dord_document {
    char number[11] = "";     // the number field
    bool new_number = false;  // the number came from F6 or F7
    int demand = -1;          // the demand flag: -1 invoices, 0 or 1 credit documents
    bool existed = false;
    ophead_row header{};
    ophead_x x{};
    opheadl_row legal{};
};

struct dord_run {
    dord_settings s;
    int32_t sysdir = -1;
    int32_t header = -1;  // ophead.m
    int32_t line = -1;    // opdet.m
    bool main_open = false;
    dord_document d;
};

// A controlled end: the pop-up of key (when given) with its argument, the
// exit line in the run log (when given), then the end of the program with
// a non-zero status, the open transaction aborted and the locks given back.
[[noreturn]] void dord_end(const char* key, const char* argument, const char* exit_point);

// Writes the two texts to the edition's run log.
void dord_log(const char* text1, const char* text2 = "");

// The number screen; where the document goes next, or quit for F1.
enum class dord_next { number, header, end_menu, quit };
dord_next dord_number_screen(dord_run& r);
