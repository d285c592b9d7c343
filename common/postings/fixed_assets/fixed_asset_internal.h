// What the units of the fixed-asset integration share among themselves:
// the one wait for a locked register row, the keyed reads with their
// extensions, and the guard that gives the caller's current spool back.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct fatemp_row;
struct fatemp_x;
struct famast_row;
struct famast_x;

// True when the text holds nothing but blanks.
inline bool fa_blank(std::string_view text) {
    for (const char c : text)
        if (c != ' ' && c != '\0') return false;
    return true;
}

// True for a plain file name: letters, digits, '-', '_', at most one '.'.
bool fa_plain_name(std::string_view name);

// Runs read (a locked read answering its status) until the row is no
// longer held: with a clerk the pop-up message (naming key_shown) paces the
// tries; a run without a user gives up after about a minute with the same
// message in the run log. The last status (LOCKED when given up).
int fa_wait_read(const std::function<int()>& read, const char* message, const std::string& key_shown);

// One read of a template (key 1, "%-8.8s") or an asset (key 1, "%-14.14s")
// through the handle with its extension; the status (errcode).
int fa_read_template(int handle, const char* code, fatemp_row* record, fatemp_x* x, int lock);
int fa_read_asset(int handle, const char* number, famast_row* record, famast_x* x, int lock);

// printf into a string (the format is always the program's own).
std::string fa_fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies text into a field of width bytes, cut to width-1 and NUL-filled.
void fa_put(char* field, size_t width, const std::string& text);

// A field's text without trailing blanks.
std::string fa_text(const char* field, size_t width);

// Prints the headings of the report "fai_creation" once (the flag is then
// cleared).
void fa_report_headings(int report_print, int* headings);

// Attaches a print form to a print target for the guard's life and gives
// the spool that was current back at its end. Not active for target -1 or
// a form that cannot be had.
class print_target_scope {
public:
    print_target_scope(int target, const char* form);
    ~print_target_scope();
    print_target_scope(const print_target_scope&) = delete;
    print_target_scope& operator=(const print_target_scope&) = delete;
    bool active() const { return active_; }

private:
    int kept_;
    const char* form_;
    bool active_ = false;
};
