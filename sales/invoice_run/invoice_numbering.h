// Invoice and credit-note numbers of the print-and-post engine: from a
// reference range, a VAT protocol range or the document series of the
// system keys OPLASTINV and OPLASTCRN.
#pragma once
struct invoice_run_context;

// The number formats of the series: one series for both kinds, and the
// invoice and credit-note formats when credit notes have their own.
constexpr const char* INVP_FORMAT_SHARED = "%2.2s/%7.0f";
constexpr const char* INVP_FORMAT_OWN_INV = "%2.2s/I%6.0f";
constexpr const char* INVP_FORMAT_OWN_CRN = "%2.2s/C%6.0f";

// The results of invp_doc_number.
constexpr int INVP_NUMBERED = 0;     // doc_number set (or kept where none applies)
constexpr int INVP_NUMBER_STOP = -1; // the document cannot be numbered: stop it

// Numbers the document in ctx (is_credit_note, order_header, order_no,
// instant_mode, crn_own_series, the range codes, refno_date): doc_number
// and doc_number_value, and the series row advanced and rewritten inside
// the caller's transaction. INVP_NUMBER_STOP after "ref_no_error" (a
// range that gave nothing), "system_key_missing" (no series row),
// "system_key_locked" (the row stayed held for about a minute) or a
// failed rewrite of the series row; each also writes its run-log line.
// The caller then aborts the document's transaction: nothing is numbered
// twice and no number is lost.
int invp_doc_number(invoice_run_context& ctx);

// The next number of a series value: value + 1, wrapping to 1 above
// 999999 (own credit-note series) or 9999999; formatted with the prefix
// and blanks turned into '0' into doc (11 bytes); the digits to store
// into stored (8 bytes). Answers the new number.
double invp_series_next(double value, bool own_series, bool credit, const char* prefix, char* doc, char* stored);

// The first step of each document: its number, then the header set-up of
// the document unit (ctx.units.document_header). INVP_NUMBER_STOP as
// invp_doc_number; otherwise the header unit's answer (0 when not in use).
int invp_doc_begin(invoice_run_context& ctx);
