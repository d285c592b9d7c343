# Extension definitions: sales ledger cash, nominal ledger, cash book, letters, payments, payroll.
# Format: README in this folder. Fields are separated by tabs.


def	242	nltran.m	403	60
keyfn	nltran_ext_key
item	897	nltrane.m	using_da0659
col	txn_rate1	8	41	0
col	txn_rate2	8	49	8
col	txn_op1	2	57	16
col	txn_op2	2	59	18
col	rep_rate1	8	61	20
col	rep_rate2	8	69	28
col	rep_op1	2	77	36
col	rep_op2	2	79	38
item	1028	nltrnvp.m	using_any_da0789_da0838
col	second_ref	11	41	40
col	account	9	52	51

def	244	nlmast.m	1192	2
item	628	nlprx.m	project:DA0567
default	fxdefault_nlprx
fill	18	text	" "
col	post_type	2	18	0

def	275	cmpaytyp.m	63	16
item	1018	cmptypex.m	using_da0417|using_da0995
col	ledger	2	5	0
col	risk_days	4	7	2
col	cmclose	2	11	6
col	one_to_one	2	13	8
col	allow_override	2	15	10
item	1208	cmptypex2.m	using_da0995
col	payment_group	2	5	12
col	group_default	2	7	14

def	317	slinth.m	150	20
item	904	slinthe.m	using_da0659
col	exrate1	8	12	0
col	exrate2	8	20	8
col	exop1	2	28	16
col	exop2	2	30	18

def	327	rlth.m	548	10
item	1111	rltshx.m	using_da0789
col	effective_date	10	11	0

def	368	rlta.m	734	10
item	1110	rltax.m	using_da0789
col	effective_date	10	116	0

def	406	cbtranh.m	225	28
item	989	cbtrnhmc.m	using_da0659_da0813|using_da0659_da0814
col	trn_mc_extension	2	26	0
col	trn_currency	4	28	2
col	trn_amount	8	32	6
col	stat_mc_extension	2	40	14
col	stat_trn_currency	4	42	16
col	stat_trn_amount	8	46	20

def	488	slcash.m	sql:1266:1952	1000
item	489	slcashpt.m	using_da0235
col	receipt_type	11	30	0
item	536	slcasha.m	using_da0460
col	wtax_doc_ref	36	30	11
col	wtax_code	12	66	47
col	wtax_amount	24	78	59
item	882	slcashb.m	using_da0688
col	advxref	62	30	83
item	902	slcashe.m	using_da0659
col	exrate1	8	30	193
col	exrate2	8	38	201
col	exop1	2	46	209
col	exop2	2	48	211
item	936	slcashw.m	using_da0460_da0525
col	wtax_amountf	24	30	145
col	wtax_exch	24	54	169
item	990	slcashmc.m	using_da0659_da0814
col	trn_currency	4	30	213
col	trn_amount	8	34	217
col	trn_alloc	8	42	225
col	trn_unalloc	8	50	233
col	trn_discount	8	58	241
col	trn_charge	8	66	249
col	trn_write_off	8	74	257
col	trn_withhold_tax	24	82	265
col	acc_alloc	8	106	289
col	acc_write_off	8	114	297
col	alloc_currency	4	122	305
col	alloc_trn	248	126	309	!using_da0848
col	alloc_orig	248	374	557	!using_da0848
col	item_currency	124	622	805	!using_da0848
col	trn_acc_rate1	8	746	929
col	trn_acc_rate2	8	754	937
col	trn_acc_op1	2	762	945
col	trn_acc_op2	2	764	947
col	bank_account	17	766	949
col	bank_currency	4	783	966
col	bank_amount	8	787	970
col	calc_bank_amount	2	795	978
col	trn_bank_rate1	8	797	980
col	trn_bank_rate2	8	805	988
col	trn_bank_op1	2	813	996
col	trn_bank_op2	2	815	998
item	1158	slcashdmc.m	using_da0848
col	alloc_trn	248	30	309
col	alloc_orig	248	278	557
col	item_currency	124	526	805

