// The print runtime: spool jobs, print forms on them, bound fields, and
// sections printed onto pages.
//
// A program opens a spool job (spoolopn), attaches print forms to it
// (useprint), binds its variables to the forms' fields (usefield of
// platform/base/form_fields.h, by field number, name, element and format)
// and prints sections (printout). Bound variables are read when a section
// prints, so a variable must live until then; usefield_text binds a copy.
// A later binding of the same field number replaces the earlier one; when
// two bound numbers name the same field, the higher number wins. A bound
// field that the section lacks is skipped; a field of the section that is
// not bound prints blank.
//
// Pages. A form may give a page length. A section that does not fit in
// the room left on the page (down to its "upto" line, else the page's
// end) is not printed: printerr becomes -1 and the program prints its
// continuation, its next page head (a section placed "at" a line above the
// current one starts a new page) and the section again. When the spool has
// a page heading (printhdx), the runtime turns the page itself instead:
// the heading is printed at the top of the new page and the section below
// it. A section that cannot fit even on an empty page, or that is refused
// a second time on the same page, is printed on a new page all the same,
// so that no print run can loop.
//
// The system log (sysopen) takes the same forms and sections, written one
// after the other to the company's log file (see runlog.h), never paged.
//
// None of these calls touches errcode, which belongs to the table calls.
// A section or form that the catalogue lacks loses nothing: its fields
// print on one plain line ("[section] name: value ...") and a line in the
// run log names what was missing.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/form_fields.h"

// -1 while a spool is to be closed as a background job (spoolcl).
extern int _bkgflag;

// The handle of the system log as a print target (useprint, printblk).
constexpr int SYSTEM_LOG = 1000000;

// Opens a new spool job of the given type (the Parts' print types: 2
// reports, 4 program prints, 9 to 13 document runs, 20 quotations, 21
// labels, ...) titled title (at most 80 characters kept) for the running
// program, and makes it the current spool. Returns its handle (also put in
// *handle and *job; spoolcl takes it), or -1 when no job could be made (no
// current company, or the spool directory cannot be written); the run log
// says why.
int spoolopn(int type, std::string_view title, int* handle = nullptr, int* job = nullptr);
// The same with a status result: 0 opened, -1 not.
int splopen(int type, std::string_view title, int* handle = nullptr, int* job = nullptr);
// Closes the spool job (the current one for 0): its file is complete and
// its description marked closed (background while _bkgflag is -1). The
// forms attached to it are ended. 0, or -1 when no such spool is open.
int spoolcl(int spool = 0);
// Sets the paper of the spool job (the current one for 0). The paper is a
// plain name (letters, digits, '-', '_') of at most 10 characters; any
// other is refused. 0 when set, -1 when refused or no such spool is open.
int sp_setpr(int spool, std::string_view paper);
inline int sp_setpr(std::string_view paper) { return sp_setpr(0, paper); }
// Hands a heading text to the current spool job's description (shown by
// the spool command). 0, or -1 without a current spool.
int printspc(std::string_view text);

// Attaches the print form to the spool (the current spool for 0) and makes
// it the spool's current form and the spool the current one. Without any
// open spool the form is still current, for field enquiries (fieldenq,
// arraylim). 0, or -1 when the catalogue has no such form (the run log
// names it) or no such spool is open.
int useprint(std::string_view form, int spool = 0);
// Ends the form (the current form for ""): it is detached from the spool
// that holds it. Once no spool holds a print form any more, usefield goes
// back to the forms it went to before useprint (a screen's bindings are as
// the program left them). 0, or -1 when no spool holds it.
int endprint(std::string_view form = "");

// Binds a copy of text to field number `number`, so that the value may be
// made on the spot. Otherwise as usefield.
int usefield_text(int number, std::string_view name, int element, std::string_view text, std::string_view format = "");
// Forgets every binding.
void print_clear_fields();

// Prints the section of the current spool's forms (the current form
// first) with the fields bound as numbers 1 to count (all bound fields when
// count is below 0). 0 printed; -1 no room on the page (printerr is -1,
// nothing printed); -2 no such section (the fields printed plain); -3 no
// spool open.
int printout(std::string_view section, int count = -1);
int newprintout(std::string_view section, int count = -1);
// Prints the section with every bound field; results as printout.
int printblk(std::string_view section);
// Moves the spool (the current one for 0) down to page line `line`,
// starting a new page when it stands below it already. 0, or -3 when no
// such spool is open.
int printblk(int spool, int line);
// Prints the section with no fields bound (its fixed text only).
int printtxt(std::string_view section);

// One field of printfld.
struct print_pair {
    std::string name;
    std::string value;
};
std::string print_arg(std::string_view s);
inline std::string print_arg(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string print_arg(const std::string& s) { return s; }
inline std::string print_arg(char c) { return std::string(1, c); }
std::string print_arg(long long n);
inline std::string print_arg(int n) { return print_arg(static_cast<long long>(n)); }
inline std::string print_arg(long n) { return print_arg(static_cast<long long>(n)); }
std::string print_arg(double d);

// Prints the section with the fields given as name, value pairs; the
// bindings are left as they are. Results as printout.
int printfld_list(std::string_view section, const std::vector<print_pair>& fields);
template <class... A>
int printfld(std::string_view section, const A&... name_value) {
    static_assert(sizeof...(A) % 2 == 0, "printfld takes name, value pairs");
    std::vector<std::string> flat{print_arg(name_value)...};
    std::vector<print_pair> fields;
    for (size_t i = 0; i + 1 < flat.size(); i += 2) fields.push_back({std::move(flat[i]), std::move(flat[i + 1])});
    return printfld_list(section, fields);
}

// The lines the section of the form (found as print_form_find finds it)
// prints with the fields given as name, value pairs, without any spool:
// for a copy of a log entry kept in a file of its own. A missing form or
// section gives the one plain line "[section] name: value ...".
std::vector<std::string> print_section_lines(std::string_view form, std::string_view section,
                                             const std::vector<print_pair>& fields);

// Makes the section the page heading of the current spool, with the values
// its bound fields (1 to count, all below 0) have now. It is printed at
// once when the page is still empty, and at the top of every later page.
// 0, -2 no such section, -3 no spool open.
int printhdx(std::string_view section, int count = -1);
// Ends the current page: what prints next starts a new page. 0, or -3.
int printpg();
// Fills the section's detail area (down to its "upto" line) with blank
// lines, so that what follows stands at its place. 0, -2 no such section,
// -3 no spool open.
int scrollcr(std::string_view section);

// Opens the system log as a print target and makes it current; calls nest.
// 0.
int sysopen();
// Closes one sysopen; the spool that was current before becomes current
// again. 0, or -1 when the log is not open.
int sysclose();

// The page and the line (lines already printed on it) of the current
// spool; 0 and 0 without one.
int print_page();
int print_line();
// The handle of the current spool, 0 for none.
int print_current_spool();
// Closes every open spool as ended by the end of the program (the finish
// handler does this); forms and bindings are dropped.
void print_close_all();
