// Charge lines on printed documents: the print forms carry fields named
// "CG_<group>_<column>" (a charge line's value) or "CG_<group>_<level>_<column>"
// (a total per printing code), on their subforms "cgdetail_N" (charge
// lines), "cgsubtot_N" (subtotals) and "cgtaxtot_N" (tax totals), N up to
// 9, or on a named header or tail subform. cg_doc_lines fills them from the
// order's active charges in the repository, class by class, and prints the
// subforms; a full page leaves the place to go on from in the caller's
// resume buffer. Which field names a class may use, and which repository
// column each shows, is the class's field index in cgpfldx.m.
#pragma once

struct ll_list;

constexpr int CG_PRINT_FIELDS_FILE = 1017;

// Where a print stopped on a full page; empty when printing is complete.
struct cg_doc_resume {
    char subform[21] = {};
    char group[21] = {};
    char key[55] = {};  // the repository key of the next record
};

// Prints the charge fields of group ("D", "S", "T" or a subform name) of
// the form for the classes of the list and the entity; field_count fields
// the caller bound already print with the first subform. application
// "FREE_CHARGE" ends a print run (everything else ignored).
void cg_doc_lines(const char* application, const char* form, const char* group, ll_list* classes,
                  const char* entity_key, const char* qualifier, cg_doc_resume* resume, int field_count);

// 1 for "DISC" (the class), 3 for a scheme, 2 for a printing group; for
// "SAUT" 1, then 2, 3, 4 by the code's length (state, county, city); 0 for
// another class.
int cg_doc_level_index(const char* group_code, const char* charge_class);

// The charge lines of the quotation and acknowledgement runs: mode ""
// prints block (a line block; key the line) with its charge fields, "D"
// the charge lines that follow a line (key the line), "S" the order's
// totals (key the order number). state is the run's 97-character resume
// buffer. -1 when the page is full, else 0.
int cg_doc_charge_lines(const char* form, const char* block, ll_list* classes, const char* key, char* state,
                        int count, const char* mode);

// A section of a despatch or ship note with the order's discount charges
// in its charge fields: results as printout.
int cg_doc_note_section(const char* form, const char* section, const char* document, const char* order, int count);
