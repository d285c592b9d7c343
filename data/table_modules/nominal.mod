module Nominal tables
#
# The journal and journal audit tables have their own record I/O with two
# row layouts (records/tables/journal_io.h).

table nlmast.m 244
table nltran.m 242
table nlcost.m 246
table nlacc.m 245
table nljreg.m 247
table nlintco.m 248
