// Bundle lines of sales orders: a bundle entered as one line is exploded
// into component lines numbered directly after it and linked to it
// ("%c%4d": the bundle's type letter and line number); the components
// carry the stock, the allocation, the despatch and the cost, the bundle
// line the ordered quantity and the summed cost. Later changes of the
// bundle line are carried to its components in proportion, and the
// bundle leaves the order as a whole.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct bundle_node;
struct opdet_row;

// Explodes the new bundle line of the work area (its ordered quantity in
// order entry, its despatched quantity in direct invoice entry) at the
// order's due date, shows the list for review unless a discount scheme
// made the line (quietly, under DA0729), and writes the components
// (bundle_make_details). 1 when they were written (the caller then writes
// the bundle line), 0 when refused ("no_bundle_details" for a bundle
// without components; the explosion's own messages; the review
// abandoned; a component refused): nothing is left written then.
int bundle_explode(order_entry_context& context, line_entry_work& work, product_work& product);

// Writes the component lines of the list after the bundle line of the
// work area: in order and invoice modes the components are first
// allocated for whole bundles (with the shortfall question unless the
// line is a quiet discount-scheme line). The bundle line's unit cost
// becomes the sum of its components' costs per bundle unit; its
// allocated quantity what the scarcest component allows, with line state
// 'B' when short; the work area's last line number the last component's.
// Each component gets the rows a new line gets (its legal-paper row
// where legal papers are kept), and where the stock queue is kept its
// allocation is tied to the queue's layers.
// 1 written; 0 refused ("cant_make_details" with the component's key;
// the lines written and the allocations made, on the stock records and
// in the queue, are undone).
int bundle_make_details(bundle_node* list, order_entry_context& context, line_entry_work& work,
                        product_work& product);

// Removes the component lines that follow the bundle line's key (written
// by a failed explosion) with their legal-paper rows, giving their stock
// and their queue allocations back, and releases the list's allocations.
void bundle_undo_details(bundle_node* list, const opdet_row& bundle, int line_handle);

// Copies the bundle line's required ship date and supplier code to each
// of its components. false when a rewrite failed (errcode).
bool bundle_update_components(int line_handle, const opdet_row& bundle);

// Erases the bundle of the work area's current line (the bundle line or
// one of its components): every line of the group goes through line
// entry's delete (its stock given back, its values off the order's totals,
// its row erased by the completion step), all in one transaction, and the
// walk of the lines starts again. 1 done, 0 when a line could not go (the
// transaction aborted after the step's own pop-up).
int bundle_erase(order_entry_context& context, line_entry_work& work, product_work& product);

// Carries the change of an amended bundle line (the work area's line
// against its before-values) to its components in line entry: an
// increase of the allocated quantity is allocated for whole bundles
// first (the shortfall question may refuse it), every other change is
// applied to the components in proportion (component quantity ÷ bundle
// quantity before the change), with their stock records. The bundle
// line's cost becomes the sum of its components', and its ship date and
// supplier theirs (bundle_update_components), also when no quantity
// changed. Where back orders are picked by line (DA0609) a change of the
// bundle's pick quantity reaches its components in the same proportion;
// where the stock queue is kept their queue allocations follow theirs;
// under order sections (DA0277) a bundle given another section than its
// original-order record holds takes its components into it, though no
// quantity changed. In the release run (BUNDLE_MODE_STOCK_RUN) the
// shortfall is taken without a question and nothing is shown: the run
// tells its own progress. 1 done (or nothing to do), 0 refused.
int bundle_process(order_entry_context& context, line_entry_work& work, product_work& product);
