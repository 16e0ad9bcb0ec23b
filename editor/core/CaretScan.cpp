/*
 * Walks back from a caret position over the component's bytes and styles to find what encloses it.
 * XMLSlice gathers tags and cancels start tags that close before the caret; JSONSlice counts
 * bracket depth and records a path step each time it leaves an enclosing bracket. Each slice reads
 * through a fresh LBackwardReader, looks at the clock at intervals and stores in the context where
 * the next slice resumes. ScanXMLToCaret and ScanJSONToCaret reset the context when the target or
 * change counter moves and mark it complete at position 0. A complete JSON context is then matched
 * against the schema tree, and the Format and progress functions turn a context into status text.
 */
#include "editor/core/CaretScan.h"

#include <algorithm>
#include <cstdio>

#include "editor/core/LJSONLexer.h"
#include "platform/Utf.h"
#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/tree/JSONNodeTree.h"
#include "json/tree/LJSONNode.h"

namespace {

// Bytes read from the component at once, going back: a slice starts small and reads as much
// again as it has examined, so what a slice reads beyond where it stops stays small.
constexpr std::int32_t kFirstChunk = 4096;
constexpr std::int32_t kChunk = 64 * 1024;
// Positions examined between two looks at the clock.
constexpr int kClockStride = 2048;

// Reads the text backwards in chunks: At(p) for p counting down never re-reads a byte it has
// passed within one slice.
class LBackwardReader {
public:
    // Holds a reference to the text source, so it must not outlive it; each slice builds a new
    // reader, so the window and the growing read size start over every slice.
    explicit LBackwardReader(LStyledTextSource& text) : m_text(text) {}

