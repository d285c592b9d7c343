// The print run of stock-take cards (st_take_card_print).
#pragma once
#include "stock/stock_take/stock_take_cards.h"

// Runs the print run. With a card (a header record) it prints that card
// alone, as a first print in the order given ('p' product, 'b' bin),
// under the application st/st_take_card_print, and returns 0 to the
// caller with the caller's application back. Without a card it asks for
// the range on its screen "main" (under the application st/application,
// or st/st_take_card_print when none is given) and ends the program.
int st_take_card_print(const char* application, const sttakeh_row* card, char order);
