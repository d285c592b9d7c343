// Completing and storing an order line: the completion steps of order
// entry and of direct invoice entry (values, service cost, save, running
// totals, header status, the stock side of an amended product line), the
// re-pricing of a line whose price inputs changed, and the save of the
// line with the rows that hang off it (rate stamp, memo lines, legal-paper
// row, price audit, line-history row, Australian taxable value, transport
// demand, EC trade statistics).
//
// The services of later work that the save calls (bundles, transport
// planning, free-of-charge lines, original-order links, main components of
// contract lines, EC trade records) are reached through the hooks at the
// end of this header; with nothing registered a switched feature is not
// offered, and a bundle header line is refused with
// "bundles_not_available".
#pragma once
#include <functional>
#include <cstdint>

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct opdet_row;

// ---------------------------------------------------------------- completion

// The completion step of direct invoice and credit note entry: the line's
// values and totals (opdet_line_values), the ordered quantities taken from
// the invoiced ones unless the required quantity is entered, and the save.
// STEP_FINISHED (-99) when the line was stored; STEP_BACK_TO_DETAILS (-4)
// when the save was refused: then the totals are as they were before the
// step ("line_write_failed" shows the status). errcode: the status of the
// failed write, else of the last call.
int opdet_finish_line(order_entry_context& context, line_entry_work& work, product_work& product);

// The completion step of order entry: service cost, margin, save, the
// line's share of the totals and the header status (opdet_line_totals),
// the commit point of the stock queue and, for an amended product line,
// the reversal of its old stock effect. STEP_FINISHED (-99) when the line
// was stored; STEP_BACK_TO_DETAILS (-4) after "line_write_failed" when the
// save was refused (totals, status and stock untouched), or after
// "line_commit_failed" when the commit of the stock queue's commit point
// failed (the pass's writes are lost; totals and status are put back and a
// new transaction holds the header again). A failed read of the old
// product's stock record ends the program as a stock error.
int opdet_complete_order_line(order_entry_context& context, line_entry_work& work, product_work& product);

// While an opdet_line_failure_later lasts, a completion above whose store
// of the line itself fails does not tell "line_write_failed": it keeps the
// status, and the caller tells it (tell()) once the writes the line's
// take-up made are given back or stored, so that no other clerk's writes
// wait while the clerk reads it. For a caller that makes many lines in one
// go and leaves a refused one (the size and colour grid, a configuration).
// Scopes do not nest.
class opdet_line_failure_later {
public:
    opdet_line_failure_later();
    ~opdet_line_failure_later();
    opdet_line_failure_later(const opdet_line_failure_later&) = delete;
    opdet_line_failure_later& operator=(const opdet_line_failure_later&) = delete;
    // Tells "line_write_failed" with the status of the store that failed
    // since the last tell, if one did; errcode is kept.
    void tell();
};

// While an opdet_batch_choices_after_lines lasts, the completion above
// leaves the batch choices held for the lines it stores (a line's own
// taken up under oi_batch_choice_hold, a bundle's components') to the
// caller, who makes many lines that stand or fall together (a
// configuration) and asks them with ask() once every line is stored, so
// that the clerk chooses with none of the lines' writes waiting. What is
// not asked is forgotten at the end of the scope. Scopes do not nest.
class opdet_batch_choices_after_lines {
public:
    opdet_batch_choices_after_lines();
    ~opdet_batch_choices_after_lines();
    opdet_batch_choices_after_lines(const opdet_batch_choices_after_lines&) = delete;
    opdet_batch_choices_after_lines& operator=(const opdet_batch_choices_after_lines&) = delete;
    // The lines, their stock records, the order's totals and the
    // customer's balance are committed as the completion commits a line
    // before its choice (the header stays the clerk's under a fresh lock),
    // then every held choice is asked in the order it was held, each of
    // the clerk's choices stored as he makes it. True with nothing held;
    // false when the commit failed ("line_commit_failed" told, the pass's
    // writes gone, a new transaction holding the header): nothing asked.
    bool ask(order_entry_context& context, const line_entry_work& work);
};

