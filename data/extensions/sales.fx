# Extension definitions: sales orders, order lines and services, order lists and comments, sales analysis, standard orders, sales ledger.
# Format: README in this folder. Fields are separated by tabs.


def	6	opdtcon.m	120	2
item	309	opdtconc.m	using_da0431
col	attach_comment_to	2	25	0

def	7	opserv.m	204	101
item	154	opservr.m	using_rb
col	model_number	11	22	0
item	195	opservt.m	using_legal_paper_india
default	fxdefault_opservt
fill	22	text	"N"
col	excise_included	2	22	11
col	excise_type	11	24	13
col	use_type	11	35	24
item	504	opservpg.m	using_da0512|using_da0263
col	svanald	12	22	35
col	svanale	12	34	47
col	svanalf	12	46	59
item	584	opservp.m	using_da0588
col	sv_exp_rev_code	22	22	79
item	510	opservvc.m	using_da0483
col	assess_value	8	22	71

def	12	oplist.m	120	2
item	251	oplistt.m	using_legal_paper_india
col	excise_included	2	34	0

def	18	slcust.m	1302	749
item	181	slcustp.m	using_op_partrel
default	fxdefault_slcustp
fill	10	text	"N"
col	partial_release	2	10	0
item	199	slcustt.m	using_legal_paper_india
col	excise_type	11	10	2
col	use_type	11	21	13
col	tax_reg_no	21	32	24
item	218	slcustg.m	using_da0370
col	vat_register	4	10	45
item	265	slcustc.m	using_da0417
col	forbid_dates	3	10	49
col	charge_exempt	2	13	52
col	maximum_value	8	15	54
col	payment_category	5	23	62
col	bank_country	4	28	67
col	bank_sorting_code	11	32	71
col	cop_credit_check	2	43	82
item	1029	slcsttp.m	using_da0746_da0820
col	working_days	8	10	323
col	start_time_window	12	18	331
col	end_time_window	12	30	343
col	def_transport_priority	4	42	355
col	def_vehicle_type	6	46	359
col	ban_vehicle_type	90	52	365
col	def_plan_level	2	142	455
col	def_bookin_time	6	144	457
col	calendar	4	150	463
col	plan_zone	11	154	467
item	304	slcusti.m	using_da0167
col	intcat	4	10	84
item	526	slcusta.m	using_da0460
col	stax_code	12	10	88
col	wtax_code	12	22	100
item	529	slcusthl.m	using_da0543
col	hierarchy_code	11	10	112
item	576	slcusto.m	syskey_ba_local
col	output_format	11	10	123
item	594	slcusth.m	using_da0476
col	channel_number	12	10	134
item	643	slcustloc.m	using_da0432
col	internal	2	10	146
col	location	11	12	148
item	873	slctax.m	using_da0689
col	cst_reg_no	31	10	159
col	cst_reg_date	11	41	190
col	sst_reg_no	31	52	201
col	sst_reg_date	11	83	232
col	et_reg_no	31	94	243
col	et_reg_date	11	125	274
item	874	slcadv.m	using_da0688
col	min_adv_req	8	10	285
item	891	slcusteu.m	using_da0659
col	alt_currcode	4	10	293
col	print_base_curr	2	14	297
item	1192	slddebi.m	using_narrative_type_079
col	bacs_prev	3	10	299
col	bacs_next	3	13	302
item	1013	slcustu.m	using_da0263
col	geo_code	12	10	305
col	country_ind	4	22	317
col	in_city_ind	2	26	321
item	1093	slcustw.m	yes:WP_INSTAL
col	show	2	10	478
col	country	11	12	480
item	1181	slcustck.m	yes:CK_INSTAL
col	ck_status	12	10	491
col	next_call	10	22	503
col	ck_memo	104	32	513
col	ck_contact	22	136	617
col	ck_tel	22	158	639
col	ck_fax	22	180	661
col	chq_promised	30	202	683
col	chq_value	24	232	713
col	chq_currency	12	256	737

def	23	opcomm.m	292	2
item	308	opcommc.m	using_da0431
col	attach_comment_to	2	8	0

