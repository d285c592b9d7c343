module Stock-to-project transactions
#
# The project cost transactions that the stock movement posting writes.

table stprtr.m 845