// Direct invoice entry: recomputes the line's tax, service cost and margin
// and replaces its share of the order totals by the invoiced quantities
// (the amended line's before-values leave, the new ones enter), shows the
// row texts and the totals. errcode: as the tax calculation leaves it.
void opdet_line_values(order_entry_context& context, line_entry_work& work, product_work& product);

// Order entry: replaces the line's share of the order totals (before-values
// of an amended line leave, the line's values enter unless kind has the
// comment bit or the step switch is set), counts back-order lines and sets
// the header status from the count ('2' <-> '3', '5' and later <-> '4';
// held at '4' while original-order records are filed under a derived
// order); standard orders and quotations keep their status. errcode
// untouched.
void opdet_line_totals(order_entry_context& context, line_entry_work& work, int kind);

// Order entry, before the header is rewritten at a commit of line entry:
// the running totals go into the header (with their base-currency values),
// and where the context keeps the order's value on the customer's balance
// the change of the header's value moves onto that balance (the statement
// account's under OPSTATORD), so that at every commit the header's totals
// are those of its lines and the balance holds them. false when the
// balance could not be changed (its pop-up was shown; a run gave up on a
// held customer): the commit must not be made. errcode untouched.
bool opdet_header_totals(order_entry_context& context);

// Order entry, at a commit made inside a pass of line entry (the stock
// queue's commit point, the close of the grid): opdet_header_totals, then
// the header rewritten from the context (with the context's extension
// block, else the stored one), so that the commit carries the lines
// written so far together with the header's totals and the balance they
// stand for. false when the balance could not be changed or the rewrite
// failed ("order_rewrite_failed" with the status shown): the commit must
// not be made. errcode untouched.
bool opdet_header_store(order_entry_context& context);

// Runs work (a screen whose answer is stored at once: the sections
// screen) apart from the pass of line entry that has written nothing of
// its line yet: the pass's transaction ends before it, and a new one
// begins after it under a fresh lock of the header, the order held by the
// clerk's hold meanwhile. What work stores commits or rolls back by
// itself, its messages told at its own end, and no write is open while the
// clerk answers. Inside a transaction of the caller's own, work runs in
// it. false when the pass's transaction could not end (errcode its
// status; work ran inside it).
bool opdet_apart_from_pass(order_entry_context& context, const std::function<void()>& work);

// Line entry, at a commit made inside a pass before its clerk is asked (a
// credit reclaim's comparison of the line just stored): opdet_header_store,
// then the pass's transaction committed and begun again under a fresh lock
// of the header, as at the stock queue's commit point. With commit false,
// what the pass wrote since its last commit is rolled back instead, under
// the same fresh lock. 0 when done; otherwise the failed store's or
// commit's status, what the pass wrote since its last commit gone.
int opdet_pass_commit(order_entry_context& context, const line_entry_work& work, bool commit);

// Prices the line again from its list price and discount texts (the price
// validation of the price steps) unless it was loaded for amendment with
// the same product and the same price inputs; a new line first gets its
// key. An order-entry line despatched in part asks with "price_changed"
// whether to take the new list price (F1) or keep its own (F9). Then the
// line's margin, value and tax, and its price texts. 1 to go on; 0 when
// the validation refused the line (after its pop-up).
int opdet_price_changed(order_entry_context& context, line_entry_work& work, product_work& product);

// True when text reads as zero and its first non-blank character is '-'.
bool opdet_is_minus_zero(const char* text);

// The service cost rule of a service line (type 'S'): a cost typed as -p
// becomes the price per stock unit less p percent, a cost typed as minus
// zero becomes that price, and the selling-unit cost (555) follows through
// the line's selling unit, rounded to value_decimals; a zero typed without
// a sign or a positive cost stays. cost_text is the cost as typed (null or
// empty: the stored cost alone decides; minus zero counts only while the
// cost is 0). True when the cost was changed.
bool opdet_service_cost(opdet_row& line, const char* cost_text, int value_decimals);

// ---------------------------------------------------------------- save

