// The help browse of a customer or product hierarchy code in charge-scheme
// maintenance: a list of all codes, or the top codes and down through
// their children. F8 opens the children of the code under the cursor, F9
// chooses it, F13 leaves every level.
#pragma once
#include <string>

// Lets the clerk choose a code of the open hierarchy table (slcusths.m or
// sthier.m); code is the field's value in and the code chosen out. With
// lowest_only only a code without children may be chosen. True when one
// was chosen with F9.
bool CGHierarchyBrowse(int handle, std::string& code, bool lowest_only);
// The browse of all codes from start, and of the children of parent (the
// top codes for an empty parent) from start: the key that ended them.
int CGHierBrowseCodes(int handle, const std::string& start, std::string& chosen);
int CGHierBrowseChildren(int handle, const std::string& parent, const std::string& start, std::string& chosen);
