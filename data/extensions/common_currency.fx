# Extension definitions: common tables and currency conversion.
# Format: README in this folder. Fields are separated by tabs.


def	59	ceaddr.m	429	14
item	1012	ceaddru.m	using_da0263
col	geo_code	12	11	0
col	in_city_ind	2	23	12

def	66	cencur.m	112	33
item	892	cencure.m	using_da0659
default	fxdefault_cencure
fill	30	text	"N"
fill	36	text	"N"
fill	38	text	"N"
col	currency_pair_key	7	11	0
col	significant_digits	4	18	7
col	cross_currency	4	22	11
col	cross_date	4	26	15
col	fixed_indicator	2	30	19
col	fixed_date	4	32	21
col	sub_denomination	2	36	25
col	obsolete_indicator	2	38	27
col	price_decplaces	4	40	29

def	191	ceexcod.m	74	58
item	868	cesurch.m	using_da0690
col	surcharge	8	4	0
col	sur_description	31	12	8
col	sur_gl_code	17	43	39
col	sur_perc_ind	2	60	56

def	224	cevatrg.m	280	42
item	475	cevatrgi.m	using_da0370
col	trans_item	11	55	0
col	second_ref	11	66	11
item	910	cevatrge.m	using_da0659
col	exrate1	8	55	22
col	exrate2	8	63	30
col	exop1	2	71	38
col	exop2	2	73	40

def	525	cestaxa.m	71	28
item	934	cestaxaa.m	using_da0460_da0525
col	inv_amountf	8	11	0
col	tax_amountf	8	19	8
col	ex_rate	8	27	16
col	curr_code	4	35	24

def	537	cewtaxa.m	84	28
item	935	cewtaxaa.m	using_da0460_da0525
col	inv_amountf	8	11	0
col	tax_amountf	8	19	8
col	ex_rate	8	27	16
col	curr_code	1	35	24

def	924	cecurtab.m	120	120
rowkey	KeysCURRTB	nocopy
item	924	cecurtab.m	always
col	active	2	21	21
col	gl_table	2	23	23
col	conv_types	6	25	25
col	table_sel_danum	5	31	31
col	table_sel_key	11	36	36
col	sel_range_len	4	47	47
col	row_sel_type	2	51	51
col	row_sel_table	21	53	53
col	row_sel_column	21	74	74
col	row_sel_offset	4	95	95
col	row_sel_length	4	99	99
col	archive_file	11	103	103
col	multi_comp	2	114	114
col	read_index	4	116	116

def	925	cecurcol.m	110	111
rowkey	KeysCURRC	nocopy
item	925	cecurcol.m	always
col	column_type	2	41	42
col	conv_types	6	43	44
col	col_array_start	4	49	50
col	col_array_end	4	53	54
col	value_qual_type	2	57	58
col	value_qualifier	41	59	60
col	curr_round_type	2	100	101
col	col_arr_start_ansi	4	102	103
col	col_arr_end_ansi	4	106	107

def	926	cecurjn.m	96	98
rowkey	KeysCURRJ	nocopy
item	926	cecurjn.m	always
col	join_table	21	44	46
col	join_key_start_col	21	65	67
col	join_key_len	4	86	88
col	join_key_index	4	90	92
col	omjoin	2	94	96

def	927	cecuraud.m	320	305
rowkey	KeysCURRA	nocopy
item	927	cecuraud.m	always
move	MoveCURRA
col	audit_level	2	206	191
col	column_type	2	208	193
col	orig_code	21	210	195
col	new_code	21	231	216
col	orig_value	8	252	237
col	new_value	8	260	245
col	conv_user	9	268	253
col	conv_date	9	277	262
col	conv_time	9	286	271
col	conv_result	4	295	280
col	conv_message	21	299	284

def	928	cecurfnc.m	73	75
rowkey	KeysCURRF	nocopy
item	928	cecurfnc.m	always
col	conv_types	6	44	46
col	function_type	2	50	52
col	function_name	21	52	54

def	929	cecurfnd.m	64	64
rowkey	KeysCURRD	nocopy
item	929	cecurfnd.m	always
col	function_type	2	21	21
col	description	41	23	23

def	930	cecurblh.m	77	78
rowkey	KeysCURRBH	nocopy
item	930	cecurblh.m	always
col	balance_column	21	24	25
col	col_array_start	4	45	46
col	col_array_end	4	49	50
col	conv_types	6	53	54
col	scope	2	59	60
col	method	2	61	62
col	key_length	4	63	64
col	curr_round_type	2	67	68
col	col_arr_start_ansi	4	69	70
col	col_arr_end_ansi	4	73	74

def	931	cecurbld.m	106	108
rowkey	KeysCURRBD	nocopy
item	931	cecurbld.m	always
col	sum_table	21	44	46
col	sum_column	21	65	67
col	add_only_once	2	86	88
col	col_array_start	4	88	90
col	col_array_end	4	92	94
col	col_arr_start_ansi	4	96	98
col	col_arr_end_ansi	4	100	102
col	sum_operator	2	104	106

def	1021	cecucod.m	75	75
rowkey	-	copy
item	1021	cecucod.m	always

def	1022	cecutyp.m	37	37
rowkey	-	copy
item	1022	cecutyp.m	always

def	1023	cecuop.m	9	10
rowkey	KeysCURRPAIR	nocopy
item	1023	cecuop.m	always
col	currconv	2	7	8

def	1024	cecupai.m	27	28
rowkey	KeysCURRPAIR	nocopy
item	1024	cecupai.m	always
col	significant_digits	4	7	8
col	cross_currency	4	11	12
col	cross_date	4	15	16
col	fixed_indicator	2	19	20
col	fixed_date	4	21	22
col	sub_denomination	2	25	26

def	1025	cheqlan.m	45	45
rowkey	-	copy
item	1025	cheqlan.m	always