// Stores the work area's current line: numbers a new line, writes, rewrites
// or (type 'D' in order entry, step switch in direct entry) erases the
// opdet.m row with its extension struct and keeps its companion rows in
// step. True when the line was stored; false when the write or rewrite of
// the line failed or a bundle service refused (nothing of the line is
// stored then, errcode holds the status). A failed companion write shows
// "companion_write_failed" with its status and does not fail the save. A
// feature in force whose companion rows only its registered service writes
// (transport planning, free-of-charge lines under DA0514, original-order
// records, contract main components) refuses the line with
// "feature_not_available" while nothing is registered for it.
bool opdet_write_line(order_entry_context& context, line_entry_work& work, product_work& product);

// The EC trade statistics of the current line (only when EC trade details
// are in use and the line is not a comment), through the registered EC
// trade service. errcode: the service's status.
void opdet_ec_stats(order_entry_context& context, line_entry_work& work);

// Writes one price audit row (oppaud.m on handle) for the current line:
// key, user, date and time, the list price and price as loaded and as
// they stand now. errcode: the status of the write.
void opdet_price_audit(const line_entry_work& work, int handle);

// The key "%-10.10s%4d" of the order's next line: its highest line number
// plus one (1 for an order without lines). The text is static; empty after
// "line_number_out_of_range" when the order already has line 9999.
const char* opdet_next_line_key(const char* order_number);

// Stores the current line as the order's next line (line insertion): with
// the insert switch set the order's last line is rewritten with the work
// area's line, otherwise the line is written new. errcode: the status of
// the write or rewrite.
void opdet_write_or_rewrite_line(order_entry_context& context, line_entry_work& work);

// Erases the memo lines of the line key with their extension rows.
// errcode: the status of the last erase.
void opdet_memo_erase(const char* line_key);

// Copies the line's partial_release to the bundle component lines that
// follow it. Always -1. errcode: the status of the last rewrite.
int opdet_partrel_copy(order_entry_context& context, line_entry_work& work);

// The transport-planning demand code of an amended line against the row
// on file: 5 the warehouse or product changed, else 1 or 2 the ordered
// quantity rose or fell, else 3 the required ship date was brought forward
// (or set), 4 put back (or cleared); 0 nothing to record.
int opdet_transport_demand_code(const opdet_row& line, const opdet_row& stored);

// ---------------------------------------------------------------- services of later work

// The services the save calls for switched features. Each answers 0 when
// done, else a status that the save shows with "companion_write_failed"
// (the bundle calls answer 1 done, 0 refused). A null member: the feature
// is not offered.
struct opdet_save_services {
    // Explodes a new bundle header into its components / processes an
    // amended bundle header and updates its components.
    int (*bundle_explode)(order_entry_context& context, line_entry_work& work, product_work& product);
    int (*bundle_process)(order_entry_context& context, line_entry_work& work, product_work& product);
    // Transport planning: the demand record of a changed line (code as
    // opdet_transport_demand_code) and the plan update of the line.
    int (*transport_demand)(const opdet_row& line, int code);
    int (*transport_update)(order_entry_context& context, line_entry_work& work);
    // Free-of-charge lines of discount schemes: remove (create 0) or create
    // (create 1) those of the line.
    int (*free_of_charge)(order_entry_context& context, line_entry_work& work, int create);
    // The line's original-order record (4 add, 5 rewrite, 9 erase).
    int (*original_order)(order_entry_context& context, line_entry_work& work, int mode);
    // 1 when an original-order record is filed under the order (then the
    // header of a derived order never shows a status above '4' but '9').
    int (*original_order_filed)(const char* order_number);
    // The list of main components of a contract line.
    int (*main_components)(order_entry_context& context, line_entry_work& work);
    // The EC trade record of the line (kind 4 goods, 3 service; source the
    // warehouse and product, or the product alone); 0 with kind 0 deletes it;
    // kind -1 stores only what the clerk accepted on the line's EC screen.
    int (*ec_trade_record)(order_entry_context& context, line_entry_work& work, int kind, const char* source);
};
// Registers the services (null: none).
void opdet_set_save_services(const opdet_save_services* services);
// The services registered, null when none.
const opdet_save_services* opdet_save_services_in_use();