    // The byte and style at p (0 <= p < length).
    bool Load(std::int32_t p) {
        // A hit inside the current window costs no read; only a miss below m_start reads again,
        // ending at p.
        if (p >= m_start && p < m_start + static_cast<std::int32_t>(m_chars.size()))
            return true;
        // Example: a first miss at p = 10000 reads 4096 bytes from 5905; m_read is then 4096, so
        // the next miss reads 4096 more, the one after 8192, then 16384, never more than 64 KiB at
        // once.
        const std::int32_t size = std::clamp(m_read, kFirstChunk, kChunk);
        const std::int32_t start = std::max(0, p - size + 1);
        m_text.ReadStyled(start, p + 1, m_chars, m_styles);
        m_start = start;
        m_read += static_cast<std::int32_t>(m_chars.size());
        // False when the source returned fewer bytes than asked, so p was not covered.
        return p < m_start + static_cast<std::int32_t>(m_chars.size());
    }
    // Positions the source could not supply give '\0' here and style 0 below.
    char Char(std::int32_t p) { return Load(p) ? m_chars[static_cast<std::size_t>(p - m_start)] : '\0'; }
    unsigned char Style(std::int32_t p) {
        return Load(p) ? m_styles[static_cast<std::size_t>(p - m_start)] : 0;
    }

private:
    LStyledTextSource& m_text;
    std::int32_t m_start = 0;
    std::int32_t m_read = 0;
    std::string m_chars;
    std::vector<unsigned char> m_styles;
};

// Reads forward from a position over bytes while a condition holds, not past the line end and
// not past a byte equal to last.
template <class Pred>
std::int32_t RunEnd(LStyledTextSource& text, std::int32_t from, Pred pred, char last = '\0') {
    std::string chars;
    std::vector<unsigned char> styles;
    const std::int32_t length = text.GetLength();
    std::int32_t p = from;
    while (p < length) {
        // Reads forward in blocks of at most 256 bytes, clipped at the text's length; the stop
        // tests run per byte.
        text.ReadStyled(p, std::min(length, p + 256), chars, styles);
        if (chars.empty())
            break;
        for (std::size_t i = 0; i < chars.size(); ++i, ++p) {
            // The stopping byte is excluded, p being its position; a line break always ends the
            // run.
            if (chars[i] == '\r' || chars[i] == '\n' || !pred(chars[i], styles[i]))
                return p;
            // last is tested after pred, so it must also pass pred to be included; p + 1 puts the
            // end just after it.
            if (last != '\0' && chars[i] == last)
                return p + 1;
        }
    }
    // Reached the text's end, or the source returned nothing.
    return p;
}

bool Elapsed(const LMillisecondClock& clock, std::uint32_t since, int slice) {
    // The difference is taken unsigned and read as signed, so a clock that wraps between since and
    // now still gives the small elapsed time.
    return static_cast<std::int32_t>(clock() - since) >= slice;
}

// The names of two tags, compared without '<', '/' and '>'.
bool SameName(const LXMLCaretTag& a, const LXMLCaretTag& b) {
    return a.Name() == b.Name();
}

// Removes from the backs of both lists, which hold the tags found last and so furthest back in the
// text, whatever the scan has shown not to enclose the caret.
void CancelTags(LXMLCaretContext& c) {
    while (!c.m_openStartTags.empty()) {
        const LXMLCaretTag& last = c.m_openStartTags.back();
        // An empty-element tag encloses nothing, the caret's nearest one neither.
        if (last.IsEmptyElementTag()) {
            c.m_openStartTags.pop_back();
            continue;
        }
        // The caret's nearest start tag is never cancelled once it is the only open one.
        if (c.m_openStartTags.size() == 1 && c.m_nearestIsStartTag)
            return;
        // An end tag met earlier in the scan, so later in the text, with the same name closes this
        // start tag before the caret and both go: scanning back over '<b>x</b>' pends '</b>' and
        // drops it together with '<b>'.
        if (!c.m_pendingEndTags.empty() && SameName(last, c.m_pendingEndTags.back())) {
            c.m_openStartTags.pop_back();
            c.m_pendingEndTags.pop_back();
            continue;
        }
        // A start tag whose name differs from the latest pending end tag stays open and the loop
        // stops there.
        return;
    }
}

// One slice of the backward XML scan from m_scanPosition towards 0. It ends at the text start or
// once slice milliseconds since m_sliceTick have passed, but only between tags, so a tag is never
// split across slices.
void XMLSlice(LXMLCaretContext& c, int slice, LStyledTextSource& text, const LMillisecondClock& clock) {
    if (c.m_scanPosition < 1)
        return;
    // Counted as the first slice when the scan stands exactly at the target.
    const bool firstSlice = c.m_scanPosition == c.m_target;
    LBackwardReader in(text);
    // With the caret inside a tag-styled run other than its '<' or '>', the scan starts after that
    // run, including its '>' when reached, so the whole tag is collected.
    if (firstSlice && c.m_target < text.GetLength()) {
        const char ch = in.Char(c.m_target);
        if (in.Style(c.m_target) == kXMLStyleTag && ch != '<' && ch != '>') {
            // The tag's run, its closing '>' included.
            c.m_scanPosition = RunEnd(
                text, c.m_target, [](char b, unsigned char s) { return s == kXMLStyleTag && b != '<'; }, '>');
            c.m_startedInTagName = true;
        }
    }
    // p is the next byte to examine; m_scanPosition stays one above it.
    std::int32_t p = c.m_scanPosition - 1;
    int stride = 0;
    // Includes tags collected in earlier slices, so m_sequence keeps counting across slices.
    std::int32_t tagCount = static_cast<std::int32_t>(c.m_openStartTags.size() + c.m_pendingEndTags.size());
    // Only a tag found in the first slice, before any other, can set m_nearestIsStartTag.
    const bool noTagYet = tagCount == 0 && firstSlice;
    bool firstTag = noTagYet;
    while (p >= 0) {
        if (!IsXMLTagStyle(in.Style(p))) {
            --p;
            // The clock is read only every kClockStride plain bytes, which keeps long text runs
            // cheap.
            if (++stride == kClockStride) {
                stride = 0;
                if (Elapsed(clock, c.m_sliceTick, slice))
                    break;
            }
            continue;
        }
        // A tag, collected backwards to its '<'.
        LXMLCaretTag tag;
        // The attribute name or value run being extended; a byte of another style cuts it, so
        // separate attributes land in separate entries.
        LXMLReversedText* run = nullptr;
        unsigned char runStyle = 0;
        for (; p >= 0; --p) {
            const char ch = in.Char(p);
            const unsigned char style = in.Style(p);
            if (IsXMLTagStyle(style)) {
                run = nullptr;
                tag.m_reversedChars += ch;
                // Only a '<' in the tag style ends the tag; p moves past it so the outer loop
                // resumes just before the tag.
                if (ch == '<' && style == kXMLStyleTag) {
                    --p;
                    break;
                }
            } else if (style == kXMLStyleDoubleString || style == kXMLStyleSingleString ||
                       style == kXMLStyleAttribute) {
                // Values in either quotes, so that each name keeps its value.
                if (run == nullptr || runStyle != style) {
                    // Each entry is filled back to front through run, as the tag's own characters
                    // are.
                    auto& list = style == kXMLStyleAttribute ? tag.m_attributeNames : tag.m_attributeValues;
                    list.emplace_back();
                    run = &list.back();
                    runStyle = style;
                }
                run->m_reversed += ch;
            } else {
                run = nullptr;
            }
        }
        // Keeps only tags that reached their '<' and have at least three characters, as '<a>'
        // does; a tag cut off at the text start is dropped.
        if (tag.m_reversedChars.size() >= 3 && tag.m_reversedChars.back() == '<') {
            // Numbers tags in scan order, the first one found in a fresh scan getting 0.
            tag.m_sequence = tagCount++;
            if (tag.IsEndTag()) {
                c.m_pendingEndTags.push_back(std::move(tag));
            } else {
                if (firstTag)
                    c.m_nearestIsStartTag = true;
                c.m_openStartTags.push_back(std::move(tag));
            }
            firstTag = false;
            // Cancelling after each tag keeps both lists short: a matched pair disappears as soon
            // as its start tag is reached.
            CancelTags(c);
        }
        // After a tag the stride restarts and the clock is checked at once, since one tag may have
        // taken many bytes.
        stride = 0;
        if (Elapsed(clock, c.m_sliceTick, slice))
            break;
    }
    // Stored as p + 1 so that the next slice starts at p; 0 tells the caller the text start was
    // reached.
    c.m_scanPosition = std::max(p + 1, 0);
}

bool IsNameStyle(unsigned char style) {
    return style == kJSONStyleName || style == kJSONStyleSchemaKeyword;
}

// A member name from its bytes in reading order (the lexer styles what stands between the
// quotes): one element per character with the first byte lowest, last character first.
std::vector<std::uint32_t> PackName(const std::string& name) {
    // Example: 'aé' (bytes 61 C3 A9) packs to 0x61 and 0xA9C3 and is returned as {0xA9C3, 0x61}.
    std::vector<std::uint32_t> chars;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // A stray continuation byte counts as a one-byte character; a sequence cut short at the
        // end is clipped to the bytes present.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, name.size() - i);
        std::uint32_t packed = 0;
        for (std::size_t b = 0; b < length; ++b)
            packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i + b])) << (8 * b);
        chars.push_back(packed);
        i += length;
    }
    std::reverse(chars.begin(), chars.end());
    return chars;
}

