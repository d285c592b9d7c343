# Extension definitions: suppliers, purchase ledger, purchase invoices, nominal coding, purchase services, requisitions, schedules.
# Format: README in this folder. Fields are separated by tabs.


def	19	plsupp.m	919	305
item	214	plsuppg.m	using_da0370
col	retention_code	4	10	0
col	first_name	21	14	4
col	surname	31	35	25
col	tax_id_no	17	66	56
col	tax_id_no_val	11	83	73
col	place_of_birth	21	94	84
col	birth_date	7	115	105
col	vat_register	4	122	112
item	226	plsuppt.m	using_legal_paper_india
col	excise_type	11	10	116
col	use_type	11	21	127
col	tax_reg_no	21	32	138
item	263	plsuppc.m	using_da0417
col	bank_country	4	10	159
col	control_digit	3	14	163
col	forbidden_date	3	17	166
col	paydays	9	20	169
col	copstat_ind	2	29	178
item	282	plsusf.m	using_da0236
col	turnover	8	10	180
col	number_of_employees	8	18	188
item	527	plsuppa.m	using_da0460
col	stax_code	12	10	196
col	wtax_code	12	22	208
item	560	plsuppcx.m	using_da0534_alias
col	parent_supplier	10	10	220
item	577	plsuppo.m	syskey_ba_local
col	output_format	11	10	230
item	921	plsuppeu.m	using_da0659
col	alt_currcode	4	10	241
item	997	plsuppmc.m	using_da0659_da0813
col	pref_payment_curr	4	10	245
item	1094	plsuppw.m	yes:WP_INSTAL
col	country	11	10	249

def	22	poserv.m	293	80
item	225	poservt.m	using_legal_paper_india
col	use_type	11	22	0
col	excise_type	11	33	11
item	499	poservpg.m	using_da0512
default	fxdefault_poservpg
fill	22	text	"          "
fill	34	text	"          "
fill	46	text	"          "
col	pgroupd	12	22	22
col	pgroupe	12	34	34
col	pgroupf	12	46	46
item	585	poservp.m	using_da0588
col	sv_exp_rev_code	22	22	58

def	27	ponlcode.m	85	55
item	217	ponlcodg.m	using_da0370
col	retention_code	4	30	0
col	retention_type	11	34	4
col	non_recov_vat	8	45	15
item	470	ponlcodrx.m	using_da0361_da0370
col	recovvat	8	30	23
item	1212	ponliv.m	using_da0940
col	entered	8	30	31
col	goodsvalue	8	38	39
col	vatvalue	8	46	47

def	49	poinvd.m	231	78
item	215	poinvdg.m	using_da0370
col	retention_code	4	24	0
col	retention_type	11	28	4
item	231	poinvdt.m	using_legal_paper_india
col	excise_code	4	24	15
col	excise_line	2	28	19
col	excise_exempt	2	30	21
col	excise_amount	8	32	23
item	399	poinvdx1.m	using_pl_abc_analysis
col	analysis	33	24	31
item	532	poinvdi.m	using_da0533
default	fxdefault_poinvdi
col	more_to_invoice	2	24	64
item	669	poinvfa.m	using_da0617
col	fatemp_flag	2	24	66
col	fatemp_number	10	26	68

def	50	poinvh.m	499	136
item	216	poinvhg.m	using_da0370
col	def_ret_code	4	20	0
col	vat_register	4	24	4
col	vat_type	2	28	8
col	normal_register	4	30	10
item	232	poinvht.m	using_legal_paper_india
col	excise_code	4	20	14
item	261	poinvhc.m	using_da0417
col	payment_category	5	20	18
item	398	poinvhx1.m	using_pl_abc_analysis
col	analysis	33	20	23
item	542	poinvhat.m	using_da0460
col	stax_code	12	20	56
col	stax_amount	24	32	68
item	918	poinvhe.m	using_da0659
col	exrate1	8	20	92
col	exrate2	8	28	100
col	exop1	2	36	108
col	exop2	2	38	110
item	938	poinvhas.m	using_da0460_da0525
col	stax_amountf	24	20	112

def	70	poreq.m	595	371
item	255	poreqlp.m	using_legal_paper_doc
col	ipi_tax_code	4	11	0
col	icms_tax_code	4	15	4
col	delivery_state	3	19	8
col	ipi_on_icms	2	22	11
col	use_code	3	24	13
col	orig_transit_code	2	27	16
col	transit_code	2	29	18
col	comments	31	31	20
item	413	poreqad.m	using_da0238
col	del_addr_code	11	11	51
item	451	poreqx1.m	using_da0361|using_da0682
col	consolidated	2	11	62
col	location	11	13	64
item	568	poreqx.m	using_da0569
col	typenum	22	11	75
col	type_description	42	33	97
item	906	poreqe.m	using_da0659
col	exrate1	8	11	139
col	exrate2	8	19	147
col	exop1	2	27	155
col	exop2	2	29	157
item	1071	poreqad2.m	using_da0769
col	del_addr_source	2	11	159
col	del_addr_name	34	13	161
col	del_addr_line[0]	34	47	195
col	del_addr_line[1]	34	81	229
col	del_addr_line[2]	34	115	263
col	del_addr_line[3]	34	149	297
col	del_addr_line[4]	34	183	331
item	1166	poreqc.m	using_da0585
col	act_comm_year	3	11	365
col	act_comm_period	3	14	368

