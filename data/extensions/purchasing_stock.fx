# Extension definitions: purchase orders and receipts, purchase ledger cash, stock audit, stock take, prices, memos.
# Format: README in this folder. Fields are separated by tabs.


def	11	polist.m	120	4
item	1210	polistv.m	using_da0940
col	vatcode	4	34	0

def	26	pouser.m	167	214
item	452	pouserx1.m	using_da0361
col	location	11	9	0
col	budget_check	2	20	11
col	location_use	2	22	13
item	556	pouserx2.m	using_da0534_alias
default	fxdefault_pouserx2
col	allow_contract	1	9	15
col	contract_limit	8	10	16
item	625	pousert.m	using_da0616
default	fxdefault_pousert
col	rinvtotvaltol	31	9	24
col	rinvvaltol	31	40	55
col	rinvprtol	31	71	86
col	rinvqtytol	31	102	117
col	rdelqtytol	31	133	148
col	rconcalltol	31	164	179
item	645	pouserchk.m	using_da0432
col	location_check	2	9	210
col	prod_grp_check	2	11	212

def	28	posinf.m	153	112
item	630	posivax.m	using_da0199
col	siplan	22	34	0
col	siapproved	2	56	22
col	sirating	36	58	24
col	sirevision	12	94	60
col	sicycle	8	106	72
col	sibatch	8	114	80
col	sipercent	8	122	88
col	sibatpass	8	130	96
col	siqtypass	8	138	104

def	46	opmem.m	204	11
item	516	opmemt.m	using_da0526
col	txntime	11	36	0

def	47	podet.m	640	309
item	471	podetx1.m	using_da0361_da0370
col	vat_account	17	16	0
col	debit_account	17	33	17
col	credit_account	17	50	34
col	vat_percent	8	67	51
col	non_rec_percent	8	75	59
col	vat_value	8	83	67
col	non_recov_value	8	91	75
item	500	podetpg.m	using_da0512|using_da0533
default	fxdefault_podetpg
col	analysis_a	11	16	83
col	analysis_b	11	27	94
col	analysis_c	11	38	105
col	analysis_d	11	49	116
col	analysis_e	11	60	127
col	analysis_f	11	71	138
col	delivery_qty_tol	31	82	149
col	invoice_price_tol	31	113	180
col	invoice_qty_tol	31	144	211
col	invoice_value_tol	31	175	242
item	592	poddrw.m	project:DA0596
col	drawing_number	22	16	273
col	revision_number	12	38	295

def	48	pohead.m	681	144
item	481	poheadx1.m	using_da0537
col	fax	31	12	0
item	530	pohdct.m	using_da0533|using_da0534
col	contract_no	11	12	31
col	del_terms	11	23	42
col	rate_source	1	34	53
item	569	pohdrt.m	using_da0569
col	typenum	22	12	54
col	type_description	42	34	76
item	893	poheadeu.m	using_da0659
col	exrate1	8	12	118
col	exrate2	8	20	126
col	exop1	2	28	134
col	exop2	2	30	136
item	1167	poheadc.m	using_da0585
col	act_comm_year	3	12	138
col	act_comm_period	3	15	141

def	63	stmem.m	204	11
item	517	stmemt.m	using_da0526
col	txntime	11	36	0

def	64,648	stkaud.m,stkaudh.m	converted:1902:2459	401
item	518	stkaudt.m	using_da0526
col	txntime	11	12	0
item	922	stauds.m	using_da0651
default	fxdefault_stauds
fill	12	bytes	"CCCCCCCCCC"
col	line_status	10	12	11
col	posted_quantity	80	22	21
col	jobcode	140	102	101
col	expense_head	80	242	241
col	expense_det	80	322	321