// One slice of the backward JSON scan on the fixed kCaretScanSliceMilliseconds budget. m_depth
// rises at each closing bracket and falls at each opening one, so an opening bracket taking it
// below every earlier value is a container of the caret.
void JSONSlice(LJSONCaretContext& c, LStyledTextSource& text, const LMillisecondClock& clock) {
    if (c.m_scanPosition < 1)
        return;
    LBackwardReader in(text);
    // Only on a fresh context: the first slice, still at the target, with nothing collected.
    if (c.m_scanPosition == c.m_target && c.m_target < text.GetLength() && c.m_steps.empty() &&
        c.m_depth == 0 && !c.m_afterComma && c.m_currentName.empty()) {
        if (IsNameStyle(in.Style(c.m_target)) && in.Char(c.m_target) != '"') {
            // With the caret inside a member name, the scan starts just before the name's closing
            // quote, so the whole name is read as the current name.
            c.m_scanPosition =
                RunEnd(text, c.m_target, [](char b, unsigned char s) { return IsNameStyle(s) && b != '"'; });
            c.m_startedInName = true;
        }
    }
    std::int32_t p = c.m_scanPosition - 1;
    int stride = 0;
    while (p >= 0) {
        // Unlike the XML slice, the clock is looked at by count alone, so a slice may stop between
        // any two bytes outside a name.
        if (++stride == kClockStride) {
            stride = 0;
            if (Elapsed(clock, c.m_sliceTick, kCaretScanSliceMilliseconds))
                break;
        }
        const char ch = in.Char(p);
        const unsigned char style = in.Style(p);
        if (IsNameStyle(style)) {
            // Takes a name only at the lowest depth reached so far and only the first there: names
            // inside a value entered through its closing bracket, and older members of the same
            // container, are skipped.
            if (c.m_lowestDepth >= c.m_depth && c.m_currentName.empty()) {
                std::string reversed;
                while (p >= 0 && IsNameStyle(in.Style(p)))
                    reversed += in.Char(p--);
                // reversed holds the name back to front; turned round it is in reading order for
                // PackName.
                c.m_currentName = PackName(std::string(reversed.rbegin(), reversed.rend()));
                continue;
            }
        } else if (ch == ',' && style != kJSONStyleString) {
            if (c.m_depth == 0 && c.m_steps.empty() && c.m_currentName.empty() && !c.m_afterComma &&
                !c.m_startedInName)
                c.m_afterComma = true;
        } else if ((ch == '}' && style == kJSONStyleBrace) || (ch == ']' && style == kJSONStyleBracket)) {
            ++c.m_depth;
        } else if ((ch == '{' && style == kJSONStyleBrace) || (ch == '[' && style == kJSONStyleBracket)) {
            --c.m_depth;
            // Example: for '{"x": {"a": 1, |' the inner '{' takes depth to -1 and adds nothing
            // because a comma followed "a"; the outer '{' takes it to -2 and adds a '{' step named
            // "x".
            if (c.m_depth < 0 && c.m_depth < c.m_lowestDepth) {
                // At the first container a step is added only when a member name stood before the
                // caret with no comma in between; every outer container gets one, named or not.
                const bool add =
                    c.m_depth < -1 || (c.m_steps.empty() && !c.m_afterComma && !c.m_currentName.empty());
                if (add) {
                    LCaretPathStep step;
                    step.m_bracket = static_cast<unsigned char>(ch);
                    step.m_scannedChars = c.m_currentName;
                    step.m_depth = c.m_depth;
                    c.m_steps.push_back(std::move(step));
                }
                // The name belonged to the level just left; the next level needs its own.
                c.m_currentName.clear();
            }
            c.m_lowestDepth = std::min(c.m_lowestDepth, c.m_depth);
        }
        --p;
    }
    c.m_scanPosition = std::max(p + 1, 0);
}

