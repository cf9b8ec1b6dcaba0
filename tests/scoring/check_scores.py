#!/usr/bin/python3
"""Independent check of the scoring run.

Reads an exam's raw files (the dBASE card and roster tables, "정답.dat",
"등급컷.dat" and the card layout ini), scores the exam from the written rules
of marking, ranking and grading, and compares every number with the dump the
program wrote (same line format as below). Exit status 0 when they agree.

usage: check_scores.py EXAM_FOLDER ROSTER_DBF SETUP_INI GRADE DUMP [WORKBOOKS...]

WORKBOOKS, each given as KIND=PATH, are also recomputed cell by cell from
the written rules and compared with what xlrd or openpyxl read:
  items=PATH.xls       the item-analysis workbook
  cuts=PATH.xls        the grade-cut workbook
  cards=FOLDER         the report-card folder; with title=TEXT the cards'
                       title and step=N every N-th card only (default 1)
"""
import math
import os
import struct
import sys

from dbfread import DBF

SUBJECTS = [101, 111, 112, 201, 211, 212, 213, 301, 401, 411, 412, 413, 414, 415, 416, 417, 418,
            420, 419, 421, 422, 423, 424, 425, 426, 427, 428, 429]
STANINE = [0, 400, 1100, 2300, 4000, 6000, 7700, 8900, 9600, 10000]
ABSOLUTE = [10001, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 0]
NO_FLOOR = 9999999
CODES = 2000
SHORT_ANSWERS = set(range(15, 22)) | {28, 29}
NAMES = dict(zip(SUBJECTS, [
    '국어', '화법과작문', '언어와매체', '수학', '확률과통계', '미적분', '기하', '영어', '한국사', '통합사회',
    '통합과학', '생활과윤리', '윤리와사상', '한국지리', '세계지리', '동아시아사', '세계사', '경제', '정치와법',
    '사회문화', '물리학1', '화학1', '생명과학1', '지구과학1', '물리학2', '화학2', '생명과학2', '지구과학2']))


def atol(b):
    """The number at the start of a byte text, as the C runtime's atol reads it;
    0 when it does not fit in 32 bits."""
    i = 0
    while i < len(b) and b[i] in b' \t\n\v\f\r':
        i += 1
    neg = False
    if i < len(b) and b[i] in b'+-':
        neg = b[i:i + 1] == b'-'
        i += 1
    v = 0
    while i < len(b) and 48 <= b[i] <= 57:
        v = v * 10 + b[i] - 48
        i += 1
    v = -v if neg else v
    return v if -2**31 <= v < 2**31 else 0


def choices(b):
    i = 0
    while i < len(b) and b[i] in b' \t\n\v\f\r':
        i += 1
    if i < len(b) and b[i] in b'+-':
        i += 1
    s = set()
    while i < len(b) and 48 <= b[i] <= 57:
        s.add(b[i])
        i += 1
    return s


def cut_cp949(b, n):
    """At most n bytes, never ending inside a two-byte character."""
    pos = 0
    while pos < len(b):
        step = 2 if 0x81 <= b[pos] <= 0xFE and pos + 1 < len(b) else 1
        if pos + step > n:
            break
        pos += step
    return b[:pos]


def round_div(a, b):
    if b == 0:
        return 0
    q = a * 10
    q = abs(q) // abs(b) * (1 if (q >= 0) == (b > 0) else -1)
    q += 5
    return abs(q) // 10 * (1 if q >= 0 else -1)


def round_div_real(x, n):
    if n == 0:
        return 0
    return math.trunc((10.0 * x / n + 5) * 0.1)


def extract_fields(line, sep, count):
    """Fields 1..count of a separated byte line; CR and LF belong to no field."""
    fields = [b''] * count
    cur = bytearray()
    k = 0
    for ch in line:
        if ch in (13, 10):
            continue
        if ch == sep:
            if k < count:
                fields[k] = bytes(cur)
            k += 1
            cur = bytearray()
            if k >= count:
                return fields
            continue
        cur.append(ch)
    if k < count:
        fields[k] = bytes(cur)
    return fields


