# Extension definitions: project, intercompany, asset, contract billing and works tables.
# Format: README in this folder. Fields are separated by tabs.


def	127	rbihist.m	67	36
item	909	rbihise.m	using_da0659
col	eff_date	4	11	0
col	exrate1	8	15	4
col	exrate2	8	23	12
col	exop1	2	31	20
col	exop2	2	33	22
col	total_value_alt	8	35	24
col	alt_currcode	4	43	32

def	139	rbgar.m	46	48
rowkey	-	copy
item	139	rbgar.m	always
col	gl_rule_code	11	0	0
col	criterion	33	11	11
col	spread_method	2	44	44
item	830	rbgarx.m	using_da0674
col	invoiced_only	2	11	46

def	149	famast.m	642	158
item	600	famastc.m	using_da0476
col	model_ser_no	32	16	0
col	customer_loc	10	48	32
col	system_number	12	58	42
col	component_number	12	70	54
col	contract_number	16	82	66
item	1125	famastct.m	yes:FACENTURY
col	entry_date	12	16	82
col	entry_period	8	28	94
col	transfer_date	12	36	102
col	transfer_period	8	48	114
col	disposal_date	12	56	122
col	disposal_period	8	68	134
col	disp_entry_period	8	76	142
col	last_adj_period	8	84	150

def	333	prbh.m	66	2
item	1138	prbhx.m	using_da0552
col	pbom_yorn	2	5	0

def	354	prtr.m	325	733
rowkey	-	nocopy
item	354	prtr.m	always
col	prtrkey_string	67	0	0
col	prtrkey2_string	21	67	67
col	prtrkey3_string	11	88	88
col	prtrkey4_string	11	99	99
col	expense_code2	21	110	110
col	glcode	17	131	131
col	sec_reference	11	148	148
col	ref_name	41	159	159
col	description	21	200	200
col	source	3	221	221
col	analysis	33	224	224
col	status	2	257	257
col	remap	2	259	259
col	trans_date	9	261	261
col	post_date	9	270	270
col	resource_type	11	279	279
col	units	11	290	290
col	num_units	8	301	301
col	rate	8	309	309
col	amount	8	317	317
item	670	prtra.m	project:DA0589
col	transaction_type	4	67	325
col	authoriser	9	71	329
col	prod_serv_code	21	80	338
col	prod_serv_desc	41	101	359
col	empty_text	31	142	400
item	1068	prtrr.m	using_pr_da0554
default	fxdefault_prtrr
col	recomkey	104	67	431
col	recogkey	104	171	535
col	workspace_amount	8	275	639
col	workspace_convert	4	283	647
col	workspace_units	11	287	651
col	workspace_amt_units	8	298	662
col	workspace_calc	4	306	670
col	conkey	34	310	674
col	ratecode	11	344	722
item	979	prtrb.m	using_da0715
col	include_in_jrn	2	67	708
col	wip_ria_ind	2	69	710
item	1137	prtrpb.m	using_da0552
col	link_id	10	67	712

def	385	prco.m	308	328
rowkey	-	nocopy
item	385	prco.m	always
col	prcokey_string	68	0	0
col	prcokey2_string	68	68	68
col	prcokey3_string	21	136	136
col	prcokey4_string	21	157	157
col	transtype	2	178	178
col	source	3	180	180
col	fulfilled	2	183	183
col	gl_code	17	185	185
col	po_period	3	202	202
col	year	3	205	205
col	grninvno	11	208	208
col	description	41	219	219
col	currency	4	260	260
col	transdate	4	264	264
col	exrate	8	268	268
col	transvalue	8	276	276
col	basevalue	8	284	284
col	ostransvalue	8	292	292
col	osbasevalue	8	300	300
item	923	prcoe.m	using_da0659
col	exrate1	8	68	308
col	exrate2	8	76	316
col	exop1	2	84	324
col	exop2	2	86	326

