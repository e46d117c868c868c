#!/usr/bin/python3
"""Checks the report that one crash program left in its log, section by
section, and prints what a person wants to see of it.

The banner; the header's sections in order (Active Controls only in a window
program), each with a dash line as long as its longest line and its ": "
aligned; 1.2 the program, 1.4 the parameters it was given; 1.1 and 2.1
within the run's time and in the zone of the run's TZ, from the host's own
zone data; 2.2 resolved by addr2line to the marked line (where the row has
one); 2.3 to 2.5; the call-stack and modules tables (rows as long as their
dash lines, the columns in line, the row's first row, the program at
00400000); the processor block: the registers and 16 dump rows whose code
bytes are the program file's, read with objdump; the total memory against
/proc/meminfo and the operating-system fields against Wine's own version
values.

  check_report.py --log FILE --exe FILE --source FILE --check KIND --cls NAME
                  --params TEXT --zone TZ --start SECONDS --end SECONDS
                  --addr2line TOOL --objdump TOOL --os VERSION|BUILD|SERVICE-PACK
                  [--debug-exe FILE] [--dialog FILE] [--message PATTERN] [--reports N]

KIND: "line" (the first call-stack row and 2.2 are the line marked
"CRASH-LINE"), "line:<name>" (that, and the first row's procedure is
<name>: the function that holds a lambda, for the lambda's code),
"inlined:[<Class>.]<Procedure>" (the line marked "CRASH-LINE" called
library code that the compiler put in place, which threw: addr2line -i
leads from 2.2 out to the marked line, the first line of the program's
file on that way, and the first row is that line, in that class and
procedure; no class for a method of a class in an anonymous namespace,
whose debug information does not name it), "proc:<name>" (the first row is that procedure, listed
once), "module:<file>" (the fault lies in that module: its export is a row
before our line marked "CALL-LINE"), "nowhere" (the fault lies at address
0, in no module: 2.2 and 2.3 are empty, 2.5 names address 00000000 in
module '' and the first call-stack row is the line marked "CALL-LINE"). A line marked "FIRST-LINE" threw the
exception that the reported one interrupted: 2.5 must name its class and
text. Lines marked "CALLER-LINE 1", "CALLER-LINE 2" and so on called, in turn,
the code of the marked line: the program's own rows begin with the
marked line, and those follow in that order. A line marked "CREATOR-LINE" started the thread that raised: the
call stack (which goes on with the creator's stack) must hold a row of it.
With --dialog, the record of the
program's report dialog that the suite's watcher left: the message it read
from the dialog must be the report's 2.5. --debug-exe names the file that
addr2line reads, the program as linked when the program itself ships
stripped. --message: 2.5 must match PATTERN ("*" for any run of
characters). --reports: the log holds N reports (1 unless given), of
which the last is checked. Exit code 1 with one line per
problem.
"""
import argparse
import datetime
import fnmatch
import os
import re
import struct
import subprocess
import sys
import zoneinfo

SEPARATOR = '\r\n\r\n\r\n\r\n'
DATE = re.compile(r'^(Sun|Mon|Tue|Wed|Thu|Fri|Sat), (\d{1,2}) '
                  r'(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\d{4}) '
                  r'(\d\d):(\d\d):(\d\d) ([+-])(\d\d)(\d\d)$')
MONTHS = 'Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec'.split()
DAYS = 'Mon Tue Wed Thu Fri Sat Sun'.split()  # datetime.weekday() order
FIELDS = {1: 4, 2: 5, 3: 4, 4: 6, 5: 4}
HEADINGS = {1: 'Application', 2: 'Exception', 3: 'Active Controls', 4: 'Computer', 5: 'Operating System'}

problems = []


def problem(text):
    problems.append(text)


