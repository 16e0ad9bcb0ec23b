/*
 * Maps JSON text onto a tree of grid boxes and writes the tree back as JSON, keeping the text's
 * own layout where it can. RecordJSONSources reads the text into a flat list of values in document
 * order. It walks the boxes in the same pre-order and, only when every kind and parent matches,
 * stores each value's span, name span, index and parent in its box. WriteJSONInLayout then walks
 * the tree with an explicit stack of frames. Children still neighbours under the parent they were
 * read in get the exact text between them; others get separators and indents taken from the
 * recorded text or, for boxes without a source, from the given unit and line ending.
 * TextIndentUnit picks such a unit from a text's lines.
 */
#include "grid/core/JSONGridLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "grid/core/LGridBox.h"
#include "grid/core/LLineIndents.h"

namespace {

using Source = LGridBox::Source;

// Only JSON's four whitespace characters count as blanks; any other space character is taken as
// part of a token or fails the read.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// What one value of the text is, in the order the boxes are built (each value before its
// children).
struct ReadValue {
    // Offsets into the whole text; index is the value's position among its parent's children.
    Source source;
    // Stays a plain value unless a bracket opens it; only entry 0 is made the document.
    int boxKind = kGridBoxValue;
    std::size_t parent = 0; // index of the parent's entry
};

// Past the string token that starts at pos (a double quote); npos when it does not end.
std::size_t PastString(std::u16string_view text, std::size_t pos) {
    // A backslash skips the next character, so an escaped quote stays inside: for "a\"b" starting
    // at 0, the backslash at 2 skips 3 and the quote at 5 gives 6.
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'"')
            return i + 1;
    }
    // A trailing backslash also ends here, since it skips past the last character.
    return std::u16string_view::npos;
}

// Past a number or literal: up to a blank or a character of the structure.
std::size_t PastScalar(std::u16string_view text, std::size_t pos) {
    std::size_t i = pos;
    // Anything not blank and not structural belongs to the token, so true, -1.5e3 and any other
    // run pass; only its extent is recorded, its spelling is not checked.
    while (i < text.size() && !IsBlank(text[i]) &&
           std::u16string_view(u",:[]{}\"").find(text[i]) == std::u16string_view::npos)
        ++i;
    return i;
}

// The values of the text in document order, the document first; false when the text is not
// JSON as this reader knows it.
bool ReadValues(std::u16string_view text, std::vector<ReadValue>& values) {
    const std::size_t n = text.size();
    values.clear();
    ReadValue document;
    document.source.start = 0;
    // The document spans the whole text, byte order mark and surrounding blanks included.
    document.source.end = static_cast<std::uint32_t>(n);
    document.boxKind = kGridBoxDocument;
    values.push_back(document);
    std::size_t pos = 0;
    // A leading byte order mark is skipped, not read as part of the root value.
    if (pos < n && text[pos] == 0xFEFF)
        ++pos;
    auto skipBlanks = [&] {
        while (pos < n && IsBlank(text[pos]))
            ++pos;
    };
    // A container still open: its entry in values, how many children it has read, and whether it
    // closes with } or ].
    struct Open {
        std::size_t entry;
        std::uint32_t count;
        bool object;
    };
    std::vector<Open> open;
    // Reads one value at pos: a bracket opens a container and leaves pos just past it, while a
    // string or scalar is read whole. A nameStart of npos means no name, as for array items and
    // the root.
    auto readValue = [&](std::size_t parent, std::uint32_t index, std::size_t nameStart,
                         std::size_t nameEnd) {
        if (pos >= n)
            return false;
        ReadValue value;
        value.parent = parent;
        value.source.index = index;
        if (nameStart != std::u16string_view::npos) {
            value.source.nameStart = static_cast<std::uint32_t>(nameStart);
            value.source.nameEnd = static_cast<std::uint32_t>(nameEnd);
        }
        value.source.start = static_cast<std::uint32_t>(pos);
        const char16_t c = text[pos];
        if (c == u'{' || c == u'[') {
            value.boxKind = c == u'{' ? kGridBoxObject : kGridBoxArray;
            // Pushed before its children so entries stay in pre-order, the order RecordJSONSources
            // walks the boxes in; its end is set when its bracket closes.
            values.push_back(value);
            open.push_back({values.size() - 1, 0, c == u'{'});
            ++pos;
            return true;
        }
        const std::size_t end = c == u'"' ? PastString(text, pos) : PastScalar(text, pos);
        // end == pos happens at a structural character where a value was due, such as the bracket
        // in [1,], which therefore fails.
        if (end == std::u16string_view::npos || end == pos)
            return false;
        value.source.end = static_cast<std::uint32_t>(end);
        values.push_back(value);
        pos = end;
        return true;
    };
    skipBlanks();
    // Exactly one top-level value; for a scalar root the loop below never runs.
    if (!readValue(0, 0, std::u16string_view::npos, 0))
        return false;
    // Runs until every container has closed; reaching the end of the text inside one fails.
    while (!open.empty()) {
        skipBlanks();
        if (pos >= n)
            return false;
        Open& top = open.back();
        // The close is checked before the comma, so [] and {} close at once.
        if (text[pos] == (top.object ? u'}' : u']')) {
            values[top.entry].source.end = static_cast<std::uint32_t>(pos + 1);
            ++pos;
            open.pop_back();
            continue;
        }
        // Every child after the first must be preceded by a comma.
        if (top.count > 0) {
            if (text[pos] != u',')
                return false;
            ++pos;
            skipBlanks();
        }
        std::size_t nameStart = std::u16string_view::npos;
        std::size_t nameEnd = 0;
        if (top.object) {
            // Object members need a quoted name; its span, quotes included, is kept as nameStart
            // to nameEnd.
            if (pos >= n || text[pos] != u'"')
                return false;
            nameStart = pos;
            nameEnd = PastString(text, pos);
            if (nameEnd == std::u16string_view::npos)
                return false;
            pos = nameEnd;
            skipBlanks();
            if (pos >= n || text[pos] != u':')
                return false;
            ++pos;
            skipBlanks();
        }
        const std::size_t parent = top.entry;
        // The first child gets index 0, the next 1, and so on.
        const std::uint32_t index = top.count++;
        if (!readValue(parent, index, nameStart, nameEnd))
            return false;
    }
    skipBlanks();
    // Anything but blanks after the root value fails, such as two documents in a row.
    return pos == n;
}

