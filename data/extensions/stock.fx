# Extension definitions: stock records, warehouses, stock history, stock queue.
# Format: README in this folder. Fields are separated by tabs.


def	8	stock.m	1734	343
item	153	stockr.m	using_rb|using_da0476
col	model_number	11	24	0
item	194	stockt.m	using_legal_paper_india
default	fxdefault_stockt
fill	24	text	"N"
col	excise_included	2	24	11
col	excise_type	11	26	13
col	use_type	11	37	24
item	480	stockxpg.m	using_da0512|using_da0658|using_da0533|using_da0263
col	stanald	11	24	35
col	stanale	11	35	46
col	stanalf	11	46	57
col	delivery_qty_tol	31	57	68
col	call_off_qty_tol	31	88	115
col	consumer_unit	11	119	148
item	507	stockvc.m	using_da0483
col	assess_value	8	24	99
item	551	stockrs.m	using_da0481
col	reserved_qty	8	24	107
item	601	stockf.m	using_da0476
col	fa_integration	2	24	146
item	629	stkvax.m	using_da0199
col	plan	22	24	159
col	approved	2	46	181
col	revision	12	48	183
col	percent	8	60	195
col	batpass	8	68	203
col	qtypass	8	76	211
item	829	stocksu.m	using_da0650
col	stesupdt	10	24	219
col	stsup2	24	34	229
col	stsup2dt	10	58	253
col	stesup2dt	10	68	263
item	832	stockpr.m	using_bm_prpost
col	material_category	12	24	273
item	1000	stockex.m	using_da0740
col	exp_days	8	24	321
item	889	stockar.m	using_da0551_alias
col	orig_stkey	23	24	285
item	1090	stockwp.m	yes:WP_INSTAL
col	recover	2	24	308
col	structure	11	26	310
item	1153	stockrv.m	using_pr_da0558
col	proj_res_qty	8	24	329
col	po_review	2	32	337
col	so_review	2	34	339
col	wo_review	2	36	341

def	15	stkwh.m	669	39
item	310	stkwhmt.m	using_da0398
default	fxdefault_stkwhmt
fill	4	text	"   "
fill	8	text	"        "
fill	17	text	" "
col	currency	4	4	0
col	company	9	8	4
col	central_local	2	17	13
col	value_dp	4	19	15
item	1014	stkwhus.m	using_da0263
col	address_code	11	4	19
item	1078	stkwhwp.m	yes:WP_INSTAL
col	packing_company	9	4	30

def	65	stque.m	388	184
item	448	stquea.m	using_da0545|using_da0405
default	fxdefault_stquea
col	lotno	10	30	0
col	pallet_number	21	40	10
col	status_code	11	61	50
col	stock_held_flag	2	72	61
col	held_reason_code	11	74	63
item	519	stquet.m	using_da0526
col	txntime	11	30	31
item	547	stqmmi.m	using_da0515
col	cost_for_customs	8	30	42

def	319	stkhst.m	330	142
item	320	stkhstc.m	using_da0398
default	fxdefault_stkhstc
fill	36	text	"        "
fill	61	text	"   "
fill	65	text	" "
col	company	9	36	0
col	transfer_price	8	45	9
col	transfer_price_loc	8	53	17
col	currency	4	61	25
col	invoice_status	2	65	29
item	520	stkhstt.m	using_da0526|using_da0405
col	txntime	12	36	31
col	pallet_number	21	48	43
item	949	sthsts.m	using_da0702
default	fxdefault_sthsts
col	nett_price	8	36	64
col	gross_price	8	44	72
col	nvat_amount	8	52	80
col	nvat_rate	8	60	88
col	svat_amount	8	68	96
col	svat_rate	8	76	104
col	tot_vat	8	84	112
item	1156	stkhstsr.m	using_pr_da0558
col	project_code	22	36	120

def	652	astock.m	1734	343
item	653	astockr.m	using_rb|using_da0476
col	model_number	11	24	0
item	654	astockt.m	using_legal_paper_india
col	excise_included	2	24	11
col	excise_type	11	26	13
col	use_type	11	37	24
item	883	astxpg.m	using_da0512|using_da0658
col	stanald	11	24	35
col	stanale	11	35	46
col	stanalf	11	46	57
col	delivery_qty_tol	31	57	68
col	call_off_qty_tol	31	88	115
col	consumer_unit	11	119	148
item	884	astvc.m	using_da0483
col	assess_value	8	24	99
item	885	astrs.m	using_da0481
col	reserved_qty	8	24	107
item	886	astf.m	using_da0476
col	fa_integration	2	24	146
item	887	astvax.m	using_da0199
col	plan	22	24	159
col	approved	2	46	181
col	revision	12	48	183
col	percent	8	60	195
col	batpass	8	68	203
col	qtypass	8	76	211
item	888	astsu.m	using_da0650
col	stesupdt	10	24	219
col	stsup2	24	34	229
col	stsup2dt	10	58	253
col	stesup2dt	10	68	263
item	660	astckpr.m	using_bm_prpost
col	material_category	12	24	273
item	890	astkar.m	using_da0551_alias
col	orig_stkey	23	24	285
item	1091	astkwp.m	yes:WP_INSTAL
col	recover	2	24	308
col	structure	11	26	310
item	1153	stockrv.m	using_pr_da0558
col	proj_res_qty	8	24	329
col	po_review	2	32	337
col	so_review	2	34	339
col	wo_review	2	36	341
