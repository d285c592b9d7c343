// Where the cost of a sales order line comes from and in which currency:
// the line's warehouse (which company owns it, which currency it keeps),
// the exchange rate between that currency and the one costs are held in,
// the price-list cost through the warehouse look-up (opwhlup.m) for a
// warehouse of another company, conversions and percentages rounded by the
// order rules, and the cost-of-sales context of the stock history.
//
// Checks answer -1 when valid, else 0; a failure is reported by message
// key through the retry prompt in the mode the caller chooses (0 silent, 1
// retry or abandon, 2 retry only, 3 acknowledge), and the check is made
// again while the user asks to retry. The message text goes to the
// caller's message buffer (100 bytes) when one is given.
#pragma once

#include "common/ledgers/currencies/currency_records.h"

struct stkwh_x;
struct opwhlup_row;
struct movement_cost_of_sale;

constexpr int OPC_MESSAGE_SIZE = 100;

// Shows message in the mode: 0 nothing (no retry); 1 a list pop-up with
// the keys F1 abandon and F9 retry; 2 F9 retry only; 3 "press_return". -1
// when the user asked to try again. In a run without a user the message
// goes to the run log instead, without a retry. The message goes to
// message_out when given.
int opc_retry_prompt(const char* message, int mode, char* message_out);

// Checks the warehouse (stkwh.m with its extension): it must exist, belong
// to the current company or be open to any ('C', either case) where
// STMULTCOMP is "YES", and have a currency where STMULTCURR is "YES"
// (without those keys its company counts as blank and its currency too).
// ext receives the extension. The warehouse last found valid is answered
// from a cache. -1 valid, 0 not ("warehouse_missing",
// "no_access_warehouse", "currency_blank").
int opc_warehouse_check(const char* warehouse, stkwh_x* ext, int mode, char* message_out);

// The rate between the cost currency and the target (each the default
// currency when blank) for year, type, period and date (today when
// blank): 1 '*' for one currency (the decimals LOCALDEC, or the currency's
// own when it is not the default), else the rate of the pair (a stored 0
// is 1). The rate goes to out (and stays as the shared rate). -1 found, 0
// not ("missing_exch_rate").
int opc_rate_find(const char* cost_currency, const char* target, const char* default_currency, rate_record* out,
                  const char* year, const char* type, const char* period, const char* date, int mode,
                  char* message_out);
// The same through the conversion by currency type (project DA0659), for
// every pair, one currency included.
int opc_rate_find_pair(const char* cost_currency, const char* target, const char* default_currency,
                       rate_record* out, const char* year, const char* type, const char* period, const char* date,
                       int mode, char* message_out);

// The warehouse's cost look-up when OPTRCOST is "YES" (else row cleared,
// valid): it must exist ("wh_look_up_missing"), and its first price list
// (else its second) must exist in the price lists of its company
// ("price_list_missing"); no list at all is valid. -1 valid, 0 not.
int opc_lookup_check(const char* warehouse, opwhlup_row* row, int mode, char* message_out);
// -1 when the price list has a row in the sales price lists of company,
// else 0.
int opc_price_list_exists(const char* company, const char* list);
// The price of the stock record's product in the look-up's price lists of
// its company at date (today when not a date): the first list with the
// look-up's unit, with a blank unit, then the second list likewise; in
// each a dated price whose dates enclose the date before the standing
// price. With warn set, a price list unit other than the stock unit is
// shown ("different_unit"). 0 when no price is found.
double opc_price_list_price(const opwhlup_row* row, const void* stock_record, const char* date, int warn);

// amount converted by the rate record: with project DA0659 through the
// rate record's conversion (rate_da0659; backwards with direction set),
// else divided by the rate where the operator is '*' and direction is set
// or '/' and it is not, multiplied otherwise (a rate of 1 changes nothing).
// With round set, rounded to the rate record's currency decimals when
// currency_decimals is set and OPCURECDEC is "YES", else to decimals.
double opc_convert_currency(const rate_record* rate, double amount, int direction, int currency_decimals, int round,
                            int decimals, const rate_record* rate_da0659);
// amount raised (add set) or lowered by percent, rounded as above.
double opc_apply_discount(const rate_record* rate, double amount, double percent, int add, int currency_decimals,
                          int round, int decimals);

// -1, after the pop-up "both_cost_keys_yes", when OPAMENDCST and OPTRCOST
// are both "YES"; else 0.
int opc_check_cost_keys();
// The costing date of an order header (1059 bytes): its date despatched,
// else its price date, else its date required, else today. A shared
// buffer.
const char* opc_cost_date(const void* order_header);

// The cost source of an order line's warehouse: the warehouse checked (ext
// out), the cost currency (the warehouse's, else the default) into
// currency_out (4 bytes), the year, type and period from PLYEAR,
// PLCURRTYPE and PLPERIOD when OPCOSTSRC is "PL" (else those given), the
// rate (with DA0659 into rate_da0659 as well), and for a warehouse of
// another company its look-up checked into lookup. -1 valid, else 0.
int opc_get_cost_source(const char* warehouse, const char* default_currency, const char* target, rate_record* rate,
                        const char* year, const char* type, const char* period, const char* date,
                        opwhlup_row* lookup, stkwh_x* ext, char* currency_out, int mode, char* message_out,
                        rate_record* rate_da0659);

// Fills the cost-of-sale block c of an order line's movement, which the
// stock history row of the movement takes: the company,
// the base and order currencies, the rate of the cost currency (the one
// given, else the warehouse's, else the base currency) into the order's,
// found silently for the sales-ledger (or, with OPCOSTSRC "PL", purchase-
// ledger) year, type and period, cached by warehouse, order and date (rate
// 1 and LOCALDEC when none is found); the value passed, or, when none is
// passed and OPTRCOST is "YES", the price-list cost of the look-up (its
// own cost when the lists give none). A missing look-up only warns.
void OPStockHistoryCOS(const void* order_header, const char* warehouse, const char* cost_currency,
                       const opwhlup_row* lookup, const void* stock_record, const char* date, const char* currency,
                       int value_passed, double value, movement_cost_of_sale& c);

// 1 when the order line link of key (opdeth.m) exists and stands for
// another line (its own key differs from the line key it holds), else 0.
int opdeth_exists(const char* key);