// Writes a tree piece by piece into a string that goes to the buffer whenever it has grown.
class LayoutWriter {
public:
    // An empty unit falls back to a tab; m_indents is built from the same text to give the indent
    // of any position's line.
    LayoutWriter(std::u16string_view text, std::u16string_view unit, std::u16string_view newLine,
                 LMemChunkBuffer& buffer)
        : m_text(text), m_unit(unit.empty() ? std::u16string_view(u"\t") : unit), m_newLine(newLine),
          m_buffer(buffer), m_indents(text) {}

    void Write(const LGridBox* document);

private:
    // A container being written: which child comes next, and the strings placed around and between
    // its children.
    struct Frame {
        const LGridBox* box;
        std::size_t next = 0;
        std::u16string childIndent; // of a line that starts a child laid out anew
        std::u16string leading;     // before the first child
        std::u16string trailing;    // after the last one
        std::u16string separator;   // between two children that were no neighbours as read
        std::u16string nameGap;     // between a new member's name and its value
        char16_t close = 0;         // the closing bracket (none for the document)
    };

    // Reversed or out-of-range spans give empty text rather than throwing, so a stale source
    // writes nothing.
    std::u16string_view Slice(std::uint32_t from, std::uint32_t to) const {
        return from <= to && to <= m_text.size() ? m_text.substr(from, to - from) : std::u16string_view();
    }
    // The blanks that indent the line of the text holding pos.
    static bool InPlace(const LGridBox* child, const LGridBox* parent) {
        // In place only when read under this very box; a child moved from another parent, or made
        // new, is laid out anew.
        return child->GetSource().Known() && child->GetSource().parent == parent;
    }
    // Writes the box's name and its value or opening; a container with children gets a frame.
    void Open(const LGridBox* box, const LGridBox* parent, const std::u16string& lineIndent,
              std::u16string_view nameGap);
    // Pieces go to the buffer once at least 32768 characters have gathered, and the rest on the
    // final Flush(true), so the string stays bounded for large trees.
    void Flush(bool always) {
        if (always || m_out.size() >= 32768) {
            m_buffer.AppendString(m_out);
            m_out.clear();
        }
    }

    std::u16string_view m_text;
    std::u16string_view m_unit;
    std::u16string_view m_newLine;
    LMemChunkBuffer& m_buffer;
    std::u16string m_out;
    std::vector<Frame> m_frames;
    LLineIndents m_indents;
};

