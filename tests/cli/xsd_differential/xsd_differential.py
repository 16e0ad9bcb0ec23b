#!/usr/bin/env python3
"""The console tool's schema verdicts against xmllint's on generated cases.

Cases: a table of datatypes x facets x boundary values (numbers around 2^31, 2^32, 2^63, 2^64,
signs, leading zeros, time zones, leap days, fractional seconds) and a corpus of patterns (each
construct of XML Schema's regular expressions, nested quantifiers and alternations, the cases
that once crashed or ran without end). Each case is a schema and a document, checked by
`quorvin -v` and by `xmllint --schema`. A disagreement is either listed in the known-differences
file (a glob on the case's name, the tool's verdict, then why) or fails the run.

  xsd_differential.py --quorvin PATH [--slice K] [--known FILE] [--list]
--slice K runs every K-th case (a few seconds' worth for the test suite); without it, all.
--write-seeds DIR writes the cases (every K-th) as inputs of the fuzz target fuzz_xsd_schema.
"""
import argparse
import fnmatch
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import quoteattr, escape

HERE = os.path.dirname(os.path.abspath(__file__))

BIG = ["0", "2147483647", "2147483648", "4294967296", "4294967297", "9223372036854775807",
       "9223372036854775808", "18446744073709551615", "18446744073709551616"]
SIGNED = BIG + ["-1", "-2147483648", "-2147483649", "-9223372036854775808", "-9223372036854775809",
                "-18446744073709551617", "+5", "-0", "007", "0002147483648", "+0004294967296"]

NUMERIC_TYPES = ["integer", "int", "long", "short", "byte", "unsignedInt", "unsignedLong",
                 "nonNegativeInteger", "positiveInteger", "negativeInteger", "decimal"]
NUMERIC_FACET_VALUES = ["0", "2147483647", "2147483648", "4294967296", "-2147483649",
                        "9223372036854775808", "18446744073709551616"]
DECIMAL_VALUES = ["2147483648.5", "0.0000000000000000001", "-0.0", "4294967296.000", "1e3"]

YEARS = ["1999", "2000", "0001", "-0001", "0000", "2147483647", "2147483648", "4294967296",
         "4294967297", "-2147483649", "999999999", "12345"]
DATE_VALUES = {
    "date": [y + "-01-01" for y in YEARS] + ["2000-02-29", "1900-02-29", "2004-02-29", "2001-02-29",
                                              "2000-01-01Z", "2000-01-01+14:00", "2000-01-01-14:00",
                                              "2000-01-01+14:01", "2000-13-01"],
    "dateTime": [y + "-01-01T00:00:00" for y in YEARS] + [
        "2000-01-01T24:00:00", "2000-01-01T23:59:60", "2000-01-01T00:00:00.5Z",
        "2000-01-01T00:00:00.10000000000000000001", "2000-01-01T00:00:00.0999999",
        "1999-12-31T23:00:00-01:00", "2000-02-29T12:00:00+14:00"],
    "gYear": YEARS + ["2000Z", "2000+14:00"],
    "gYearMonth": [y + "-01" for y in YEARS] + ["2000-12", "2000-13"],
    "time": ["00:00:00", "23:59:59.999", "24:00:00", "12:00:00Z", "12:00:00+14:00",
             "00:00:00.10000000000000000001", "23:59:60", "23:59:60Z"],
    "duration": ["P1Y", "P10Y", "P2147483647Y", "P2147483648Y", "P4294967306Y", "P000000000011Y",
                 "PT4294967296S", "P1M", "P12M", "P365D", "P366D", "-P1Y", "PT0.5S", "P0Y",
                 "P1Y2M3DT4H5M6.7S", "PT2147483648H",
                 # Fractional seconds of 1 to 15 digits, and day and month counts of 9 digits.
                 "PT1.4S", "PT1.5S", "PT1.50S", "PT1.6S", "PT1.002S", "PT1.001S", "PT1.0009S", "P1DT0.001S",
                 "PT0.000000000000001S", "PT0.000000000000002S", "-PT1.5S", "PT59.999S", "PT60S",
                 "P999999999D", "P999999998DT24H", "P999999999DT1S", "P999999999M", "P83333333Y3M",
                 "P1M", "P30D", "P31D", "P1Y", "P365D", "P366D"],
}
DATE_FACET_VALUES = {
    "date": ["2000-01-01", "2147483648-01-01", "4294969296-01-01", "-2147483649-01-01"],
    "dateTime": ["2000-01-01T00:00:00", "2000-01-01T00:00:00.1", "2147485648-01-01T00:00:00"],
    "gYear": ["2000", "2147483648", "-2147483649"],
    "gYearMonth": ["2000-06", "2147483648-01"],
    "time": ["12:00:00", "00:00:00.1"],
    "duration": ["P10Y", "P4294967306Y", "PT1S", "P1M", "PT1.5S", "PT1.001S", "P1D", "P999999999D",
                 "PT0.000000000000001S", "PT1M", "P999999999M"],
}
RANGE_FACETS = ["minInclusive", "maxInclusive", "minExclusive", "maxExclusive"]

