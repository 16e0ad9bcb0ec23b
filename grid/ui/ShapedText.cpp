#include "grid/ui/ShapedText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>

#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <pango/pangocairo.h>

namespace qv::text {

namespace {

// The cairo context the DC draws with, when text drawn through it looks as the DC draws it.
cairo_t* CairoOf(wxDC& dc) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    if (!gc || dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT || dc.GetLogicalFunction() != wxCOPY)
        return nullptr;
    return static_cast<cairo_t*>(gc->GetNativeContext());
}

// Scripts whose glyphs do not depend on the text around a line: a piece of a paragraph is
// shaped as the piece on its own would be.
bool ShapedWithoutContext(int script) {
    switch (script) {
    case PANGO_SCRIPT_COMMON:
    case PANGO_SCRIPT_INHERITED:
    case PANGO_SCRIPT_LATIN:
    case PANGO_SCRIPT_GREEK:
    case PANGO_SCRIPT_CYRILLIC:
        return true;
    default:
        return false;
    }
}

// What a cairo context gives Pango that changes glyphs: its font options and its transformation
// (without the translation).
struct RenderState {
    cairo_font_options_t* options = cairo_font_options_create();
    double matrix[4] = {};

    explicit RenderState(cairo_t* cr) {
        cairo_surface_get_font_options(cairo_get_target(cr), options);
        cairo_font_options_t* own = cairo_font_options_create();
        cairo_get_font_options(cr, own);
        cairo_font_options_merge(options, own);
        cairo_font_options_destroy(own);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        matrix[0] = m.xx;
        matrix[1] = m.yx;
        matrix[2] = m.xy;
        matrix[3] = m.yy;
    }
    ~RenderState() { cairo_font_options_destroy(options); }
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;
    bool operator==(const RenderState& other) const {
        return cairo_font_options_equal(options, other.options) &&
               std::equal(std::begin(matrix), std::end(matrix), std::begin(other.matrix));
    }
};

// Whether a character is drawn alike on its own and among others, so that a text's width is the
// sum of its characters' widths.
bool DrawnAlone(gunichar c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
        return false;
    default:
        break;
    }
    // Pairs that make one glyph: flags, skin tones, Hangul letters composed from jamo.
    if ((c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0x1100 && c <= 0x11FF) ||
        (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF))
        return false;
    switch (g_unichar_get_script(c)) {
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_GREEK:
    case G_UNICODE_SCRIPT_CYRILLIC:
    case G_UNICODE_SCRIPT_ARMENIAN:
    case G_UNICODE_SCRIPT_GEORGIAN:
    case G_UNICODE_SCRIPT_HEBREW:
    case G_UNICODE_SCRIPT_HAN:
    case G_UNICODE_SCRIPT_HIRAGANA:
    case G_UNICODE_SCRIPT_KATAKANA:
    case G_UNICODE_SCRIPT_HANGUL:
    case G_UNICODE_SCRIPT_BOPOMOFO:
        return true;
    default:
        return false;
    }
}

} // namespace

// The widths remembered for one font drawn one way: per character its width, or -1 when it is
// not drawn alone.
struct RememberedWidths {
    RememberedWidths() { std::fill(std::begin(ascii), std::end(ascii), kUnknown); }
    static constexpr int kUnknown = -2;
    int ascii[128];
    std::unordered_map<gunichar, int> characters;
    std::unordered_map<std::u16string, int> pieces;
};

void DrawTextLine(wxDC& dc, const wxString& text, int x, int y) {
    // The graphics context draws the same text; the DC would lay it out again for its bounding box.
    if (!text.empty() && CairoOf(dc) && text.find('\n') == wxString::npos)
        dc.GetGraphicsContext()->DrawText(text, x, y);
    else
        dc.DrawText(text, x, y);
}