void LayoutWriter::Open(const LGridBox* box, const LGridBox* parent, const std::u16string& lineIndent,
                        std::u16string_view nameGap) {
    const Source& source = box->GetSource();
    // Spans are used only when they lie inside the current text; otherwise the box is laid out
    // from lineIndent.
    const bool known = source.Known() && source.end != Source::kNone && source.end <= m_text.size();
    if (parent != nullptr && parent->GetKind() == kGridBoxObject) {
        AppendJSONNameToken(m_out, box);
        // The name-to-value gap is copied from the text, such as " : ", only for a member still in
        // its read parent; otherwise the frame's learned gap or ": " is used.
        if (known && source.nameEnd != Source::kNone && source.parent == parent)
            m_out.append(Slice(source.nameEnd, source.start));
        else
            m_out.append(nameGap.empty() ? std::u16string_view(u": ") : nameGap);
    }
    // Scalars are written in one go and get no frame.
    if (!box->IsContainer() && box->GetKind() != kGridBoxDocument) {
        AppendJSONValueToken(m_out, box);
        Flush(false);
        return;
    }
    Frame frame;
    frame.box = box;
    const bool document = box->GetKind() == kGridBoxDocument;
    const std::size_t count = box->Children().size();
    if (!document) {
        frame.close = box->GetKind() == kGridBoxObject ? u'}' : u']';
        m_out.push_back(box->GetKind() == kGridBoxObject ? u'{' : u'[');
    }
    if (known) {
        // The text inside the brackets as read: blanks, children, blanks.
        const std::uint32_t innerStart = document ? source.start : source.start + 1;
        const std::uint32_t innerEnd = document ? source.end : source.end - 1;
        std::uint32_t first = innerStart;
        if (document && first < innerEnd && m_text[first] == 0xFEFF)
            ++first;
        while (first < innerEnd && IsBlank(m_text[first]))
            ++first;
        std::uint32_t last = innerEnd;
        while (last > first && IsBlank(m_text[last - 1]))
            --last;
        // own is the indent of the line where the box's text begins, the base for new lines inside
        // it.
        const std::u16string own = document ? std::u16string() : m_indents.At(source.First());
        // With children as read, the leading and trailing blanks are kept verbatim; a new line's
        // child indent copies what follows the last line feed before the first child, so a leading
        // "\n    " gives "    ".
        if (first < innerEnd) {
            frame.leading.assign(Slice(innerStart, first));
            frame.trailing.assign(Slice(last, innerEnd));
            const std::size_t lineFeed = frame.leading.rfind(u'\n');
            frame.childIndent = lineFeed != std::u16string::npos ? frame.leading.substr(lineFeed + 1)
                                                                 : own + std::u16string(m_unit);
        } else if (count == 0) {
            // Empty as read and now: as it was ("{ }" stays).
            m_out.append(Slice(innerStart, innerEnd));
            if (!document)
                m_out.push_back(frame.close);
            Flush(false);
            return;
        } else {
            frame.childIndent = own + std::u16string(m_unit);
            frame.leading = std::u16string(m_newLine) + frame.childIndent;
            frame.trailing = std::u16string(m_newLine) + own;
        }
        // Between children that were no neighbours: as after a child that had one, else as
        // before the first child. A new member's colon as an old one's.
        for (const LGridBox* child : box->Children()) {
            // The separator comes from the first in-place child followed by a comma: for [1, 2]
            // the text after 1 is ", ".
            if (!InPlace(child, box))
                continue;
            const Source& read = child->GetSource();
            if (frame.separator.empty() && !document) {
                std::uint32_t after = read.end;
                while (after < innerEnd && IsBlank(m_text[after]))
                    ++after;
                if (after < innerEnd && m_text[after] == u',') {
                    ++after;
                    while (after < innerEnd && IsBlank(m_text[after]))
                        ++after;
                    frame.separator.assign(Slice(read.end, after));
                }
            }
            if (frame.nameGap.empty() && read.nameEnd != Source::kNone)
                frame.nameGap.assign(Slice(read.nameEnd, read.start));
            if (!frame.separator.empty() && (!frame.nameGap.empty() || box->GetKind() != kGridBoxObject))
                break;
        }
        if (frame.separator.empty()) {
            // Without a comma in the text, roots of a document go on new lines, multi-line
            // containers use a comma plus their leading blanks, and single-line ones use ", " or
            // that comma plus leading.
            if (document)
                frame.separator = std::u16string(m_newLine);
            else if (frame.leading.find(u'\n') != std::u16string::npos)
                frame.separator = u"," + frame.leading;
            else
                frame.separator = frame.leading.empty() ? u", " : u"," + frame.leading;
        }
    } else {
        // With no source, an empty container closes right after its opening bracket, as {} or [].
        if (count == 0) {
            if (!document)
                m_out.push_back(frame.close);
            Flush(false);
            return;
        }
        // New layout puts each child on its own line, one unit deeper than the parent's line; the
        // document's children start at column 0 with only line breaks between them.
        frame.childIndent = document ? std::u16string() : lineIndent + std::u16string(m_unit);
        if (!document) {
            frame.leading = std::u16string(m_newLine) + frame.childIndent;
            frame.trailing = std::u16string(m_newLine) + lineIndent;
        }
        frame.separator = (document ? u"" : u",") + std::u16string(m_newLine) + frame.childIndent;
    }
    Flush(false);
    // Pushed last because frame is moved; Write takes it up as the new top.
    m_frames.push_back(std::move(frame));
}

