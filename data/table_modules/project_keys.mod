module Composite key builders of the project tables
#
# Each pair packs a key-field record (every field its width and a NUL) into
# a flat key and back; the key length follows '='. Pairs with equal widths
# are separate members. The table read with the key is named where known.

pair keyb_pack_01 keyb_unpack_01 10+2=12
pair keyb_pack_02 keyb_unpack_02 20+10+20+6+10=66
pair keyb_pack_03 keyb_unpack_03 10+10=20
pair keyb_pack_04 keyb_unpack_04 10=10
pair keyb_pack_05 keyb_unpack_05 10=10
pair keyb_pack_06 keyb_unpack_06 10+2+40=52
pair keyb_pack_07 keyb_unpack_07 4+4+110=118
pair keyb_pack_08 keyb_unpack_08 20=20
pair keyb_pack_09 keyb_unpack_09 10=10
pair keyb_pack_10 keyb_unpack_10 20=20
pair keyb_pack_11 keyb_unpack_11 10=10
pair keyb_pack_12 keyb_unpack_12 10=10
pair keyb_pack_13 keyb_unpack_13 4=4
pair keyb_pack_14 keyb_unpack_14 4+20+20+6=50
pair keyb_pack_15 keyb_unpack_15 4+20+20+6=50
pair keyb_pack_16 keyb_unpack_16 20+4+20+6=50
pair keyb_pack_17 keyb_unpack_17 4+20+10+6=40
pair keyb_pack_18 keyb_unpack_18 4+10+20+6=40
pair keyb_pack_19 keyb_unpack_19 20+4+10+6=40
pair keyb_pack_20 keyb_unpack_20 4=4
# prbj.m
pair prbj_key_pack prbj_key_unpack 4+20+6=30
pair keyb_pack_22 keyb_unpack_22 20+4+6=30
pair keyb_pack_23 keyb_unpack_23 4+6=10
pair keyb_pack_24 keyb_unpack_24 4=4
pair keyb_pack_25 keyb_unpack_25 4+20+20+6=50
pair keyb_pack_26 keyb_unpack_26 4+20+20+6=50
pair keyb_pack_27 keyb_unpack_27 20+4+20+6=50
pair keyb_pack_28 keyb_unpack_28 4=4
pair keyb_pack_29 keyb_unpack_29 4+2=6
# prcb.m
pair prcb_key_pack prcb_key_unpack 8+10+8+6=32
# prco.m, prcog.m
pair keyb_pack_31 keyb_unpack_31 20+20+6+1+10+4+6=67
pair keyb_pack_32 keyb_unpack_32 20+20+6+1+10+4+6=67
# prcog.m
pair keyb_pack_33 keyb_unpack_33 10+4+6=20
pair keyb_pack_34 keyb_unpack_34 10+4+6=20
pair keyb_pack_35 keyb_unpack_35 3=3
pair keyb_pack_36 keyb_unpack_36 3+40=43
# preg.m
pair preg_key_pack preg_key_unpack 10=10
# prer.m
pair prer_key_pack prer_key_unpack 20=20
pair keyb_pack_39 keyb_unpack_39 10=10
# prid.m
pair prid_key_pack prid_key_unpack 4+1+20+20=45
pair keyb_pack_41 keyb_unpack_41 10=10
# prig.m
pair prig_key_pack prig_key_unpack 4=4
pair keyb_pack_43 keyb_unpack_43 6+8+10+1+3=28
pair keyb_pack_44 keyb_unpack_44 10=10
pair keyb_pack_45 keyb_unpack_45 10+1+3=14
# prjx.m
pair prjx_key_pack prjx_key_unpack 10+1+3=14
pair keyb_pack_47 keyb_unpack_47 20+4=24
pair keyb_pack_48 keyb_unpack_48 6+8+10+1+3=28
# prpj.m
pair prpj_key_pack prpj_key_unpack 20=20
pair keyb_pack_50 keyb_unpack_50 20+20=40
pair keyb_pack_51 keyb_unpack_51 20=20
pair keyb_pack_52 keyb_unpack_52 10=10
pair keyb_pack_53 keyb_unpack_53 10=10
pair keyb_pack_54 keyb_unpack_54 10=10
# prse.m, prseg.m
pair keyb_pack_55 keyb_unpack_55 20+20+6=46
pair keyb_pack_56 keyb_unpack_56 20+20+6=46
# prsg.m, prsgg.m
pair keyb_pack_57 keyb_unpack_57 20+10+6=36
pair keyb_pack_58 keyb_unpack_58 10+20+6=36
# prsh.m
pair prsh_key_pack prsh_key_unpack 20=20
pair keyb_pack_60 keyb_unpack_60 6+8+10+1+3=28
# prsj.m, prsjg.m
pair keyb_pack_61 keyb_unpack_61 20+6=26
# prst.m, prstg.m
pair keyb_pack_62 keyb_unpack_62 20+20+6=46
pair keyb_pack_63 keyb_unpack_63 20+20+6=46
pair keyb_pack_64 keyb_unpack_64 10+1+3=14
pair keyb_pack_65 keyb_unpack_65 20+10+20+6+10=66
pair keyb_pack_66 keyb_unpack_66 10+10=20
pair keyb_pack_67 keyb_unpack_67 10=10
pair keyb_pack_68 keyb_unpack_68 10=10
pair keyb_pack_69 keyb_unpack_69 10=10
pair keyb_pack_70 keyb_unpack_70 10+1+20=31
# prvt.m
pair prvt_key_pack prvt_key_unpack 20+1+20=41
pair keyb_pack_72 keyb_unpack_72 8=8
pair keyb_pack_73 keyb_unpack_73 10=10
# prgpa.m
pair prgpa_key_pack prgpa_key_unpack 10+10=20
# prusg.m
pair prusg_key_pack prusg_key_unpack 8+10=18
pair keyb_pack_76 keyb_unpack_76 8+20=28
# pruspa.m
pair keyb_pack_77 keyb_unpack_77 8+20+10=38
# prpja.m
pair keyb_pack_78 keyb_unpack_78 20+10=30
pair keyb_pack_79 keyb_unpack_79 8+20=28
pair keyb_pack_80 keyb_unpack_80 8+20=28
pair keyb_pack_81 keyb_unpack_81 8=8
# prcpj.m
pair prcpj_key_pack prcpj_key_unpack 8=8
