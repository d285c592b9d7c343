// The browses of the template table (all templates, by invoice or order,
// by asset number, done templates only) and the print of one template with
// its asset.
#pragma once

struct fa_context;
struct fa_table_handles;
struct fatemp_row;
struct fatemp_x;

// Each browses the templates through the handle (fatemp.m opened by
// fa_template_open) and, when the clerk chose one with F9, reads it with
// its extension into t and x: 1 chosen, 0 not (t and x untouched).
int fa_template_list(int templates, fatemp_row& t, fatemp_x& x);
int fa_template_list_by_invoice(int templates, fatemp_row& t, fatemp_x& x);
int fa_template_list_by_asset(int templates, fatemp_row& t, fatemp_x& x);
int fa_template_history_list(int templates, fatemp_row& t, fatemp_x& x);

// Prints the template on a spool of its own ("template_details" and
// "F10_print"): its heading by the module that made it, the asset values
// (from the asset once the template is done), method, category, analysis
// and memo. 1 printed; 0 when no spool could be opened. gotkey is 0 after.
int fa_template_print(const fatemp_row& t, const fatemp_x& x, const fa_context& ctx,
                      const fa_table_handles& handles);