def load_keys(path):
    keys = {}
    if not os.path.isfile(path):
        return keys
    data = open(path, 'rb').read()
    for c in range(1, CODES):
        off = (c - 1) * 724
        rec = data[off:off + 724]
        if len(rec) < 724:
            rec = b''
        texts, points, methods = [], [], []
        for q in range(45):
            if rec:
                raw = rec[q * 11:q * 11 + 11].split(b'\0')[0]
                texts.append(cut_cp949(raw, 10).rstrip(b' '))
                points.append(struct.unpack_from('<i', rec, 496 + 4 * q)[0])
                methods.append(struct.unpack_from('<b', rec, 676 + q)[0])
            else:
                texts.append(b'')
                points.append(0)
                methods.append(0)
        total = sum(p for t, p in zip(texts, points) if t)
        keys[c] = (texts, points, methods, total)
    return keys


def load_cuts(path):
    table = {}
    if not os.path.isfile(path):
        return table
    data = open(path, 'rb').read()
    pos = 0
    while pos < len(data):
        # read as fgets with a 255-byte buffer reads it
        end = pos
        while end < len(data) and end - pos < 254 and data[end] != 10:
            end += 1
        if end < len(data) and data[end] == 10 and end - pos < 254:
            end += 1
        line = data[pos:end]
        pos = end
        f = extract_fields(line, 44, 11)
        code = atol(f[0])
        if not 1 <= code <= 999:
            continue
        row = [10100] + [max(-2**31, min(2**31 - 1, atol(f[g + 1]) * 100)) for g in range(1, 10)]
        if any(row[1:]):
            table[code] = row
    return table


def read_table(path, key_fields):
    """Undeleted records in record order, raw field bytes, then stably sorted by the key."""
    if not os.path.isfile(path):
        return []
    recs = [dict(r) for r in DBF(path, raw=True, ignore_missing_memofile=True)]
    recs.sort(key=lambda r: b''.join(r[f] for f in key_fields))
    return recs


def read_setup(path, key):
    if not os.path.isfile(path):
        return 0
    for line in open(path, 'rb').read().split(b'\n'):
        k, _, v = line.strip(b'\r').partition(b'=')
        if k.strip().lower() == key.encode():
            return atol(v)
    return 0


