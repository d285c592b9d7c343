# Extension definitions: audit key, audit value, audit note and archive control tables (row-key mode).
# Format: README in this folder. Fields are separated by tabs.


def	165	ceaukon.m	63	738
rowkey	KeysCEAUK1	nocopy
item	165	ceaukon.m	always

def	166	ceauktw.m	85	738
rowkey	KeysCEAUK2	nocopy
item	166	ceauktw.m	always

def	167	ceaukth.m	99	738
rowkey	KeysCEAUK3	nocopy
item	167	ceaukth.m	always

def	168	ceaukfo.m	121	738
rowkey	KeysCEAUK4	nocopy
item	168	ceaukfo.m	always

def	169	ceaukfi.m	121	738
rowkey	KeysCEAUK5	nocopy
item	169	ceaukfi.m	always

def	170	ceauksi.m	121	738
rowkey	KeysCEAUK6	nocopy
item	170	ceauksi.m	always

def	171	ceaukse.m	144	738
rowkey	KeysCEAUK7	nocopy
item	171	ceaukse.m	always
move	MoveCEAUK7

def	172	ceaukei.m	167	738
rowkey	KeysCEAUK8	nocopy
item	172	ceaukei.m	always
move	MoveCEAUK8

def	173	ceauvf.m	99	204
rowkey	KeysCEAUVF	nocopy
item	173	ceauvf.m	always
move	MoveCEAUVF

def	174	ceauvm.m	195	204
rowkey	KeysCEAUVM	nocopy
item	174	ceauvm.m	always
move	MoveCEAUVM

def	175	ceauvc.m	100	204
rowkey	KeysCEAUVC	nocopy
item	175	ceauvc.m	always
move	MoveCEAUVC

def	176	ceauvo.m	120	204
rowkey	KeysCEAUVO	nocopy
item	176	ceauvo.m	always
move	MoveCEAUVO

def	177	ceaunot.m	170	171
rowkey	KeysCEAUNOT	nocopy
item	177	ceaunot.m	always
col	notes_type	4	33	34
col	notes_code	11	37	38
col	notes_text	122	48	49

def	187	cearc.m	124	124
rowkey	KeysCEAH	nocopy
item	187	cearc.m	always
col	archive_path	31	70	70
col	archive_user	9	101	101
col	archive_time	4	110	110
col	completed	2	114	114
col	rows_written	4	116	116
col	rows_missed	4	120	120