bool StepHasNoName(const LCaretPathStep& step) {
    return step.m_scannedChars.empty() && step.m_nameText.empty();
}

} // namespace

// Any change of target or changeCount throws away everything collected, so one context follows one
// caret position of one document state.
void ScanXMLToCaret(LXMLCaretContext& context, std::int32_t target, int sliceMilliseconds,
                    LStyledTextSource& text, std::uint64_t changeCount, const LMillisecondClock& clock,
                    const LXMLSchemaLookup& lookup) {
    if (target != context.m_target || changeCount != context.m_changeCount) {
        context.Reset();
        context.m_target = target;
        context.m_scanPosition = target;
        context.m_changeCount = changeCount;
        // m_startTick is what CaretScanProgressText measures from; m_sliceTick is each slice's own
        // start.
        context.m_startTick = clock();
    }
    context.m_sliceTick = clock();
    XMLSlice(context, sliceMilliseconds, text, clock);
    if (context.m_scanPosition <= 0)
        context.m_complete = true;
    // The lookup may run on an unfinished scan and is retried after each slice until it reports
    // facts; it is skipped while the scan began inside a tag name unless that tag counted as the
    // nearest start tag.
    if (!context.m_openStartTags.empty() && !context.m_schemaInfoFound &&
        (!context.m_startedInTagName || context.m_nearestIsStartTag) && lookup)
        context.m_schemaInfoFound = lookup(context);
}

