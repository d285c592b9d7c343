// A new contract or schedule line built from what the clerk typed on its
// row: a comment, a purchase service or a stock product, with the unit and
// price it takes from the supplier's product information, the supplier's
// price list or the item itself; the unit settled against the item; the
// line's quantities and price moved between its own unit and the stock
// unit; and the nominal coding a line starts its detail with.
//
// A built line is in its stored form: quantities in the stock unit, the
// price per stock unit (-1 for none). The detail works on it in the line's
// unit (contract_line_to_line_unit) and stores it back
// (contract_line_to_stock_unit).
#pragma once

#include <string>

#include "common/purchasing/contracts/contract_records.h"

// What the row gave for a new line. The unit, quantity and price texts are
// empty where the row has no such columns.
struct contract_line_entry_buffer {
    std::string warehouse;
    std::string product;
    std::string unit;
    std::string max_qty;
    std::string max_qty_action;
    std::string price;
};

// Where a new line goes: its header with the header's terms, the
// blanket-schedule date ("000000" for contracts and product schedules) and
// its number; contract mode for a contract ('A').
struct contract_line_place {
    const contract_header* header = nullptr;
    const contract_header_terms* header_terms = nullptr;
    std::string schedule_date = "000000";
    int number = 0;
    bool contract_mode = false;
};

// A comment line: the marker in the warehouse, the comment code (blank for
// a free text) in the product.
void contract_line_new_comment(const contract_line_place& place, const contract_line_entry_buffer& entry,
                               contract_line& line, contract_line_terms& terms);
// A service line ("service_invalid" with the code and false when the
// service is not on file).
bool contract_line_new_service(const contract_line_place& place, const contract_line_entry_buffer& entry,
                               contract_line& line, contract_line_terms& terms);
// A product line ("product_invalid" with warehouse and product and false
// when the stock record is missing).
bool contract_line_new_product(const contract_line_place& place, const contract_line_entry_buffer& entry,
                               contract_line& line, contract_line_terms& terms);
// The defaults a product line takes from its stock record (also after the
// clerk took a superseding product): the purchase unit (else the stock
// unit) unless unit_typed, the quantity decimals, the nominal category;
// then the supplier's unit and prices while the price is -1, and the unit
// settled. "product_invalid" and false when the stock record is missing.
bool contract_line_product_defaults(const contract_line_place& place, contract_line& line, bool unit_typed);
// Checks the line's unit against its item (the stock record of a product,
// the service's own unit for a service) and sets unit_operator,
// unit_factor and unit_qty_decimals; a blank unit takes the item's. With
// show the refusal "missing_unit" is shown. false when the unit is not
// valid for the item (the line as it was).
bool contract_line_unit_settle(contract_line& line, bool show);

// The stored line in its own unit: quantities by the inverse conversion at
// the unit's decimals, the price by the forward conversion at the cost
// decimals. A line without a conversion (factor 0 or 1 '*') is unchanged.
// Every screen and print that shows a line's quantities or price goes
// through these, so that they all show the same figures.
void contract_line_to_line_unit(contract_line& line);
// The same with the price rounded to price_decimals (the contract print
// prices at the value decimals).
void contract_line_to_line_unit(contract_line& line, int price_decimals);
// One stored quantity of the line (in the stock unit) in the line's unit,
// rounded to the unit's decimals; as it is for a line without a
// conversion.
double contract_line_qty_in_unit(const contract_line& line, double qty);
// Back to the stored form: quantities to the stock unit at 9 decimals, the
// price (unless -1) per stock unit at the cost decimals.
void contract_line_to_stock_unit(contract_line& line);

// The nominal coding of a line: what its detail starts from and what it
// took. An apportioned line (its coding spread over several accounts,
// shown as "many") never has its account replaced.
struct contract_line_coding {
    char account[17] = {};   // the text of "many" when apportioned
    char project[21] = {};
    char exprev[21] = {};
    bool apportioned = false;
    char vat_code[4] = {};   // from the VAT matrix
    char vat_type[2] = {};   // 'G' for products, a service's own
    char currency[4] = {};   // the supplier's
    bool error = false;      // a VAT account the ledger refuses
};
// Sets up the coding of a line: the supplier's currency, the VAT code of
// the supplier's and the item's VAT classes, the VAT type; with the
// nominal ledger a VAT-type "V" line needs a usable account for its VAT
// code ("inv_vat_gl_code", marked in error); the line's account from its
// coding or its default. A new line under DA0361 takes the nominal prefix
// of the header's location. false after "product_invalid" or
// "service_invalid" when the item is gone.
bool contract_line_nominal_setup(const contract_header& header, const contract_header_terms& header_terms,
                                 const contract_line& line, bool existing, contract_line_coding& coding);
