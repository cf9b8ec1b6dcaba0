#!/usr/bin/python3
"""Independent check of the scoring run.

Reads an exam's raw files (the dBASE card and roster tables, "정답.dat",
"등급컷.dat" and the card layout ini), scores the exam from the written rules
of marking, ranking and grading, and compares every number with the dump the
program wrote (same line format as below). Exit status 0 when they agree.

usage: check_scores.py EXAM_FOLDER ROSTER_DBF SETUP_INI GRADE DUMP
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
    return out


def main():
    folder, roster, setup, grade, dump = sys.argv[1:6]
    expected = score(folder, roster, setup, int(grade))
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
    return 0


if __name__ == '__main__':
    sys.exit(main())
