// Test support of the stock-take cards: a company (of stock record
// maintenance's test support) with the keys the card programs read, its
// queue layers, cards and lines written and read back, the lock rows and
// the newest spool file.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "stock/stock_maint/stock_maint_test_support.h"
#include "stock/stock_take/stock_take_cards.h"
#include "tables/stock_queue.h"

struct take_company : stkcr_company {
    // STLASTCARD "00000", without the queue unless queue is set (FIFO),
    // two quantity and two value decimals.
    explicit take_company(bool queue = false);

    // A product of warehouse 01 with its bin and stock, traceable or not.
    void product(const char* code, const char* bin, double units, bool traceable = false,
                 const std::function<void(stock_row&)>& edit = nullptr) const;
    // A queue layer of a product of warehouse 01.
    struct layer {
        const char* sequence;
        double quantity;
        double unit_cost = 1;
        const char* bin = "";
        const char* lot = "";
        const char* source = "";
        const char* received = "01/01/24";
        const char* expiry = "";
        const char* serial = "";
        double labour = 0;
    };
    void add_layer(const char* product, const layer& l) const;

    // Writes a card header (initialised, then changed by edit).
    void card(const char* key, char type, const std::function<void(sttakeh_row&)>& edit = nullptr) const;
    // Changes a card header on file.
    void edit_card(const char* key, const std::function<void(sttakeh_row&)>& edit) const;
    // Writes a selection line of the card.
    void selection(const char* card, long number, const char* product, char status = 'A') const;
    std::optional<sttakeh_row> header(const char* key) const;
    std::vector<sttaked_row> lines(const char* card) const;
    // The lock rows of stlock.m, their keys.
    std::vector<std::string> locks() const;
    void put_lock(const char* key) const;

    stkcr_run maint(const std::string& script) const { return run_entry("st_take_card_maint", {}, script); }
    stkcr_run print(const std::string& script) const { return run_entry("st_take_card_print", {}, script); }
    // A run of the entry with further settings of the environment
    // ("VESTRA_CRASH_AT=5").
    stkcr_run run_with(const char* entry, const std::string& script, const std::vector<std::string>& settings) const;
};

// The line's key (19 characters), product and bin without blanks.
std::string line_key(const sttaked_row& line);
std::string line_product(const sttaked_row& line);
std::string line_bin(const sttaked_row& line);
// The newest spool file of the company ("" when none).
std::string newest_spool(const stkcr_company& co);