# Floating-point values against range facets: NaN is in no order with a number.
FLOAT_TYPES = ["float", "double"]
FLOAT_VALUES = ["NaN", "INF", "-INF", "5", "1e10", "-0", "1E400"]
FLOAT_FACET_VALUES = ["1e10", "-1e10", "INF", "-INF", "NaN"]

# A union of alternations nested `levels` deep under a count above 1000.
def nested_alternation(levels):
    p = "a|b"
    for j in range(levels):
        p = "(" + p + ")|" + chr(99 + j % 20)
    return "(" + p + "){1001,}"

# Each construct of the dialect with values on both sides, nested quantifiers and alternations,
# and the cases that crashed the old matcher or ran on without end.
PATTERNS = [
    ("abc", ["abc", "ab", "abcd"]),
    ("a|b|c", ["a", "b", "d", ""]),
    ("a?b*c+", ["c", "abbcc", "ac", "aab"]),
    ("a{2}", ["aa", "a", "aaa"]),
    ("a{2,}", ["aa", "aaaaa", "a"]),
    ("a{2,4}", ["aa", "aaaa", "aaaaa"]),
    ("a{0,0}b", ["b", "ab"]),
    (".", ["a", "\u00e9", "\U0001F600", ""]),
    ("[abc]+", ["abc", "abd"]),
    ("[^abc]", ["d", "a"]),
    ("[a-z-[aeiou]]+", ["bcd", "bad"]),
    ("[a-z-[a-c-[b]]]+", ["bz", "az"]),
    ("[\\p{L}-[\\p{Lu}]]+", ["abc", "aBc"]),
    ("\\d+", ["123", "12a", "\u0663\u0664"]),
    ("\\D+", ["abc", "a1"]),
    ("\\s\\S", [" a", "ab"]),
    ("\\w+", ["abc", "a-b", "a\u00e9"]),
    ("\\W", ["-", "a"]),
    ("\\i\\c*", ["_a1.-", "1a", ":x"]),
    ("\\I\\C", ["1 ", "ab"]),
    ("\\p{Lu}\\p{Ll}*", ["Abc", "abc"]),
    ("\\p{IsBasicLatin}+", ["abc", "\u00e9"]),
    ("\\p{IsGreek}+", ["\u03b1\u03b2", "a"]),
    ("\\P{Nd}+", ["abc", "a1"]),
    ("\\p{So}", ["\u2603", "a"]),
    ("\\p{N}{2}", ["12", "1a"]),
    ("\\.\\*\\?\\{\\}\\[\\]\\(\\)\\|\\\\\\+\\^\\$", [".*?{}[]()|\\+^$", "abc"]),
    ("\\n\\t", ["\n\t", "nt"]),
    ("^a$", ["^a$", "a"]),
    ("(ab|cd)*e?", ["abcde", "abce"]),
    ("x|xy|xyz", ["xyz", "xz"]),
    ("(a|aa)*c", ["aaaac", "aaaab", "a" * 60]),
    ("(a+)+b", ["aaab", "a" * 40 + "c"]),
    ("(a*)*b", ["ac", "aab"]),
    ("(a*)+b", ["ac"]),
    ("(a{0,2})*b", ["ac", "aab"]),
    ("(a*){2,}b", ["ac", "b"]),
    ("([^x]*)*y", ["c", "cy"]),
    ("(a|b)*c", ["ab" * 10000 + "c", "ab" * 10000]),
    ("(ab|cd|[a-z])*", ["a" * 100000, "a" * 100000 + "1"]),
    ("((a|b){1,1000}){1,1000}", ["ab"]),
    ("(a|b){1,1000000}", ["ab"]),
    ("a{2147483648}", ["a", "aaa"]),
    ("a{4294967297}", ["a"]),
    ("a{1,2147483648}", ["a"]),
    ("((a|b)(c|d)?)+e", ["acbde", "acbd"]),
    ("(((a)))", ["a", "aa"]),
    ("(a|(b|(c|d)))+", ["abcd", "abce"]),
    ("[a-c]{3}(-[0-9]{2,3}){1,3}", ["abc-12-345", "abc-1"]),
    ("\\d{3}(-\\d{2}){0,1000}", ["123" + "-45" * 1000]),
    ("", ["", "a"]),
    # Categories past U+FFFF, as XML Schema reads them (\i and \c are XML 1.0's names, which stop at
    # U+FFFF), and blocks there.
    ("\\p{Lu}", ["\U0001D400", "\U0001D41A"]),
    ("\\p{Ll}", ["\U0001D41A", "\U0001D400"]),
    ("\\p{L}+", ["\U00020000\U0002A6D6", "\U0001D7CE"]),
    ("\\p{Lo}", ["\U00010330", "\U00010000"]),
    ("\\p{Nd}", ["\U0001D7CE", "\U0001D400"]),
    ("\\d+", ["\U0001D7CE\U0001D7FF", "\U00010107"]),
    ("\\D", ["\U0001D7CE", "\U0001D400"]),
    ("\\P{L}", ["\U0001D7CE", "\U0001D400"]),
    ("\\p{So}", ["\U0001D100", "\U0001F600"]),
    ("\\p{Cf}", ["\U000E0001", "\U0001D400"]),
    ("\\p{Co}", ["\U000F0000", "\U0010FFFD"]),
    ("\\p{C}", ["\U000E0001", "\U0001D400"]),
    ("\\p{Cn}", ["\U0001D400", "\U0002FFFD"]),
    ("\\w", ["\U0001D400", "\U000E0001", "\U000F0000", "\U0002FFFD"]),
    ("\\W", ["\U000E0001", "\U0001D400"]),
    ("[\\p{L}-[\\p{Lu}]]", ["\U0001D41A", "\U0001D400"]),
    ("\\i\\c*", ["\U00010330", "a\U00010330"]),
    ("\\I", ["\U00010330"]),
    ("\\p{IsGothic}+", ["\U00010330\U0001034A", "a"]),
    ("\\p{IsMathematicalAlphanumericSymbols}", ["\U0001D400", "\U0001D800"]),
    ("\\p{IsCJKUnifiedIdeographsExtensionB}", ["\U00020000", "\U0002A6E0"]),
    # Counts of 1000 or less over large classes, on values past 4096 characters.
    ("\\w{1,1000}", ["a" * 1000, "a" * 5000]),
    ("(\\w+\\s?){1,1000}", ["ab " * 300, "abc de" * 800, "ab " * 2000]),
    ("[\\p{L}\\p{N} ]{1,1000}", ["a1 " * 300, "a1 " * 2000]),
    ("((a|b){1,100}){1,100}", ["ab" * 2500, "ab" * 5001]),
    ("(" * 40 + "a" + ")+" * 40, ["a" * 5000, "a" * 5000 + "b"]),
    # Alternations nested 19 deep under a count above 1000, left to the library's matcher.
    (nested_alternation(19), ["ab" * 500, "ab" * 2048, "ab" * 2048 + "x", "ab" * 2049]),
]