def partition_sort(keys, entries, lo, n, before, insertion_below):
    """The partition sort of the class order (ties end as its steps leave them)."""
    while n >= 2:
        if n < insertion_below:
            for k in range(lo + 1, lo + n):
                key, entry = keys[k], entries[k]
                j = k
                while j > lo and not before(keys[j - 1], key):
                    keys[j], entries[j] = keys[j - 1], entries[j - 1]
                    j -= 1
                keys[j], entries[j] = key, entry
            return
        pivot = keys[lo + n // 2]
        i, j = lo - 1, lo + n
        while True:
            i += 1
            while before(keys[i], pivot):
                i += 1
            j -= 1
            while before(pivot, keys[j]):
                j -= 1
            if i >= j:
                break
            keys[i], keys[j] = keys[j], keys[i]
            entries[i], entries[j] = entries[j], entries[i]
        split = i - lo
        partition_sort(keys, entries, lo, split, before, insertion_below)
        lo, n = i, n - split


def standard_score(raw, mean, sd, code):
    if raw < 0:
        return 0
    z = (raw / 100.0 - mean / 100.0) / (sd / 100.0) if sd != 0 else 0.0
    s = 50 + 10 * z if code >= 410 else 100 + 20 * z
    return round_div(math.floor(s * 1000), 10)


def mark(slot, q, key, method, answer):
    if slot == 1 and q in SHORT_ANSWERS:
        if not key:
            return 0
        return 1 if atol(key) == atol(answer) else 2
    a = atol(key)
    if a == 0:
        return 0
    b = atol(answer)
    if b > 0:
        if method == 2:
            ok = True
        elif method == 0:
            ok = a == b
        else:
            ca, ck = choices(answer), choices(key)
            ok = bool(ca) and ca <= ck
    else:
        ok = method == 2
    return 1 if ok else 2


def new_student(cls, num):
    return {'class': cls, 'num': num, 'track': 0, 'name': '', 'code': [0] * 6, 'absent': [1] * 6,
            'scored': [0] * 6, 'raw': [0] * 6, 'answers': [[b''] * 45 for _ in range(6)],
            'verdict': [[0] * 45 for _ in range(6)], 'image': [''] * 6, 'rank': [0] * 6,
            'ties': [0] * 6, 'std': [0] * 6, 'pct': [0] * 6, 'grade': [0] * 6, 'cut': [0] * 6}


def name_of(irum):
    return cut_cp949(irum, 20).rstrip(b' ').decode('cp949', 'replace')


def score(folder, roster_path, setup_path, grade):
    keys = load_keys(os.path.join(folder, '정답.dat'))
    cuts = load_cuts(os.path.join(folder, '등급컷.dat'))
    cards = [r for r in read_table(os.path.join(folder, 'omr.dbf'), ['KYOSI', 'BAN', 'BUNHO'])
             if atol(r['KYOSI']) != 0]
    roster = read_table(roster_path, ['BAN', 'BUNHO'])
    korean_elective = read_setup(setup_path, 'yh_col_3_1') != 0

    roster_first = {}
    for r in roster:
        roster_first.setdefault(r['BAN'] + r['BUNHO'], r)

    students, held = [], {}
    for p in range(5):
        for c in cards:
            if atol(c['KYOSI']) != p + 1:
                continue
            cls, num = atol(c['BAN']), atol(c['BUNHO'])
            key = b'%02d%02d' % (cls, num)
            if key not in held:
                st = new_student(cls, num)
                r = roster_first.get(key)
                if r is not None:
                    st['track'] = atol(r['KYE'])
                    st['name'] = name_of(r['IRUM'])
                held[key] = len(students)
                students.append(st)
            st = students[held[key]]
            st['image'][p] = cut_cp949(c['IMAGE1'], 50).rstrip(b' ').decode('cp949', 'replace')
            st['code'][p] = 100 * (p + 1) + 1
            st['absent'][p] = 0
            if grade == 3:
                if p == 0 and korean_elective:
                    st['code'][0] = atol(c['YHYUNG']) + 110
                if p == 1:
                    st['code'][1] = atol(c['YHYUNG']) + 210
                if p == 4:
                    st['absent'][4], st['code'][4], st['absent'][5], st['code'][5] = 1, 0, 1, 0
                    if atol(c['GWA1']) != 0:
                        st['code'][4], st['absent'][4] = atol(c['GWA1']) + 412, 0
                    if atol(c['GWA2']) != 0:
                        st['code'][5], st['absent'][5] = atol(c['GWA2']) + 412, 0
            fields = [f[:10] for f in extract_fields(c['MUNHANG'], 44, 45)]
            if p != 4:
                st['answers'][p] = fields
                st['verdict'][p] = [0] * 45
            else:
                st['answers'][4] = fields[:20] + [b''] * 25
                st['answers'][5] = fields[20:40] + [b''] * 25
                st['verdict'][4] = [0] * 45
                st['verdict'][5] = [0] * 45

    card_keys = {c['KYOSI'] + c['BAN'] + c['BUNHO'] for c in cards}
    for r in roster:
        if any((b'%d' % t) + r['BAN'] + r['BUNHO'] in card_keys for t in range(1, 6)):
            continue
        st = new_student(atol(r['BAN']), atol(r['BUNHO']))
        st['track'] = atol(r['KYE'])
        st['name'] = name_of(r['IRUM'])
        students.append(st)

    takers, sumraw = [0] * CODES, [0] * CODES
    qstats = {}
    blank_key = ([b''] * 45, [0] * 45, [0] * 45, 0)
    for st in students:
        for s in range(6):
            c = st['code'][s]
            if c <= 0:
                continue
            takers[c] += 1
            st['scored'][s] = 1
            texts, points, methods, _ = keys.get(c, blank_key)
            for q in range(45):
                v = mark(s, q, texts[q], methods[q], st['answers'][s][q])
                st['verdict'][s][q] = v
                if v == 0:
                    continue
                resp, corr = qstats.get((c, q), (0, 0))
                if v == 1:
                    st['raw'][s] += points[q]
                    sumraw[c] += points[q]
                    corr += 1
                qstats[(c, q)] = (resp + 1, corr)

    ranked = 0
    for st in students:
        st['nocard'] = 0 if any(st['scored']) else 1
        ranked += 1 - st['nocard']

    for c in SUBJECTS:
        listed = {}
        for i, st in enumerate(students):
            for s in range(6):
                if st['code'][s] == c:
                    listed[i] = s
        items = sorted(listed.items(), key=lambda kv: -students[kv[0]]['raw'][kv[1]])
        pos = 0
        while pos < len(items):
            raw = students[items[pos][0]]['raw'][items[pos][1]]
            end = pos
            while end < len(items) and students[items[end][0]]['raw'][items[end][1]] == raw:
                end += 1
            for i, s in items[pos:end]:
                students[i]['rank'][s] = pos + 1
                students[i]['ties'][s] = end - pos
            pos = end

    mean = [round_div_real(sumraw[c], takers[c]) if takers[c] > 0 else 0 for c in range(CODES)]
    sq = [0] * CODES
    for st in students:
        for s in range(6):
            c = st['code'][s]
            if st['scored'][s] and c > 0:
                sq[c] += (st['raw'][s] - mean[c]) ** 2
    sd = [0] * CODES
    for c in range(CODES):
        if takers[c] >= 2:
            v = math.trunc(sq[c] / (takers[c] - 1))
            sd[c] = math.trunc(math.sqrt(v) + 0.5)

    floors = {'D': {}, 'C': {}}

    def floor(kind, c, g, raw, std, pct):
        f = floors[kind].get((c, g))
        if f is None or f[0] >= raw:
            floors[kind][(c, g)] = (raw, std, pct)

    for st in students:
        for s in range(6):
            if not st['scored'][s]:
                continue
            c, raw = st['code'][s], st['raw'][s]
            std = standard_score(raw, mean[c], sd[c], c) if sd[c] != 0 else 0
            st['std'][s] = max(std, 0)
            ties, rank = st['ties'][s], st['rank'][s]
            w = round_div_real((ties - 1) * 10000, 2) if ties >= 2 else 0
            share = min(round_div_real(rank * 10000 + w, takers[c]), 10000)
            if s in (2, 3):
                g = next((g for g in range(1, 10) if ABSOLUTE[g - 1] > raw >= ABSOLUTE[g]), 0)
            else:
                g = next((g for g in range(1, 10) if STANINE[g - 1] < share <= STANINE[g]), 0)
            st['grade'][s] = g
            st['pct'][s] = 10000 - share
            if g:
                floor('D', c, g, raw, st['std'][s], st['pct'][s])
            row = cuts.get(c, [0] * 10)
            cg = 0
            for g in range(1, 10):
                if row[g - 1] > raw >= row[g]:
                    cg = g
            st['cut'][s] = cg
            if cg:
                floor('C', c, cg, raw, st['std'][s], st['pct'][s])

    texts = [b'%02d%02d' % (st['class'], st['num']) for st in students]
    order = list(range(len(students)))
    partition_sort(texts, order, 0, len(students), lambda a, b: a < b, 10)

    out = []
    for i, st in enumerate(students):
        out.append('S\t%d\t%d\t%d\t%d\t%s\t%d' % (i, st['class'], st['num'], st['track'], st['name'], st['nocard']))
        for s in range(6):
            out.append('L\t%d\t%d\t' % (i, s) + '\t'.join(str(x) for x in (
                st['code'][s], st['absent'][s], st['scored'][s], st['raw'][s], st['rank'][s], st['ties'][s],
                st['std'][s], st['pct'][s], st['grade'][s], st['cut'][s])) + '\t' + st['image'][s])
            out.append('A\t%d\t%d\t%s' % (i, s, '|'.join(a.decode('cp949', 'replace') for a in st['answers'][s])))
            out.append('V\t%d\t%d\t%s' % (i, s, ''.join(str(v) for v in st['verdict'][s])))
    for c in range(CODES):
        if takers[c]:
            out.append('T\t%d\t%d\t%d\t%d\t%d' % (c, takers[c], sumraw[c], mean[c], sd[c]))
    for (c, q) in sorted(qstats):
        resp, corr = qstats[(c, q)]
        if c < CODES:
            out.append('Q\t%d\t%d\t%d\t%d\t%d' % (c, q, resp, corr, round_div(corr * 100, resp)))
    for kind in 'DC':
        for (c, g) in sorted(floors[kind]):
            out.append('F\t%s\t%d\t%d\t%d\t%d\t%d' % ((kind, c, g) + floors[kind][(c, g)]))
    for c in range(1, CODES):
        if c in keys and keys[c][3] > 0:
            out.append('K\t%d\t%d' % (c, keys[c][3]))
    for c in sorted(cuts):
        out.append('G\t%d\t%s' % (c, ' '.join(str(x) for x in cuts[c])))
    out.append('R\t%d' % ranked)
    out.append('O\t' + ' '.join(str(i) for i in order))
    state = {'students': students, 'keys': keys, 'qstats': qstats, 'floors': floors, 'takers': takers,
             'mean': mean, 'order': order}
    return out, state


def round_div_away(a, b):
    """round_div mirrored for negative numerators (half away from zero), as the
    program rounds difficulty and discrimination: -300 / 3 is -100, not -99."""
    return -round_div(-a, b) if a < 0 else round_div(a, b)


def answer_class(b):
    """Exactly one digit 1-5 (blanks aside) is that choice; empty or blank is
    blank (6); anything else, repeated digits included, is other (7)."""
    t = b.replace(b' ', b'')
    if not t:
        return 6
    return t[0] - 48 if len(t) == 1 and 49 <= t[0] <= 53 else 7


class Mismatch(Exception):
    pass


def same(where, got, want):
    if isinstance(want, (int, float)) and isinstance(got, (int, float)):
        ok = abs(got - want) < 1e-9
    else:
        ok = got == want
    if not ok:
        raise Mismatch('%s: workbook %r, checker %r' % (where, got, want))


def check_items(state, path):
    import xlrd
    students, keys = state['students'], state['keys']
    codes = [c for c in range(1, CODES) if c in keys and keys[c][3] > 0 and c in NAMES]
    book = xlrd.open_workbook(path)
    if not codes:
        return 0
    same('sheets', book.sheet_names(), [NAMES[c] for c in codes])
    cells = 0
    for k, c in enumerate(codes):
        sheet = book.sheet_by_index(k)
        texts = keys[c][0]
        entries, raws = [], []
        for i, st in enumerate(students):
            for s in range(6):
                if st['scored'][s] and st['code'][s] == c:
                    entries.append(i * 10 + s)
                    raws.append(st['raw'][s])
        n = len(entries)
        if n == 0:
            continue
        partition_sort(raws, entries, 0, n, lambda a, b: a > b, 0)
        size27, size50 = round_div(27 * n, 100), round_div(50 * n, 100)
        same('%s title' % NAMES[c], sheet.cell_value(0, 0), NAMES[c] + ' 문항분석표')
        for q in range(45):
            if not texts[q]:
                continue
            counts = [[0] * 4 for _ in range(3)]
            ch = [[0] * 9 for _ in range(3)]
            if atol(texts[q]) != 0:
                for p, e in enumerate(entries):
                    st, s = students[e // 10], e % 10
                    g = 0 if p < size27 else (1 if p < n - size27 else 2)
                    counts[0 if st['verdict'][s][q] == 1 else 1][g] += 1
                    ch[0 if p < size50 else 1][answer_class(st['answers'][s][q])] += 1
            for g in range(3):
                counts[2][g] = counts[0][g] + counts[1][g]
            for row in range(2):
                counts[row][3] = sum(counts[row][:3])
            counts[2][3] = counts[0][3] + counts[1][3]
            for k2 in range(1, 8):
                ch[2][k2] = ch[0][k2] + ch[1][k2]
            for h in range(2):
                ch[h][8] = sum(ch[h][1:8])
            ch[2][8] = ch[0][8] + ch[1][8]
            right, wrong, blank = counts[0][3], counts[1][3], ch[2][6]
            rate = round_div(right * 100, right + wrong) if right + wrong else 0
            answered = right + wrong - blank
            diff = round_div_away((right - round_div(wrong, 4)) * 100, answered) if answered > 0 else 0
            disc = round_div_away((counts[0][0] - counts[0][2]) * 100, size27) if size27 > 0 else 0
            r = 3 * q + 3
            where = '%s question %d' % (NAMES[c], q + 1)
            same(where + ' key', sheet.cell_value(r, 1), texts[q].decode('cp949', 'replace'))
            for row in range(3):
                for g in range(4):
                    same(where + ' count %d,%d' % (row, g), sheet.cell_value(r + row, 3 + g), counts[row][g])
                for k2 in range(1, 9):
                    same(where + ' class %d,%d' % (row, k2), sheet.cell_value(r + row, 10 + k2), ch[row][k2])
            same(where + ' rate', sheet.cell_value(r, 7), rate / 100)
            same(where + ' difficulty', sheet.cell_value(r, 8), diff / 100)
            same(where + ' discrimination', sheet.cell_value(r, 9), disc / 100)
            cells += 1 + 12 + 24 + 3
    return cells


def check_cuts(state, path):
    import xlrd
    keys, floors = state['keys'], state['floors']
    book = xlrd.open_workbook(path)
    cells = 0
    for n, kind in enumerate('DC'):
        sheet = book.sheet_by_index(n)
        k = 0
        for c in SUBJECTS:
            if c not in keys or keys[c][3] <= 0:
                continue
            e = 3 * k + 1
            same('cuts %s %d name' % (kind, c), sheet.cell_value(e, 0), NAMES[c][:20])
            for g in range(1, 10):
                f = floors[kind].get((c, g))
                if f is None:
                    continue
                raw, std, pct = f
                same('cuts %s %d grade %d' % (kind, c, g), [sheet.cell_value(e + i, g + 1) for i in range(3)],
                     [raw // 100, std // 100, '%d%%' % (pct // 100)])
                cells += 3
            k += 1
        same('cuts %s rows' % kind, sheet.nrows, 1 + 3 * max(k, 1))
    return cells


GRID = [[(9, 0, 25), (13, 25, 20)], [(18, 0, 25), (22, 25, 5)], [(27, 0, 25), (31, 25, 20)],
        [(36, 0, 20)], [(41, 0, 20)], [(46, 0, 20)]]


def check_cards(state, folder, title, step, grade):
    import openpyxl
    students, qstats, takers, mean = state['students'], state['qstats'], state['takers'], state['mean']
    cells = cards = 0
    listed = [i for i in state['order'] if any(students[i]['scored'])]
    for n, i in enumerate(listed):
        if n % step:
            continue
        st = students[i]
        name = st['name'].replace(' ', '')
        safe = ''.join('_' if ch in '/\\:*?"<>|' or ord(ch) < 32 else ch for ch in name)
        path = os.path.join(folder, '%d%02d%02d_%s_성적표.xlsx' % (grade, st['class'], st['num'], safe))
        ws = openpyxl.load_workbook(path).worksheets[0]
        want = {(2, 2): title, (5, 3): st['track'], (5, 4): st['class'], (5, 6): st['num'], (5, 8): name}
        for s in range(6):
            c = st['code'][s]
            known = 0 < c < CODES
            if st['scored'][s]:
                L = 7 * s + 10
                want[(L - 1, 2)] = '[%s 영역]' % NAMES.get(c, '')
                want[(L, 3)] = '%d / 100' % (st['raw'][s] // 100)
                if s != 2:
                    want[(L + 1, 3)] = '%d / 200' % (st['std'][s] // 100)
                want[(L + 2, 3)] = st['grade'][s]
                want[(L + 3, 3)] = '%d%%' % (st['pct'][s] // 100)
                want[(L + 4, 3)] = '%d / %d' % (st['rank'][s], takers[c] if known else 0)
                want[(L + 2, 11)] = st['raw'][s] // 100
                want[(L + 4, 11)] = (mean[c] if known else 0) // 100
            if c != 0:
                for row, first, count in GRID[s]:
                    for k in range(count):
                        q = first + k
                        resp, corr = qstats.get((c, q), (0, 0))
                        want[(row, 15 + k)] = st['answers'][s][q].decode('cp949', 'replace')
                        want[(row + 1, 15 + k)] = {1: 'O', 2: 'X'}.get(st['verdict'][s][q], ' ')
                        want[(row + 2, 15 + k)] = round_div(corr * 100, resp) / 100 if resp and known else 0
        for (r, col), v in want.items():
            got = ws.cell(r + 1, col + 1).value
            if got is None and v == '':
                got = ''
            same('%s (%d,%d)' % (os.path.basename(path), r, col), got, v)
        cells += len(want)
        cards += 1
    return cards, cells


def main():
    folder, roster, setup, grade, dump = sys.argv[1:6]
    books = dict(a.split('=', 1) for a in sys.argv[6:])
    expected, state = score(folder, roster, setup, int(grade))
    actual = open(dump, encoding='utf-8').read().split('\n')
    if actual and actual[-1] == '':
        actual.pop()
    for n, (e, a) in enumerate(zip(expected, actual)):
        if e != a:
            print('line %d differs\n checker: %r\n program: %r' % (n + 1, e, a))
            return 1
    if len(expected) != len(actual):
        print('line counts differ: checker %d, program %d' % (len(expected), len(actual)))
        return 1
    print('agree: %d lines, %d students' % (len(expected), sum(1 for l in expected if l.startswith('S\t'))))
    try:
        if 'items' in books:
            print('item analysis agrees: %d questions' % (check_items(state, books['items']) // 40))
        if 'cuts' in books:
            print('grade cuts agree: %d cells' % check_cuts(state, books['cuts']))
        if 'cards' in books:
            print('report cards agree: %d cards, %d cells' % check_cards(
                state, books['cards'], books.get('title', ''), int(books.get('step', '1')), int(grade)))
    except Mismatch as e:
        print(e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
