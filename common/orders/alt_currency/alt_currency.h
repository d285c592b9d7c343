// Amounts of an enquiry screen shown in their own or in the alternative
// currency of the customer or supplier. altcurr_convert keeps a registry
// of the amount fields on screen (form, field and row): each entry
// remembers how its field is put, its amount and currency and its value in
// the alternative currency; the screen registers each field as it fills
// it, switches entries between the two currencies on a key, and removes
// them when it is left. Everything works only with project DA0659
// installed; otherwise every call returns 0 at once.
#pragma once

// Operations.
constexpr int ALTCURR_REGISTER = 0;
constexpr int ALTCURR_REMOVE = 1;
constexpr int ALTCURR_SHOW = 2;
constexpr int ALTCURR_DUMP = 99;

// Account kinds.
constexpr int ALTCURR_CUSTOMER = 0;
constexpr int ALTCURR_SUPPLIER = 1;
constexpr int ALTCURR_NONE = 2;

// How an entry's field is put: 0 putfield, 1 putarray, 2 with attribute,
// 3 usefield with the field number and format, 4 AccessScreen on the
// field numbers of amount and prompt.
constexpr int ALTCURR_PUT_MODES = 5;

// What one call passes (the texts may be null for blank).
struct altcurr_args {
    int operation = 0;
    int kind = ALTCURR_NONE;
    const char* account = nullptr;
    const char* form = nullptr;
    const char* field = nullptr;
    int row = 0;
    double amount = 0;
    int decimals_rule = -1;
    const char* prompt_field = nullptr;
    const char* currency = nullptr;
    const char* rate_args[4] = {};  // currency type, year, period, date of the rate look-up
    int state_wanted = 0;           // show: 1 own, 2 alternative, 0 the other
    int present = 1;                // 0: the field shows empty
    int put_mode = 0;
    int attribute = 0;
    int field_number = 0;
    const char* format = nullptr;
    int prompt_field_number = 0;
};

// What a register or show leaves for the caller.
struct altcurr_out {
    char text[32] = {};      // the amount as shown
    char currency[4] = {};   // the currency shown
    int state = 1;           // 1 own currency, 2 alternative
};

// Runs one operation on the registry: register (0) an amount field, remove
// (1) entries (all, those of a form, or of a form's field), show (2) the
// matching entries in the state wanted, or dump (99) the registry in
// pop-ups. 1 after the pop-up "invalid_parameters" when the arguments do
// not fit the operation (nothing changes); else 0. Remove and show on an
// empty registry give "missing_entry". A missing alternative currency or
// rate is told once per show ("alt_curr_not_avail", "no_rate_source_targ"),
// for the registry's first entry. out may be null. errcode is left as
// found.
int altcurr_convert(const altcurr_args& args, altcurr_out* out);

// True when the arguments fit the operation (see altcurr_convert).
bool altcurr_params_ok(const altcurr_args& args);

// The alternative currency of an account (4 bytes out, blank for none):
// the customer's or supplier's own, else SLALTCURR or PLALTCURR; kind 2
// has none. The last account asked is kept. True when there is one.
bool altcurr_currency(int kind, const char* account, char* currency);

// The number of registered entries (0 after a full removal).
int altcurr_entries();
