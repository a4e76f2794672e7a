#!/usr/bin/env python3
"""Runs every benchmark program several times, interleaved in a shuffled order, and writes one
Markdown report of medians with their min-max range, headline table first. --readme, when given,
also puts the headline table into that file; tools/run bench gives none.

A benchmark prints figures as lines "name: value unit" (bench/benchfigures.h says how names
make tables); every other line is commentary. tools/run bench calls this after a Release build.
"""
import argparse
import datetime
import math
import os
import random
import re
import subprocess
import sys
import time
from collections import OrderedDict

FIGURE = re.compile(r'^([^:]+): (-?(?:[0-9.]+(?:[eE][-+]?[0-9]+)?|nan|inf)) ?(\S*)\s*$')

README_BEGIN = '<!-- benchmark table: written by tools/run bench -->'
README_END = '<!-- end of benchmark table -->'

# The headline figures: (what, our figure, the reference figure or None, reference name).
HEADLINES = [
    ('Replay CPU per wall second, sparse record', 'replay.sparse.timing.ours.cpu', 'replay.sparse.timing.deadline.cpu', 'deadline loop'),
    ('Replay CPU per wall second, 2 ms steps', 'replay.even.timing.ours.cpu', 'replay.even.timing.deadline.cpu', 'deadline loop'),
    ('Replay lateness p99 from own start, 2 ms steps', 'replay.even.lateness.ours.own_p99', 'replay.even.lateness.floor.own_p99', 'floor'),
    ('Replay lateness p99 from the host command, 2 ms steps', 'replay.even.lateness.ours.cmd_p99', 'replay.even.lateness.floor.cmd_p99', 'floor'),
    ('Replay start: host command to own clock', 'replay.even.timing.ours.start_delay', 'replay.even.timing.floor.start_delay', 'floor'),
    ('Replay start: host command to own clock, median of many starts', 'replay.start.ours.total_p50', 'replay.start.plain.total_p50', 'plain thread'),
    ('Replay lateness p99 from own start, bursts', 'replay.bursts.lateness.ours.own_p99', 'replay.bursts.lateness.floor.own_p99', 'floor'),
    ('Replay lateness p99 from own start, sparse record', 'replay.sparse.lateness.ours.own_p99', 'replay.sparse.lateness.deadline.own_p99', 'deadline loop'),
    ('Replay end against the recorded end, 3 rounds', 'replay.rounds.timing.ours.end', 'replay.rounds.timing.deadline.end', 'deadline loop'),
    ('Replay into 8 instances: lateness p99 of the last one', 'replay.instances.n8.last_p99', 'replay.instances.n8.single_p99', 'one instance'),
    ('Replay into 8 instances: skew of one step, p99', 'replay.instances.n8.skew_p99', None, ''),
    ('Capture: GUI thread per event through operate(), paced 2 kHz', 'capture_gui_thread_per_event_2khz', None, ''),
    ('Capture: GUI thread per event through operate(), back to back', 'capture_gui_thread_per_event_back_to_back', None, ''),
    ('Capture: capture-thread CPU per event, paced 2 kHz', 'capture_thread_per_event_2khz', None, ''),
    ('Capture: memory per step', 'capture_bytes_per_step', None, ''),
    ('Capture: stop to files, 10^6 steps', 'capture_stop_to_files_1m_steps', None, ''),
    ('Capture: input lost on SIGKILL', 'capture_input_lost_on_sigkill', None, ''),
    ('List: widget(0) per entry, 1,000 records', 'list.n1000.ours.widget_ms_per_entry', 'list.n1000.floor.widget_ms_per_entry', 'QListView'),
    ('List: shown and painted, 5,000 records', 'list.n5000.ours.painted_ms', 'list.n5000.floor.painted_ms', 'QListView'),
    ('List: app switch until painted, 1,000 records', 'list.n1000.ours.switch_ms', 'list.n1000.floor.switch_ms', 'QListView'),
    ('List: app switch until painted, 5,000 records', 'list.n5000.ours.switch_ms', 'list.n5000.floor.switch_ms', 'QListView'),
    ('List: one record added until painted, 5,000 records', 'list.n5000.ours.add_one_ms', 'list.n5000.floor.add_one_ms', 'QListView'),
    ('List: memory per entry, 5,000 records', 'list.n5000.ours.kib_per_entry', 'list.n5000.floor.kib_per_entry', 'QListView'),
    ('List: teardown, 5,000 records', 'list.n5000.ours.teardown_ms', 'list.n5000.floor.teardown_ms', 'QListView'),
    ('List: growth exponent of widget(0)', 'list.growth.ours.widget', 'list.growth.floor.widget', 'QListView'),
    ('List: growth exponent of the app switch', 'list.growth.ours.switch', 'list.growth.floor.switch', 'QListView'),
    ('Startup: load to list painted, 0 records', 'startup.n0.plugin.painted_ms', None, ''),
    ('Startup: load to list painted, 1,000 records', 'startup.n1000.plugin.painted_ms', None, ''),
]


