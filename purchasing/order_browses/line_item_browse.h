// The line item browse of the order line screen when switches decide what
// it offers (stock products and alpha, services, standard comments, the
// comments a supplier or user keeps), with contract mode: an order placed
// against a purchasing contract offers the contract's own products and
// services from a work table built for the order instead of the stock
// file. Also the browse of the supplier and user comments (pousc.m).
#pragma once

// What the last powh_product_browse ended with.
enum powh_outcome {
    POWH_NONE = 1,             // warehouse browse left: nothing chosen
    POWH_STOCK_PRODUCT = 2,    // a stock product (product or alpha browse)
    POWH_SERVICE = 3,          // a service of poserv.m; warehouse blank
    POWH_STD_COMMENT = 4,      // a standard comment of pocomm.m
    POWH_SUPP_COMMENT = 5,     // a supplier or user comment of pousc.m
    POWH_CONTRACT_PRODUCT = 6, // a contract product by warehouse and code
    POWH_CONTRACT_ALPHA = 7,   // a contract product by alpha
    POWH_CONTRACT_SERVICE = 8, // a contract service
    POWH_LEFT = 9,             // the choice or a browse left without a choice
};

// on: builds the contract's work table (pqpo<unique>.t in POFILESDD) from
// its item rows of poschddm.m (contract key, 10 characters), switching off
// stock products, services and the warehouse question; off: drops the
// table and switches them on again. 0 when done, a negative status when
// the table could not be made (errcode the same; contract mode stays off).
int powh_contract_setup(int on, const char* contract);

// True while a contract work table exists.
bool powh_contract_mode();

// The browse: warehouse (3 bytes) and code (21 bytes) in and out, the
// supplier (for its comments) and user. Answers the outcome (powh_outcome),
// which also becomes the browse state; gotkey is 9 for a choice, else 1.
int powh_product_browse(char* warehouse, char* code, const char* supplier, const char* user);

// Sets the state to number when it is not 0; answers the state.
int powh_browse_state(int number);

// One switch each: flag 0 off, other on.
void powh_allow_products(int flag);
void powh_allow_services(int flag);
void powh_allow_comments(int flag);
void powh_allow_user_comments(int flag);
void powh_ask_warehouse(int flag);
// All switches on.
void powh_browse_reset();

// Browse of pousc.m from row (a 300-byte row whose key names the supplier
// and user, either blank): with a supplier all its comments of every user,
// with a user only that user's. True when one was chosen (left in row).
bool pousc_browse(char* row);

// Builds the 22-character key (23 bytes with the NUL) of supplier (8),
// user (8) and comment code (6), each blank-padded. Answers out.
char* supp_comm_key(char* out, const char* supplier, const char* user, const char* code);
