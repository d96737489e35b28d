#!/usr/bin/env python3
"""Writes ScriptApi/Imgui/UnicodeTables.cpp: the letter-or-digit ranges (general categories Lu, Ll,
Lt, Lm, Lo and Nd) and the simple upper-case mappings of the UTF-16 code units, from the Unicode
character database of the running Python. Run from the repository root."""
import unicodedata

LETTER_OR_DIGIT = ('Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'Nd')


def simple_upper(c):
    ch = chr(c)
    up = ch.upper()
    if len(up) == 1:
        return ord(up)
    # A unit whose full upper case is several units keeps its simple mapping, which is its
    # single-unit title case when it has one (the Greek letters with a subscript iota).
    title = ch.title()
    return ord(title) if len(title) == 1 and unicodedata.category(title) in ('Lu', 'Lt') else c


def units():
    return [c for c in range(0x10000) if not 0xD800 <= c <= 0xDFFF]


def letter_ranges():
    ranges, start, last = [], None, None
    for c in units():
        if unicodedata.category(chr(c)) in LETTER_OR_DIGIT:
            if start is not None and c == last + 1:
                last = c
                continue
            if start is not None:
                ranges.append((start, last))
            start = last = c
    if start is not None:
        ranges.append((start, last))
    return ranges


def upper_runs():
    maps = []
    for c in units():
        u = simple_upper(c)
        if u != c and u < 0x10000:
            maps.append((c, u - c))
    runs, i = [], 0
    while i < len(maps):
        c, d = maps[i]
        j, stride = i, 1
        if i + 1 < len(maps) and maps[i + 1][1] == d and maps[i + 1][0] - c in (1, 2):
            stride = maps[i + 1][0] - c
            while j + 1 < len(maps) and maps[j + 1][1] == d and maps[j + 1][0] - maps[j][0] == stride:
                j += 1
        runs.append((c, maps[j][0], stride, d))
        i = j + 1
    return runs


def main():
    out = []
    out.append('// Written by scripts/gen-unicode-tables.py from the Unicode character database %s; do not edit.' % unicodedata.unidata_version)
    out.append('#include "ScriptApi/Imgui/UnicodeTables.h"')
    out.append('')
    out.append('#include <algorithm>')
    out.append('#include <iterator>')
    out.append('')
    out.append('namespace OrvexEngine')
    out.append('{')
    out.append('namespace unicodetables_detail')
    out.append('{')
    out.append('struct UnitRange')
    out.append('{')
    out.append('    char16_t first, last;')
    out.append('};')
    out.append('// Letters (Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd), ascending.')
    out.append('constexpr UnitRange kLetterOrDigit[] = {')
    ranges = letter_ranges()
    for k in range(0, len(ranges), 6):
        out.append('    ' + ' '.join('{ 0x%04X, 0x%04X },' % r for r in ranges[k:k + 6]))
    out.append('};')
    out.append('// Runs of units first..last (every stride-th) whose upper case is the unit plus delta, ascending.')
    out.append('struct UpperRun')
    out.append('{')
    out.append('    char16_t first, last;')
    out.append('    uint8_t stride;')
    out.append('    int32_t delta;')
    out.append('};')
    out.append('constexpr UpperRun kUpperRuns[] = {')
    runs = upper_runs()
    for k in range(0, len(runs), 4):
        out.append('    ' + ' '.join('{ 0x%04X, 0x%04X, %d, %d },' % r for r in runs[k:k + 4]))
    out.append('};')
    out.append('} // namespace unicodetables_detail')
    out.append('')
    out.append('using namespace unicodetables_detail;')
    out.append('')
    out.append('bool IsUnicodeLetterOrDigit(char16_t unit)')
    out.append('{')
    out.append('    const UnitRange* end = std::end(kLetterOrDigit);')
    out.append('    const UnitRange* at = std::lower_bound(std::begin(kLetterOrDigit), end, unit, [](const UnitRange& r, char16_t u) { return r.last < u; });')
    out.append('    return at != end && at->first <= unit;')
    out.append('}')
    out.append('')
    out.append('char16_t UnicodeSimpleUpper(char16_t unit)')
    out.append('{')
    out.append('    const UpperRun* end = std::end(kUpperRuns);')
    out.append('    const UpperRun* at = std::lower_bound(std::begin(kUpperRuns), end, unit, [](const UpperRun& r, char16_t u) { return r.last < u; });')
    out.append('    if (at == end || unit < at->first || (unit - at->first) % at->stride != 0)')
    out.append('        return unit;')
    out.append('    return char16_t(int32_t(unit) + at->delta);')
    out.append('}')
    out.append('} // namespace OrvexEngine')
    with open('ScriptApi/Imgui/UnicodeTables.cpp', 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