def	387	prar.m	325	431
rowkey	-	nocopy
item	387	prar.m	always
col	prarkey_string	67	0	0
col	prarkey2_string	21	67	67
col	prarkey3_string	11	88	88
col	prarkey4_string	11	99	99
col	expense_code2	21	110	110
col	glcode	17	131	131
col	sec_reference	11	148	148
col	ref_name	41	159	159
col	description	21	200	200
col	source	3	221	221
col	analysis	33	224	224
col	status	2	257	257
col	remap	2	259	259
col	trans_date	9	261	261
col	post_date	9	270	270
col	resource_type	11	279	279
col	units	11	290	290
col	num_units	8	301	301
col	rate	8	309	309
col	amount	8	317	317
item	671	prara.m	project:DA0589
col	transaction_type	4	67	325
col	authoriser	9	71	329
col	prod_serv_code	21	80	338
col	prod_serv_desc	41	101	359
col	empty_text	31	142	400

def	416	ieauhdr.m	218	259
rowkey	-	nocopy
item	416	ieauhdr.m	always
col	trans_seqno	11	0	0
col	trans_type	4	11	11
col	trans_key	33	15	15
col	sent_from_seqno	11	48	48
col	orig_create_date	9	59	59
col	orig_source_co	4	68	68
col	curr_source_co	4	72	72
col	curr_target_co	4	76	76
col	final_dest_co	4	80	80
col	sent_from_co	4	84	84
col	mapping_co	4	88	88
col	iec_ref_co	4	92	92
col	mapped_indicator	2	96	96
col	period_map	3	98	98
col	account_map	5	101	101
col	trans_status	1	106	106
col	route_status	1	107	107
col	trans_type_2	4	108	108
col	fail_status	5	112	112
col	auto_approval_date	9	117	117
col	in_ascii_file	13	126	126
col	create_date	9	139	139
col	out_ascii_file	13	148	148
col	out_ascii_date	9	161	161
col	orig_trans_seqno	11	170	170
col	short_name	4	181	181
col	gen_trans_key	33	185	185
item	583	ieauhdrx1.m	using_ie_da0582
col	expense_map	5	11	218
col	in_ascii_ext	18	16	223
col	out_ascii_ext	18	34	241

def	421	iecodet.m	70	410
item	588	iecodetx1.m	using_ie_da0582
col	analysis	410	4	0

def	422	iectcs.m	23	28
rowkey	-	nocopy
item	422	iectcs.m	always
col	source_co	3	0	0
col	target_co	4	3	3
col	next_co	4	7	7
col	mapping_co	4	11	11
col	period_map	3	15	15
col	account_map	5	18	18
item	581	iectcsx1.m	using_ie_da0582
col	expense_map	5	7	23

def	423	iectcc.m	26	31
rowkey	-	nocopy
item	423	iectcc.m	always
col	source_co	3	0	0
col	target_co	3	3	3
col	ie_control_co	4	6	6
col	mapping_co	4	10	10
col	period_map	3	14	14
col	account_map	5	17	17
col	short_name	4	22	22
item	582	iectccx1.m	using_ie_da0582
col	expense_map	5	10	26

def	436	wsroutd.m	260	146
item	842	wsroutp.m	using_ws_prpost
col	op_expense [0]	22	30	0
col	op_expense [1]	22	52	22
col	op_expense [2]	22	74	44
col	op_expense [3]	22	96	66
col	op_expense [4]	22	118	88
col	mc_resource	12	140	110
col	setup_resource	12	152	122
col	run_resource	12	164	134

def	463	wsmc.m	356	78
item	833	wsmcpr.m	using_ws_prpost
col	expense [0]	22	12	0
col	expense [1]	22	34	22
col	expense [2]	22	56	44
col	resource_code	12	78	66

def	464	wsem.m	346	56
item	834	wsempr.m	using_ws_prpost
col	expense [0]	22	12	0
col	expense [1]	22	34	22
col	resource_code	12	56	44