# A paragraph under a program's section, for what its tables do not say.
SECTION_NOTES = {
    'bench_replay': 'Our replay counts microseconds. Each push is stamped in the host\'s callback and measured '
                    'against its step\'s due time on the replay\'s own clock: the replay writes "Start play '
                    'recording" just before that clock starts, and that line is our own start. Reports made before '
                    'the microsecond clock differ: that clock counted whole milliseconds, so the steps of a '
                    'burst, 100 us apart, went out together at the next millisecond (own_p50 about 500 us, '
                    'own_p99 about 950 us for the bursts), and the line came after the clock had started, '
                    'so every own figure of ours was short by the time it takes to write it.',
}


def machine():
    cpu = 'unknown CPU'
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    cpu = line.split(':', 1)[1].strip()
                    break
    except OSError:
        pass
    memory = 'unknown memory'
    try:
        with open('/proc/meminfo') as f:
            for line in f:
                if line.startswith('MemTotal:'):
                    memory = '%.1f GiB' % (int(line.split()[1]) / 1024 / 1024)
                    break
    except OSError:
        pass
    return '%d cores (nproc), %s, %s' % (os.cpu_count() or 0, cpu, memory)


def commit(top):
    try:
        return subprocess.run(['git', '-C', top, 'log', '-1', '--format=%h %s'], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return 'unknown commit'


def find_benches(bin_dir):
    benches = []
    for name in sorted(os.listdir(bin_dir)):
        path = os.path.abspath(os.path.join(bin_dir, name, name))
        if name.startswith('bench_') and os.access(path, os.X_OK):
            benches.append((name, path))
    return benches


def significant(value):
    if value == 0 or math.isnan(value) or math.isinf(value):
        return '%g' % value
    digits = max(0, 2 - int(math.floor(math.log10(abs(value)))))
    return '{:,.{}f}'.format(round(value, digits), digits)


def median(values):
    s = sorted(values)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def cell(values):
    if not values:
        return ''
    m = median(values)
    if len(values) == 1 or min(values) == max(values):
        return significant(m)
    return '%s (%s–%s)' % (significant(m), significant(min(values)), significant(max(values)))


class Figures:
    def __init__(self):
        self.values = OrderedDict()  # name -> [values]
        self.units = {}

    def add(self, name, value, unit):
        self.values.setdefault(name, []).append(value)
        self.units.setdefault(name, unit)


_runtime = []


# Qt warns on standard error without a runtime folder; the benchmarks share one of their own.
def runtime_dir():
    if not _runtime:
        import tempfile
        _runtime.append(tempfile.mkdtemp(prefix='bench-runtime-'))
    return _runtime[0]


def run_bench(name, path, args, environment, timeout):
    start = time.time()
    env = dict(os.environ)
    env.update(environment)
    env.setdefault('QT_QPA_PLATFORM', 'offscreen')
    env.setdefault('XDG_RUNTIME_DIR', runtime_dir())
    try:
        done = subprocess.run([path] + args, capture_output=True, text=True, timeout=timeout,
                              cwd=os.path.dirname(path), stdin=subprocess.DEVNULL, env=env)
        out, err, code = done.stdout, done.stderr, done.returncode
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or '')
        err = 'timed out after %d s' % timeout
        code = -1
    return out, err, code, time.time() - start


def tables_of(figures):
    """Groups names a.b.row.column into tables a.b with their rows and columns in first-seen order."""
    tables = OrderedDict()
    loose = []
    for name in figures.values:
        parts = name.split('.')
        if len(parts) < 3:
            loose.append(name)
            continue
        table = '.'.join(parts[:-2])
        row, column = parts[-2], parts[-1]
        t = tables.setdefault(table, (OrderedDict(), OrderedDict()))
        t[0].setdefault(row, None)
        t[1].setdefault(column, figures.units[name])
    return tables, loose


