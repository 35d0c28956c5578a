"""Edits of a model file for scripts/reader-diff.sh: attribute values turned into edge forms
(numbers with signs, exponents, spaces and too many digits, lists with empty or extra pieces,
ids and enum names spelled otherwise), values taken from other attributes, attributes dropped,
and elements or lines repeated, dropped or swapped; one to six edits a file, and now and then
the file cut short.

    python3 mutate.py SOURCE OUT_DIR COUNT SEED
    python3 mutate.py --flows SOURCE OUT_DIR COUNT SEED

writes COUNT files named SOURCE's name.SEED.K into OUT_DIR. Small files take their edits from
the list of all their attributes; large ones (past 100 kB) at random places. With --flows, each
copy has a random flow graph instead of SOURCE's own, over SOURCE's building instructions:
groups and choices three levels deep, instruction nodes naming an instruction (some none, some
the same one as another), and dependencies between the nodes of a group, now and then to a
node elsewhere or to itself, so that some flows have cycles.
"""
import os
import random
import re
import sys

FLOATS = ['0', '-0', '1.', '.5', '+.5', '+1', '-1.5', '1e3', '1E-3', '1e40', '-1e40', '1e-50',
          '3.4028235e38', '3.4028236e38', '1.2345678', '12345678', '0.00000001', '00000001.5', '1.5 ',
          ' 1.5', '1,5', 'nan', 'NaN', 'inf', '-Infinity', '0x10', '1_0', '', ' ', '1.0000001', '9999999',
          '10000000', '0.1234567', '.', '-', '+', '1e', '1e+', '5e-324', '2.2250738585072014e-308',
          '\u0663', '1.5\t', '\t1', '-.0', '123456789012345678901234567890', '0.0000000001', '0.00000000001',
          '98765432.1', '16777217', '16777216.5', '0.1e1', '1.00000000000000000001', '-0.000', '000', '.0',
          '1e-400', '1e400', '0.9999999', '9999999.5']
INTS = ['0', '-0', '+5', ' 5', '5 ', '007', '2147483647', '2147483648', '-2147483648', '-2147483649',
        '999999999', '1000000000', '4294967296', '', '1.0', '1e2', '0x1F', '-1', '12a', '\u0663',
        '0000000000000000001', '-00', '+-1', '1 2']
IDS = ['', ' ', 'a b', ' x', 'x ', 'X', 'dup', '0', '-1', '00', '\u00e9', 'a;b', 'a,b', 'a:b', '\t', 'a\u00a0']
ATTRIBUTE = re.compile(r'(\s)([A-Za-z_][\w:.-]*)="([^"<]*)"')
ELEMENT = re.compile(r'<[A-Za-z][^<>]*/>')


def variants(rng, value):
    out = []
    if re.fullmatch(r'-?\d+', value):
        out += INTS + [str(int(value) + 1), str(int(value) - 1), ' ' + value, value + ' ', '0' + value, '+' + value]
    if re.fullmatch(r'-?[\d.]+(e-?\d+)?', value):
        out += FLOATS
    if ',' in value:
        parts = value.split(',')
        one = list(parts)
        one[rng.randrange(len(one))] = rng.choice(FLOATS)
        out += [value + ',', ',' + value, value.replace(',', ', '), value.replace(',', ' ,'), ','.join(parts[:-1]),
                value + ',' + parts[-1], value.replace(',', ',,', 1), ','.join(rng.choice(FLOATS) for _ in parts),
                ','.join(one)]
    if ';' in value or ':' in value:
        out += [value + ';', ';' + value, value.replace(';', ';;'), value.replace(':', '::'),
                value.replace(';', ' ; '), value.split(';')[0], value + ';' + value, value.replace(':', ''),
                value.upper(), value.lower()]
    if re.fullmatch(r'[A-Za-z]+', value):
        out += [value.lower(), value.upper(), value.swapcase(), value + ' ', ' ' + value, value[:-1], value + 'x',
                value.capitalize()]
    return out + IDS + [value * 2, value[:1], value[1:]]


def new_value(rng, match, other):
    r = rng.random()
    if r < 0.08:
        return ''  # the attribute dropped
    value = other() if r < 0.2 else rng.choice(variants(rng, match.group(3)))
    return match.group(1) + match.group(2) + '="' + value + '"'


