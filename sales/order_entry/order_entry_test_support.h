// Test support of sales order entry: a company of its own in a fresh root
// with customers, warehouses, price lists and orders, runs of the program
// through a bundle (the real vestrad, or the test bundle that registers a
// line-entry double), and the rows read back.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/orders/order_records/order_records.h"
#include "extensions/sales.h"
#include "platform/screen/test_programs.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

struct opord_run_result {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string transcript;
    std::string err;
    std::string lines_log;  // what the scripted line steps saw, one step a line
    std::string ec_log;     // the EC trade calls of the test bundle, one a line
};

// A customer of the tests.
struct opord_customer {
    const char* code;
    const char* alpha = "";
    const char* currency = "";
    double credit_limit = -2;  // never stopped
    double balance = 0;
    const char* address1 = "";
};

class opord_company {
public:
    // Creates company "oe" in a fresh root with the keys a run needs (order
    // series at 41, stock control off) and opens it in this process.
    opord_company();
    ~opord_company();
    opord_company(const opord_company&) = delete;
    opord_company& operator=(const opord_company&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    void set_key(const char* name, const char* value);
    std::string key(const char* name) const;
    void add_customer(const opord_customer& c);
    // Rewrites the customer's extension columns (every installed extension
    // table of the customer) as x holds them.
    // Reads the customer's row, lets edit change it and rewrites it.
    void change_customer(const char* code, const std::function<void(slcust_row&)>& edit);
    void set_customer_columns(const char* code, const slcust_x& x);
    void add_warehouse(const char* code);
    // A currency against the base currency GBP with its yearly rate of
    // year 24 (rate type "YR"): one GBP is rate units of it with operator
    // '/', one unit of it is rate GBP with '*'. Sets the ledger's currency
    // keys (BASECURR, SLCURRTYPE, SLYEAR, SLPERIOD) to match.
    void add_currency(const char* code, char op, double rate, int decimals = 2);
    // The header row of a price list in currency.
    void add_price_list(const char* code, const char* currency);
    // Writes a header of the order with the status and customer given.
    void add_order(const char* number, char status, const char* customer, const char* back_to_back = "N",
                   const char* date_required = "15/01/24", double net_total = 0, const char* date_promised = "");
    // Reads the order's header with its extension, lets edit change them
    // and rewrites both.
    void change_order(const char* number, const std::function<void(ophead_row&, ophead_x&)>& edit);
    // A product line of the order with quantities allocated and despatched,
    // worth value.
    void add_line(const char* number, int line, double allocated, double despatched, double value = 0);
    // A stock record of the warehouse (50 in stock, kept without batches,
    // VAT code 1 at 20 %)
    // and its general price on the price list of the blank code.
    // discount_group (when given) is the product's discount group.
    void add_priced_product(const char* warehouse, const char* product, double list_price,
                            const char* discount_group = "");
    // A row of the discount table under key ("%-4.4s/%-8.8s/%-3.3s" of
    // customer discount code, discount group and price list, or the
    // customer discount code alone for the order value) of the type with
    // its breaks (threshold, value), at most 7.
    void add_discount(const char* key, char type, const std::vector<std::pair<double, double>>& breaks);
    // Stock control on, the nominal ledger off, warehouse W1 and a dress
    // at 40.00 in it: what OPORD_DRESS_LINE needs.
    void add_dress();
    // What add_dress sets up, and the family FAM of W1 kept by size and
    // colour (codes of 3, 2 and 2): sizes SA, SB and SC in colour CA, each
    // member 50 in stock at 10.00. Its code on a line opens the grid.
    void add_family();
    // The order's header (and its extension columns into extension).
    std::optional<ophead_row> order(const char* number, ophead_x* extension = nullptr) const;
    // The order's lines in line order.
    std::vector<opdet_row> lines(const char* number) const;
    std::optional<slcust_row> customer(const char* code) const;

    // Runs "<bundle> vstr_opord <parameter>" under the script, with the
    // test clock 15/01/24 10:00:00. with_lines: the test bundle whose line
    // steps are scripted (each logs what it was handed in lines_log and
    // stores or rewrites the line).
    opord_run_result run(const std::string& parameter, const std::string& script, bool with_lines = false,
                         const std::string& name = "") const;
    // Starts the run as run() does and returns at once: its process id, -1
    // when it did not start. A second clerk works beside it meanwhile.
    int start(const std::string& parameter, const std::string& script, bool with_lines = false,
              const std::string& name = "") const;
    // Waits for the run started as name (its process id pid) and returns
    // what it left.
    opord_run_result finished(int pid, const std::string& name = "") const;
    // True once the transcript of the run started as name shows text;
    // false after about 30 seconds.
    bool shows(const std::string& name, const std::string& text) const;
    std::vector<std::string> environment() const;
    // Further NAME=value settings of the runs' environment.
    std::vector<std::string> extra_environment;
    // The program the runs start: order entry, or another program of the
    // sales bundle on the same company.
    std::string program = "vstr_opord";

private:
    std::filesystem::path dir_;
    // The environment the company replaced (name, value; no value: unset),
    // given back when it goes, so that a test program's own company is the
    // current one again.
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_environment_;
};

// The keys of one line on the current row of the line array, for runs
// whose order must be kept: finishing erases an order left without lines.
// A comment line, as the test bundle's scripted steps store it:
inline const std::string OPORD_NOTE_LINE = "=d\nTAB\n=Note\nF9\n";
// Three dresses of W1 at their price through the real program, on a
// company of stock control without the nominal ledger that
// opord_company::add_dress set up:
inline const std::string OPORD_DRESS_LINE = "=W1\nTAB\n=DRESS\nF9\n=3\nF9\nF9\nF9\nF9\n";

std::string row_text(const char* field, size_t width);
template <size_t N>
std::string row_text(const char (&field)[N]) {
    return row_text(field, N);
}

// The EC trade rows of orders, written and read as stored: the order's
// header row with the client's VAT state and number, and a line's row
// (key order and line number) with its commodity code. The readers answer
// "none" for a missing row.
void put_ec_header(const char* order, const char* client_state, const char* client_regno);
void put_ec_line(const char* order, int line, const char* commodity);
std::string ec_header_of(const char* order);  // "<client state> <number>"
std::string ec_line_of(const char* order, int line);  // the commodity code

// A test run on each back end (the parameter "sqlite" or "pg"): the
// companies it makes lie there; the "pg" run is skipped where no
// PostgreSQL server answers.
class opord_backend_test : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
};
