// The legal-paper texts of a despatch and invoice document: the tax
// comments of the order's lines with the object they name, the letters
// (installments) of the invoice and the packages of the lines, gathered
// into keyed lists, then poured into print lines of fixed width; and the
// check of a company registration number.
//
// Truth values are -1 and 0.
#pragma once
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/lists/linked_list.h"

// The widest print line of the document texts.
constexpr int LP_TEXT_WIDTH = 241;

// An entry of the comment list: key "%-6.6s%-22.22s%02d" (comment code,
// object reference, piece number), running number "%03d", the object
// reference and one piece of the comment's text.
struct lp_comment_entry {
    char key[31];
    char number[4];
    char reference[23];
    char text[LP_TEXT_WIDTH + 1];
};
// An entry of the package list, one per package code (the key).
struct lp_package_entry {
    char code[11];
    char number[4];
    char description[61];
    int count;
};
// An entry of the letters list: running number "%03d" (the key), the
// letter's text, amount and date text.
struct lp_letter_entry {
    char number[4];
    char text[41];
    double amount;
    char date[11];
};

// Adds the letters of an invoice to the letters list: every row of the
// letters table (open handle; -1 when the table is not there) whose key 2
// begins with key ("%-8.8s%-10.10s", customer and invoice), each with the
// next running number from count. With no such row, one entry whose text
// is the customer reference. -1.
int lp_note_letters(int letters_handle, const char* key, ll_list* letters_list, int* count,
                    const char* customer_reference);

// Builds the three lists of the order's despatch document (creating them):
// the invoice's letters, the tax comments of its lines (ICMS, then IPI,
// each with the reference of its object: "1" the destination state, "2"
// the customer, "3" warehouse and product; no references with LPOBJCOMMS
// YES), or the header's two comments when a second document is printed,
// and the packs of its lines by package code. Comment lines, bundle lines
// and lines without a legal-paper row are passed over. letters_handle as
// for lp_note_letters. -1 when the order was found, else 0 (lists empty).
int lp_note_comments(const char* order_number, int letters_handle, ll_list* comment_list, ll_list* package_list,
                     ll_list* letters_list, int width);

// Appends text to line (separated by a blank when the line is not empty)
// when the two fit in width. Otherwise the text is cut at its last
// separator character, again and again, until its first part fits; the
// part cut off goes to remainder. When no part fits an empty line, the line
// becomes width '*' and the remainder the whole text; a line that holds
// text already keeps it and the whole text is the remainder. The line is
// trimmed at both ends. -1 when all of the text went in, else 0.
int lp_text_fit(std::string& line, std::string_view text, std::string& remainder, std::string_view separators,
                int width);

// Adds the non-blank text lines of comment code (opcomm.m through
// comment_handle, -1 for the catalogue's own table) to the comment list as
// pieces of at most width characters cut at blanks, each with the object
// reference and the next running number from count. A piece whose key is
// in the list already ends this comment: a comment met twice with one
// reference is listed once. -1 done; 0 when the comment is missing.
int lp_note_comment_add(int comment_handle, const char* comment_code, ll_list* comment_list, int* count, int width,
                        const char* reference);

// Adds packs to the entry of package code (a narrative code of type "019")
// in the package list, or adds the entry with the next running number from
// count. -1; 0 when the code is not a package code.
int lp_note_packages(const char* package_code, ll_list* package_list, int* count, int packs);

// Pours the comment list into two print lines of LP_TEXT_WIDTH: each
// entry's text followed by its number goes to line 1 while it has room,
// what does not fit there goes on into line 2; a line that overflowed
// takes nothing more, and the pouring stops when both have.
void lp_comment_lines(std::string& line1, std::string& line2, ll_list* comment_list);
// Pours the texts of the list's entries (the text after the running
// number of any of the three lists above) into one line, stopping at the
// first that does not fit whole.
void lp_comment_line(std::string& line, ll_list* list);

// -1 when the first 18 characters of text hold exactly 14 digits (any
// dots, slash or dash between them) whose two check digits are right for
// a company registration number; else 0.
int lp_cnpj_valid(std::string_view text);
