// The main component "00001" of an installed system and the moves of the
// main role: the invoice run's entries that terminate a component and
// hand the main role to another, the free temporary numbers from 99999
// downwards, and the move of every row that carries a component number.
#pragma once

struct explosion_tree;
struct rb_maint_context;

// Terminates the component of the system (status "T") for the invoice
// run: -1 when done, 0 when not, with the first three characters of the
// failure's message in error_code (4 bytes, blank when done).
int RBReadComponentLocked(const char* component, const char* system, char* error_code);
// Makes the live component the main component "00001" of the system, the
// former main one taking a free temporary number, in one transaction with
// every row that refers to either: -1 when done, 0 when not (nothing
// changed), error_code as above. Every lock taken is released on return.
int RBCheckComponentLive(const char* component, const char* system, char* error_code);
// The message key of the last refusal of the two entries ("" none) and
// its component, for the text a caller logs.
const char* RBComponentFailureKey();
const char* RBComponentFailureComponent();

// The highest number from 99999 downwards that the system has no
// component of, "%-10d" into number (11 bytes): 1; 0 after
// "numbers_exhausted" when every number is taken.
int RBFreeComponentNumber(char* number, const char* system);
// The components of the system whose status is not "T".
int RBCountLiveComponents(const char* system);

// After a component row has moved from old_number to new_number: its
// covered equipment, usage history of every usage type, meter rows and
// actual and proposed charges follow it. The warning log and invoice
// lines keep the old number. false when a change failed (the caller's
// transaction is to be aborted).
bool RBMoveComponentLinks(const char* old_number, const char* new_number, const char* system);

// The main component row of the system is being terminated: the clerk
// chooses a live component to take its place (F9). The main component
// moves to a free number with status "T", the chosen one becomes "00001"
// with status "A", every row of either following, in one transaction;
// row then holds the new main component. 1 when the clerk left with F1
// (row holds the main component again), 0 otherwise.
int RBChooseNewMainComponent(char* row, rb_maint_context* context);
// Makes the component under the tree's cursor the main component (asking
// first with ask set), each component keeping its status; the rows that
// refer to either follow them.
void RBAssignMainComponent(rb_maint_context* context, explosion_tree* tree, int ask);
// Gives the component row (read as old_number) new_number and status, in
// the caller's transaction: the row and every row that refers to it move.
// false when a change failed (the caller aborts).
bool RBRenumberComponent(const char* new_number, const char* old_number, const char* system, const char* status,
                         char* row);