def marked_line(source, mark):
    with open(source, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if mark in line:
                return number, line
    return None, None


def marked_lines_numbered(source, mark):
    """The lines marked "<mark> <n>", in the order of n."""
    found = []
    with open(source, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            m = re.search(mark + r' (\d+)', line)
            if m:
                found.append((int(m.group(1)), number))
    return [number for _, number in sorted(found)]


def is_window_program(exe):
    with open(exe, 'rb') as f:
        head = f.read(4096)
    pe = struct.unpack_from('<I', head, 0x3C)[0]
    return struct.unpack_from('<H', head, pe + 24 + 68)[0] == 2  # IMAGE_SUBSYSTEM_WINDOWS_GUI


def file_bytes(objdump, exe, address, count):
    """The bytes of the program file mapped at address, as objdump reads them."""
    # From a multiple of 16, so that every line holds four groups of four.
    first, last = address & ~15, (address + count + 15) & ~15
    out = subprocess.run([objdump, '-s', f'--start-address=0x{first:x}', f'--stop-address=0x{last:x}', exe],
                         capture_output=True, text=True, timeout=60).stdout
    found = {}
    for line in out.splitlines():
        m = re.match(r'^ ([0-9a-f]+) ((?:[0-9a-f]{8} ){3}[0-9a-f]{8}) ', line)
        if m:
            at = int(m.group(1), 16)
            for i, byte in enumerate(bytes.fromhex(m.group(2).replace(' ', ''))):
                found[at + i] = byte
    return [found.get(address + i) for i in range(count)]


def parse_date(text, label, zone, start, end):
    """The moment of a report date, checked against the run's zone and time."""
    m = DATE.match(text)
    if not m:
        problem(f'{label} "{text}" is no report date')
        return None
    day, d, month, y, hh, mm, ss, sign, zh, zm = m.groups()
    local = datetime.datetime(int(y), MONTHS.index(month) + 1, int(d), int(hh), int(mm), int(ss))
    if DAYS[local.weekday()] != day:
        problem(f'{label} "{text}": {day} is not the day of that date')
    offset = (int(zh) * 60 + int(zm)) * (-1 if sign == '-' else 1)
    expected = set()
    for moment in (start, end):
        utc = datetime.datetime.fromtimestamp(moment, datetime.timezone.utc)
        expected.add(int(utc.astimezone(zoneinfo.ZoneInfo(zone)).utcoffset().total_seconds()) // 60)
    if offset not in expected:
        problem(f'{label} "{text}": zone {sign}{zh}{zm}, the host says '
                + ' or '.join(f'{"-" if o < 0 else "+"}{abs(o) // 60:02d}{abs(o) % 60:02d}' for o in sorted(expected))
                + f' for TZ={zone}')
    moment = (local - datetime.timedelta(minutes=offset)).replace(tzinfo=datetime.timezone.utc).timestamp()
    return moment


def header_sections(lines, window):
    """Fields by number; checks the sections' order, dashes and alignment."""
    fields = {}
    at = 2
    expected = [1, 2] + ([3] if window else []) + [4, 5]
    seen = []
    while at < len(lines) and lines[at] != 'Call Stack Information:':
        heading = lines[at]
        if not heading.endswith(':'):
            problem(f'line {at + 1}: "{heading}" is no section heading')
            return fields
        end = at + 2
        while end < len(lines) and lines[end]:
            end += 1
        body = lines[at + 2:end]
        longest = max(len(line) for line in [heading] + body)
        if lines[at + 1] != '-' * longest:
            problem(f'section "{heading}": dash line of {len(lines[at + 1])}, the longest line has {longest}')
        columns = set()
        section = None
        numbers = []
        for line in body:
            m = re.match(r'^  (\d+)\.(\d+) ', line)
            if not m or ': ' not in line:
                problem(f'section "{heading}": "{line}" is no field')
                continue
            section = int(m.group(1))
            numbers.append(int(m.group(2)))
            columns.add(line.index(': '))
            fields[f'{m.group(1)}.{m.group(2)}'] = line[line.index(': ') + 2:]
        if len(columns) > 1:
            problem(f'section "{heading}": the ": " stand in columns {sorted(columns)}')
        if section is not None:
            seen.append(section)
            if heading != HEADINGS.get(section, '?') + ':':
                problem(f'section {section} is headed "{heading}"')
            if numbers != list(range(1, FIELDS.get(section, 0) + 1)):
                problem(f'section "{heading}" has the fields {numbers}')
        at = end + 1
    if seen != expected:
        problem(f'sections {seen}, expected {expected}' + (' (a window program)' if window else ' (a console program)'))
    return fields


def table(lines, at, title):
    """The rows (lists of cells) of the table headed title at line at; the
    index of the line after it."""
    if at >= len(lines) or lines[at] != title + ':':
        problem(f'no "{title}:" where expected (line {at + 1})')
        return [], at
    dash = lines[at + 1]
    if not dash or set(dash) != {'-'} or lines[at + 3] != dash:
        problem(f'{title}: no dash lines around its titles')
        return [], at
    bars = [i for i, c in enumerate(lines[at + 2]) if c == '|']
    rows = []
    end = at + 4
    longer, shifted = [], []
    while end < len(lines) and lines[end].startswith('|'):
        line = lines[end]
        if len(line) != len(dash):
            longer.append(line)
        if [i for i, c in enumerate(line) if c == '|'] != bars:
            shifted.append(line)
        rows.append([cell.rstrip() for cell in line.split('|')[1:-1]])
        end += 1
    if longer:
        problem(f'{title}: {len(longer)} rows not as long as the dash line ({len(dash)}), the first of '
                f'{len(longer[0])}: "{longer[0]}"')
    if shifted:
        problem(f'{title}: the columns of {len(shifted)} rows are out of line, the first: "{shifted[0]}"')
    if end >= len(lines) or lines[end] != dash:
        problem(f'{title}: no dash line after the rows')
    if len(lines[at + 2]) != len(dash):
        problem(f'{title}: the title row is not as long as the dash line')
    return rows, end + 1


def cpu_block(lines, address, exe, objdump, in_program):
    try:
        at = lines.index('Registers:')
    except ValueError:
        problem('no "Registers:" block')
        return
    if lines[at + 1] != '-' * 29:
        problem('the registers\' dash line is not 29 dashes')
    for k, pair in enumerate((('EAX', 'EDI'), ('EBX', 'ESI'), ('ECX', 'ESP'), ('EDX', 'EIP'))):
        if not re.match(rf'^{pair[0]}: [0-9A-F]{{8}}   {pair[1]}: [0-9A-F]{{8}}$', lines[at + 2 + k]):
            problem(f'register line "{lines[at + 2 + k]}"')
    if lines[at + 6] != '' or lines[at + 7] != 'Stack:               Memory Dump:' or \
            lines[at + 8] != '-' * 18 + '   ' + '-' * 75:
        problem('the dump\'s headings')
    dump = lines[at + 9:at + 25]
    row = re.compile(r'^([0-9A-F]{8}): ([0-9A-F]{8})   ([0-9A-F]{8}): ((?:[0-9A-F]{2} ){16}) (.{16})$')
    parsed = [row.match(line) for line in dump]
    if len(dump) != 16 or not all(parsed):
        problem(f'the dump has {sum(1 for p in parsed if p)} good rows of 16')
        return
    slots = [int(m.group(1), 16) for m in parsed]
    memory = [int(m.group(3), 16) for m in parsed]
    if slots != [slots[0] + 4 * i for i in range(16)]:
        problem('the stack slots are not 4 bytes apart')
    if memory != [address + 16 * i for i in range(16)]:
        problem(f'the dump does not start at the exception address {address:08X} in steps of 16')
    shown = [int(b, 16) for m in parsed for b in m.group(4).split()]
    chars = ''.join(m.group(5) for m in parsed)
    if chars != ''.join(chr(b) if 32 <= b <= 126 else '.' for b in shown):
        problem('the dump\'s characters are not its bytes')
    if in_program:
        expected = file_bytes(objdump, exe, address, 256)
        if None in expected:
            problem(f'objdump has no bytes of the program at {address:08X}')
        elif shown != expected:
            first = next(i for i in range(256) if shown[i] != expected[i])
            problem(f'dump byte at {address + first:08X} is {shown[first]:02X}, the file has {expected[first]:02X}')


def main():
    a = argparse.ArgumentParser()
    for name in ('log', 'exe', 'source', 'check', 'cls', 'params', 'zone', 'addr2line', 'objdump', 'os'):
        a.add_argument('--' + name, required=True)
    a.add_argument('--start', type=float, required=True)
    a.add_argument('--end', type=float, required=True)
    a.add_argument('--dialog')
    a.add_argument('--message')
    a.add_argument('--reports', type=int, default=1)
    a.add_argument('--debug-exe')
    o = a.parse_args()
    exe_name = os.path.basename(o.exe)
    program = os.path.splitext(os.path.basename(o.source))[0]
    try:
        data = open(o.log, 'rb').read().decode('latin-1')
    except OSError:
        print('no log')
        return 1
    reports = [r for r in data.split(SEPARATOR) if r.strip()]
    if len(reports) != o.reports:
        problem(f'{len(reports)} reports in the log, expected {o.reports}')
    report = reports[-1] if reports else ''
    lines = report.split('\r\n')
    if lines[:2] != ['TavrinLog 4.6.6', '']:
        problem(f'banner "{lines[0]}"')
    window = is_window_program(o.exe)
    fields = header_sections(lines, window)

    # Application.
    if fields.get('1.2') != exe_name:
        problem(f'1.2 "{fields.get("1.2")}", expected {exe_name}')
    if fields.get('1.4') != o.params:
        problem(f'1.4 \'{fields.get("1.4")}\', expected \'{o.params}\'')
    started = parse_date(fields.get('1.1', ''), '1.1', o.zone, o.start, o.end)
    raised = parse_date(fields.get('2.1', ''), '2.1', o.zone, o.start, o.end)
    if raised is not None and not o.start - 1 <= raised <= o.end + 1:
        problem(f'2.1 "{fields.get("2.1")}" is not within the run')
    if started is not None and raised is not None and not o.start - 1 <= started <= raised:
        problem(f'1.1 "{fields.get("1.1")}" is not within the run before 2.1')

    # Computer and operating system.
    with open('/proc/meminfo') as f:
        total = next(int(line.split()[1]) for line in f if line.startswith('MemTotal:'))
    memory = re.fullmatch(r'(\d+) Mb', fields.get('4.3', ''))
    if not memory or abs(int(memory.group(1)) - total / 1024) > 1:
        problem(f'4.3 "{fields.get("4.3")}", the host has {total / 1024:.0f} Mb')
    version, build, pack = o.os.split('|')
    major, minor = (int(v) for v in version.split('.')[:2])
    names = {(4, minor): 'NT 4.0', (5, 0): '2000', (5, 1): 'XP', (5, 2): '2003'}
    for number, value in (('5.1', 'Microsoft Windows ' + names.get((major, minor), '')), ('5.2', build),
                          ('5.3', pack.strip())):
        if fields.get(number) != value:
            problem(f'{number} "{fields.get(number)}", Wine says "{value}"')

    # Exception.
    address_text = fields.get('2.2', '')
    address = int(address_text, 16) if re.fullmatch(r'[0-9A-F]{8}', address_text) else None
    kind, _, what = o.check.partition(':')
    if kind == 'nowhere':
        if address_text != '':
            problem(f'2.2 "{address_text}", expected empty for address 0')
    elif address is None:
        problem(f'2.2 "{address_text}" is no address')
    procedure = what if kind == 'line' else None
    module = what if kind == 'module' else '' if kind == 'nowhere' else exe_name
    if fields.get('2.3', '').lower() != module.lower():
        problem(f'2.3 "{fields.get("2.3")}", expected {module}')
    if fields.get('2.4') != o.cls:
        problem(f'2.4 "{fields.get("2.4")}", expected {o.cls}')
    message = fields.get('2.5', '')
    crash_line, crash_text = marked_line(o.source, 'CRASH-LINE')
    literal = re.search(r'\("((?:[^"\\]|\\.)*)"\)', crash_text or '')
    if literal:
        text = literal.group(1)
        expected = text if text.endswith('.') else text + '.'
        if message != expected:
            problem(f'2.5 "{message}", expected "{expected}"')
    elif not message.endswith('.') or any(ord(c) < 32 for c in message):
        problem(f'2.5 "{message}" does not end in a full stop or holds control characters')
    if o.message is not None and not fnmatch.fnmatchcase(message, o.message):
        problem(f'2.5 "{message}", expected "{o.message}"')
    if kind == 'nowhere':
        if "Access violation at address 00000000 in module ''." not in message:
            problem(f'2.5 "{message}" does not name the module as \'\'')
    # A throw that interrupted another one's unwinding (the line marked
    # "FIRST-LINE" threw the other): 2.5 names that one too.
    first_line, first_text = marked_line(o.source, 'FIRST-LINE')
    first = re.search(r'throw (\w+)\("((?:[^"\\]|\\.)*)"\)', first_text or '')
    if first_line and not first:
        problem(f'line {first_line} marked FIRST-LINE throws no class with a text')
    elif first and not message.endswith(f'It was raised while {first.group(1)} unwound: {first.group(2)}.'):
        problem(f'2.5 "{message}" does not name the interrupted {first.group(1)} with its text')
    if o.dialog:
        with open(o.dialog, encoding='latin-1') as f:
            shown = [line.rstrip('\r\n')[len('message: '):] for line in f if line.startswith('message: ')]
        if shown and shown[0] != message:
            problem(f'the dialog showed "{shown[0]}", 2.5 is "{message}"')
    resolved = ''
    if kind in ('line', 'proc', 'inlined') and address is not None:
        out = subprocess.run([o.addr2line, '-f', '-C', '-i', '-e', o.debug_exe or o.exe, f'0x{address:x}'], capture_output=True,
                             text=True, timeout=60).stdout.strip().splitlines() + ['', '']
        places = [re.sub(r' \(discriminator \d+\)$', '', os.path.basename(p)) for p in out[1::2]]
        function = re.sub(r'^.*::', '', out[0].split('(')[0])
        resolved = places[0]
        if kind == 'inlined':
            own = [p for p in places if p.startswith(f'{program}.cpp:')]
            if not own or own[0] != f'{program}.cpp:{crash_line}':
                problem(f'2.2 {address_text} resolves to "{resolved}", inlined in {", ".join(p for p in places[1:] if p)}: '
                        f'the first line of {program}.cpp is not {crash_line}')
            resolved = own[0] if own else resolved
        if kind == 'line' and resolved != f'{program}.cpp:{crash_line}':
            problem(f'2.2 {address_text} resolves to "{resolved}", expected {program}.cpp:{crash_line}')
        if kind == 'proc' and (function != what or not resolved.startswith(f'{program}.cpp:')):
            problem(f'2.2 {address_text} resolves to {function} at "{resolved}", expected {what} in {program}.cpp')
        resolved = f'{function} {resolved}' if kind == 'proc' else resolved

    # The tables.
    try:
        at = lines.index('Call Stack Information:')
    except ValueError:
        at = len(lines)
    stack, at = table(lines, at, 'Call Stack Information')
    if at < len(lines) and lines[at] == '':
        at += 1
    modules, at = table(lines, at, 'Modules Information')
    first = ''
    own_lines = []
    for r in stack:
        if r[2] == f'{program}.cpp' and r[5] and (not own_lines or own_lines[-1] != r[5]):
            own_lines.append(r[5])
    if stack:
        top = stack[0]
        first = f'{top[2] or top[1]}:{top[4]}' + (f':{top[5]}' if top[5] else '')
        if kind == 'line' and (top[2], top[5]) != (f'{program}.cpp', str(crash_line)):
            problem(f'the first call-stack row is {top[2]} line {top[5]}, expected {program}.cpp line {crash_line}')
        if kind == 'inlined':
            if f'{top[2]}:{top[5]}' != resolved:
                problem(f'the first call-stack row is {top[2]} line {top[5]}, addr2line -i says {resolved}')
            cls, _, proc = what.rpartition('.')
            if (top[3], top[4]) != (cls, proc):
                problem(f'the first call-stack row names class "{top[3]}" and procedure "{top[4]}", expected {what}')
        if procedure and (top[3], top[4]) != ('', procedure):
            problem(f'the first call-stack row names class "{top[3]}" and procedure "{top[4]}", expected {procedure}')
        if kind == 'proc':
            if (top[2], top[4]) != (f'{program}.cpp', what):
                problem(f'the first call-stack row is {top[2]} {top[4]}, expected {program}.cpp {what}')
            if sum(1 for r in stack if r[4] == what) != 1:
                problem(f'{what} is listed {sum(1 for r in stack if r[4] == what)} times, expected once')
        if kind == 'nowhere':
            call_line, _ = marked_line(o.source, 'CALL-LINE')
            if (top[2], top[5]) != (f'{program}.cpp', str(call_line)):
                problem(f'the first call-stack row is {top[2]} line {top[5]}, expected {program}.cpp line {call_line}')
        if kind == 'module':
            call_line, _ = marked_line(o.source, 'CALL-LINE')
            foreign = [i for i, r in enumerate(stack) if r[1].lower() == what.lower() and r[4]]
            ours = [i for i, r in enumerate(stack) if (r[2], r[5]) == (f'{program}.cpp', str(call_line))]
            if not foreign or not ours or foreign[0] > ours[0]:
                problem(f'no export of {what} before {program}.cpp line {call_line}')
        # The lines marked "CALLER-LINE 1", "CALLER-LINE 2" and so on called,
        # in turn, the code of the first row: the program's own rows begin
        # with the marked line, and those lines follow in that order (each
        # called procedure's own first line may stand before its call).
        callers = marked_lines_numbered(o.source, 'CALLER-LINE')
        if callers:
            expected = [str(crash_line)] + [str(n) for n in callers]
            rest = iter(own_lines[1:])
            if own_lines[:1] != expected[:1] or not all(line in rest for line in expected[1:]):
                problem(f'the program\'s own rows are at lines {", ".join(own_lines) or "-"}, expected '
                        f'{", ".join(expected)} in that order')
        creator_line, _ = marked_line(o.source, 'CREATOR-LINE')
        if creator_line and not any((r[2], r[5]) == (f'{program}.cpp', str(creator_line)) for r in stack):
            problem(f'no call-stack row of the thread\'s start at {program}.cpp line {creator_line}')
    else:
        problem('no call-stack rows')
    if not any(r[0] == '00400000' and r[1] == exe_name for r in modules):
        problem(f'no modules row 00400000 {exe_name}')
    if any(not re.fullmatch(r'[0-9A-F]{8}', r[0]) for r in modules):
        problem('a module handle is not 8 hexadecimal digits')

    if address is not None:
        cpu_block(lines, address, o.exe, o.objdump, fields.get('2.3', '').lower() == exe_name.lower())

    print(f'first row {first or "-"}; own rows at lines {", ".join(own_lines[:4]) or "-"}; 2.2 {address_text or "-"} -> {resolved or "-"}; '
          f'{len(report.encode("latin-1"))} bytes; 2.1 {fields.get("2.1", "-")} (TZ={o.zone})')
    for text in problems:
        print('  problem: ' + text)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