void ScanJSONToCaret(LJSONCaretContext& context, std::int32_t target, bool keepSingleDefinitions,
                     LStyledTextSource& text, std::uint64_t changeCount, const LMillisecondClock& clock,
                     const LJSONNode* schemaDocument) {
    if (target != context.m_target || changeCount != context.m_changeCount) {
        context.Reset();
        context.m_target = target;
        context.m_scanPosition = target;
        context.m_changeCount = changeCount;
        context.m_startTick = clock();
    }
    context.m_sliceTick = clock();
    JSONSlice(context, text, clock);
    if (context.m_scanPosition <= 0)
        context.m_complete = true;
    // m_resolved keeps later calls on a complete context from collecting again.
    if (context.m_complete && !context.m_resolved && schemaDocument != nullptr) {
        // m_schemaPath is taken only from a document node; the walk starts at its first child, or
        // at null, which only marks the context resolved.
        if (schemaDocument->GetNodeKind() == kJSONNodeDocument)
            context.m_schemaPath = static_cast<const LJSONNodeDoc*>(schemaDocument)->GetPath();
        CollectJSONSchemaCandidates(schemaDocument->GetChildCount() > 0 ? schemaDocument->GetChild(0)
                                                                        : nullptr,
                                    context, keepSingleDefinitions);
    }
}

void CollectJSONSchemaCandidates(const LJSONNode* schemaNode, LJSONCaretContext& context,
                                 bool keepSingleDefinitions) {
    if (schemaNode == nullptr) {
        context.m_resolved = true;
        return;
    }
    // Earlier definitions are dropped, so a repeated call replaces them.
    context.m_definitions.clear();
    const auto& steps = context.m_steps;
    // No path, or a single unnamed step, puts the caret at the document's top: everything found
    // from the schema's top becomes one property definition.
    if (steps.empty() || (steps.size() == 1 && StepHasNoName(steps[0]))) {
        LJSONSchemaDefinition all;
        LSchemaVisitedSet visited;
        CollectSchemaDefinitions(u"", schemaNode, all.m_nodes, visited, 0);
        if (!all.m_nodes.empty()) {
            all.m_kind = kSchemaDefinitionProperty;
            all.m_stepIndex = -1;
            context.m_definitions.push_back(std::move(all));
        }
    } else {
        LJSONSchemaDefinition found;
        // The steps the walk counts: the document's own unnamed top-level bracket stands for the
        // schema's top.
        std::size_t count = steps.size();
        // Example: steps, innermost first, '[' unnamed, '{' "items", '{' unnamed give count 2.
        if (StepHasNoName(steps.back()) && steps.back().m_bracket > 0)
            --count;
        const bool resolved = ResolveSchemaPath(schemaNode, steps, found);
        // Also accepted when the innermost step has no name and the walk's m_stepIndex equals
        // count - 2, which is 0 for count 2.
        const bool beforeUnnamed = count >= 2 && StepHasNoName(steps.front()) &&
                                   found.m_stepIndex == static_cast<std::int32_t>(count) - 2;
        if (resolved || beforeUnnamed) {
            context.m_definitions.push_back(std::move(found));
        } else {
            // Otherwise each node where the walk stopped is tried for the steps; m_stopPath
            // records the stop, and candidates with the same JSON pointer are kept once.
            context.m_stopPath = found.m_path;
            for (const LJSONNode* schema : found.m_nodes) {
                LJSONSchemaDefinition candidate;
                if (!CollectStepDefinitions(schema, steps, candidate))
                    continue;
                GetJSONPointerOfNode(candidate.m_nodes.front(), candidate.m_path);
                const bool known =
                    std::any_of(context.m_definitions.begin(), context.m_definitions.end(),
                                [&](const LJSONSchemaDefinition& d) { return d.m_path == candidate.m_path; });
                if (!known)
                    context.m_definitions.push_back(std::move(candidate));
            }
        }
    }
    // A property definition of exactly one node is expanded into that node's own definitions, each
    // with a fresh visited set.
    if (!keepSingleDefinitions) {
        for (LJSONSchemaDefinition& definition : context.m_definitions) {
            if (definition.m_kind != kSchemaDefinitionProperty || definition.m_nodes.size() != 1)
                continue;
            const LJSONNode* single = definition.m_nodes.front();
            definition.m_nodes.clear();
            LSchemaVisitedSet visited;
            CollectSchemaDefinitions(u"", single, definition.m_nodes, visited, 0);
        }
    }
    context.m_resolved = true;
}

