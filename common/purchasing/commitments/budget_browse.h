// The posting-code browse with budget totals, offered as "budget_totals"
// in the account browse menu of the coding screen while purchase budgets
// are in use.
#pragma once

// Shows the posting codes from the code in account (17 bytes) on, each
// with its budget, committed amount, posted movement and available
// budget; 1 with the code chosen with F9 in account, 0 when left (or when
// PONLDEFCOM names no commitment terms, "invdefcomm").
int ponl_budget_browse(char* account);
