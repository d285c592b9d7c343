// The pop-up screens of the EC trade data of items, warehouses, purchase
// order headers, order and invoice headers, transaction lines and stock
// transfers, and the look-ups of items with their EC data.
//
// Each screen reads its row, shows or edits it, checks it on F9 and
// writes it; a write that fails shows its status and the screen stays.
// While EC trade is not in use every screen answers 0 at once.
#pragma once

#include <map>
#include <string>

#include "common/tax/ec_trade/ec_records.h"

// Mode 0 edits (-1 when saved); 1 and 2 show the data until F1 (-1); mode
// 2 leaves the stored weight as it is. Kind 2 purchase service, 3 sales
// service, 4 stock item (its key "%-2.2s%-20.20s").
int ec_item_screen(const char* item_key, int item_kind, double line_weight, int mode);
// Edits (or with display set shows) the warehouse's states: -1 when saved
// or shown.
int ec_warehouse_screen(const char* warehouse, int display);
// Mode 0 edits (-1 saved), 1 writes a missing row silently, 2 shows (-1).
int ec_po_header_screen(const char* order_no, int mode);
// The order (kind 8) or invoice (kind 9) header's EC row; a missing row
// takes the defaults of account, and F9 offers the registration of
// second_account. Modes as ec_po_header_screen.
int ec_transaction_head_screen(const char* doc_key, const char* account, const char* second_account, int kind,
                               int mode, int handle, int use_handle, const char* company, int despatch_label);
// The line screen of ec_line_stats_build: mode 0 edits (-1 saved with F9,
// 0 left with F1), mode 2 shows (-1), mode 3 edits as mode 0 and stores
// nothing (-1 with F9, row holding what was accepted). exists tells
// whether row is stored.
int ec_line_screen(opdete_row& row, bool exists, int kind, int mode, const char* vat_code, int value_decimals,
                   int base_decimals, double exchange_rate, int handle, int use_handle, int arrival,
                   const char* item_code, int item_kind);

// The 21-byte EC block of a stock transfer: delivery terms at 12 (4),
// nature of transaction at 16 (3), mode of transport at 19 (2).
struct ec_transfer_block {
    char reserved[12];
    char delivery_terms[4];
    char nature_of_transact[3];
    char mode_of_transport[2];
};
static_assert(sizeof(ec_transfer_block) == 21);
// Edits the block: -1 when F9 copied the edits back, 0 on F1.
int ec_transfer_head_screen(ec_transfer_block& block);
// The EC rows of a transfer's lines that its program keeps, by line key,
// until it writes them itself with the transfer.
using ec_transfer_rows = std::map<std::string, opdete_row>;
// The EC row of a transfer line (key: the transfer number, then the line
// digit at character 11). Mode 0 edits (-1 saved), 1 writes a missing row
// silently (-1), others show the line (-1). With kept the rows are read
// from and saved into kept instead of the table.
int ec_transfer_line_screen(const char* line_key, const ec_transfer_block& block, int mode, int handle,
                            int use_handle, const char* stock_key, ec_transfer_rows* kept = nullptr);

// The look-ups of goods-for-processing items: F9 answers 1 with the
// warehouse (3 bytes, blank for services) and the product (21 bytes).
int ec_stock_browse_by_wh(char* warehouse, char* product, int arrival);
int ec_stock_browse_by_alpha(char* warehouse, char* product, int arrival);
int ec_so_service_browse(char* warehouse, char* product, int arrival);
int ec_po_service_browse(char* warehouse, char* product);