def edit_small(rng, text):
    matches = list(ATTRIBUTE.finditer(text))
    if rng.random() < 0.75 and matches:
        m = rng.choice(matches)
        value = new_value(rng, m, lambda: rng.choice(matches).group(3))
        return text[:m.start()] + value + text[m.end():]
    lines = text.split('\n')
    if len(lines) < 3:
        return text
    i, j = rng.randrange(1, len(lines)), rng.randrange(1, len(lines))
    r = rng.random()
    if r < 0.4:
        lines.insert(i, lines[j])
    elif r < 0.7:
        del lines[i]
    else:
        lines[i], lines[j] = lines[j], lines[i]
    return '\n'.join(lines)


def edit_large(rng, text):
    at = rng.randrange(len(text))
    r = rng.random()
    if r < 0.8:
        m = ATTRIBUTE.search(text, at)
        if not m:
            return text

        def other():
            o = ATTRIBUTE.search(text, rng.randrange(len(text)))
            return o.group(3) if o else ''
        return text[:m.start()] + new_value(rng, m, other) + text[m.end():]
    m = ELEMENT.search(text, at)
    if not m:
        return text
    if r < 0.9:
        return text[:m.start()] + m.group(0) + text[m.start():]  # the element twice
    return text[:m.start()] + text[m.end():]


def random_flow(rng, instructions):
    made = []

    def dependencies(ids, anywhere):
        text = ''
        for _ in range(rng.randrange(0, 2 * len(ids) + 1)):
            a = rng.choice(ids if rng.random() < anywhere else made)
            b = rng.choice(ids if rng.random() < anywhere else made)
            if a != b or rng.random() < 0.03:
                text += f'<Dependency predecessorRef="{a}" successorRef="{b}" />'
        return text

    def node(depth):
        uid = f'n{len(made) + 1}'
        made.append(uid)
        r = rng.random()
        if depth < 3 and r < 0.4:
            kind = 'GraphNode' if r < 0.25 else 'ChoiceNode'
            children = [node(depth + 1) for _ in range(rng.randrange(0 if rng.random() < 0.1 else 1, 4))]
            inner = ''.join(text for _, text in children)
            if kind == 'GraphNode' and children:
                inner += dependencies([uid for uid, _ in children], 0.8)
            return uid, f'<{kind} uuid="{uid}">{inner}</{kind}>'
        ref = rng.choice(instructions) if rng.random() < 0.9 else None
        return uid, f'<BINode uuid="{uid}"' + (f' buildingInstructionRef="{ref}"' if ref else '') + ' />'

    top = [node(1) for _ in range(rng.randrange(1, 7))]
    return ('<BIGraph><GraphNode uuid="root">' + ''.join(text for _, text in top) +
            dependencies([uid for uid, _ in top], 0.8) + '</GraphNode></BIGraph>\n')


def flows_main(source, out, count, seed):
    with open(source, encoding='utf-8') as f:
        text = f.read()
    instructions = re.findall(r'<BuildingInstruction uuid="([^"]+)"', text)
    start = text.find('<BIGraph>')
    end = text.find('</BIGraph>')
    if start < 0 or end < 0 or not instructions:
        sys.exit(f'{source}: no flow graph or no building instructions to replace')
    rng = random.Random(seed)
    for k in range(count):
        with open(os.path.join(out, f'{os.path.basename(source)}.flow.{seed}.{k}'), 'w', encoding='utf-8') as f:
            f.write(text[:start] + random_flow(rng, instructions) + text[end + len('</BIGraph>'):])


def main():
    if sys.argv[1] == '--flows':
        flows_main(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
        return
    source, out, count, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(source, encoding='utf-8', errors='surrogateescape') as f:
        text = f.read()
    edit = edit_large if len(text) > 100_000 else edit_small
    rng = random.Random(seed)
    for k in range(count):
        t = text
        for _ in range(rng.choice([1, 1, 2, 2, 3, 4, 6])):
            t = edit(rng, t)
        if rng.random() < 0.03:
            t = t[:rng.randrange(1, len(t))]  # cut short, as a download that stopped
        name = os.path.join(out, f'{os.path.basename(source)}.{seed}.{k}')
        with open(name, 'w', encoding='utf-8', errors='surrogateescape') as f:
            f.write(t)


if __name__ == '__main__':
    main()
