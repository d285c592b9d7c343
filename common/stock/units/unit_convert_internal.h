// What the files of the unit conversion share (internal to common/stock/units).
#pragma once

struct stunitd_row;

// The conversion settings, read once per run: STCHECKDEC ('N', 'W' or
// 'Y'; any other value counts as 'Y') and whether unit_convert uses the
// products' own conversions (STALTUNIT YES, asked only while DA0326 is
// installed).
struct unit_conv_settings {
    bool loaded = false;
    char check = 'Y';
    bool product_units = false;
};
unit_conv_settings& unit_conv_settings_get();

// The quantity decimals of a unit record (the company's default when its
// digit is blank).
int unit_conv_decimals_of(const stunitd_row& unit);
