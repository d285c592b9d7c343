// Technical description pages of a stock item: numbered pages of twelve
// lines of 60 characters (sttech.m, or atech.m for archived stock), shown
// and maintained on the screen "tech_details" of the stock record
// application. A page shown for a number that has none is made blank; a
// page left with all its lines blank is erased again.
#pragma once

// Runs the pages' screen for the stock key (22 characters): with maintain
// set pages are read with lock, made, changed and erased, otherwise only
// read; page numbers outside first..last are refused. module and
// application are the caller's, selected again at the end. The screen
// ends at once when the first page is held by another user, or (reading)
// when the item has no pages ("no_tech_recs").
void techdesc_pages(const char* stock_key, int maintain, int first, int last, const char* module,
                    const char* application, int archive);
