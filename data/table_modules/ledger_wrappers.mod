module Purchase ledger tables of the VAT register code: suppliers and purchase cash

# Suppliers: the seven access functions.
table plsupp.m 19

# Purchase cash items: their handle and erase; the positioning read is
# written by hand beside the register entries (pl_item_position).
table plcash.m 409 only handle,erase
