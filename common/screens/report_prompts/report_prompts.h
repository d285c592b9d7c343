// Parameter prompts of the report language: values asked on the report's
// own form or on "parameter_entry" of "rw"/"rw_parameters", tested by
// type, chosen from a pick list of valid values, and turned into the forms
// the report language reads. Also the quantity-decimals rule of despatch.
//
// Parameter types: 'C' and 'S' text, 'D' date, 'E' duration ("1d 2h 30m",
// stored "1d2h30m"), 'F' floating number, 'I' integer, 'M' money, 'T' time
// of day ("HH:MM" or "HH:MM:SS"); any other letter is free text.
#pragma once
#include <cstddef>
#include <cstdint>

// One parameter; an array of them is stepped through in order.
struct qmx_param {
    char type;
    const char* name;            // on a report's form "_param_"/"_hci_" is dropped
    const char* prompt;          // shown on the default form
    const char* default_value;
    int32_t valid_count;         // 0 for none
    const char* const* valid_values;
    char value[81];
};

// Asks for the count parameters: on the form named (in the caller's
// module and application) or, without one, on "parameter_entry". 0 when
// the values were accepted (and normalised: qmx_param_normalise), 1 when
// the user left with F1 or the form did not open; 0 at once for a count
// of 0 or less. The report and batch numbers are shown when given. The
// caller's application is selected again at the end.
int qmx_param_entry(const char* module, const char* application, int count, const char* form, qmx_param* params,
                    const char* report_number, const char* batch_number);

// Turns each accepted value into its stored form: dates normalised,
// durations in their stored form, open upper bounds and values beyond the
// limits of 'F', 'M', 'I' replaced by the bound, blanks by the type's
// blank value ("1/1/1800", "0.000000", "0", 80 blanks).
void qmx_param_normalise(int count, qmx_param* params);

// Rewrites a date text (size bytes) as "DD/MM/YYYY" of the day it names,
// or blank when it names none.
void qmx_date_normalise(char* date, size_t size);

// Seconds of a duration text (days, hours, minutes, seconds over the parts
// given); 0 for a text that is no duration.
long qmx_duration_seconds(const char* duration);

// -1 when text is a time of day "HH:MM" or "HH:MM:SS" (hours 0-23,
// minutes and seconds 0-59); else 0 after the pop-up of the fault
// ("invalid_time", "invalid_hours", "invalid_minutes", "invalid_seconds").
int qmx_check_time(const char* text);
// -1 when text is a duration within range; else 0 after the pop-up
// ("invalid_duration" with the unit letters, "duration_too_big",
// "bad_days_and_hours", ...).
int qmx_check_duration(const char* text);
// The stored form of a duration ("30 minutes 2 h" gives "2h30m") into out
// (size bytes); unrecognised tokens are dropped.
void qmx_duration_normalise(const char* text, char* out, size_t size);
// The form shown to the user: units as their one-letter texts, a blank
// after each unit but the last ("1d 2h 30m").
void qmx_duration_display(const char* text, char* out, size_t size);

// Quantity decimals of a line: the stock row's own (the text at offset
// 496 of the stock.m row) when a row is given and that text is not blank,
// else default_decimals; 0 for a line type starting 'S' (service lines).
int qty_decimals(const void* stock_row, int default_decimals, const char* line_type);
// "%20.<d>f" and "N20.<d>" for d = qty_decimals(...); each in a buffer of
// its own that the next call overwrites.
const char* qty_print_format(const void* stock_row, int default_decimals, const char* line_type);
const char* qty_field_format(const void* stock_row, int default_decimals, const char* line_type);
