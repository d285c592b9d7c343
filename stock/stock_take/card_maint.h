// The stock-take card maintenance program (st_take_card_maint) and the
// warehouse choice it shares with the stock transfers.
#pragma once

// The warehouse choice of F2: with ask_order the clerk first chooses a
// browse by code or by description, else the browse by code runs. With
// branches in use only the user's warehouses are offered. True when the
// browse ended with F9; the code is then in warehouse (3 bytes).
bool st_take_wh_choose(char* warehouse, bool ask_order);