def numeric_cases():
    for t in NUMERIC_TYPES:
        values = SIGNED + (DECIMAL_VALUES if t == "decimal" else [])
        for v in values:
            yield f"{t}/-/{v}", t, "", v
        for facet in RANGE_FACETS:
            for fv in NUMERIC_FACET_VALUES:
                for v in values:
                    yield f"{t}/{facet}={fv}/{v}", t, f"<xs:{facet} value={quoteattr(fv)}/>", v
        for facet, fv in [("totalDigits", "10"), ("totalDigits", "4294967297"), ("fractionDigits", "0")]:
            for v in values:
                yield f"{t}/{facet}={fv}/{v}", t, f"<xs:{facet} value={quoteattr(fv)}/>", v


def date_cases():
    for t, values in DATE_VALUES.items():
        for v in values:
            yield f"{t}/-/{v}", t, "", v
        for facet in RANGE_FACETS:
            for fv in DATE_FACET_VALUES[t]:
                for v in values:
                    yield f"{t}/{facet}={fv}/{v}", t, f"<xs:{facet} value={quoteattr(fv)}/>", v


def float_cases():
    for t in FLOAT_TYPES:
        for v in FLOAT_VALUES:
            yield f"{t}/-/{v}", t, "", v
        for facet in RANGE_FACETS:
            for fv in FLOAT_FACET_VALUES:
                for v in FLOAT_VALUES:
                    yield f"{t}/{facet}={fv}/{v}", t, f"<xs:{facet} value={quoteattr(fv)}/>", v