int CharHeight(wxDC& dc) {
    cairo_t* cr = CairoOf(dc);
    if (!cr)
        return dc.GetCharHeight();
    struct Last {
        wxFont font;
        std::unique_ptr<RenderState> state;
        int height = 0;
    };
    static auto& last = *new Last; // kept to the end of the program, like the wrap cache
    auto state = std::make_unique<RenderState>(cr);
    if (!last.state || !(*last.state == *state) || last.font != dc.GetFont()) {
        last.font = dc.GetFont();
        last.state = std::move(state);
        last.height = dc.GetCharHeight();
    }
    return last.height;
}

TextLine::TextLine(wxDC& dc, const wxString& text) : m_text(text) {
    cairo_t* cr = CairoOf(dc);
    const wxFont& font = dc.GetFont();
    if (!cr || text.empty() || text.find('\n') != wxString::npos || !font.IsOk() || font.GetUnderlined() ||
        font.GetStrikethrough() || !font.GetNativeFontInfo()) {
        m_size = dc.GetTextExtent(text);
        return;
    }
    const wxScopedCharBuffer utf8 = text.utf8_str();
    m_layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(m_layout, font.GetNativeFontInfo()->description);
    pango_layout_set_text(m_layout, utf8.data(), static_cast<int>(utf8.length()));
    pango_layout_get_pixel_size(m_layout, &m_size.x, &m_size.y);
}

TextLine::~TextLine() {
    if (m_layout)
        g_object_unref(m_layout);
}

void TextLine::Draw(wxDC& dc, int x, int y) const {
    cairo_t* cr = CairoOf(dc);
    if (!m_layout || !cr) {
        DrawTextLine(dc, m_text, x, y);
        return;
    }
    const wxColour colour = dc.GetTextForeground();
    cairo_save(cr);
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, m_layout);
    cairo_restore(cr);
}

// One run of the paragraph: an item (its font and script) and its glyphs.
struct ShapedRun {
    PangoItem* item;
    PangoGlyphString* glyphs;
};

struct ShapedParagraph::Impl {
    explicit Impl(cairo_t* cr) : state(cr) {}
    RenderState state; // of the context the text was shaped for
    std::vector<ShapedRun> runs;
    std::vector<std::size_t> byteOf;        // code unit -> byte offset in the UTF-8 text (size n + 1)
    std::vector<std::size_t> clusterStarts; // byte offsets where clusters start, ascending
    std::size_t bytes = 0;

    ~Impl() {
        for (const ShapedRun& run : runs) {
            pango_glyph_string_free(run.glyphs);
            pango_item_free(run.item);
        }
    }
    bool IsBoundary(std::size_t byte) const {
        return byte == bytes || std::binary_search(clusterStarts.begin(), clusterStarts.end(), byte);
    }
};

ShapedParagraph::~ShapedParagraph() = default;