def	573	cmilett.m	82	127
rowkey	KeysCMILT	nocopy
item	573	cmilett.m	always
col	payment_type	5	23	28
col	due_date	10	28	33
col	discount_ind	2	38	43
col	letter_status	2	40	45
col	short_name	4	42	47
col	charge_code	3	46	51
col	payment_cat	5	49	54
col	create_letter	2	54	59
col	spare	10	56	61
col	amount	8	66	71
col	open_amount	8	74	79
item	951	cmilette.m	using_da0417&using_da0659&using_da0766
col	base_amount	8	23	87
col	base_open_amt	8	31	95
col	exrate1	8	39	103
col	exrate2	8	47	111
col	exop1	2	55	119
col	exop2	2	57	121
col	currency_code	4	59	123

def	725	nlcohis.m	286	20
item	908	nlcohise.m	using_da0659
col	exrate1	8	44	0
col	exrate2	8	52	8
col	exop1	2	60	16
col	exop2	2	62	18

def	729	nlrdefh1.m	1882	832
item	917	nlrdefc.m	using_da0659
col	currency_code	128	12	0
col	currency_type	128	140	128
col	currency_year	128	268	256
col	currency_period	128	396	384
col	currency_date	320	524	512

def	769	pypensn.m	898	16
item	1202	pypensx.m	always
default	fxdefault_pypensx
col	pecontdayee	4	12	0
col	pecontdayer	4	16	4
col	pemincontrib	8	20	8

def	789	slctxt.m	84	4
item	971	slcxtxt.m	using_da0720
col	xprin	4	12	0

def	793	slrefd.m	sql:1266:1952	1000
item	903	slrefde.m	using_da0659
col	exrate1	8	30	193
col	exrate2	8	38	201
col	exop1	2	46	209
col	exop2	2	48	211
item	991	slrefdmc.m	using_da0659_da0814
col	trn_currency	4	30	213
col	trn_amount	8	34	217
col	trn_alloc	8	42	225
col	trn_unalloc	8	50	233
col	trn_discount	8	58	241
col	trn_charge	8	66	249
col	trn_write_off	8	74	257
col	trn_withhold_tax	24	82	265
col	acc_alloc	8	106	289
col	acc_write_off	8	114	297
col	alloc_currency	4	122	305
col	alloc_trn	248	126	309
col	alloc_orig	248	374	557
col	item_currency	124	622	805
col	trn_acc_rate1	8	746	929
col	trn_acc_rate2	8	754	937
col	trn_acc_op1	2	762	945
col	trn_acc_op2	2	764	947
col	bank_account	17	766	949
col	bank_currency	4	783	966
col	bank_amount	8	787	970
col	calc_bank_amount	2	795	978
col	trn_bank_rate1	8	797	980
col	trn_bank_rate2	8	805	988
col	trn_bank_op1	2	813	996
col	trn_bank_op2	2	815	998

def	916	nlrdefh.m	3050	832
item	917	nlrdefc.m	using_da0659
col	currency_code	128	12	0
col	currency_type	128	140	128
col	currency_year	128	268	256
col	currency_period	128	396	384
col	currency_date	320	524	512

def	981	nlcohisg.m	286	20
item	985	nlcohsgx.m	using_da0659
col	exrate1	8	44	0
col	exrate2	8	52	8
col	exop1	2	60	16
col	exop2	2	62	18

def	1003	pdrec.m	1096	56
item	1004	pdrecc.m	always
default	fxdefault_pdrecc
fill	40	double	1.0
col	cshcur	4	20	0
col	loc_chq_amt	8	24	4
col	loc_unaloc_amt	8	32	12
col	exch_rate	8	40	20
col	exch_diff	8	48	28

def	1005	pdpay.m	906	56
item	1006	pdpayc.m	always
default	fxdefault_pdpayc
fill	40	double	1.0
col	cshcur	4	20	0
col	loc_chq_amt	8	24	4
col	loc_unaloc_amt	8	32	12
col	exch_rate	8	40	20
col	exch_diff	8	48	28

def	1007	pdarcre.m	1096	36
item	1008	pdarcrc.m	always
default	fxdefault_pdarcrc
fill	40	double	1.0
col	cshcur	4	20	0
col	loc_chq_amt	8	24	4
col	loc_unaloc_amt	8	32	12
col	exch_rate	8	40	20
col	exch_diff	8	48	28

def	1009	pdarcpa.m	906	36
item	1010	pdarcpc.m	always
default	fxdefault_pdarcpc
fill	40	double	1.0
col	cshcur	4	20	0
col	loc_chq_amt	8	24	4
col	loc_unaloc_amt	8	32	12
col	exch_rate	8	40	20
col	exch_diff	8	48	28
