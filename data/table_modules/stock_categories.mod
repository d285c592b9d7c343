module Stock material categories
#
# The material categories of the stock record and of the product costs.

table stprmc.m 831
