/*
 * Checks the qv-caret-path driver against the paths a Python script finds at random carets in
 * random JSON and XML documents. Generate writes the embedded script into a temporary folder, runs
 * it with a kind, an output path and a seed, and splits each printed "offset<TAB>path" line into
 * two parallel lists. The JSON test runs the driver once per document with one offset and expects
 * one line back. The XML test runs it once per seed, through a GUI runner script, with every
 * offset, and expects one line per offset in the same order. A last test checks the driver's exit
 * codes on bad arguments and on an unreadable file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes a random document and random carets with the path Python's parsers find there:
// JSON by putting a marker value in a random container (the caret stands where the marker's
// quote starts), XML by feeding the text up to the caret to lxml's pull parser and keeping the
// elements it started and has not ended. Prints "offset<TAB>path" lines; offsets are UTF-16
// code units.
constexpr const char* kGenerator = R"PY(
import json, random, sys
kind, out, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(seed)
words = ["a", "bb", "name", "first name", "x,y", "caf\u00e9", "\u65e5\u672c", "\U0001F600", "k"]

def u16(text):
    return len(text.encode("utf-16-le")) // 2

def json_case():
    MARK = "\u2603MARK\u2603"
    def build(depth):
        if depth > 3 or rng.random() < 0.3:
            return rng.choice([1, "s, t", None, True, 2.5])
        if rng.random() < 0.5:
            return {rng.choice(words) + str(i): build(depth + 1) for i in range(rng.randint(0, 4))}
        return [build(depth + 1) for _ in range(rng.randint(0, 4))]
    root = {"top": build(0), "more": build(0)}
    # A path of containers down to a random one, and the marker put into it.
    containers, node = [], root
    while True:
        containers.append(node)
        kids = [v for v in (node.values() if isinstance(node, dict) else node) if isinstance(v, (dict, list))]
        if not kids or rng.random() < 0.35:
            break
        node = rng.choice(kids)
    if isinstance(node, dict):
        key = rng.choice(words) + "m"
        items = list(node.items())
        items.insert(rng.randint(0, len(items)), (key, MARK))
        node.clear(); node.update(items)
    else:
        node.insert(rng.randint(0, len(node)), MARK)
    text = json.dumps(root, ensure_ascii=False, indent=rng.choice([None, 1, 2]))
    at = text.index('"' + MARK)
    # The expected path: every container outermost first with the name that leads on, the
    # marker's own container only when it is an object (the member being written).
    segments = []
    for i, c in enumerate(containers):
        last = i == len(containers) - 1
        if isinstance(c, dict):
            if last:
                segments.append("{ " + key)
            else:
                nxt = containers[i + 1]
                segments.append("{ " + next(k for k, v in c.items() if v is nxt))
        elif not last:
            segments.append("[ ")
    path = " / ".join(segments).rstrip(" /")
    return text.replace('"' + MARK + '"', "0"), u16(text[:at]), path

def xml_doc():
    parts = []
    def element(depth):
        name = rng.choice(["a", "item", "bb", "x-y", "p.q", "\u00e9l"])
        attrs = "".join(f' {n}="{rng.choice(["1", "v w", "&amp;", "&lt;x&gt;"])}"' for n in rng.sample(["id", "k", "z"], rng.randint(0, 2)))
        if depth > 4 or (depth > 0 and rng.random() < 0.25):
            parts.append(f"<{name}{attrs}/>")
            return
        parts.append(f"<{name}{attrs}>")
        for _ in range(rng.randint(1 if depth == 0 else 0, 4)):
            r = rng.random()
            if r < 0.3:
                parts.append(rng.choice(["text ", "caf\u00e9 ", "\U0001F600", " &amp; ", "\n  "]))
            elif r < 0.38:
                parts.append("<!-- <no> -->")
            else:
                element(depth + 1)
        parts.append(f"</{name}>")
    parts.append('<?xml version="1.0" encoding="UTF-8"?>\n')
    element(0)
    return "".join(parts)

if kind == "json":
    # One caret per document: out holds the count, the documents are out.N.
    for n in range(int(open(out).read())):
        text, at, path = json_case()
        with open(f"{out}.{n}", "w", encoding="utf-8") as f:
            f.write(text)
        print(f"{at}\t{path}")
else:
    text = xml_doc()
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    # Carets in text content: right after a '>' or between text characters.
    spots = [i for i in range(len(text)) if text[i - 1] == ">" and not text.startswith("<!--", i) and i > 40]
    spots += [i for i in range(1, len(text)) if text[i - 1] not in "<>" and text[i] not in "<>" and i > 40 and
              text.rfind(">", 0, i) > text.rfind("<", 0, i) and text.rfind("-->", 0, i) >= text.rfind("<!--", 0, i)]
    from lxml import etree
    for at in sorted(rng.sample(spots, min(12, len(spots)))):
        parser = etree.XMLPullParser(events=("start", "end"))
        parser.feed(text[:at].encode("utf-8"))
        stack = []
        for event, el in parser.read_events():
            if event == "start":
                stack.append(el.tag)
            else:
                stack.pop()
        print(f"{u16(text[:at])}\t" + "".join(f"<{t}> " for t in stack))
)PY";

// Parallel lists: offsets[i] is the caret for paths[i]. Offsets stay strings because they go
// straight into the driver's argument list; each counts UTF-16 code units, so an emoji before the
// caret adds 2.
struct Expected {
    std::vector<std::string> offsets;
    std::vector<std::string> paths;
};

// Runs the generator for kind "json" or "xml". For XML, doc is the file it writes; for JSON, doc
// must already hold the document count. The same seed gives the same documents and carets.
Expected Generate(const std::filesystem::path& dir, const char* kind, const std::string& doc, int seed) {
    qv::test::WriteFileBytes(dir / "gen.py", kGenerator);
    // Debian's python3 has lxml (python3-lxml); a missing lxml fails the XML test.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const qv::test::ProgramRun run =
        qv::test::RunProgram({python, (dir / "gen.py").string(), kind, doc, std::to_string(seed)});
    // EXPECT rather than ASSERT: parsing goes on with whatever was printed, and each caller checks
    // the number of entries before it indexes them.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Expected expected;
    std::istringstream lines(run.out);
    // A line without a tab gives npos, so substr(0, npos) is the whole line and npos + 1 wraps to
    // 0: both the offset and the path are then the whole line.
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        expected.offsets.push_back(line.substr(0, tab));
        expected.paths.push_back(line.substr(tab + 1));
    }
    return expected;
}

// Splits standard output at newlines; a final newline adds no empty entry, so "a\nb\n" gives {"a",
// "b"} and empty output gives no lines.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const std::string Driver() {
    return (qv::test::BuildDir() / "bin" / "qv-caret-path").string();
}

} // namespace

// At random carets of random documents, the driver's field 0 (JSON lexer styles, no display)
// equals the path Python's json module leads to.
TEST(CaretPathDriver, JSONPathEqualsWherePythonPutTheCaret) {
    qv::test::TempDir dir;
    // The generator reads this count from d.json, writes the documents as d.json.0 to d.json.24,
    // and prints one line per document.
    constexpr int kDocuments = 25;
    const std::string docs = (dir / "d.json").string();
    qv::test::WriteFileBytes(docs, std::to_string(kDocuments));
    // Seed 41 is fixed, so a failure shows the same document on every run.
    const Expected expected = Generate(dir.path(), "json", docs, 41);
    // Checked before the loop indexes offsets[n] for every n below kDocuments.
    ASSERT_EQ(expected.offsets.size(), static_cast<std::size_t>(kDocuments));
    for (int n = 0; n < kDocuments; ++n) {
        const std::string doc = docs + "." + std::to_string(n);
        const qv::test::ProgramRun run = qv::test::RunProgram({Driver(), "--json", doc, expected.offsets[n]});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Exactly one output line, the path; on a mismatch the offset and the document's bytes are
        // printed.
        EXPECT_EQ(Lines(run.out), std::vector<std::string>{expected.paths[n]})
            << "at " << expected.offsets[n] << "\n"
            << qv::test::ReadFileBytes(doc);
    }
}

// The XML form in the text view with the component's own XML lexer, on a private X server: the
// open start tags equal the elements lxml's pull parser (libxml2) has started and not ended there.
TEST(CaretPathDriver, XMLPathEqualsThePullParsersOpenElements) {
    qv::test::TempDir dir;
    // Four seeds, each with its own document and at most twelve carets, all more than 40
    // characters in and sorted.
    for (int seed = 1; seed <= 4; ++seed) {
        const std::string doc = (dir / ("d" + std::to_string(seed) + ".xml")).string();
        const Expected expected = Generate(dir.path(), "xml", doc, seed);
        // A document with no caret spot would print nothing and so test nothing.
        ASSERT_FALSE(expected.offsets.empty());
        const std::string runner = (qv::test::DataDir() / "../support/gui/run-gui-test.sh").string();
        std::vector<std::string> argv{runner, Driver(), doc};
        // All offsets go to one run in the generator's sorted order, so output line i answers
        // offset i.
        argv.insert(argv.end(), expected.offsets.begin(), expected.offsets.end());
        qv::test::ProgramOptions options;
        const qv::test::ProgramRun run = qv::test::RunProgram(argv, options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> got = Lines(run.out);
        // Equal counts first, so got[i] and expected.paths[i] exist for every i the loop reads.
        ASSERT_EQ(got.size(), expected.paths.size()) << run.out;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], expected.paths[i]) << "seed " << seed << " at " << expected.offsets[i];
    }
}

// Exit 2 for usage: no arguments, no offset, or a negative offset. Exit 1 when the arguments are
// well formed but the file cannot be read.
TEST(CaretPathDriver, BadUsageAndUnreadableFiles) {
    EXPECT_EQ(qv::test::RunProgram({Driver()}).exitCode, 2);
    EXPECT_EQ(qv::test::RunProgram({Driver(), "--json", "x.json"}).exitCode, 2);
    EXPECT_EQ(qv::test::RunProgram({Driver(), "--json", "x.json", "-3"}).exitCode, 2);
    EXPECT_EQ(qv::test::RunProgram({Driver(), "--json", "/nonexistent/x.json", "1"}).exitCode, 1);
}
