// The general text rows of nominal transactions (cegtext.m, keys from
// "NL001"): a posting run links the text row of a journal line to the
// transaction it became.
#pragma once

// Writes "NL001 %-10.10s%-10.10s" of reference and number into the link
// key of the text row of key (cegtext.m, file 599, slot 2), read with
// lock; while another user holds the row the pop-up "cegtext_locked" with
// the reference is shown and the row read again. A missing row is left
// alone. -1 when the row was linked, else 0; errcode: the last status.
int cegtext_nl001_set(const char* key, const char* reference, const char* number);
