// Validators of form fields.
#pragma once

// A one-character yes/no field: the first character is upper-cased in
// place; 0 when it is Y or N, else the pop-up "invalid_yes_no" and 1 (the
// caller reads the field again).
int check_yes_no(char* field);