std::u16string FormatXMLParentPath(const LXMLCaretContext& context) {
    std::string path;
    // The innermost tag was collected first, so the reverse walk lists outermost first: open tags
    // '<b>' then '<a>' give '<a> <b> '.
    for (auto it = context.m_openStartTags.rbegin(); it != context.m_openStartTags.rend(); ++it) {
        path += it->TagText();
        if (path.empty() || path.back() != '>')
            path += '>';
        path += ' ';
    }
    return qv::Utf8ToUtf16(path);
}

std::u16string FormatJSONParentPath(const LJSONCaretContext& context) {
    std::u16string path;
    // Example: steps '{' unnamed then '[' "items" give '[ items / {', the trailing blank trimmed.
    for (auto it = context.m_steps.rbegin(); it != context.m_steps.rend(); ++it) {
        if (it != context.m_steps.rbegin())
            path += u" / ";
        if (it->m_bracket > 0) {
            path += static_cast<char16_t>(it->m_bracket);
            path += u' ';
        }
        // m_scannedChars, packed in reverse by PackName, take precedence over m_nameText.
        if (!it->m_scannedChars.empty())
            AppendReversedChars(it->m_scannedChars, path);
        else
            path += it->m_nameText;
    }
    while (!path.empty() && (path.back() == u' ' || path.back() == u'/'))
        path.pop_back();
    return path;
}

bool CaretScanProgressText(std::int32_t target, std::int32_t scanPosition, std::uint32_t startTick,
                           std::uint32_t now, std::u16string& text) {
    // Unsigned difference read as signed, as in Elapsed, so clock wraparound does not matter.
    const auto elapsed = static_cast<std::int32_t>(now - startTick);
    if (target <= 0 || elapsed <= 750)
        return false;
    // The share already scanned back: target 10000 with m_scanPosition 3000 gives 70; 64 bits keep
    // target times 100 from overflowing.
    const std::int64_t done = (static_cast<std::int64_t>(target) - scanPosition) * 100 / target;
    // At 800 ms with 70 done nothing is shown, so a scan past half stays silent until 1000 ms;
    // after that it shows 'Updating parent path 70% ...'.
    if (!(done < 50 || elapsed > 1000))
        return false;
    // The clamp covers a scan position moved past the target by RunEnd, which makes done negative.
    const int percent = static_cast<int>(std::clamp<std::int64_t>(done, 0, 100));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Updating parent path %d%% ...", percent);
    text = qv::Utf8ToUtf16(buffer);
    return true;
}
