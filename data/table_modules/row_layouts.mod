module Tables with a native record and a narrower SQL row
#
# Places are byte offsets. A repeated field gives its entry width and the
# number of entries natively and in the SQL row.

# Nominal journal and journal audit: 31 line slots natively, 10 in SQL.
rowmap journal 3487 1303 nljrn.m nljaud.m
  bytes   0     0     98
  text    98    98    18  31 10
  double  656   278   8   31 10
  text    904   358   4   31 10
  double  1028  398   8   31 10
  text    1276  478   22  31 10
  text    1958  698   4
  text    1962  702   10
  text    1972  712   26  2 2
  text    2024  764   4   31 10
  text    2148  804   4   31 10
  text    2272  844   4   31 10
  text    2396  884   2   31 10
  text    2458  904   2   31 10
  text    2520  924   2   31 10
  text    2582  944   2   31 10
  text    2644  964   12  3 3
  double  2680  1000  8   31 10
  double  2928  1080  8   31 10
  double  3176  1160  8   31 10
  text    3424  1240  2
  text    3426  1242  11
  text    3437  1253  2
  int     3439  1255  4
  none    3443  1259  44
end

# Sales cash, refunds and journals.
rowmap cash 1952 1266 slcash.m slrefd.m sljrn.m
  bytes   0     0     909
  native  909   -     558
  text    1467  909   4
  text    1471  913   9
  text    1480  922   3
  text    1483  925   5
  char    1488  930   1
  double  1489  931   8
  text    1497  939   2   31 31
  double  1559  1001  8   31 31
  text    1807  1249  17
  native  1824  -     128
end

# Purchase cash.
rowmap purchase_cash 1814 1256 plcash.m
  bytes   0     0     908
  native  908   -     558
  text    1466  908   4
  text    1470  912   9
  text    1479  921   3
  text    1482  924   5
  text    1487  929   2   31 31
  double  1549  991   8   31 31
  text    1797  1239  17
end

# Project cross-reference of journal pages: 31 entries natively, 10 in SQL.
rowmap project_xref 3518 1145 prsx.m
  text    0     0     15
  text    15    15    11  31 10
  text    356   125   41  31 10
  text    1627  535   11  31 10
  text    1968  645   3   31 10
  text    2061  675   9   31 10
  text    2340  765   11  31 10
  text    2681  875   11  31 10
  double  3022  985   8   31 10
  double  3270  1065  8   31 10
end

# Wide rows: 31 entries per group natively, 10 in SQL. No table is kept in
# this layout yet; the wide_row calls serve one held open by handle.
rowmap wide_row 4809 1701 wide_row
  bytes   0     0     100
  text    100   100   18  31 10
  double  658   280   8   31 10
  text    906   360   4   31 10
  double  1030  400   8   31 10
  text    1278  480   22  31 10
  text    1960  700   4
  text    1964  704   10
  text    1974  714   26  2 2
  text    2026  766   4   31 10
  text    2150  806   4   31 10
  text    2274  846   4   31 10
  text    2398  886   2   31 10
  text    2460  906   2   31 10
  text    2522  926   2   31 10
  text    2584  946   2   31 10
  text    2646  966   12  3 3
  double  2682  1002  8   31 10
  double  2930  1082  8   31 10
  double  3178  1162  8   31 10
  text    3426  1242  2
  text    3428  1244  11
  text    3439  1255  2
  int     3441  1257  4
  text    3445  1261  22  31 10
  text    4127  1481  22  31 10
end
