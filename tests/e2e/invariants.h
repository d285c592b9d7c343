// The invariants of a company at work, checked after every step of the
// end-to-end runs (a day's work, many clerks at once, crashes): what the
// programs leave on file must agree with itself whatever they did.
#pragma once
#include <string>
#include <vector>

// Checks the current company (opened by the caller) and returns one line
// per fault found, empty when every invariant holds:
// - a stock record's quantity equals the sum of its queue layers (where
//   the company issues stock from the queue, STLIFOFIFO FIFO or LIFO);
// - its allocated quantity does not exceed it unless the company allows
//   negative stock;
// - its allocated and back-order quantities are the sums over the open
//   product lines that hold them (lines of orders from '2' to '6': their
//   allocations, and what their back-order lines wait for beyond them;
//   and the allocations of the lines of works orders not completed, which
//   BMSPALLOCS YES holds apart), and nothing is on back order below zero;
// - where stock is issued from the queue, a sales line's queue allocations
//   hold no more than it has allocated and not despatched, and none holds
//   stock for a line that is gone or no longer open;
// - a product line marked despatched ('D' or 'P') has despatched
//   something, and the components of a bundle have allocated and
//   despatched their shares of their bundle line's quantities;
// - the line of an order and its line on the order's back order add up to
//   what the line ordered before the split (what went, for a despatched
//   line);
// - an order's net total equals the sum of its lines' values (a bundle's
//   components aside: the bundle line stands for them);
// - the nominal transactions of each batch sum to zero;
// - no invoice number is given to two orders;
// - every row of an invoice batch and every invoice item of the sales
//   ledger falls due on a date, not before the invoice's own;
// - an order's status agrees with its lines (nothing allocated or
//   despatched beyond what is ordered; a quotation or standard order holds
//   no stock; a despatched or invoiced order has despatched something).
// - every order at '8' has its item in the sales ledger (or, where the
//   invoice run leaves its postings to the ledger, waits in a batch
//   registered for completion), and every batch of invoices is posted or
//   registered for completion;
// - every order marked as printed (despatch note sent, on a picking list,
//   ship note printed, invoiced) has its document in a closed spool job:
//   a job holding the document's heading ("DESPATCH NOTE", "PICKING LIST"
//   and the list's number, "SHIP NOTE", or the invoice number) and the
//   order's number, each as a word of its own. A quotation's printing
//   marks its header only where legal papers are kept, so quotations are
//   not checked.
// Order numbers are the unique key of the order headers, so each is used
// once by construction; an order's lines without a header are a fault.
// Reads through the record layer only; leaves errcode as it found it.
std::vector<std::string> company_invariants_check();

// Takes the marks of printing the company's orders bear now as printed
// whole, their documents being older than the spool: the demonstration
// company is made with orders whose despatch notes were sent before it had
// a spool. Called once the company is made; a later mark is checked.
void company_invariants_printed_before();

// The faults as one text, a line each ("" when there are none).
std::string company_invariants_text(const std::vector<std::string>& faults);