void LayoutWriter::Write(const LGridBox* document) {
    // The document has no parent and no name, so only its frame is set up here.
    Open(document, nullptr, std::u16string(), {});
    while (!m_frames.empty()) {
        Frame& frame = m_frames.back();
        const std::vector<LGridBox*>& children = frame.box->Children();
        if (frame.next < children.size()) {
            const LGridBox* child = children[frame.next];
            // The first child follows the leading blanks.
            if (frame.next == 0) {
                m_out.append(frame.leading);
            } else {
                const LGridBox* before = children[frame.next - 1];
                // Children that were consecutive in this same parent keep the exact text between
                // them: for [1 ,2] the slice " ," is copied.
                if (InPlace(before, frame.box) && InPlace(child, frame.box) &&
                    child->GetSource().index == before->GetSource().index + 1)
                    m_out.append(Slice(before->GetSource().end, child->GetSource().First()));
                else
                    m_out.append(frame.separator);
            }
            ++frame.next;
            const LGridBox* parent = frame.box;
            // Copied because Open may push a frame and grow m_frames, after which the reference
            // frame no longer points to valid storage.
            const std::u16string indent = frame.childIndent;
            const std::u16string nameGap = frame.nameGap;
            // May add a frame: nothing of this one is used after it.
            Open(child, parent, indent, nameGap);
            continue;
        }
        // All children written: trailing blanks and the closing bracket, then back to the parent's
        // frame.
        m_out.append(frame.trailing);
        if (frame.close != 0)
            m_out.push_back(frame.close);
        m_frames.pop_back();
        Flush(false);
    }
    Flush(true);
}

} // namespace

bool RecordJSONSources(LGridBox* document, std::u16string_view text) {
    // Sources hold 32-bit offsets with kNone as their marker, so a text whose length reaches kNone
    // is refused.
    if (document == nullptr || document->GetKind() != kGridBoxDocument || text.size() >= Source::kNone)
        return false;
    std::vector<ReadValue> values;
    if (!ReadValues(text, values))
        return false;
    // The boxes in the same order, each checked against its value.
    std::vector<LGridBox*> boxes;
    boxes.reserve(values.size());
    // Pre-order walk with a stack: children are pushed in reverse so the first is popped first,
    // matching ReadValues.
    std::vector<LGridBox*> pending{document};
    while (!pending.empty()) {
        LGridBox* box = pending.back();
        pending.pop_back();
        const std::size_t k = boxes.size();
        // A box whose kind differs from its value's, or a box with no value left, ends the match
        // before any source is set.
        if (k >= values.size() || box->GetKind() != values[k].boxKind)
            return false;
        // values[k].parent is an index into values, and the same index into boxes names that
        // parent's box, so parents must match too.
        if (k > 0 && box->GetParent() != boxes[values[k].parent])
            return false;
        boxes.push_back(box);
        for (auto it = box->Children().rbegin(); it != box->Children().rend(); ++it)
            pending.push_back(*it);
    }
    // Fewer boxes than values also fails; sources are written only after the whole tree matched,
    // so a failure leaves every box as it was.
    if (boxes.size() != values.size())
        return false;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        Source source = values[k].source;
        // The document gets no parent.
        source.parent = k > 0 ? boxes[values[k].parent] : nullptr;
        boxes[k]->SetSource(source);
    }
    return true;
}

std::u16string TextIndentUnit(std::u16string_view text) {
    // Only the first 4096 lines are looked at, and the unit is at most 8 spaces.
    constexpr int kLinesLooked = 4096;
    constexpr std::size_t kWidest = 8;
    std::size_t fewest = 0;
    int lines = 0;
    for (std::size_t i = text.find(u'\n'); i != std::u16string_view::npos && lines < kLinesLooked;
         i = text.find(u'\n', i + 1)) {
        ++lines;
        std::size_t j = i + 1;
        // A tab at the start of any line decides at once.
        if (j < text.size() && text[j] == u'\t')
            return u"\t";
        while (j < text.size() && text[j] == u' ')
            ++j;
        const std::size_t blanks = j - i - 1;
        // Lines without indent, or holding only blanks, do not count.
        if (blanks == 0 || j >= text.size() || text[j] == u'\n' || text[j] == u'\r')
            continue;
        // The smallest indent found is the unit: lines indented 4, 8 and 12 give four spaces.
        if (fewest == 0 || blanks < fewest)
            fewest = blanks;
    }
    // With no indented line this is empty, which LayoutWriter turns into a tab when passed on.
    return std::u16string(std::min(fewest, kWidest), u' ');
}

void WriteJSONInLayout(const LGridBox* document, std::u16string_view text, std::u16string_view unit,
                       std::u16string_view newLine, LMemChunkBuffer& buffer) {
    if (document == nullptr)
        return;
    // The text is only read for layout, so boxes without recorded sources are still written, laid
    // out anew.
    LayoutWriter(text, unit, newLine, buffer).Write(document);
}