def markdown_tables(figures):
    lines = []
    tables, loose = tables_of(figures)
    natural = lambda name: [int(p) if p.isdigit() else p for p in re.split(r'(\d+)', name)]
    for table in sorted(tables, key=natural):
        rows, columns = tables[table]
        lines.append('**%s**' % table)
        lines.append('')
        header = ['']
        for column, unit in columns.items():
            header.append('%s (%s)' % (column, unit) if unit else column)
        lines.append('| ' + ' | '.join(header) + ' |')
        lines.append('|' + ' --- |' * len(header))
        for row in rows:
            cells = [row] + [cell(figures.values.get('%s.%s.%s' % (table, row, c), [])) for c in columns]
            lines.append('| ' + ' | '.join(cells) + ' |')
        lines.append('')
    if loose:
        lines.append('| figure | value |')
        lines.append('| --- | --- |')
        for name in loose:
            unit = figures.units[name]
            lines.append('| %s | %s%s |' % (name, cell(figures.values[name]), ' ' + unit if unit else ''))
        lines.append('')
    return lines


def headline_table(all_figures):
    merged = Figures()
    for figures in all_figures.values():
        for name, values in figures.values.items():
            for v in values:
                merged.add(name, v, figures.units[name])
    lines = ['| what | ours | reference | ours ÷ reference |', '| --- | --- | --- | --- |']
    for label, ours, reference, reference_name in HEADLINES:
        if ours not in merged.values:
            continue
        unit = merged.units[ours]
        ours_cell = cell(merged.values[ours]) + (' ' + unit if unit else '')
        reference_cell = ratio_cell = '–'
        if reference and reference in merged.values:
            reference_cell = '%s: %s%s' % (reference_name, cell(merged.values[reference]),
                                           ' ' + unit if unit else '')
            ref = median(merged.values[reference])
            if ref:
                ratio_cell = significant(median(merged.values[ours]) / ref)
        lines.append('| %s | %s | %s | %s |' % (label, ours_cell, reference_cell, ratio_cell))
    return lines


