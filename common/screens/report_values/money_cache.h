// The reference data behind money and unit values: interned codes,
// currencies, rate types, default rate types, exchange rates and units.
// Each is read from its dictionary table at most once per run, also when
// it is missing, and kept until the process ends.
#pragma once
#include <string>
#include <vector>

struct rate_entry;

struct money_currency_entry {
    const char* code = nullptr;  // interned
    std::string description;
    int precision = 0;        // display precision, 0 to 9
    double smallest_unit = 0;
    int rounding = 0;         // rounding method, 0 to 3
    char conversion = '*';    // '*' or '/'
    bool on_file = false;
    std::vector<rate_entry*> rates;
};

struct rate_type_entry {
    const char* code = nullptr;
    std::string description;
    int kind = 0;  // 0 dated, 1 per period, 2 per year
    bool on_file = false;
};

// The rate of a currency against a "to" currency for a rate type.
struct rate_entry {
    const char* to = nullptr;
    const char* type = nullptr;
    double rate = 0;
    bool found = false;
    bool kept = false;  // holds a kept rate
    int kind = 0;
    std::string year;   // year of the kept rate
    long date = 0;      // its day number (dated rates)
    std::string period; // its period (rates per period)
};

struct unit_conversion {
    const char* to = nullptr;  // interned
    char alternative = ' ';
    char method = '*';  // '*', '/' or 'R'
    double factor = 0;
};

struct unit_entry {
    const char* code = nullptr;
    std::string description;
    std::string long_description;
    int decimals = -1;
    bool on_file = false;
    std::vector<unit_conversion> conversions;
};

// The kept copy of text: equal texts give the same address.
const char* code_intern(const char* text);

// The base currency as text ("%-3.3s" of BASECURR), and interned.
const char* qmx_basecurr();
const char* money_base_currency();

// The currency, loaded on first request; null when the code is null, 4
// characters or longer, or not on file.
const money_currency_entry* money_currency(const char* code);
// The rate type, loaded on first request; null when not on file.
const rate_type_entry* money_type(const char* type);
// The default rate type of module (null: "sy") and transaction type (null:
// ""): that of (module, type), (module, ""), ("sy", type), ("sy", "").
// None of them ends the program.
const char* money_default_type(const char* module, const char* transaction_type);
// The rate of currency against to for type: the latest of the current year
// that is not in the future, else the latest of the most recent earlier
// year. Through the base currency where neither currency is the base.
// Null when no rate can be found.
const rate_entry* money_rate(const money_currency_entry* currency, const char* type, const char* to);
// The unit, loaded on first request; null when the code is null, longer
// than 6 characters, or not on file.
const unit_entry* unit_lookup(const char* code);
