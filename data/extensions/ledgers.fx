# Extension definitions: VAT and control tables, cash book, nominal journal, payroll, project tables, letters.
# Format: README in this folder. Fields are separated by tabs.


def	3	cevat.m	258	113
item	202	cevatg.m	using_da0370
col	round_rule	4	4	0
col	line_code	4	8	4
col	ledger	1	12	8
col	pending_account	17	13	9
col	contra_account	17	30	26
col	non_recov_rate	8	47	43
item	473	cevatrx.m	using_da0361_da0370
col	podebit	17	4	51
col	pocredit	17	21	68
item	505	cevatcv.m	using_da0483
col	vat_type	1	4	85
item	544	cevatmmi.m	using_da0515
col	custom_perc	8	4	86
col	gl_customs_acc	17	12	94
item	1186	cevati.m	using_da0940
col	inclusive	2	4	111

def	200	cbbatch.m	1107	435
item	201	cbbatchg.m	using_da0370
col	vat_register	4	34	0
col	non_recov_vat	80	38	4
col	base_vat_amount	80	118	84
item	487	cbbatchp.m	using_da0235
col	receipt_type	11	34	164
item	912	cbbatche.m	using_da0659
col	exrate1	8	34	175
col	exrate2	8	42	183
col	exop1	2	50	191
col	exop2	2	52	193
item	1187	cbbatchiv.m	using_da0940
col	entered	80	34	195
col	goodsvalue	80	114	275
col	vatvalue	80	194	355

def	205	nljrn.m	sql:1303:3487	2528
item	206	nljrng.m	using_da0370
col	vat_register	4	16	0
item	424	nljrnie.m	yes:IE_INSTAL
col	ie_status	2	16	4
col	short_name	4	18	6
col	orig_target_co	4	22	10
col	orig_source_co	4	26	14
col	iec_co	4	30	18
col	mapping_co	4	34	22
col	account_type	4	38	26
col	iec_short_name	4	42	30
col	period_map	3	46	34
col	account_map	5	49	37
col	source_journal	11	54	42
col	original_journal	11	65	53
col	orig_trans_seqno	11	76	64
col	to_trans_seqno	11	87	75
col	from_trans_seqno	11	98	86
col	ie_indicator	62	109	97
col	src_create_per	3	171	159
col	src_post_per	3	174	162
col	approval_ind	2	177	165
col	approval_days	4	179	167
col	approver	11	183	171
col	phantom_ind	2	194	2522
col	phantom_co	4	196	2524
item	575	nljrnauth.m	using_da0594|using_ie_da0582
col	authoriser	9	16	182
col	authoriser_name	31	25	191
col	creator	9	56	222
col	creator_name	31	65	231
col	modifier	9	96	262
col	modifier_name	31	105	271
col	authorised_by	9	136	302
col	authorised_name	31	145	311
col	poster	9	176	342
col	poster_name	31	185	351
col	create_date	9	216	382
col	modify_date	9	225	391
col	auth_date	9	234	400
col	post_date	9	243	409
col	error_flag	62	252	418
col	def_post_code	17	314	480
col	def_expense	21	331	497
col	def_project	21	352	518
col	def_target_project	21	373	539
col	target_project	651	394	560
col	expense_map	5	1045	1211
col	target_tsn	4	1050	1216
item	896	nljrne.m	using_da0659
col	txn_rate1	248	16	1220
col	txn_rate2	248	264	1468
col	txn_op1	62	512	1716
col	txn_op2	62	574	1778
col	rep_rate1	248	636	1840
col	rep_rate2	248	884	2088
col	rep_op1	62	1132	2336
col	rep_op2	62	1194	2398
item	1178	nljrngv.m	yes:NLVATLINES
col	gorv	62	16	2460

def	229	cbtran.m	194	72
item	230	cbtrnac.m	always
col	account_name	33	24	0
item	486	cbtrpt.m	using_da0235
col	receipt_type	11	24	33
item	988	cbtranmc.m	using_da0659_da0813|using_da0659_da0814
col	trn_mc_extension	2	24	44
col	trn_currency	4	26	46
col	trn_amount	8	30	50
col	stat_mc_extension	2	38	58
col	stat_trn_currency	4	40	60
col	stat_trn_amount	8	44	64

def	233	cbbank.m	842	199
item	234	cbbanke.m	using_da0417
col	presented_acc	18	18	0
item	272	cbbankc.m	using_da0417
col	bank_country	4	18	18
col	branch_code	9	22	22
col	dishon_code	17	31	31
col	honoured_code	17	48	48
col	loan_code	17	65	65
col	discount_code	17	82	82
col	loan_limit	8	99	99
col	agreement_ref	16	107	107
col	agreement_date	9	123	123
col	amount_avail	8	132	132
col	interest	3	140	140
col	interest_amount	8	143	143
col	charge	3	151	151
col	charge_amount	8	154	154
col	interest_code	17	162	162
col	charge_code	17	179	179
col	control_digit	3	196	196

def	271	cmletts.m	382	53
item	412	cmlettc.m	using_da0417
col	bankcode	11	12	0
col	pay_type	5	23	11
col	charge_code	3	28	16
col	payment_category	6	31	19
col	net_amount	8	37	25
item	952	cmlette.m	using_da0417&using_da0659&using_da0766
col	exrate1	8	12	33
col	exrate2	8	20	41
col	exop1	2	28	49
col	exop2	2	30	51

