// The asset look-up of the template entry with fixed-asset integration: a
// menu that finds an asset by its model and serial number, its own number,
// the system it is installed in or, with contract billing, its contract.
#pragma once

struct famast_row;
struct famast_x;

// The lists of the asset contract rows (famastc.m) by model and serial
// number, by system and by contract number (only rows with a contract),
// each starting at the contract row of number. True on F9 with the chosen
// asset number ("%-14.14s", 15 bytes) in number; untouched otherwise.
bool fa_contract_list_by_model(char* number);
bool fa_contract_list_by_system(char* number);
bool fa_contract_list_by_contract(char* number);

// The menu "fa_asset_browse" over the four ways (the fourth only with
// contract billing); the asset chosen is read with its contract columns
// into record and x, its number left in number. True when an asset was
// chosen (record cleared when it is no longer on file).
bool fa_asset_browse(int master, famast_row& record, famast_x& x, char* number);