std::shared_ptr<ShapedParagraph> ShapedParagraph::Make(wxDC& dc, std::u16string_view text) {
    cairo_t* cr = CairoOf(dc);
    const wxFont& font = dc.GetFont();
    if (!cr || text.empty() || !font.IsOk() || font.GetUnderlined() || font.GetStrikethrough() ||
        !font.GetNativeFontInfo())
        return nullptr;

    // UTF-8 for Pango, with where each code unit starts. Tabs and characters that end a line
    // in a layout are left to the DC.
    std::string utf8;
    utf8.reserve(text.size() + 8);
    std::vector<std::size_t> byteOf(text.size() + 1);
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        byteOf[i] = utf8.size();
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return nullptr; // a lone surrogate: the DC handles it its own way
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            byteOf[++i] = utf8.size();
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0 || (c >= 0x09 && c <= 0x0D) || c == 0x85 ||
                   c == 0x2028 || c == 0x2029) {
            return nullptr;
        }
        char buf[6];
        const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
        utf8.append(buf, static_cast<std::size_t>(n));
        ++codePoints;
    }
    byteOf[text.size()] = utf8.size();

    // Itemized and shaped as a layout of the text does it (its font, left to right), without
    // the line breaking a layout adds.
    auto impl = std::make_unique<Impl>(cr);
    impl->bytes = utf8.size();
    impl->byteOf = std::move(byteOf);
    PangoContext* context = pango_cairo_create_context(cr);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_desc_new(font.GetNativeFontInfo()->description));
    GList* items = pango_itemize_with_base_dir(context, PANGO_DIRECTION_LTR, utf8.data(), 0,
                                               static_cast<int>(utf8.size()), attrs, nullptr);
    const PangoShapeFlags flags =
        pango_context_get_round_glyph_positions(context) ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
    bool simple = true;
    for (GList* i = items; i; i = i->next) {
        auto* item = static_cast<PangoItem*>(i->data);
        if ((item->analysis.level & 1) || !ShapedWithoutContext(item->analysis.script))
            simple = false;
        PangoGlyphString* glyphs = pango_glyph_string_new();
        if (simple)
            pango_shape_with_flags(utf8.data() + item->offset, item->length, utf8.data(),
                                   static_cast<int>(utf8.size()), &item->analysis, glyphs, flags);
        impl->runs.push_back(ShapedRun{item, glyphs});
    }
    g_list_free(items);
    pango_attr_list_unref(attrs);
    g_object_unref(context);
    if (!simple)
        return nullptr;

    // The widths as the DC measures them: cumulative per cluster, in whole pixels.
    std::shared_ptr<ShapedParagraph> paragraph(new ShapedParagraph);
    std::vector<int> clusterWidths;
    int w = 0;
    for (const ShapedRun& run : impl->runs) {
        for (int g = 0; g < run.glyphs->num_glyphs; ++g) {
            const PangoGlyphInfo& glyph = run.glyphs->glyphs[g];
            if (glyph.attr.is_cluster_start || clusterWidths.empty()) {
                impl->clusterStarts.push_back(
                    static_cast<std::size_t>(run.item->offset + run.glyphs->log_clusters[g]));
                clusterWidths.push_back(0);
            }
            w += glyph.geometry.width;
            clusterWidths.back() = PANGO_PIXELS(w);
        }
    }
    // The DC gives one width per cluster and the word wrap takes them one per character: only
    // where the two agree do the widths (and so the lines) stay as the DC's.
    if (impl->clusterStarts.size() != codePoints ||
        !std::is_sorted(impl->clusterStarts.begin(), impl->clusterStarts.end()))
        return nullptr;
    paragraph->m_widths.resize(text.size());
    std::size_t c = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (c + 1 < impl->clusterStarts.size() && impl->clusterStarts[c + 1] <= impl->byteOf[i])
            ++c;
        paragraph->m_widths[i] = clusterWidths[c];
    }
    paragraph->m_impl = std::move(impl);
    return paragraph;
}