def string_cases():
    for facet in ["length", "minLength", "maxLength"]:
        for fv in ["0", "2", "2147483647", "2147483648", "4294967296", "4294967297"]:
            for v in ["", "ab", "abc"]:
                yield f"string/{facet}={fv}/{v}", "string", f"<xs:{facet} value={quoteattr(fv)}/>", v


def pattern_cases():
    for p, values in PATTERNS:
        for v in values:
            shown = v if len(v) <= 24 else f"{v[:12]}...({len(v)})"
            yield f"pattern/{p[:60]}/{shown}", "string", f"<xs:pattern value={quoteattr(p)}/>", v


def all_cases():
    yield from pattern_cases()
    yield from numeric_cases()
    yield from date_cases()
    yield from float_cases()
    yield from string_cases()


def schema_text(base, facets):
    return ("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'><xs:simpleType>"
            f"<xs:restriction base='xs:{base}'>{facets}</xs:restriction></xs:simpleType></xs:element>"
            "</xs:schema>\n")


def char_ref(text):
    # Characters XML 1.0 cannot hold literally stay out of the corpus; the rest as is.
    return escape(text).replace("\t", "&#9;").replace("\n", "&#10;")


def instance_text(value):
    return ("<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
            f"xsi:noNamespaceSchemaLocation='s.xsd'>{char_ref(value)}</r>\n")


def xmllint_verdict(folder):
    r = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", os.path.join(folder, "s.xsd"),
                        os.path.join(folder, "i.xml")], capture_output=True, timeout=120)
    return {0: "valid", 3: "invalid", 4: "refused", 5: "refused"}.get(r.returncode, f"exit {r.returncode}")