def	409	plcash.m	sql:1256:1814	919
item	543	plcasha.m	using_da0460
col	wtax_doc_ref	36	30	0
col	wtax_code	12	66	36
col	wtax_amount	24	78	48
item	898	plcashe.m	using_da0659
col	exrate1	8	30	120
col	exrate2	8	38	128
col	exop1	2	46	136
col	exop2	2	48	138
item	937	plcashw.m	using_da0460_da0525
col	wtax_amountf	24	30	72
col	wtax_exch	24	54	96
item	994	plcashmc.m	using_da0659_da0813
col	trn_currency	4	30	140
col	trn_amount	8	34	144
col	trn_alloc	8	42	152
col	trn_unalloc	8	50	160
col	trn_discount	8	58	168
col	trn_write_off	8	66	176
col	trn_withhold_tax	24	74	184
col	acc_alloc	8	98	208
col	acc_write_off	8	106	216
col	alloc_currency	4	114	224
col	alloc_trn	248	118	228
col	alloc_orig	248	366	476
col	item_currency	124	614	724
col	trn_acc_rate1	8	738	848
col	trn_acc_rate2	8	746	856
col	trn_acc_op1	2	754	864
col	trn_acc_op2	2	756	866
col	bank_account	17	758	868
col	bank_currency	4	775	885
col	bank_amount	8	779	889
col	calc_bank_amount	2	787	897
col	trn_bank_rate1	8	789	899
col	trn_bank_rate2	8	797	907
col	trn_bank_op1	2	805	915
col	trn_bank_op2	2	807	917

def	447	stkpg.m	674	62
item	531	stkpgtx.m	using_da0533
default	fxdefault_stkpgtx
col	delivery_qty_tol	31	12	0
col	call_off_qty_tol	31	43	31

def	457	stnlref.m	292	810
item	458	stnlrfx.m	using_da0501|using_da0403
col	wo_fin_mat	18	4	0
col	wo_fin_lab	18	22	18
col	wo_fin_ovh	18	40	36
col	wo_fin_out	18	58	54
col	wo_rework_mat	18	76	72
col	wo_rework_lab	18	94	90
col	wo_rework_ovh	18	112	108
col	wo_rework_out	18	130	126
col	wo_issues_mat	18	148	144
col	wo_issues_lab	18	166	162
col	wo_issues_ovh	18	184	180
col	wo_issues_out	18	202	198
col	wo_dekit_mat	18	220	216
col	wo_dekit_lab	18	238	234
col	wo_dekit_ovh	18	256	252
col	wo_dekit_out	18	274	270
col	plan_var_mat	18	292	288
col	plan_var_lab	18	310	306
col	plan_var_ovh	18	328	324
col	plan_var_out	18	346	342
col	alt_plan_var_mat	18	364	360
col	alt_plan_var_lab	18	382	378
col	alt_plan_var_ovh	18	400	396
col	alt_plan_var_out	18	418	414
col	sup_plan_var_mat	18	436	432
col	sup_plan_var_lab	18	454	450
col	sup_plan_var_ovh	18	472	468
col	sup_plan_var_out	18	490	486
col	actual_var_mat	18	508	504
col	actual_var_lab	18	526	522
col	actual_var_ovh	18	544	540
col	actual_var_out	18	562	558
col	alt_actual_var_mat	18	580	576
col	alt_actual_var_lab	18	598	594
col	alt_actual_var_ovh	18	616	612
col	alt_actual_var_out	18	634	630
col	sup_actual_var_mat	18	652	648
col	sup_actual_var_lab	18	670	666
col	sup_actual_var_ovh	18	688	684
col	sup_actual_var_out	18	706	702
col	po_ppv_acc	18	724	720
col	po_pev_acc	18	742	738
col	po_pqv_acc	18	760	756
item	644	stnlrefi.m	using_da0432
col	op_int_desp_acc	18	4	774
col	op_int_rets_acc	18	22	792

def	459	povhst.m	384	80
item	919	povhste.m	using_da0659
col	plan_rate1	8	19	0
col	plan_rate2	8	27	8
col	plan_op1	2	35	16
col	plan_op2	2	37	18
col	order_rate1	8	39	20
col	order_rate2	8	47	28
col	order_op1	2	55	36
col	order_op2	2	57	38
col	receipt_rate1	8	59	40
col	receipt_rate2	8	67	48
col	receipt_op1	2	75	56
col	receipt_op2	2	77	58
col	invoice_rate1	8	79	60
col	invoice_rate2	8	87	68
col	invoice_op1	2	95	76
col	invoice_op2	2	97	78