bool ShapedParagraph::DrawPiece(wxDC& dc, std::size_t from, std::size_t to, int x, int y) const {
    cairo_t* cr = CairoOf(dc);
    if (!cr || from > to || to >= m_impl->byteOf.size())
        return false;
    if (from == to)
        return true;
    const std::size_t first = m_impl->byteOf[from];
    const std::size_t last = m_impl->byteOf[to];
    if (!m_impl->IsBoundary(first) || !m_impl->IsBoundary(last))
        return false;
    // The glyphs were laid out for the measuring DC: a paint DC that renders fonts otherwise
    // (Pango would lay the text out again) draws the line as text.
    if (!(RenderState(cr) == m_impl->state))
        return false;

    // The piece's glyphs of each run (left to right), and where they start.
    struct Part {
        PangoFont* font;
        const PangoGlyphString* glyphs;
        int begin, end; // glyph range
        int x;          // start in the paragraph, Pango units
    };
    std::vector<Part> parts;
    int runX = 0;
    int pieceX = -1;
    for (const ShapedRun& run : m_impl->runs) {
        const PangoGlyphString* glyphs = run.glyphs;
        int gx = runX;
        Part part{run.item->analysis.font, glyphs, -1, -1, 0};
        for (int g = 0; g < glyphs->num_glyphs; ++g) {
            const std::size_t byte = static_cast<std::size_t>(run.item->offset + glyphs->log_clusters[g]);
            if (byte >= first && byte < last) {
                if (part.begin < 0) {
                    part.begin = g;
                    part.x = gx;
                    if (pieceX < 0)
                        pieceX = gx;
                }
                part.end = g + 1;
            }
            gx += glyphs->glyphs[g].geometry.width;
        }
        if (part.begin >= 0)
            parts.push_back(part);
        runX = gx;
    }
    if (parts.empty())
        return false;

    // A line laid out on its own puts its baseline at its tallest run's ascent. The offsets go
    // into the glyphs: the current point of cairo is rounded, glyph positions are not.
    std::vector<PangoGlyphString*> pieces;
    int ascent = 0;
    for (const Part& part : parts) {
        PangoGlyphString* piece = pango_glyph_string_new();
        const int n = part.end - part.begin;
        pango_glyph_string_set_size(piece, n);
        std::memcpy(piece->glyphs, part.glyphs->glyphs + part.begin, sizeof(PangoGlyphInfo) * n);
        std::memcpy(piece->log_clusters, part.glyphs->log_clusters + part.begin, sizeof(int) * n);
        PangoRectangle logical;
        pango_glyph_string_extents(piece, part.font, nullptr, &logical);
        ascent = std::max(ascent, -logical.y);
        for (int g = 0; g < n; ++g)
            piece->glyphs[g].geometry.x_offset += part.x - pieceX;
        pieces.push_back(piece);
    }
    const wxColour colour = dc.GetTextForeground();
    cairo_save(cr);
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        PangoGlyphString* piece = pieces[i];
        for (int g = 0; g < piece->num_glyphs; ++g)
            piece->glyphs[g].geometry.y_offset += ascent;
        cairo_move_to(cr, x, y);
        pango_cairo_show_glyph_string(cr, parts[i].font, piece);
        pango_glyph_string_free(piece);
    }
    cairo_restore(cr);
    return true;
}

RememberedWidths* RememberedWidthsOf(wxDC& dc) {
    cairo_t* cr = CairoOf(dc);
    const wxFont& font = dc.GetFont();
    if (!cr || !font.IsOk() || font.GetUnderlined() || font.GetStrikethrough())
        return nullptr;
    // Kept to the end of the program, as the other caches of this file.
    static auto& remembered = *new std::map<std::string, RememberedWidths>;
    const RenderState state(cr);
    std::string key(font.GetNativeFontInfoDesc().utf8_str());
    key += '|' + std::to_string(cairo_font_options_hash(state.options));
    for (double m : state.matrix)
        key += '|' + std::to_string(m);
    return &remembered[key];
}

bool SumTextWidths(wxDC& dc, std::u16string_view text, std::vector<int>& widths) {
    RememberedWidths* known = RememberedWidthsOf(dc);
    return known != nullptr && SumTextWidths(dc, *known, text, widths);
}