def quorvin_verdicts(quorvin, folders):
    files = [os.path.join(f, "i.xml") for f in folders]
    r = subprocess.run([quorvin, "-v", *files], capture_output=True, timeout=600)
    out = r.stdout.decode("utf-8", "replace")
    verdicts = {}
    for line in out.splitlines():
        for f in files:
            prefix = f + ": "
            if line.startswith(prefix):
                rest = line[len(prefix):]
                verdicts[f] = ("valid" if rest == "valid" else "invalid" if rest == "invalid" else
                               "not checked" if rest.startswith("Not checked") else rest[:80])
    if r.returncode < 0:
        return {f: f"signal {-r.returncode}" for f in files}
    return {os.path.dirname(f): verdicts.get(f, "no verdict") for f in files}


def agree(ours, peer):
    if ours == peer:
        return True
    # A schema the peer refuses is one we report errors in, or refuse ourselves.
    return peer == "refused" and ours in ("invalid", "not checked")


def read_known(path):
    """Lines "GLOB<TAB>OURS<TAB>WHY": cases whose name matches GLOB, where the tool answers OURS
    (valid, invalid, not checked, or * for any), differ from xmllint for the reason WHY."""
    known = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3 or not fields[2].strip():
                raise SystemExit(f"{path}:{number}: want GLOB<TAB>OURS<TAB>WHY")
            known.append((fields[0], fields[1], fields[2].strip()))
    return known


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quorvin", required=True)
    ap.add_argument("--slice", type=int, default=1)
    ap.add_argument("--known", default=os.path.join(HERE, "known-differences.txt"))
    ap.add_argument("--list", action="store_true", help="print every case and both verdicts")
    ap.add_argument("--write-seeds", metavar="DIR",
                    help="write the cases as inputs of the fuzz target fuzz_xsd_schema and stop")
    args = ap.parse_args()
    if args.write_seeds:
        os.makedirs(args.write_seeds, exist_ok=True)
        for i, (name, base, facets, value) in enumerate(all_cases()):
            if i % args.slice:
                continue
            with open(os.path.join(args.write_seeds, f"case-{i}"), "wb") as f:
                f.write(schema_text(base, facets).encode() + b"\0" + instance_text(value).encode())
        for i, (pattern, values) in enumerate(PATTERNS):
            for j, value in enumerate(values):
                if len(value) <= 4096:
                    with open(os.path.join(args.write_seeds, f"pattern-{i}-{j}"), "wb") as f:
                        f.write(b"p" + pattern.encode() + b"\0" + value.encode())
        return 0
    known = read_known(args.known)
    cases = [c for i, c in enumerate(all_cases()) if i % args.slice == 0]
    unexplained, explained = [], 0
    with tempfile.TemporaryDirectory(prefix="qv-xsd-diff-") as tmp:
        folders = []
        for i, (name, base, facets, value) in enumerate(cases):
            folder = os.path.join(tmp, str(i))
            os.mkdir(folder)
            with open(os.path.join(folder, "s.xsd"), "w", encoding="utf-8") as f:
                f.write(schema_text(base, facets))
            with open(os.path.join(folder, "i.xml"), "w", encoding="utf-8") as f:
                f.write(instance_text(value))
            folders.append(folder)
        ours = {}
        for start in range(0, len(folders), 200):
            ours.update(quorvin_verdicts(args.quorvin, folders[start:start + 200]))
        for (name, _, _, _), folder in zip(cases, folders):
            peer = xmllint_verdict(folder)
            mine = ours[folder]
            if args.list:
                print(f"{name}\tquorvin: {mine}\txmllint: {peer}")
            if agree(mine, peer):
                continue
            why = next((w for g, o, w in known if fnmatch.fnmatchcase(name, g) and o in ("*", mine)), None)
            if why is not None:
                explained += 1
                continue
            unexplained.append(f"{name}: quorvin {mine}, xmllint {peer}")
    print(f"{len(cases)} cases, {explained} known differences, {len(unexplained)} unexplained")
    for line in unexplained:
        print("UNEXPLAINED " + line)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