def	44	ophead.m	1059	522
item	179	opheadp.m	using_op_partrel
default	fxdefault_opheadp
fill	12	text	"N"
col	partial_release	2	12	0
item	207	opheadg.m	using_da0370
col	vat_register	4	12	2
item	252	opheadt.m	using_legal_paper_india
col	excise_type	11	12	6
col	use_type	11	23	17
item	262	opheadc.m	using_da0417
col	payment_category	5	12	28
item	533	opheada.m	using_da0460
col	stax_code	12	12	33
col	stax_amount	24	24	45
item	634	opheadf.m	using_da0476|using_da0263
col	order_type	12	12	69
col	channel_number	12	24	81
item	663	opheadn.m	project:DA0611
col	acn_from_order	12	12	93
col	acn_created	12	24	105
col	from_acn	12	36	117
col	auto_inv_created	12	48	129
col	return_reason	11	60	141
col	match_items	2	71	152
item	869	opheads.m	using_da0690
col	tot_surcharge	8	12	154
col	tot_assess_value	8	20	162
item	872	ophadv.m	using_da0688
col	advance_amnt	8	12	170
item	947	opheadu.m	using_da0687
col	check_no	22	12	226
item	895	opheadeu.m	using_da0659
col	alt_currcode	4	12	178
col	alt_rate1	8	16	182
col	alt_rate2	8	24	190
col	alt_op1	2	32	198
col	alt_op2	2	34	200
item	939	opheadas.m	using_da0460_da0525
col	stax_amountf	24	12	202
item	1015	opheadus.m	using_da0263
col	ship_to	12	12	258
col	order_acceptance	12	24	270
col	store_code	11	36	282
col	division_code	11	47	293
col	customer_tax_ind	11	58	304
col	ord_acc_in_city	2	69	315
col	ship_to_in_city	2	71	317
col	oa_address	155	73	319
item	1001	ophdlot.m	using_da0740
col	calc_date	10	12	248
item	1026	ophdrpc.m	using_da0820
col	postcode	34	12	484
item	1034	ophdtp.m	using_da0746_da0820
col	planning_level	2	12	518
col	planning_status	2	14	520

def	45	opdet.m	899	413
item	155	opdetr.m	using_rb
col	contracted	2	16	0
col	contract_number	16	18	2
col	coverage_group	11	34	18
col	model_number	11	45	29
col	serial_number	21	56	40
col	usage_type	11	77	61
col	temp_system_number	11	88	72
col	main_component	2	99	83
col	system_number	11	101	85
col	to_system_number	11	112	96
item	180	opdetp.m	using_op_partrel
default	fxdefault_opdetp
fill	16	text	"N"
col	partial_release	2	16	107
item	196	opdetco.m	using_da0408
default	fxdefault_opdetco
col	customer_order_no	22	16	109
item	253	opdett.m	using_legal_paper_india
default	fxdefault_opdett
fill	31	text	"N"
fill	33	text	"N"
col	use_code	11	16	131
col	excise_code	4	27	142
col	excise_included	2	31	146
col	excise_exempt	2	33	148
col	number_in_pack	4	35	150
col	excise_amount	8	39	154
col	excise_rate	8	47	162
col	assessed_value	8	55	170
item	307	opdetc.m	using_da0431
col	attach_comment_to	2	16	178
item	503	opdetpg.m	using_da0512|project:DA0609|using_da0263
col	dtanald	12	16	180
col	dtanale	12	28	192
col	dtanalf	12	40	204
col	dtpick	8	52	216
col	dttrpick	8	60	224
item	506	opdetcv.m	using_da0483
col	assess_value	8	16	232
item	548	opdmmi.m	using_da0515
col	customs_rate	8	16	240
col	gl_customs_acc	17	24	248
col	cost_for_customs	8	41	265
item	633	opdetfa.m	using_da0476|using_da0263
col	fa_integration	2	16	273
col	templates_attached	2	18	275
col	template_type	2	20	277
col	no_templates	4	22	279
col	cn_contract_number	16	26	283
col	cn_system_number	12	42	299
col	cn_component_number	12	54	311
col	cn_new_main_comp	12	66	323
col	order_type	12	78	335
item	664	opdetn.m	project:DA0611
col	update_stk	2	16	347
col	return_reason	11	18	349
item	875	opdets.m	using_da0690
col	surcharge_perc	8	16	360
col	surcharge	8	24	368
col	assessable_value	8	32	376
item	1033	opdttp.m	using_da0746_da0820
col	planning_required	2	16	409
col	planning_status	2	18	411
item	1016	opdetus.m	using_da0263
col	ship_from	12	16	384
col	product_tax_ind	11	28	396
col	ship_from_ici	2	39	407