def	465	wswc.m	274	78
item	835	wswcpr.m	using_ws_prpost
col	expense [0]	22	12	0
col	expense [1]	22	34	22
col	expense [2]	22	56	44
col	resource_code	12	78	66

def	466	wssk.m	268	56
item	836	wsskpr.m	using_ws_prpost
col	expense [0]	22	12	0
col	expense [1]	22	34	22
col	resource_code	12	56	44

def	467	wswop.m	620	146
item	844	wswoppr.m	using_ws_prpost
col	op_expense[0]	22	16	0
col	op_expense[1]	22	38	22
col	op_expense[2]	22	60	44
col	op_expense[3]	22	82	66
col	op_expense[4]	22	104	88
col	mc_resource	12	126	110
col	setup_resource	12	138	122
col	run_resource	12	150	134

def	468	bmwod.m	412	88
item	839	bmwodpr.m	using_bm_prpost
col	material_expense	22	16	0
col	overhead_expense	22	38	22
col	labour_expense	22	60	44
col	outwork_expense	22	82	66

def	476	bmmat.m	370	48
item	521	bmmatpg.m	using_da0512
col	mtanald	12	22	0
col	mtanale	12	34	12
col	mtanalf	12	46	24
item	846	bmmatpr.m	using_bm_prpost
col	material_category	12	22	36

def	623	fatemp.m	500	116
item	624	fatempa.m	using_da0476
col	fat_module	4	10	0
col	fat_orderkey	16	14	4
col	fat_approved	2	30	20
col	fat_disp_date	10	32	22
col	fat_proceeds	8	42	32
col	fat_contract	16	50	40
col	fat_system	12	66	56
col	fat_component	12	78	68
col	fat_model_no	12	90	80
col	fat_serial_no	22	102	92
col	fat_template_type	2	124	114

def	635	tlhead.m	196	103
item	637	tlheadh.m	using_da0675
col	footer_flag	2	11	0
col	footer_marker	21	13	2
col	marker_start	4	34	23
col	marker_length	4	38	27
col	total_line	24	42	31
col	total_start	24	66	55
col	total_length	24	90	79

def	837	bmwoh.m	820	128
item	838	bmwohpr.m	using_bm_prpost
col	project	22	12	0
col	expense_source	2	34	22
col	material_expense	22	36	24
col	overhead_expense	22	58	46
col	labour_expense	22	80	68
col	outwork_expense	22	102	90
item	1038	bmwohso.m	using_da0746_da0820
col	sales_order_line	16	12	112

def	840	wsop.m	208	146
item	841	wsoppr.m	using_ws_prpost
col	op_expense [0]	22	12	0
col	op_expense [1]	22	34	22
col	op_expense [2]	22	56	44
col	op_expense [3]	22	78	66
col	op_expense [4]	22	100	88
col	mc_resource	12	122	110
col	setup_resource	12	134	122
col	run_resource	12	146	134

def	982	prcog.m	308	328
rowkey	-	nocopy
item	982	prcog.m	always
col	prcokey_string	68	0	0
col	prcokey2_string	68	68	68
col	prcokey3_string	21	136	136
col	prcokey4_string	21	157	157
col	transtype	2	178	178
col	source	3	180	180
col	fulfilled	2	183	183
col	gl_code	17	185	185
col	po_period	3	202	202
col	year	3	205	205
col	grninvno	11	208	208
col	description	41	219	219
col	currency	4	260	260
col	transdate	4	264	264
col	exrate	8	268	268
col	transvalue	8	276	276
col	basevalue	8	284	284
col	ostransvalue	8	292	292
col	osbasevalue	8	300	300
item	986	prcoge.m	using_da0659
col	exrate1	8	68	308
col	exrate2	8	76	316
col	exop1	2	84	324
col	exop2	2	86	326
