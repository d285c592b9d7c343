// Sales order status codes: the one-character status of an order header
// ('1' forward order ... '9' deleted, 'S' standard order, 'Q' quotation,
// 'C' consolidated) and its hold indicator ('H' held), turned into the two
// texts that the order screens show in "status_message" and
// "hold_message".
#pragma once

// Mode-word bits that choose the texts of statuses '7' and '8'.
constexpr int OP_STATUS_CREDIT_NOTE = 8;
constexpr int OP_STATUS_CREDIT_RECLAIM = 0x200;

// The message key of the text of status (its first character) under
// mode_flags: "credit_reclaim"/"credit_reclaim_sent" for '7'/'8' when bit
// 0x200 is set, else "credit_note"/"credit_note_sent" when bit 8 is set;
// "" for a character that is not a status code. Leaves errcode alone.
const char* op_status_key(const char* status, int mode_flags);

// Puts the hold text ("order_held" when hold starts with 'H', else empty)
// into "hold_message" and the status text into "status_message" of the
// open form. The texts are looked up once per set of mode flags and kept
// until a call with other flags; a status outside the codes shows a blank
// text. No result; errcode is left as it was.
void op_status_text(const char* form, const char* status, int mode_flags, const char* hold);

// The picking text of an order whose header holds picking_list (its
// picking-list number, blank before the order is picked): "not_picked"
// or "picked" with the number, or with short_form the short texts
// "not_picked_flag" and "picked_flag". At most 79 characters, in a buffer
// that the next call overwrites. errcode untouched.
const char* openq_picked_text(const char* picking_list, int short_form);