def	73	sohead.m	672	22
item	314	soheadt.m	using_legal_paper_india
col	excise_type	11	16	0
col	use_type	11	27	11

def	74	sodet.m	677	77
item	315	sodett.m	using_legal_paper_india
col	use_code	11	20	0
col	excise_code	4	31	11
col	excise_inclusive	2	35	15
col	excise_exempt	2	37	17
col	number_in_pack	4	39	19
col	excise_amount	8	43	23
col	excise_rate	8	51	31
col	assessed_value	8	59	39
item	508	sodetcv.m	using_da0483
col	assess_value	8	20	47
item	1157	sodetpr.m	using_pr_da0558
col	proj_code	22	20	55

def	76	slitem.m	443	187
item	220	slitemg.m	using_da0370
col	vat_register	4	20	0
col	vat_type	2	24	4
col	vat_protocol	11	26	6
item	267	slitemc.m	using_da0417
col	payment_category	5	20	17
item	306	slitemi.m	using_da0167
col	date_closed	9	20	22
col	interest_item	4	29	31
col	closed_item_int	4	33	35
col	last_calc_date	9	37	39
item	871	slitema.m	using_da0688
col	advance_flag	2	20	48
item	905	sliteme.m	using_da0659
col	exrate1	8	20	50
col	exrate2	8	28	58
col	exop1	2	36	66
col	exop2	2	38	68
item	992	slitemmc.m	using_da0659_da0814
col	mc_extension	2	20	70
col	delivery_account	9	22	72
col	invoice_account	9	31	81
col	trn_currency	4	40	90
col	bank_code	4	44	94
col	bank_account	17	48	98
col	bank_currency	4	65	115
col	bank_amount	8	69	119
col	trn_uamount	8	85	135
col	trn_amount	8	77	127
col	trn_discount	8	93	143
col	trn_discval	24	101	151
col	trn_charge	8	125	175
col	trn_acc_fixedrate	2	133	183
col	trn_base_fixedrate	2	135	185

def	156	slinv.m	1376	362
item	219	slinvg.m	using_da0370
col	vat_register	4	30	0
col	normal_register	4	34	4
col	vat_type	2	38	8
item	266	slinvc.m	using_da0417
col	payment_category	5	30	10
item	305	slinvi.m	using_da0167
col	interest_inv	4	30	15
col	closed_item_int	4	34	19
item	509	slinvvc.m	using_da0483
col	assess_value	80	30	102
item	534	slinva.m	using_da0460
col	stax_code	40	30	182
item	540	slinvag.m	using_da0417_da0477
col	chargekey	79	30	23
item	622	slinvfa.m	using_da0476
col	det_fa_flag	20	30	222
col	det_fa_tempno	100	50	242
item	894	slinve.m	using_da0659
col	exrate1	8	30	342
col	exrate2	8	38	350
col	exop1	2	46	358
col	exop2	2	48	360

def	157	opsadet.m	361	417
rowkey	KeysSAD	nocopy
item	157	opsadet.m	always
col	sainvno	12	43	47
col	saqty	8	55	59
col	saval	8	63	67
col	sacost	8	71	75
col	salstval	8	79	83
col	sacomm	8	87	91
col	sainvref	10	95	99
col	sastref	10	105	109
col	sagrpref	10	115	119
col	saalpha	10	125	129
col	saterr	8	135	139
col	saindc	8	143	147
col	sagrid	8	151	155
col	saanala	12	159	163
col	saanalb	12	171	175
col	saanalc	12	183	187
col	sahdtranco	33	195	199
col	sadttranco	33	228	232
col	saunit	8	261	265
col	saunitop	2	269	273
col	saunitfac	8	271	275
col	exclude_details	1	279	283
col	contract_number	16	280	284
col	coverage_group	11	296	300
col	model_number	11	307	311
col	serial_number	21	318	322
col	usage_type	11	339	343
col	charge_type	11	350	354
item	511	opsadetpg.m	using_da0512
col	saanald	12	43	365
col	saanale	12	55	377
col	saanalf	12	67	389
item	870	opsadts.m	using_da0690
col	surcharge	8	43	401
col	assessable_value	8	51	409

def	268	oplttrm.m	26	17
item	269	oplttrc.m	using_da0417
col	amount	8	14	0
col	balance_ind	2	22	8
col	payment_type	5	24	10
col	status	2	29	15
