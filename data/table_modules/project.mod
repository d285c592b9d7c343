module Project tables
#
# Every table here has the seven access functions unless its line says
# otherwise.

table prad.m 329
table prav.m 331
table prbc.m 345
table prbd.m 346
table prbe.m 362
table prbg.m 360
table prbj.m 359
table prbl.m 411
table prbo.m 363
table prbs.m 361
table prbt.m 334
table prbx.m 392
table prda.m 330
table prdv.m 332
table preg.m 351
table prid.m 337
table prig.m 336
table prnp.m 338
table prsc.m 364
table prse.m 358
table prseg.m 1041
table prsg.m 356
table prsgg.m 1040
table prsh.m 341
table prsj.m 355
table prsjg.m 1039
table prst.m 357
table prstg.m 1042
table prts.m 342
table prtv.m 343
table prvt.m 344
table prus.m 1113
table prusg.m 1114
table prusp.m 1115
table pruspa.m 1116
table prgp.m 1117
table prgpa.m 1118
table prpja.m 1120
table prcpj.m 1121
table prspj.m 1122
table prpjx2.m 1119
table prcb.m 382
table prih.m 386
table prpi.m 353
table plsuppu.m 1124
table prsi.m 367
table slcustz.m 1123
table prja.m 393
table prjx.m 352

# Read, rewrite and write take every extension table of the file along.
table prar.m 387 marked
table prco.m 385 marked
table prcog.m 982 marked
table prer.m 335 marked
table prpj.m 339 marked
table prpj.m 596 marked as prpj_global
table prpt.m 340 marked
table prtr.m 354 marked

# Project bill-of-materials headers: the extended calls always use prbhx.m.
table prbh.m 333 extended 1138

# The cross-reference of journal pages converts between its two row layouts
# under the SQL back end (records/tables/project_xref_io.h).
table prsx.m 410 custom read,rewrite,write

codelist pr_code048_read 048
codelist pr_code049_read 049
codelist pr_code050_read 050
