// The one entry through which other programs open the stock roll of a
// product: the roll of the installed planning version.
#pragma once

// The stock roll of the stock key (warehouse 2, product 20) for the
// caller's module and application: planning version "1" (and every
// company without the planning module) the time-phased roll-on enquiry,
// any other version the simple stock roll.
void mr_stock_roll_select(const char* module, const char* application, const char* stock_key);

// The two rolls. Until they are built and registered, each answers with
// the pop-up that it is not in use.
struct mr_stock_rolls {
    // Roll level 0 runs the roll's own selection screen; 1 when left with
    // F1, 0 when left at all levels with F5.
    int (*roll_on)(const char* module, const char* application, const char* stock_key, int roll_level,
                   int fresh_start) = nullptr;
    void (*simple)(const char* module, const char* application, const char* stock_key) = nullptr;
};
// Registers the rolls (a null member: not in use).
void mr_stock_roll_set_rolls(const mr_stock_rolls& rolls);