def update_readme(readme, stamp, lines, report_link):
    try:
        with open(readme) as f:
            text = f.read()
    except OSError:
        return
    block = '\n'.join([README_BEGIN, '', stamp, '', *lines, '', 'Every figure: [%s](%s).' % (report_link, report_link),
                       '', README_END])
    if README_BEGIN in text and README_END in text:
        before = text.split(README_BEGIN)[0]
        after = text.split(README_END, 1)[1]
        text = before + block + after
    else:
        text = text.rstrip('\n') + '\n\n## Benchmarks\n\n' + block + '\n'
    with open(readme, 'w') as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--bin-dir', required=True, help='the build folder of the benchmarks (build-bench/bench)')
    parser.add_argument('--report', required=True)
    parser.add_argument('--readme', default='')
    parser.add_argument('--repetitions', type=int, default=5)
    parser.add_argument('--sparse-seconds', type=int, default=600, help='length of the sparse replay record')
    parser.add_argument('--load-seconds', type=int, default=30, help='length of the load benchmark run')
    parser.add_argument('--list-child-seconds', type=int, default=600,
                        help='longest run of one record list measurement, seconds')
    parser.add_argument('--only', default='', help='comma-separated benchmark names')
    parser.add_argument('--timeout', type=int, default=3600, help='longest run of one benchmark, seconds')
    parser.add_argument('--bench-timeout', action='append', default=[], metavar='NAME=SECONDS',
                        help='a longest run for one benchmark program (repeatable)')
    parser.add_argument('--note', default='', help='a sentence on the conditions of this run, for the report')
    parser.add_argument('--seed', type=int, default=None)
    options = parser.parse_args()

    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    benches = find_benches(options.bin_dir)
    if options.only:
        wanted = set(options.only.split(','))
        benches = [b for b in benches if b[0] in wanted]
    if not benches:
        print('no benchmark programs in %s' % options.bin_dir, file=sys.stderr)
        return 1
    arguments = {
        'bench_replay': ['--sparse-seconds', str(options.sparse_seconds)],
        'bench_load': ['--seconds', str(options.load_seconds)],
        'bench_host_list': ['--child-seconds', str(options.list_child_seconds)],
    }
    timeouts = {}
    for entry in options.bench_timeout:
        name, _, limit = entry.partition('=')
        timeouts[name] = int(limit)
    # This runner repeats every program; one round inside a program is enough.
    environments = {
        'bench_ui_recordview': {'TARVIK_BENCH_ROUNDS': '1'},
    }
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(1 << 30)
    shuffle = random.Random(seed)

    started = datetime.datetime.now(datetime.timezone.utc)
    # Taken before the runs: the tree may move on while they go.
    built_from = commit(top)
    all_figures = OrderedDict((name, Figures()) for name, _ in benches)
    commentary = {}
    failures = []
    seconds = {name: [] for name, _ in benches}
    orders = []
    for repetition in range(options.repetitions):
        order = list(benches)
        shuffle.shuffle(order)
        orders.append([name for name, _ in order])
        for name, path in order:
            print('[%d/%d] %s' % (repetition + 1, options.repetitions, name), flush=True)
            out, err, code, took = run_bench(name, path, arguments.get(name, []), environments.get(name, {}),
                                           timeouts.get(name, options.timeout))
            seconds[name].append(took)
            others = []
            for line in out.splitlines():
                match = FIGURE.match(line)
                if match:
                    all_figures[name].add(match.group(1), float(match.group(2)), match.group(3))
                else:
                    others.append(line)
            commentary[name] = others
            if code != 0 or err.strip():
                failures.append((repetition + 1, name, code, err.strip().splitlines()[-5:]))
    finished = datetime.datetime.now(datetime.timezone.utc)

    stamp = 'Made on %s UTC on %s, from `%s`; %d repetitions, sparse record %d s.' % (
        started.strftime('%Y-%m-%d %H:%M'), machine(), built_from, options.repetitions, options.sparse_seconds)
    lines = ['# Benchmark report', '', stamp, '',
             'Each cell is the median over the repetitions with the lowest and highest value in brackets. '
             'Every repetition runs each benchmark program once, in a shuffled order (seed %d); the programs '
             'shuffle their own cases too. Rows named `ours_per_<x>` are ratios of our figure to reference '
             '<x> taken within one run, then summarised like any other figure. `bash tools/run bench` wrote '
             'this file in %d min, and nothing else.' % (seed, round((finished - started).seconds / 60)),
             '']
    if options.note:
        lines += [options.note, '']
    lines += ['## Headline', '']
    lines += headline_table(all_figures)
    lines.append('')
    for name, _ in benches:
        figures = all_figures[name]
        lines.append('## %s' % name)
        lines.append('')
        used = ' '.join(arguments.get(name, [])) or 'none'
        extra = ' '.join('%s=%s' % kv for kv in environments.get(name, {}).items())
        lines.append('%d runs, %s s each; arguments: %s%s%s.' % (
            len(seconds[name]), cell(seconds[name]), used, '; environment: ' + extra if extra else '',
            '; stopped after %d s' % timeouts[name] if name in timeouts else ''))
        lines.append('')
        if name in SECTION_NOTES:
            lines += [SECTION_NOTES[name], '']
        if figures.values:
            lines += markdown_tables(figures)
        else:
            lines.append('Printed no figure lines; its output in the last repetition:')
            lines.append('')
            lines.append('```')
            lines += commentary.get(name, [])
            lines.append('```')
            lines.append('')
    lines.append('## Order of the runs')
    lines.append('')
    for i, order in enumerate(orders):
        lines.append('%d. %s' % (i + 1, ', '.join(order)))
    lines.append('')
    if failures:
        lines.append('## Runs that failed or wrote to standard error')
        lines.append('')
        for repetition, name, code, tail in failures:
            lines.append('- repetition %d, %s, exit %d: %s' % (repetition, name, code, ' / '.join(tail)))
        lines.append('')
    os.makedirs(os.path.dirname(os.path.abspath(options.report)), exist_ok=True)
    with open(options.report, 'w') as f:
        f.write('\n'.join(lines))
    if options.readme:
        link = os.path.relpath(os.path.abspath(options.report), os.path.dirname(os.path.abspath(options.readme)))
        update_readme(options.readme, stamp, headline_table(all_figures), link)
    print('report: %s' % options.report)
    return 0


if __name__ == '__main__':
    sys.exit(main())
