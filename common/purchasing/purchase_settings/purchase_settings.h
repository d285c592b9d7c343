// The purchase parameter record: the purchase-order and requisition
// configuration that the purchasing units read again and again, filled from
// the system keys once per process and shared by every caller for the rest
// of the run (later changes to the system keys are not seen).
#pragma once

struct po_settings {
    char po_files_dir[31];
    char pl_files_dir[31];
    char st_files_dir[31];
    char work_dir[31];
    char nl_files_dir[31];
    char free_qty_formula[31];
    char default_service[21];  // 20 characters, blank padded
    int qty_decimals;
    int weight_decimals;
    int value_decimals;
    int local_decimals;
    int copy_si;              // 1 or 0
    char po_cost_type;
    char st_cost_type;
    char pricing;             // 'P' or 'S'
    char req_numbering;       // 'N', 'Y' or 'C'
    char show_desc;           // 'Y' / 'N'
    char nl_category;
    char multi_unit;
    char nl_installed;
    char st_installed;
    char negative_reqs;       // 1 or 0
    char period_code;
    char delete_complete;
    char post_ledger[9];
    char urgent[11];
    char format_chars[3];
    char print_po;
    char ce_files_dir[31];     // only with the DA0269 project
    char nl_base_currency[31];
    int po_period;
    int po_year;
};

// The purchase parameter record, filled on the first call from the system
// keys of the current company; every later call answers at once with the
// same record until a company is opened again. A missing key takes its default (empty texts, 'N' flags,
// 'S' pricing, "@#" format characters, 20 blanks for the default service).
// Single-unit buying while STPRODCONV is "YES" is a fatal end with
// "STPRODCONV_incomp". errcode: that of the last read of the first load,
// else as it was.
const po_settings* po_settings_load();
// The next po_settings_load reads the keys again (a run whose company's
// keys were changed under it).
void po_settings_forget();

// 1 when the system key POREQS is "YES", else 0; asked once for the
// company open.
// errcode: as the key read left it on the first call.
int po_requisitions_on();

// Non-zero when the DA0269 project is installed (commitment history tables,
// and the record carries the central directory, base currency and
// purchase period and year), as the installed projects kept for the
// process say. errcode unchanged.
int using_da0269();