def	482	sttakeh.m	488	72
item	483	sttkhxpg.m	using_da0512
col	chanald	24	8	0
col	chanale	24	32	24
col	chanalf	24	56	48

def	512	bmmem.m	204	11
item	513	bmmemt.m	using_da0526
col	txntime	11	36	0

def	514	porecp2.m	416	50
item	515	porcdnq.m	using_da0533|using_da0526
default	fxdefault_porcdnq
col	delivery_note_qty	8	13	0
col	rctime	11	21	8
item	602	porecaux.m	using_da0615
default	fxdefault_porecaux
col	supp_ret_no	21	23	29
col	deb_due_date	10	13	19

def	549	poadmat.m	203	20
item	545	padmmi.m	using_da0515
col	custom_ind	20	7	0

def	550	porcdet.m	910	253
item	546	porcmmi.m	using_da0515
col	custom_ind	20	20	0
item	605	porcdtx.m	using_da0615
col	supp_ret_no	21	20	20
col	deb_due_date	10	41	41
item	914	pordetsx.m	using_da0651
col	status	2	20	51
item	942	porcdete.m	using_da0659
col	exrate1	80	20	53
col	exrate2	80	100	133
col	exop1	20	180	213
col	exop2	20	200	233

def	553	poschedd.m	180	217
item	554	poschddc.m	using_da0534_alias
col	line_start_date	4	21	0
col	line_end_date	4	25	4
col	contract_call_off_tol	31	29	8
col	delivery_qty_tol	31	60	39
col	invoice_price_tol	31	91	70
col	invoice_quantity_tol	31	122	101
col	invoice_value_tol	31	153	132
col	suspended	1	184	163
col	complete	1	185	164
col	status_reason	11	186	165
col	description	41	197	176

def	564	sttaked.m	218	45
item	565	sttkdsta.m	set:STLIFOFIFO&(using_da0545|using_da0405)
default	fxdefault_sttkdsta
col	cdstatcode	11	20	0
col	cdheldflg	2	31	11
col	cdheldcode	11	33	13
col	pallet_number	21	44	24

def	566	plpyaud.m	44	13
item	999	plpyaumc.m	using_da0659_da0813
col	payment_currency	4	3	0
col	list_created	9	7	4

def	603	porcsup.m	67	31
item	604	porecsux.m	using_da0615
col	supp_ret_no	21	24	0
col	deb_due_date	10	45	21

def	642	pobhref.m	76	6
item	1207	pobhrefp.m	using_da0585
col	year_period	6	7	0

def	735	podbdet.m	318	20
item	920	podbdete.m	using_da0659
col	exrate1	8	26	0
col	exrate2	8	34	8
col	exop1	2	42	16
col	exop2	2	44	18

def	741	porchd.m	1070	200
item	940	porche.m	using_da0659
col	exrate1	80	6	0
col	exrate2	80	86	80
col	exop1	20	166	160
col	exop2	20	186	180

def	742	porchst.m	1070	200
item	941	porchste.m	using_da0659
col	exrate1	80	6	0
col	exrate2	80	86	80
col	exop1	20	166	160
col	exop2	20	186	180

def	743	poresvd.m	168	108
item	983	poresvdp.m	using_da0585
col	proj_code	22	18	0
col	exprev_code	22	40	22
col	inv_no	22	62	44
col	comment	32	84	66
col	ord_date	10	116	98

def	811	stprid.m	120	46
item	948	stpridpg.m	using_da0654
col	stanala	12	15	0
col	stanalb	12	27	12
col	stanalc	12	39	24
item	1175	stpridps.m	using_da0930
col	qty_to_post	8	15	36
col	trans_status	2	23	44

def	812	stprih.m	131	4
item	1173	stprihps.m	using_da0930
col	postings	4	7	0

def	813	stprip.m	62	2
item	1174	stpripps.m	using_da0930
col	project_status	2	11	0

def	856	scsupp.m	288	11
item	1105	scsupwp.m	yes:WP_INSTAL
col	country	11	10	0

def	859,880	scaud.m,scaudh.m	converted:1902:2459	401
item	518	stkaudt.m	using_da0526
col	txntime	11	12	0