def	299	cecont.m	113	170
item	300	cecontx.m	using_da0331_vl|using_da0417
default	fxdefault_cecontx
fill	11	text	"                "
fill	28	text	"                "
fill	45	text	"                "
fill	62	text	"                "
fill	79	text	"                "
fill	96	text	"                "
fill	113	text	"                "
fill	130	text	"                "
fill	147	text	"                "
fill	164	text	"                "
col	unrealised_gains	17	11	0
col	unrealised_losses	17	28	17
col	ex_diff_gains_bs	17	45	34
col	ex_diff_losses_bs	17	62	51
col	unacc_comm_pap	17	79	68
col	acc_comm_pap	17	96	85
col	inv_rounding_acc	17	113	102
col	cash_rounding_acc	17	130	119
col	spare_acc3	17	147	136
col	spare_acc4	17	164	153

def	301	nlexdiff.m	138	192
item	302	nlxdifx.m	using_da0331_vl
default	fxdefault_nlxdifx
fill	38	text	"                "
fill	55	text	"                "
fill	72	text	"                "
fill	89	text	"                "
fill	106	text	"                              "
fill	137	text	"                              "
fill	168	text	"                              "
fill	199	text	"                              "
col	ex_diff_gains_pl	17	38	0
col	ex_diff_losses_pl	17	55	17
col	ex_diff_gains_bs	17	72	34
col	ex_diff_losses_bs	17	89	51
col	ex_diff_desc_gpl	31	106	68
col	ex_diff_desc_lpl	31	137	99
col	ex_diff_desc_gbs	31	168	130
col	ex_diff_desc_lbs	31	199	161

def	335	prer.m	109	111
rowkey	-	nocopy
item	335	prer.m	always
col	prerkey_string	21	0	0
col	prerkey2_string	11	21	21
col	exp_rev_ind	2	32	32
col	description	41	34	34
col	active_periods	10	75	75
col	chargeable	2	85	85
col	int_analysis	22	87	87
item	977	prerj.m	using_da0715
col	wip_ria_journ	2	21	109

def	339	prpj.m	745	798
rowkey	-	nocopy
item	339	prpj.m	always
col	prpjkey_string	21	0	0
col	prpjkey2_string	41	21	21
col	prpjkey3_string	21	62	62
col	prpjkey4_string	11	83	83
col	description	41	94	94
col	project_status	11	135	135
col	contract	9	146	146
col	customer	9	155	155
col	cost_centre	17	164	164
col	pl_balance	2	181	181
col	chargeable	2	183	183
col	post_status	2	185	185
col	start_date	9	187	187
col	end_date	9	196	196
col	integration_anal	22	205	205
col	integration_code	25	227	227
col	warn_on_code	2	252	252
col	key_resources	66	254	254
col	analysis	410	320	320
col	project_unit	11	730	730
col	level_ind	4	741	741
item	578	prpjx1.m	using_ie_da0582|using_da0594
col	owning_company	4	21	745
col	authoriser	9	25	749
item	978	prpjj.m	using_da0715
col	wip_journal	2	21	758
col	ria_journal	2	23	760
col	wip_cont_acc	18	25	762
col	ria_cont_acc	18	43	780

def	340	prpt.m	279	319
rowkey	-	nocopy
item	340	prpt.m	always
col	prptkey_string	11	0	0
col	description	41	11	11
col	res_prompt	126	52	52
col	def_contract	9	178	178
col	def_customer	9	187	187
col	def_cost_centre	17	196	196
col	def_pl_balance	2	213	213
col	def_chargeable	2	215	215
col	def_post_status	2	217	217
col	def_integration_anal	22	219	219
col	def_integration_code	25	241	241
col	def_warn_on_code	2	266	266
col	def_unit	11	268	268
item	980	prpta.m	using_da0715
col	wip_journal	2	11	279
col	ria_journal	2	13	281
col	wip_cont_acc	18	15	283
col	ria_cont_acc	18	33	301

def	579	cmpllet.m	266	41
item	580	cmplltr.m	using_da0417
col	supplier_ref	21	7	0
item	950	cmpllete.m	using_da0417&using_da0659&using_da0766
col	exrate1	8	7	21
col	exrate2	8	15	29
col	exop1	2	23	37
col	exop2	2	25	39

def	596	prpj.m	745	798
rowkey	-	nocopy
item	596	prpj.m	always
col	prpjkey_string	21	0	0
col	prpjkey2_string	41	21	21
col	prpjkey3_string	21	62	62
col	prpjkey4_string	11	83	83
col	description	41	94	94
col	project_status	11	135	135
col	contract	9	146	146
col	customer	9	155	155
col	cost_centre	17	164	164
col	pl_balance	2	181	181
col	chargeable	2	183	183
col	post_status	2	185	185
col	start_date	9	187	187
col	end_date	9	196	196
col	integration_anal	22	205	205
col	integration_code	25	227	227
col	warn_on_code	2	252	252
col	key_resources	66	254	254
col	analysis	410	320	320
col	project_unit	11	730	730
col	level_ind	4	741	741
item	597	prpjx1.m	using_ie_da0582|using_da0594
col	owning_company	4	21	745
col	authoriser	9	25	749

def	753	pycar.m	18	18
item	1195	pycarx.m	always
default	fxdefault_pycarx
col	fueltype	2	9	0
col	emissions	8	11	2
col	accessories_pr	8	19	10

def	759	pytaxni.m	146	146
item	1160	pystaxni.m	always
default	fxdefault_pystaxni
col	epstx_ind	2	14	0
col	epstx_hist	24	16	2
col	eptc_hist2	72	40	26
col	eptc_period2	48	112	98

def	764	pyglobal.m	506	506
item	1161	pyglobx.m	always
default	fxdefault_pyglobx
col	pgcslthresh	8	8	0
col	pgcslrate	8	16	8
item	1204	pyglobx2.m	always
default	fxdefault_pyglobx2
col	pgstat3	120	8	16
col	pgstat4	120	128	136
col	pgstat5	120	248	256
col	pgstat6	120	368	376
col	nom_car_charge	8	488	496
col	rebate	2	496	504
