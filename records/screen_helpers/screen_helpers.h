// Small helpers around the screen runtime that nearly every screen program
// uses: the function-key prompt line, the table of keys a read accepts, and
// short texts in rotating buffers (a result stays valid for the next 19
// calls of the same function).
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A one-character text.
const char* char_text(char c);

// Holds the end screen of a run until the clerk has read it: keys is the
// key line ("F9 Continue"), and F9 or F1 goes on. The program ends after
// its run and its screen goes with it, so what the run did would be gone
// before anyone saw it. A scripted run has nobody to read it and goes
// straight on (its transcript holds the screen).
void run_end_read(std::string_view keys);
// The end of a run at its screen: said, what the run did, stands once in
// field of form, the fields that counted while it ran (cleared) are
// emptied so that the counts are not shown twice, and the screen is held
// as run_end_read holds it.
void run_end_report(std::string_view form, std::string_view field, std::string_view said,
                    std::initializer_list<std::string_view> cleared, std::string_view keys);
// n right-aligned in width characters (at most 20).
const char* int_format(int n, int width);
// x in width characters with decimals (at most 20 characters).
const char* real_format(double x, int width, int decimals);

// The prompt line of the keys: each argument that is a number 1 to 10
// names the message "f1" to "f10", any other is a message key; empty
// arguments and empty texts are skipped; texts are joined by the text of
// "separator" and a blank. At most 99 characters.
const char* fnkey_prompt(std::initializer_list<std::string_view> keys);

// The allowed-key table (keys 0 to 40; other numbers change nothing).
void keys_allow_only(std::initializer_list<int> keys);
void keys_allow_more(std::initializer_list<int> keys);
// Passes the allowed keys, ascending, at most 31, to the runtime.
void keys_apply();

// Shows lines as a pop-up list answered with one of keys (key numbers);
// every key is allowed again afterwards. The key, also in gotkey.
int poplist_keys(const std::vector<std::string>& lines, std::initializer_list<int> keys);

// The text without its '-' characters (one static buffer).
const char* strip_hyphens(const char* code);
// first gets the text up to the first c, second the part after the last c
// ("" when there is none); each output holds at least the text's length.
int split_at_char(const char* text, char* first, char* second, char c);
