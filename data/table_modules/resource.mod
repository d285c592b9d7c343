module Resource-ledger tables and the nominal code table
#
# Every table here has the seven access functions unless its line says
# otherwise; the key converters of each table follow its line, with the
# packed width after '=' as a check.

table rlad.m 347
key 1 10+2=12
table rlar.m 388
key 1 20+10+20+10+40+5+10=115
key 2 10+10=20
table rlav.m 349
key 1 10+2+40=52
table rlbc.m 380
key 1,4 4+20+20+40+6=90
key 2,3,5,6 4+20+20+30+6=80
table rlbg.m 378
key 1 4+20+10+40+6=80
key 2,3 4+20+10+30+6=70
key 4 4+10+20+40+6=80
key 5,6 4+10+20+30+6=70
table rlbj.m 377
key 1 4+20+40+6=70
key 2,3 4+20+30+6=60
key 4 20+4+40+6=70
table rlbt.m 379
key 1,4 4+20+20+40+6=90
key 2,3,5,6 4+20+20+30+6=80
table rlcl.m 400
key 1 10+5=15
key 2 10+6=16
table rlcp.m 401
key 1 10+5+3=18
table rlcr.m 375
key 1,4 20+20+10+10+10+10+10+5=95
key 2,3,5,6 20+20+10+10+10+10+5=85
table rlcs.m 376
key 1,4 20+20+10+10+10+10+6=86
key 2,3,5,6 20+20+10+10+10+6=76
table rlda.m 348
key 1 3=3
table rldp.m 394
key 1 10=10
table rldv.m 350
key 1 3+40=43
table rlfp.m 403
key 1 10+3=13
table rlfq.m 402
key 1 10=10
table rlgp.m 372
key 1 20+10+10+10+10+10+6=76
key 2,3 20+10+10+10+10+6=66
key 4 10+20+10+10+10+10+6=76
key 5,6 10+20+10+10+10+6=66
table rlgr.m 371
key 1 20+10+10+10+10+10+10+5=85
key 2,3 20+10+10+10+10+10+5=75
key 4 10+20+10+10+10+10+10+5=85
key 5,6 10+20+10+10+10+10+5=75
table rlid.m 405
key 1 4+1+20+20=45
table rlig.m 404
key 1 4=4
table rllc.m 395
key 1 10=10
table rlpp.m 370
key 1 20+10+10+10+10+6=66
key 2,3 20+10+10+10+6=56
table rlra.m 396
key 1 10=10
table rlrg.m 324
key 1 10=10
table rlri.m 321
key 1 4=4
table rlrp.m 369
key 1 20+10+10+10+10+10+5=75
key 2,3 20+10+10+10+10+5=65
table rlrr.m 322
key 1 4+50+10+10+6+3=83
table rlrs.m 323
key 1,3 10=10
key 2 20=20
table rlrt.m 325
key 1 10=10
key 2 20=20
table rltd.m 326
key 1 10+5=15
table rltp.m 374
key 1,4 20+20+10+10+10+10+6=86
key 2,3,5,6 20+20+10+10+10+6=76
table rltr.m 373
key 1,4 20+20+10+10+10+10+10+5=95
key 2,3,5,6 20+20+10+10+10+10+5=85
table rlun.m 328
key 1 10=10
table rlsm.m 666
table rlur.m 667
table rlup.m 668
table nlcode.m 241

# The transaction and timesheet tables read and write their extension table
# with the caller's extension struct while project DA0789 is installed.
table rlta.m 368 switched using_da0789 1110
key 1 20+10+20+10+40+5+10=115
key 2 10+10=20
table rlth.m 327 switched using_da0789 1111
key 1 10=10

# Resource journal lines are written elsewhere; here they are only read,
# found and erased. Their key is packed from a reference, a separator and
# two numbers.
table rljx.m 847 only read,findkey,erase
pair rl_ref_key_pack - 10+1+3+4=18

# The codes of narrative type "051", served like rows.
codelist rl_code051_read 051
pair rl_code051_key1_pack rl_code051_key1_unpack 10=10

# Further key layouts of the resource ledger, among them those of the
# summary tables rlsm.m, rlur.m and rlup.m.
pair rl_layout01_pack rl_layout01_unpack 10+20+10+40+5+10=95
pair rl_layout02_pack rl_layout02_unpack 20+10+40+5+10=85
pair rl_layout03_pack rl_layout03_unpack 3+20+40+10+10+10+10+6=109
pair rl_layout04_pack rl_layout04_unpack 3+20+40+10+10+10+6=99
pair rl_layout05_pack rl_layout05_unpack 3+20+40+10+10+10+6=99
pair rl_layout06_pack rl_layout06_unpack 3+40+20+10+10+10+10+6=109
pair rl_layout07_pack rl_layout07_unpack 3+40+20+10+10+10+6=99
pair rl_layout08_pack rl_layout08_unpack 3+40+20+10+10+10+6=99
pair rl_layout09_pack rl_layout09_unpack 3+20+40+10+10+10+10+10+5=118
pair rl_layout10_pack rl_layout10_unpack 3+20+40+10+10+10+10+5=108
pair rl_layout11_pack rl_layout11_unpack 3+20+40+10+10+10+10+5=108
pair rl_layout12_pack rl_layout12_unpack 3+40+20+10+10+10+10+10+5=118
pair rl_layout13_pack rl_layout13_unpack 3+40+20+10+10+10+10+5=108
pair rl_layout14_pack rl_layout14_unpack 3+40+20+10+10+10+10+5=108
pair rl_layout15_pack rl_layout15_unpack 3=3
