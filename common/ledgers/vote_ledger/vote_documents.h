// The vote posting of a ledger document: the document's unposted vote
// batch rows (vlbatch.m) become vote posting files, one per currency and
// period, each balanced by a line on the company's vote bank account
// (VLBANK and the company code), and each is posted into the vote ledger
// (vl_posting_routine, mode "V"). A group's rows are marked posted in the
// same transaction as its posting, or as the held journal made of a
// refused file; a group that neither posted nor became a journal leaves
// its rows unposted for the next posting of the document.
#pragma once

// Posts the vote entry of one document: ledger type ("SR", "SP", "PP",
// "CR", "CP"; at most 3 characters kept), document reference (its first
// 11 characters; the rows whose keys begin with the ledger type and the
// reference are posted) and company code (2). Nothing happens when the
// vote ledger is not installed, the company has no VLBANK key, the ledger
// type is none of the five, or vlbatch.m cannot be opened. The number of
// vote posting files posted or held as journals.
int vl_post_document(const char* ledger_type, const char* document_reference, const char* company);
