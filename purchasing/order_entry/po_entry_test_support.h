// Test support of purchase order entry: a company of its own in a fresh
// root with suppliers, buyers, currencies, orders and lines, runs of
// "vestrap vstr_poord" under the script, and the rows read back.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/test_programs.h"
#include "tables/purchase_orders.h"

struct poord_result {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string transcript;
    std::string err;
    std::string log;  // what the doubles were asked
};

class poord_company {
public:
    // Company "pe" with the keys a run needs (POLASTORD 000123, stock off,
    // ledger currency GBP, rate type SP, the currencies of the currency
    // tests and a USD rate of 1.25 from 01/01/24).
    poord_company();
    ~poord_company();
    poord_company(const poord_company&) = delete;
    poord_company& operator=(const poord_company&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    void set_key(const char* name, const char* value);
    // The projects installed in the company, as programs started afterwards see them.
    void install(const std::vector<std::string>& projects);
    void drop_key(const char* name);
    std::string key(const char* name) const;
    // A supplier with alpha, first address line and currency ("" base).
    void add_supplier(const char* code, const char* alpha, const char* address1, const char* currency = "");
    // The supplier awaits authorisation (its row in plsuppu.m).
    void await_authorisation(const char* supplier);
    // A purchase user who may authorise ('1') with the order limit.
    void add_buyer(const char* code, double order_limit, bool may_authorise = true);
    // A stock record of warehouse and product carrying the buyer.
    void add_stock(const char* warehouse, const char* product, const char* buyer);
    // An order header of supplier with status, hold and required date.
    void add_order(const char* number, const char* supplier, char status = ' ', char hold = ' ',
                   const char* required = "20/01/24", const char* currency = "", double rate = 1);
    // A line of the order: quantity at cost (base and foreign the same),
    // required date, received quantity, product and type.
    void add_line(const char* number, int line, double qty, double cost, const char* required = "20/01/24",
                  double received = 0, const char* product = "P1", char type = 'P');
    // Sets the buyer of an order on file.
    void set_order_buyer(const char* number, const char* buyer);
    std::optional<pohead_row> order(const char* number) const;
    std::vector<podet_row> lines(const char* number) const;

    std::vector<std::string> environment() const;
    // Runs "vestrap vstr_poord - <mode>" under the script; with doubles, the
    // bundle whose line entry, header keys and print are the tests'
    // (their log in result.log; extra settings in env).
    poord_result run(const std::string& script, const std::string& mode = "", const std::string& name = "",
                     bool doubles = false, const std::vector<std::string>& env = {}) const;

private:
    std::filesystem::path dir_;
};

// A company of Company's kind made on backend ("native" or "pg"), and the
// environment its programs need to find it there.
template <class Company>
struct company_on_backend {
    explicit company_on_backend(const std::string& backend) {
        const char* before = std::getenv("VESTRA_BACKEND");
        const std::string saved = before ? before : "";
        if (backend == "pg") setenv("VESTRA_BACKEND", "pg", 1);
        co = std::make_unique<Company>();
        if (saved.empty())
            unsetenv("VESTRA_BACKEND");
        else
            setenv("VESTRA_BACKEND", saved.c_str(), 1);
        if (backend == "pg") env.push_back("VESTRA_BACKEND=pg");
    }
    std::unique_ptr<Company> co;
    std::vector<std::string> env;
};

std::string row_text(const char* field, size_t width);
template <size_t N>
std::string row_text(const char (&field)[N]) {
    return row_text(field, N);
}
