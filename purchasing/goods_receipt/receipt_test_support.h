// Test support of goods receipt: a company of purchase order entry's tests
// with stock installed over a FIFO queue, printed orders with lines, runs
// of "vestrap vstr_porecp" under the script, and what a receipt leaves
// read back.
#pragma once
#include <string>
#include <vector>

#include "purchasing/order_entry/po_entry_test_support.h"
#include "tables/goods_receipt.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

class grn_company : public poord_company {
public:
    // Stock installed (FIFO queue, no inspection), supplier S001 (alpha
    // ALPHA, as the orders), POLASTREC "41", POGRNVAL "E", PORECPOST "NO", product P1 in
    // warehouse 01.
    grn_company();

    // A stock record of product in warehouse 01 holding units and on
    // order; serial 'S' marks a serial-numbered product.
    void stock(const char* product, double units, double on_order, char serial = 'N');
    // A printed order of S001 with its lines of product P1 (quantity,
    // received) at cost 5.
    void printed_order(const char* number, const std::vector<std::pair<double, double>>& lines,
                       const char* product = "P1");

    // Runs "vestrap vstr_porecp <params>" (with doubles: the test bundle).
    poord_result receipt(const std::string& script, const std::string& name, const std::vector<std::string>& env = {},
                         bool doubles = false, const std::vector<std::string>& params = {}) const;

    // Waits (up to three seconds) until this process's runtime sees the
    // projects that install gave the company: true when it does.
    bool projects_seen(const std::vector<std::string>& projects) const;

    stock_row stock_of(const char* product) const;
    std::vector<porecp_row> narrow_rows() const;
    std::vector<porecp2_row> wide_rows() const;
    std::vector<stque_row> layers() const;

    // Makes the database itself refuse every rewrite of the rows of the
    // stock table (a trigger on its SQLite or PostgreSQL table): the real
    // runtime then meets a failed write as it would meet a full disk or a
    // broken rule. An empty answer when set, else why not.
    std::string refuse_stock_rewrites() const;
};

bool has(const std::string& text, const std::string& part);
// The order line 000125/1 delivered to two places: DEPOT-A for the order
// itself (ordered 6) and DEPOT-B for a requisition line REQ1/1 (4).
void two_delivery_locations();
// The script of a new receipt whose number is taken by F6 and accepted,
// supplier S001 and order typed on the header and accepted with key.
std::string header_script(const std::string& order, const std::string& key = "F9");