bool SumTextWidths(wxDC& dc, RememberedWidths& known, std::u16string_view text, std::vector<int>& widths) {
    auto measure = [&](std::u16string_view piece) { return TextLine(dc, FromU16(piece)).GetSize().x; };
    // A character's width, measured on first sight; -1 for one not drawn alone.
    auto widthOf = [&](gunichar c, std::u16string_view units) {
        int* slot = nullptr;
        if (c < 128) {
            slot = &known.ascii[c];
        } else {
            auto found = known.characters.find(c);
            if (found != known.characters.end())
                return found->second;
            slot = &known.characters[c];
            *slot = RememberedWidths::kUnknown;
        }
        if (*slot == RememberedWidths::kUnknown)
            *slot = DrawnAlone(c) ? measure(units) : -1;
        return *slot;
    };
    // Code points, and their widths (-1: not drawn alone).
    struct Point {
        gunichar c;
        std::size_t at;   // first code unit
        std::size_t size; // code units
        int width;
        bool alone() const { return width >= 0; }
    };
    std::vector<Point> points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        gunichar c = text[i];
        std::size_t size = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            size = 2;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            return false;
        }
        points.push_back({c, i, size, widthOf(c, text.substr(i, size))});
        i += size - 1;
    }

    if (known.pieces.size() > 65536)
        known.pieces.clear();

    widths.assign(text.size(), 0);
    int total = 0;
    for (std::size_t p = 0; p < points.size();) {
        if (points[p].alone() && !(p + 1 < points.size() && !points[p + 1].alone())) {
            total += points[p].width;
            for (std::size_t u = 0; u < points[p].size; ++u)
                widths[points[p].at + u] = total;
            ++p;
            continue;
        }
        // A piece: the characters not drawn alone, with the one before them (taken here) and the
        // one after them when they are no blanks; measured whole, spread evenly over its units.
        std::size_t end = p + 1;
        while (end < points.size() && !points[end].alone())
            ++end;
        if (end < points.size() && points[end].c != ' ')
            ++end;
        const std::size_t from = points[p].at;
        const std::size_t to = points[end - 1].at + points[end - 1].size;
        const std::u16string piece(text.substr(from, to - from));
        auto found = known.pieces.find(piece);
        if (found == known.pieces.end())
            found = known.pieces.emplace(piece, measure(piece)).first;
        const std::size_t units = to - from;
        for (std::size_t q = p; q < end; ++q) {
            const std::size_t last = points[q].at + points[q].size - from;
            const int width = total + static_cast<int>(static_cast<long long>(found->second) * last / units);
            for (std::size_t u = 0; u < points[q].size; ++u)
                widths[points[q].at + u] = width;
        }
        total += found->second;
        p = end;
    }
    return true;
}

std::u16string ToU16(const wxString& text) {
    std::u16string out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        const auto v = static_cast<char32_t>(c.GetValue());
        if (v >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(v));
        }
    }
    return out;
}

wxString FromU16(std::u16string_view text) {
    wxString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.Append(wxUniChar(static_cast<wxUint32>(c)));
    }
    return out;
}

int DCTextWidth::TextWidth(std::u16string_view text) const {
    return m_dc.GetTextExtent(FromU16(text)).x;
}

std::vector<int> DCTextWidth::PartialWidths(std::u16string_view text) const {
    if (m_paragraphs) {
        if (auto shaped = ShapedParagraph::Make(m_dc, text)) {
            std::vector<int> widths = shaped->PartialWidths();
            m_paragraphs->push_back(MeasuredParagraph{std::u16string(text), std::move(shaped)});
            return widths;
        }
        m_paragraphs->push_back(MeasuredParagraph{std::u16string(text), nullptr});
    }
    wxArrayInt perChar;
    m_dc.GetPartialTextExtents(FromU16(text), perChar);
    std::vector<int> widths(text.size());
    std::size_t c = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++c) {
        widths[i] = c < perChar.size() ? perChar[c] : (i ? widths[i - 1] : 0);
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) {
            widths[i + 1] = widths[i];
            ++i;
        }
    }
    return widths;
}

// The word wrap gives lines that are pieces of its paragraphs in order (blanks between them
// dropped): find each in the paragraph it came from.
std::vector<LinePiece> FindPieces(const std::vector<std::u16string>& lines,
                                  const std::vector<MeasuredParagraph>& paragraphs) {
    std::vector<LinePiece> pieces(lines.size());
    std::size_t p = 0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < lines.size() && p < paragraphs.size(); ++i) {
        const std::u16string& line = lines[i];
        if (line.find_first_not_of(u' ') == std::u16string::npos)
            continue; // nothing to draw
        std::size_t at = paragraphs[p].text.find(line, pos);
        while (at == std::u16string::npos && p + 1 < paragraphs.size()) {
            ++p;
            pos = 0;
            at = paragraphs[p].text.find(line, pos);
        }
        if (at == std::u16string::npos)
            break;
        pieces[i] = LinePiece{paragraphs[p].shaped, at, at + line.size()};
        pos = at + line.size();
    }
    return pieces;
}

} // namespace qv::text