def	208	plinv.m	1393	757
item	209	plinvg.m	using_da0370
default	fxdefault_plinvg
fill	30	text	"n"
fill	32	text	"n"
fill	34	text	"n"
fill	36	text	"n"
fill	38	text	"n"
fill	40	text	"n"
fill	42	text	"n"
fill	44	text	"n"
fill	46	text	"n"
fill	48	text	"n"
col	default_ret_code	4	30	0
col	retention_type	110	34	4
col	retention_code	40	144	114
col	vat_register	4	184	154
col	normal_register	4	188	158
col	vat_type	2	192	162
col	non_rec_vat_trans	80	194	164
col	non_rec_vat_loc	80	274	244
col	ret_amt_calculated	8	354	324
item	469	plpifax.m	using_da0237
col	det_fa_flag	20	30	332
col	det_fa_tempno	100	50	352
item	589	plinvc.m	using_da0417
col	payment_category	5	30	452
item	541	plinva.m	using_da0460
col	stax_code	40	30	457
item	899	plinve.m	using_da0659
col	exrate1	8	30	497
col	exrate2	8	38	505
col	exop1	2	46	513
col	exop2	2	48	515
item	1188	plinviv.m	using_da0940
col	entered	80	30	517
col	goodsvalue	80	110	597
col	vatvalue	80	190	677

def	210	plitem.m	428	149
item	211	plitemg.m	using_da0370
col	vat_register	4	20	0
col	vat_type	2	24	4
col	vat_protocol	11	26	6
item	264	plitemc.m	using_da0417|using_da0995
col	payment_category	5	20	17
col	payment_type	5	25	22
item	567	plitemp.m	using_da0467|using_da0659_da0813
col	payment_list	3	20	27
item	901	pliteme.m	using_da0659
col	exrate1	8	20	30
col	exrate2	8	28	38
col	exop1	2	36	46
col	exop2	2	38	48
item	995	plitemmc.m	using_da0659_da0813
col	mc_extension	2	20	50
col	trn_currency	4	22	52
col	bank_code	4	26	56
col	bank_account	17	30	60
col	bank_currency	4	47	77
col	bank_amount	8	51	81
col	trn_uamount	8	67	97
col	trn_amount	8	59	89
col	trn_discount	8	75	105
col	trn_discval	24	83	113
col	trn_retention	8	107	137
col	trn_acc_fixedrate	2	115	145
col	trn_base_fixedrate	2	117	147

def	212	plreghst.m	1393	757
item	213	plreghsg.m	using_da0370
col	default_ret_code	4	30	0
col	retention_type	110	34	4
col	retention_code	40	144	114
col	vat_register	4	184	154
col	normal_register	4	188	158
col	vat_type	2	192	162
col	non_rec_vat_trans	80	194	164
col	non_rec_vat_loc	80	274	244
col	ret_amt_calculated	8	354	324
item	900	plreghse.m	using_da0659
col	exrate1	8	30	497
col	exrate2	8	38	505
col	exop1	2	46	513
col	exop2	2	48	515

def	256	poreqd.m	316	296
item	257	poreqdlp.m	using_legal_paper_doc
col	icms_line	2	15	0
col	icms_tax_type	2	17	2
col	ipi_tax_type	2	19	4
col	nom_of_merchandise	36	21	6
col	ipi_amount	8	57	42
col	icms_amount	8	65	50
col	icms_discount	8	73	58
col	ipi_tax_rate	8	81	66
col	icms_tax_rate	8	89	74
col	icms_disc_rate	8	97	82
col	old_line_value	8	105	90
col	old_price	8	113	98
col	old_warehouse	3	121	106
col	old_product	21	124	109
col	line_discount	8	145	130
col	use_code	3	153	138
item	472	poreqdx1.m	using_da0361_da0370
col	vat_account	17	15	141
col	debit_account	17	32	158
col	credit_account	17	49	175
col	vat_percent	8	66	192
col	non_rec_percent	8	74	200
col	vat_value	8	82	208
col	non_recov_value	8	90	216
item	501	poreqdpg.m	using_da0512
col	product_group_a	11	15	224
col	product_group_b	11	26	235
col	product_group_c	11	37	246
col	product_group_d	11	48	257
col	product_group_e	11	59	268
col	product_group_f	11	70	279
item	1211	poreqdiv.m	using_da0940
col	vat_code	4	15	290
col	vat_inc	2	19	294

def	414	posched.m	135	346
item	415	poschad.m	using_da0238
col	del_addr_code	11	11	0
item	454	poschx1.m	using_da0361
col	consolidated	2	11	11
col	location	11	13	13
item	552	poschdc.m	using_da0534_alias
default	fxdefault_poschdc
col	payment_terms	5	11	24
col	delivery_terms	11	16	29
col	cross_references	55	27	40
col	complete	1	82	95
col	suspended_reason	11	83	96
col	print_status	1	94	107
col	last_activity_date	4	95	108
col	contract_rate	8	99	112
item	907	poschede.m	using_da0659&using_da0534_alias
col	exrate1	8	11	120
col	exrate2	8	19	128
col	exop1	2	27	136
col	exop2	2	29	138
item	1072	poschad2.m	using_da0769
col	del_addr_source	2	11	140
col	del_addr_name	34	13	142
col	del_addr_line[0]	34	47	176
col	del_addr_line[1]	34	81	210
col	del_addr_line[2]	34	115	244
col	del_addr_line[3]	34	149	278
col	del_addr_line[4]	34	183	312
