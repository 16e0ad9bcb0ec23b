/*
 * Runs the editor's text view on a wxStyledTextCtrl hosted in LQuorvinEditorScintillaParentWnd:
 * lexers and folding for XML, JSON and YAML, caret status text, entry helpers, find and replace,
 * XPath and JSON Pointer navigation, and in-memory checks. Per-view state lives in heap objects:
 * LQuorvinTextViewJSON holds the JSON lexer, LQuorvinTextViewCaret the caret and dwell scans with
 * the status and counting caches, and the long-line styler and heap take over styling once any
 * line passes textview::kWrapLineLimit bytes. OnIdleUpdate advances the caret scans a slice at a
 * time and sets the flag WantsMoreIdle reports. Inside, positions are UTF-8 bytes; methods taking
 * or giving character positions convert to UTF-16. Create must run before the rest.
 */
#include "editor/ui/LQuorvinTextView.h"

#include <algorithm>
#include <string_view>

#include <wx/fontenum.h>
#include <wx/stc/stc.h>

#include "editor/core/CaretScan.h"
#include "editor/core/DocumentChecks.h"
#include "editor/core/JSONEntryHelpers.h"
#include "editor/core/LTextViewRules.h"
#include "editor/core/XMLCompletion.h"
#include "editor/ui/ColorRef.h"
#include "editor/ui/LJSONStcLexer.h"
#include "editor/ui/LLongLineStyler.h"
#include "editor/ui/LQuorvinEditorScintillaParentWnd.h"
#include "editor/ui/LStcEditorOperations.h"
#include "editor/ui/LTextViewOwner.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/xpath/LXPathDocument.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "grid/ui/ClipboardQuestion.h"
#include "platform/Utf.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"

namespace {

// Shown when wrapping is turned off for long lines, and kept as the standing status text while
// that lasts.
constexpr std::u16string_view kLongLinesNotWrapped =
    u"Word wrap is off: a line is longer than 100,000 bytes.";

// XML lexer styles read by the attribute and start-tag walks.
constexpr int kXmlTag = 1;
// These numbers must equal what GetStyleAt returns for the XML lexer's runs; GetAttributeAtCaret
// walks over string and other runs to reach an attribute run.
constexpr int kXmlAttribute = 3;
constexpr int kXmlDoubleString = 6;
constexpr int kXmlOther = 8;
// JSON lexer styles: property names and JSON Schema keywords.
constexpr int kJsonPropertyName = 2;
// GetJSONPointer walks back from the caret until the style is one of these two.
constexpr int kJsonSchemaKeyword = 11;

std::string_view Text(const wxStyledTextCtrl* c) {
    return std::string_view(c->GetCharacterPointer(), static_cast<std::size_t>(c->GetLength()));
}

// Bytes [start, end) of the text. Unlike Text, this leaves the component's gap where it is
// when the range ends at it (the caret after typing): Text moves it to the end of the text,
// and the next key moves it back, each time half a line of megabytes.
std::string_view Bytes(const wxStyledTextCtrl* c, int start, int end) {
    // An empty or reversed range returns without asking the component, so GetRangePointer never
    // sees a length of zero or less.
    if (end <= start)
        return {};
    return std::string_view(c->GetRangePointer(start, end - start), static_cast<std::size_t>(end - start));
}

} // namespace

// Held by pointer so that the destructor can drop the lexer before the component window goes.
struct LQuorvinTextViewJSON {
    LJSONStcLexer lexer;
};

// Caret and dwell each get their own scan context per format, so a tip scan at the mouse never
// disturbs the status scan at the caret.
struct LQuorvinTextViewCaret {
    LXMLCaretContext caretXML;
    LXMLCaretContext dwellXML;
    LJSONCaretContext caretJSON;
    LJSONCaretContext dwellJSON;
    LStcEditorOperations editor;
    LJSONEntryHelpers json;
    LMillisecondClock clock = SteadyMilliseconds;
    // Where the mouse rests (component bytes); -1: nowhere. The tip is shown once per rest.
    int dwellPosition = -1;
    bool dwellTipServed = false;
    // The last text given to status field 0, and the scan it came from.
    std::u16string status;
    // -2 marks text not tied to a finished scan, such as progress text or a field handed to the
    // JSON Pointer; no scan target equals it, so the next finished scan always writes.
    std::int32_t statusTarget = -2;
    std::uint64_t statusChangeCount = 0;
    // The field's serial right after that text was given: another document or page may have
    // spoken there since.
    std::uint64_t statusSerial = 0;
    // A scan or a tip wants another idle cycle.
    bool more = false;
    // The caret's last counted place, so that a move along a long line counts only the bytes
    // between: valid for one state of the text (its change count) and line.
    struct Counted {
        std::uint64_t changeCount = 0;
        int line = -1;
        // position -1 means nothing has been counted yet, which forces a count from the line
        // start.
        int position = -1;
        std::int64_t units = 0;  // UTF-16 units from the line's start
        std::int64_t column = 0; // the component's column
    } counted;

    // Field 0 gets a new text, the same one again for a scan that completed anew, or ours back
    // once another writer had the field.
    void ShowStatus(LTextViewOwner* owner, const std::u16string& text, std::int32_t target,
                    std::uint64_t changeCount) {
        // While a check runs the field is left alone and nothing is recorded, so the next call
        // after the check shows the text.
        if (owner->IsCheckRunning())
            return;
        // A write is skipped only when text, scan and the field's serial all match; a changed
        // serial means another writer was there, so ours goes back.
        if (text == status && target == statusTarget && changeCount == statusChangeCount &&
            owner->GetStatusMessageSerial() == statusSerial)
            return;
        // The cache changes only when the owner took the text, so a refused write is tried again
        // on the next idle cycle.
        if (owner->ShowStatusMessage(text)) {
            status = text;
            statusTarget = target;
            statusChangeCount = changeCount;
            statusSerial = owner->GetStatusMessageSerial();
        }
    }
};

// The long-line styler takes the wrap limit as its threshold; no component is touched until
// Create.
LQuorvinTextView::LQuorvinTextView(LTextViewOwner* owner, const LColorTable* colors)
    : m_owner(owner), m_colors(colors), m_json(std::make_unique<LQuorvinTextViewJSON>()),
      m_longLineStyler(std::make_unique<LLongLineStyler>(static_cast<int>(textview::kWrapLineLimit))),
      m_longLineHeap(std::make_unique<LLongLineHeap>()), m_caret(std::make_unique<LQuorvinTextViewCaret>()) {}

void LQuorvinTextView::OnIdleUpdate() {
    // Cleared first; the update functions set it again while a scan or tip is unfinished. Formats
    // other than XML and JSON never ask for more idle time.
    m_caret->more = false;
    if (!HasComponent())
        return;
    switch (m_owner->GetContentFormat()) {
    case LContentFormat::XML:
        UpdateXMLParentPath();
        break;
    case LContentFormat::JSON:
        UpdateJSONParentPath();
        break;
    default:
        break;
    }
}

LXMLCaretContext& LQuorvinTextView::GetCaretXMLContext() {
    return m_caret->caretXML;
}

LXMLCaretContext& LQuorvinTextView::GetDwellXMLContext() {
    return m_caret->dwellXML;
}

LEditorOperations& LQuorvinTextView::GetEditorOperations() {
    return m_caret->editor;
}

// Forwards to the free function with this view's editor, change counter and clock, plus the
// owner's schema lookup; the context keeps the scan's progress between idle cycles.
void LQuorvinTextView::ScanXMLToCaret(LXMLCaretContext& context, int target, int sliceMilliseconds) {
    ::ScanXMLToCaret(context, target, sliceMilliseconds, m_caret->editor, m_owner->GetChangeCounter(),
                     m_caret->clock,
                     [this](LXMLCaretContext& c) { return m_owner->LookupSchemaEntryHelpers(c); });
}

void LQuorvinTextView::ScanJSONToCaret(LJSONCaretContext& context, int target, bool keepSingleDefinitions) {
    // The schema tree may be null and is passed as it is.
    const LJSONNode* schema = m_owner->GetJSONSchemaTree();
    ::ScanJSONToCaret(context, target, keepSingleDefinitions, m_caret->editor, m_owner->GetChangeCounter(),
                      m_caret->clock, schema);
}

void LQuorvinTextView::UpdateXMLParentPath() {
    LQuorvinTextViewCaret& s = *m_caret;
    LXMLCaretContext& c = s.caretXML;
    // The target is the selection start, so with a selection the path is that of its beginning.
    ScanXMLToCaret(c, m_component->GetSelectionStart(), kCaretScanSliceMilliseconds);
    std::u16string text;
    // A finished scan shows its path; an unfinished one shows progress only when
    // CaretScanProgressText produces it, under target -2, so that the finished path replaces it
    // later.
    if (c.m_complete) {
        // No parent path (the caret at the top level): what stands for the view shows instead.
        const std::u16string path = FormatXMLParentPath(c);
        s.ShowStatus(m_owner, path.empty() ? GetStandingMessage() : path, c.m_target, c.m_changeCount);
    } else if (CaretScanProgressText(c.m_target, c.m_scanPosition, c.m_startTick, s.clock(), text))
        s.ShowStatus(m_owner, text, -2, 0);
    if (!c.m_complete)
        s.more = true;
    // The XML call tip at the dwell position: the schema's facts of the element there.
    if (s.dwellPosition >= 0 && !s.dwellTipServed) {
        LXMLCaretContext& d = s.dwellXML;
        // A dwell context that already found schema facts is not scanned again; otherwise it goes
        // on one slice per idle cycle.
        if (!d.m_schemaInfoFound)
            ScanXMLToCaret(d, s.dwellPosition, kCaretScanSliceMilliseconds);
        if (d.m_schemaInfoFound) {
            std::u16string tip = FormatElementCallTip(d);
            // Trailing line ends are cut so that the tip ends on text.
            while (!tip.empty() && (tip.back() == u'\n' || tip.back() == u'\r'))
                tip.pop_back();
            if (!tip.empty())
                s.editor.ShowCallTip(s.dwellPosition, qv::Utf16ToUtf8(tip));
            // Marked served even when the tip came out empty, so one rest shows at most one tip.
            s.dwellTipServed = true;
        } else if (d.m_complete) {
            s.dwellTipServed = true; // the schema says nothing about it
        } else {
            // Neither facts nor a finished scan yet: another idle cycle is needed.
            s.more = true;
        }
    }
}

void LQuorvinTextView::UpdateJSONParentPath() {
    LQuorvinTextViewCaret& s = *m_caret;
    LJSONCaretContext& c = s.caretJSON;
    // The caret's place for this pass; the cached name list is tied to it.
    const int target = m_component->GetSelectionStart();
    // The names the schema allows belong to one caret place.
    if (!c.m_complete || c.m_target != target || c.m_changeCount != m_owner->GetChangeCounter())
        s.json.m_schemaList.reset();
    // The list was dropped above when the last scan was unfinished, at another target or at an
    // older change count; it is rebuilt below only once this scan finishes and resolves.
    ScanJSONToCaret(c, target, false);
    // Built once per caret place from the property names the resolved context collects.
    if (c.m_complete && c.m_resolved && !s.json.m_schemaList) {
        std::set<std::u16string> names;
        c.CollectPropertyNames(names);
        s.json.m_schemaList = JoinCompletionList(names);
    }
    // While the JSON Pointer owns the status field, the parent path is not written.
    if (!m_owner->IsJSONPointerInStatus()) {
        std::u16string text;
        if (c.m_complete)
            s.ShowStatus(m_owner, FormatJSONParentPath(c), c.m_target, c.m_changeCount);
        else if (CaretScanProgressText(c.m_target, c.m_scanPosition, c.m_startTick, s.clock(), text))
            s.ShowStatus(m_owner, text, -2, 0);
    } else {
        // The pointer's text owns the field now; ours is shown again when the toggle goes off.
        s.statusTarget = -2;
    }
    if (!c.m_complete)
        s.more = true;
    // The schema's call tip at the dwell position.
    if (s.dwellPosition >= 0 && !s.dwellTipServed) {
        LJSONCaretContext& d = s.dwellJSON;
        // Unlike the XML branch, the dwell scan is called on every pass until the tip is served,
        // with keepSingleDefinitions set as in OnDwellStart.
        ScanJSONToCaret(d, s.dwellPosition, true);
        if (!d.m_complete) {
            s.more = true;
        } else if (const LJSONNode* schema = m_owner->GetJSONSchemaTree()) {
            std::u16string tip, schemaPath;
            d.GetSchemaCallTip(schema, tip, schemaPath);
            if (!tip.empty())
                s.editor.ShowCallTip(s.dwellPosition, qv::Utf16ToUtf8(tip));
            s.dwellTipServed = true;
        } else {
            s.dwellTipServed = true;
        }
    }
}

void LQuorvinTextView::ClearJSONSchemaCandidates() {
    // Only the definition lists are emptied; the scans' other progress stays.
    m_caret->caretJSON.m_definitions.clear();
    m_caret->dwellJSON.m_definitions.clear();
}

void LQuorvinTextView::OnJSONSchemaTreeChanged() {
    // A new schema tree makes both scans and the cached name list stale, as they were built from
    // the old one.
    m_caret->caretJSON.Reset();
    m_caret->dwellJSON.Reset();
    m_caret->json.m_schemaList.reset();
}

void LQuorvinTextView::OnCharAdded(int c) {
    // Enter: the new line takes the previous line's indentation. With CR-LF line ends both
    // characters are reported; the LF ends the line break.
    const bool lineBreak = c == '\n' || (c == '\r' && m_component->GetEOLMode() == wxSTC_EOL_CR);
    if (lineBreak)
        AutoIndentNewLine();
    const int caret = m_component->GetCurrentPos();
    // Entry helpers act only at a single caret; a selection or a negative position stops here,
    // after indentation.
    if (m_component->GetSelectionStart() != m_component->GetSelectionEnd() || caret < 0)
        return;
    // A line past the limit is plain text: the helpers read the lexer's styles, which would
    // walk back over megabytes at each key.
    if (LineTextLength(m_component->LineFromPosition(caret)) > static_cast<int>(textview::kWrapLineLimit))
        return;
    // Runs before the XML helpers and reports whether it handled the key; outside JSON content it
    // always gives false.
    if (CompleteJSON(c, caret))
        return;
    if (m_owner->GetContentFormat() != LContentFormat::XML)
        return;
    // XML entry helpers: element and attribute names, closing quotes and end tags.
    LXMLCompletion completion(
        m_caret->editor, m_owner->GetChangeCounter(), m_caret->clock,
        [this](LXMLCaretContext& context) { return m_owner->LookupSchemaEntryHelpers(context); });
    // A completion object is built per key with the current change counter and works through the
    // shared editor operations.
    completion.OnCharAdded(c, caret);
}

bool LQuorvinTextView::CompleteJSON(int c, int caret) {
    if (m_owner->GetContentFormat() != LContentFormat::JSON || caret < 0)
        return false;
    // What the JSON helpers know of the document: whether it is JSON-LD, the live caret context
    // for schema lookups, and the owner's class catalog.
    LJSONEntryHelpers::Document document;
    document.isJSONLD = m_owner->GetDocumentType() == LDocumentType::JSONLD;
    document.caretContext = &m_caret->caretJSON;
    document.catalog = m_owner->GetClassCatalog();
    return m_caret->json.CompleteJSON(m_caret->editor, c, caret, document);
}

void LQuorvinTextView::ShowAutoCompletion(const std::string* list, const char* fillUps, int entered) {
    // A null list shows nothing.
    if (list)
        LJSONEntryHelpers::ShowAutoCompletion(m_caret->editor, *list, fillUps, entered);
}

void LQuorvinTextView::OnAutoCompletionSelected(int position) {
    (void)position; // the three characters are looked for at the caret, after what was typed
    // Only sets the flag, and only for JSON content when SkipsAfterCompletion agrees; it is never
    // cleared here.
    if (m_owner->GetContentFormat() == LContentFormat::JSON &&
        LJSONEntryHelpers::SkipsAfterCompletion(m_caret->editor))
        m_skipAfterCompletion = true;
}

void LQuorvinTextView::OnPropertyNames(const std::set<std::u16string>& names) {
    // The names the JSON lexer reports go to the entry helpers with the owner's current word list
    // and a callback that adds a word through AddJSONWord.
    m_caret->json.OnPropertyNames(
        names, [this](const std::u16string& name) { m_owner->AddJSONWord(name); }, m_owner->GetJSONWords());
}

void LQuorvinTextView::OnDwellStart(int position) {
    LQuorvinTextViewCaret& s = *m_caret;
    // A position of 0 or below starts no dwell and changes nothing.
    if (position <= 0)
        return;
    s.dwellPosition = position;
    // A fresh rest: the tip is due again and the context restarts with a first scan right away;
    // idle cycles continue it.
    s.dwellTipServed = false;
    if (m_owner->GetContentFormat() == LContentFormat::JSON) {
        s.dwellJSON.Reset();
        ScanJSONToCaret(s.dwellJSON, position, true);
    } else {
        s.dwellXML.Reset();
        ScanXMLToCaret(s.dwellXML, position, kCaretScanSliceMilliseconds);
    }
}

void LQuorvinTextView::OnDwellEnd() {
    LQuorvinTextViewCaret& s = *m_caret;
    s.dwellPosition = -1;
    // Only the current format's context is reset; dwellPosition -1 already keeps the other from
    // doing work.
    if (m_owner->GetContentFormat() == LContentFormat::JSON)
        s.dwellJSON.Reset();
    else
        s.dwellXML.Reset();
    // The call tip is cancelled only while the component exists.
    if (HasComponent())
        s.editor.CancelCallTip();
}

void LQuorvinTextView::CancelCallTip() {
    OnDwellEnd();
}

bool LQuorvinTextView::WantsMoreIdle() const {
    return m_caret->more;
}

void LQuorvinTextView::SetCaretClock(LMillisecondClock clock) {
    m_caret->clock = std::move(clock);
}

LQuorvinTextView::~LQuorvinTextView() {
    // The JSON lexer lets go of the component before the component goes.
    m_json.reset();
    // The styler goes next, then the host window, which as the component's parent takes the
    // component with it.
    m_longLineStyler.reset();
    if (m_host)
        m_host->Destroy();
}

bool LQuorvinTextView::Create(wxWindow* parent, const wxRect& rect, const LAppSettingsData& settings) {
    // The host is the component's parent; if the component cannot be created, the host is
    // destroyed and let go, so HasComponent stays false.
    m_host = new LQuorvinEditorScintillaParentWnd(parent, rect, this);
    auto* component = new wxStyledTextCtrl();
    if (!component->Create(m_host, kComponentId, wxPoint(0, 0), rect.GetSize(), wxBORDER_THEME)) {
        delete component;
        m_host->Destroy();
        m_host.Release();
        return false;
    }
    // The accessor with its find buffer and the editor operations all point at the same component.
    SetComponent(component);
    m_caret->editor.SetComponent(component);
    // The JSON lexer reports property names through OnPropertyNames.
    m_json->lexer.SetPropertyNamesHandler(
        [this](const std::set<std::u16string>& names) { OnPropertyNames(names); });
    auto* c = component;
    // UTF-8 mode makes every position in this view a byte offset into UTF-8 text.
    c->SetCodePage(wxSTC_CP_UTF8);
    // Word wrap starts on; ApplyWrapMode turns it off for long lines or through the toggle.
    c->SetWrapMode(wxSTC_WRAP_WORD);
    c->SetWrapVisualFlags(wxSTC_WRAPVISUALFLAG_MARGIN);
    // Tab width and tabs for indentation come from settings; the guides follow the view's current
    // flag.
    c->SetTabWidth(settings.m_TextViewTabWidth);
    c->SetIndentationGuides(m_indentationGuides ? wxSTC_IV_LOOKBOTH : wxSTC_IV_NONE);
    c->SetViewEOL(false);
    c->SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
    c->SetUseTabs(settings.m_TextViewUseTabForIndent);
    // Margin 0 holds line numbers and margin 1 is hidden; margin 2 is set up for fold markers, its
    // width given by SetupFoldMargin.
    c->SetMarginWidth(0, kLineNumberWidth);
    c->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    c->SetMarginWidth(1, 0);
    c->SetScrollWidthTracking(true);
    c->SetMarginMask(2, wxSTC_MASK_FOLDERS);
    c->SetMarginCursor(2, wxSTC_CURSORARROW);
    const struct {
        int marker;
        int symbol;
    } markers[] = {
        {wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_BOXMINUS},
        {wxSTC_MARKNUM_FOLDER, wxSTC_MARK_BOXPLUS},
        {wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_VLINE},
        {wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_LCORNER},
        {wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_BOXPLUSCONNECTED},
        {wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_BOXMINUSCONNECTED},
        {wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_TCORNER},
    };
    // Each fold marker gets the same foreground, background and selected background.
    for (const auto& m : markers) {
        c->MarkerDefine(m.marker, m.symbol);
        c->MarkerSetForeground(m.marker, FromColorRef(0xFFFFFF));
        c->MarkerSetBackground(m.marker, FromColorRef(0x808080));
        c->MarkerSetBackgroundSelected(m.marker, FromColorRef(0x0000FF));
    }
    c->AutoCompSetMaxHeight(20);
    // The mouse must rest 1000 ms before the component reports a dwell.
    c->SetMouseDwellTime(1000);
    // Call tips use their own style, enlarged by 8 points and given their own background.
    c->StyleSetSize(wxSTC_STYLE_CALLTIP, c->StyleGetSize(wxSTC_STYLE_CALLTIP) + 8);
    c->StyleSetBackground(wxSTC_STYLE_CALLTIP, FromColorRef(0xFFE0C0));
    c->CallTipUseStyle(0);
    // The host shows the program's own context menu.
    c->UsePopUp(wxSTC_POPUP_NEVER);
    // The component is attached only after setup, and the view starts with the XML lexer without
    // colouring.
    m_host->Attach(c);
    SetupLexer(LContentFormat::XML, false, false);
    // The Schematron element names kept in m_schematronNames.
    for (const char16_t* name :
         {u"schema",  u"active", u"assert", u"diagnostic", u"diagnostics", u"dir",     u"emph",
          u"extends", u"let",    u"name",   u"ns",         u"p",           u"param",   u"pattern",
          u"phase",   u"report", u"rule",   u"span",       u"title",       u"value-of"})
        m_schematronNames.insert(name);
    return true;
}

int LQuorvinTextView::GetLexer() const {
    // -1 without a component; otherwise the long-line styler's lexer when it has taken over, else
    // the JSON lexer's answer for the component.
    if (!HasComponent())
        return -1;
    if (m_longLineStyler->IsAttached())
        return m_longLineStyler->Lexer();
    return m_json->lexer.CurrentLexer(m_component);
}

void LQuorvinTextView::SetupFoldMargin(bool on) {
    // 18 pixels wide when folding is on and 0 to hide it; automatic folding then handles clicks,
    // showing and changes.
    m_component->SetMarginWidth(2, on ? 18 : 0);
    m_component->SetMarginSensitive(2, on);
    if (on)
        m_component->SetAutomaticFold(wxSTC_AUTOMATICFOLD_SHOW | wxSTC_AUTOMATICFOLD_CLICK |
                                      wxSTC_AUTOMATICFOLD_CHANGE);
}

void LQuorvinTextView::SetupXML() {
    wxStyledTextCtrl* c = m_component.get();
    c->SetLexer(wxSTC_LEX_XML);
    const struct {
        int style;
        std::uint32_t colour;
    } styles[] = {
        {wxSTC_H_DEFAULT, 0x000000},   {wxSTC_H_TAG, 0x140082},     {wxSTC_H_TAGEND, 0x140082},
        {wxSTC_H_ATTRIBUTE, 0x960000}, {wxSTC_H_COMMENT, 0x008200}, {wxSTC_H_ENTITY, 0x0000B4},
        {wxSTC_H_XMLSTART, 0x646400},  {wxSTC_H_XMLEND, 0x646400},
    };
    for (const auto& s : styles)
        c->StyleSetForeground(s.style, FromColorRef(s.colour));
    // Lexer properties that turn on folding of XML tags.
    c->SetProperty("fold", "1");
    c->SetProperty("fold.html", "1");
    SetupFoldMargin(true);
}

void LQuorvinTextView::SetupJSON() {
    // The mode follows whether the owner marks the document a JSON Schema; without a colour table
    // the lexer gets an empty static one.
    const LJSONLexerMode mode = m_owner->IsJSONSchema() ? LJSONLexerMode::JSONSchema : LJSONLexerMode::JSON;
    static const LColorTable kNoColors;
    m_json->lexer.Attach(m_component, mode, m_colors ? *m_colors : kNoColors);
}

void LQuorvinTextView::SetupYAML() {
    wxStyledTextCtrl* c = m_component.get();
    // No folding is set up for YAML; SetupLexer hides margin 2 afterwards.
    c->SetLexer(wxSTC_LEX_YAML);
    const struct {
        int style;
        std::uint32_t colour;
    } styles[] = {
        {wxSTC_YAML_DEFAULT, 0x000000},  {wxSTC_YAML_COMMENT, 0x008200}, {wxSTC_YAML_IDENTIFIER, 0x548CB4},
        {wxSTC_YAML_KEYWORD, 0x960000},  {wxSTC_YAML_NUMBER, 0xA646EA},  {wxSTC_YAML_REFERENCE, 0x646400},
        {wxSTC_YAML_DOCUMENT, 0x140082}, {wxSTC_YAML_ERROR, 0x0000B4},   {wxSTC_YAML_TEXT, 0x960000},
        {wxSTC_YAML_OPERATOR, 0x960000},
    };
    for (const auto& s : styles)
        c->StyleSetForeground(s.style, FromColorRef(s.colour));
}

void LQuorvinTextView::SetupLexer(LContentFormat format, bool colourise, bool force) {
    if (!HasComponent())
        return;
    const int wanted = format == LContentFormat::XML    ? wxSTC_LEX_XML
                       : format == LContentFormat::JSON ? kJSONLexer
                       : format == LContentFormat::YAML ? wxSTC_LEX_YAML
                                                        : wxSTC_LEX_NULL;
    // Compared with the wanted lexer, so a format already in place is not set up again unless
    // forced.
    const int current = GetLexer();
    if (force || current != wanted) {
        // Without a fold margin no fold could be opened again.
        if (format == LContentFormat::YAML || format == LContentFormat::Other)
            ExpandAllFolds();
        // The long-line styler is detached before any lexer change, and the JSON lexer unless JSON
        // stays wanted; ApplyStylingBound may attach the styler again below.
        m_longLineStyler->Detach(false);
        if (wanted != kJSONLexer)
            m_json->lexer.Detach();
        switch (format) {
        case LContentFormat::XML:
            SetupXML();
            break;
        case LContentFormat::JSON:
            SetupJSON();
            break;
        case LContentFormat::YAML:
            SetupYAML();
            break;
        case LContentFormat::Other:
            // Generic text: no lexer, no folding.
            m_component->SetLexer(wxSTC_LEX_NULL);
            m_component->ClearDocumentStyle();
            SetupFoldMargin(false);
            break;
        }
        // YAML's fold margin is hidden after its setup.
        if (format == LContentFormat::YAML)
            m_component->SetMarginWidth(2, 0);
    }
    // Runs whether or not the lexer changed, so the long-line styling always matches the current
    // lexer.
    ApplyStylingBound();
    // Colourise(0, -1) styles the whole text now.
    if (colourise)
        m_component->Colourise(0, -1);
}

LContentFormat LQuorvinTextView::ChooseLexer() {
    // XML is the answer when there is no component.
    LContentFormat format = LContentFormat::XML;
    if (HasComponent()) {
        const std::string_view text = Text(m_component);
        // The first 1000 characters are at most 4000 bytes.
        format = textview::ChooseLexerFormat(m_owner->IsJSONSchema(), m_owner->GetDisplayName(),
                                             text.substr(0, 4000));
    }
    // Forced, so the chosen lexer is set up afresh even when already in place, and the whole text
    // is coloured.
    SetupLexer(format, true, true);
    return format;
}

wxWindow* LQuorvinTextView::GetViewWindow() {
    return m_host.get();
}

void LQuorvinTextView::Show(bool giveFocus) {
    m_host->Show();
    if (giveFocus)
        SetFocus();
}

void LQuorvinTextView::Hide() {
    // Hiding ends any dwell tip first.
    CancelCallTip();
    m_host->Hide();
}

bool LQuorvinTextView::IsEditable() {
    return HasComponent() && !m_component->GetReadOnly();
}

void LQuorvinTextView::SetFocus() {
    m_component->SetFocus();
}

void LQuorvinTextView::ApplyFont(const LEditorFont& font) {
    // An empty name or a size of zero or less changes nothing.
    if (!HasComponent() || font.m_name.empty() || font.m_size <= 0)
        return;
    // A stored face that is not installed shows as the desktop's monospace face and stays
    // stored as it is.
    wxString face = wxString::FromUTF8(qv::Utf16ToUtf8(font.m_name));
    if (!wxFontEnumerator::IsValidFacename(face))
        face = "Monospace";
    // Every style number from 0 to 127 gets the face and size, so all lexer styles share one font.
    for (int style = 0; style <= 127; ++style) {
        m_component->StyleSetFaceName(style, face);
        m_component->StyleSetSize(style, font.m_size);
    }
}

bool LQuorvinTextView::SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                               bool reloadEntryHelpers) {
    wxStyledTextCtrl* c = m_component.get();
    // Read-only is cleared so the text can be replaced, and is not set back here.
    c->SetReadOnly(false);
    // Clearing and appending form one undo action, closed after the owner has been told.
    c->BeginUndoAction();
    // The component's change notification carries the inserted text as a wide string: for a
    // whole document that is a copy four times its size. One change is told instead.
    const int eventMask = c->GetModEventMask();
    // A mask of 0 silences every change notification until the mask is restored after the append.
    c->SetModEventMask(0);
    // Freeze and Thaw around ClearAll keep the emptied component from repainting in between.
    c->Freeze();
    c->ClearAll();
    c->Thaw();
    const std::string utf8 = qv::Utf16ToUtf8(text);
    // Before the text goes in: a line of megabytes is not wrapped even once.
    const bool longLines = textview::HasLineLongerThan(utf8, textview::kWrapLineLimit);
    // Wrap mode changes only when the long-line state does, and the user is told through
    // ApplyWrapMode(true).
    if (longLines != m_longLines) {
        m_longLines = longLines;
        ApplyWrapMode(true);
    }
    // AppendTextRaw takes the byte count, so NUL bytes are kept.
    if (!utf8.empty())
        c->AppendTextRaw(utf8.data(), static_cast<int>(utf8.size()));
    c->SetModEventMask(eventMask);
    // The owner hears of one change, after the mask is back.
    m_owner->OnTextChanged();
    // Entry helpers are reloaded only for non-empty text and when asked.
    if (!text.empty() && reloadEntryHelpers)
        m_owner->ReloadEntryHelpers();
    c->EndUndoAction();
    // EmptyUndoBuffer keeps the load out of the undo history; SetSavePoint marks the text
    // unmodified.
    if (emptyUndo)
        c->EmptyUndoBuffer();
    if (setSavePoint)
        c->SetSavePoint();
    return true;
}

bool LQuorvinTextView::TakesTypedKeysTogether() const {
    if (!m_longLines || !HasComponent())
        return false;
    wxStyledTextCtrl* c = m_component.get();
    // Typed keys are taken together only in long-line mode, at a plain single caret on an editable
    // line past the limit, with no overtype, autocompletion list or call tip.
    return !c->GetReadOnly() && !c->GetOvertype() && c->GetSelections() == 1 && !c->SelectionIsRectangle() &&
           !c->AutoCompActive() && !c->CallTipActive() &&
           LineTextLength(c->LineFromPosition(c->GetCurrentPos())) >
               static_cast<int>(textview::kWrapLineLimit);
}

void LQuorvinTextView::FlushTypedKeys() {
    if (m_host)
        m_host->FlushTypedKeys();
}

void LQuorvinTextView::GetText(std::u16string& text) {
    // Keys still held by the host go in first, so the text read includes them.
    FlushTypedKeys();
    text = qv::Utf8ToUtf16(Text(m_component));
}

void LQuorvinTextView::GetTextStart(std::u16string& text, std::size_t length) {
    FlushTypedKeys();
    // A UTF-16 unit takes at most 3 bytes: that many, up to a character's end, hold them all.
    std::string_view bytes = Text(m_component);
    // When length is at least a third of the byte count the whole text is converted. Otherwise,
    // for length 10 in a 100-byte text, 30 bytes are taken, extended over continuation bytes to a
    // character's end, and the result is cut to 10 units.
    if (length < bytes.size() / 3) {
        std::size_t end = 3 * length;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
        bytes = bytes.substr(0, end);
    }
    text = qv::Utf8ToUtf16(bytes);
    if (text.size() > length)
        text.resize(length);
}

void LQuorvinTextView::GetTextUtf8(std::string& text) {
    FlushTypedKeys();
    text.assign(Text(m_component));
}

std::int64_t LQuorvinTextView::ToUtf16Position(int bytePosition) const {
    const std::string_view text = Text(m_component);
    // The position is clamped to the text, and the UTF-16 length of the bytes before it is the
    // answer.
    return textview::Utf16Length(text.substr(0, std::clamp<std::size_t>(bytePosition, 0, text.size())));
}

int LQuorvinTextView::ToBytePosition(std::int64_t utf16Position) const {
    // The inverse of ToUtf16Position, counting UTF-16 units from the text start.
    return static_cast<int>(textview::ByteOffsetOfUtf16(Text(m_component), utf16Position));
}

void LQuorvinTextView::GetCaretPosition(int& line, int& column, std::int64_t& selectionLength) {
    const int end = m_component->GetSelectionEnd();
    // With no valid selection end everything is 0.
    if (end < 0) {
        line = column = 0;
        selectionLength = 0;
        return;
    }
    const int lineIndex = m_component->LineFromPosition(end);
    const int lineStart = m_component->PositionFromLine(lineIndex);
    const std::string_view text = Text(m_component);
    line = lineIndex + 1;
    // 1-based, in UTF-16 units from the line start: a caret after "é" at the start of a line has 2
    // bytes, 1 unit and column 2.
    column = static_cast<int>(textview::Utf16Length(text.substr(lineStart, end - lineStart))) + 1;
    const int start = m_component->GetSelectionStart();
    // The selection in UTF-16 units between its start and end.
    selectionLength = textview::Utf16Length(text.substr(start, end - start));
}

void LQuorvinTextView::GetStatusText(std::u16string& text) {
    text.clear();
    const int end = m_component->GetSelectionEnd();
    if (end < 0)
        return;
    const int lineIndex = m_component->LineFromPosition(end);
    const int lineStart = m_component->PositionFromLine(lineIndex);
    const int tab = m_component->GetTabWidth();
    // Counted from the last place on the same line when the text is as it was: the caret's
    // every move along a line of megabytes would count the whole line again.
    LQuorvinTextViewCaret::Counted& counted = m_caret->counted;
    const bool sameLine = counted.line == lineIndex && counted.changeCount == m_owner->GetChangeCounter() &&
                          counted.position >= 0;
    // Moved forward on the same line: only the bytes between are counted and added, and the column
    // continues from the old one so tabs expand from the right place. A move from byte 1000 to
    // 1003 reads 3 bytes.
    if (sameLine && end >= counted.position) {
        const std::string_view between = Bytes(m_component.get(), counted.position, end);
        counted.units += textview::Utf16Length(between);
        counted.column = textview::ColumnAfter(between, counted.column, tab);
    } else if (sameLine &&
               Bytes(m_component.get(), end, counted.position).find('\t') == std::string_view::npos) {
        // Moved back on the same line: the bytes between are subtracted, which holds only without
        // tabs, since a tab's width depends on where it starts; with a tab there the line is
        // counted from its start.
        const std::string_view between = Bytes(m_component.get(), end, counted.position);
        counted.units -= textview::Utf16Length(between);
        counted.column -= textview::ColumnAfter(between, 0, tab);
    } else {
        // Another line, changed text or the first call: the count starts at the line start.
        const std::string_view before = Bytes(m_component.get(), lineStart, end);
        counted.units = textview::Utf16Length(before);
        counted.column = textview::ColumnAfter(before, 0, tab);
    }
    counted.changeCount = m_owner->GetChangeCounter();
    counted.line = lineIndex;
    counted.position = end;
    // Line, column and character position, each shown 1-based.
    text = textview::StatusText(lineIndex + 1, counted.column + 1, counted.units + 1);
}

void LQuorvinTextView::ExpandAllFolds() {
    if (!HasComponent())
        return;
    // ContractedFoldNext gives the next contracted header from a line on, or -1 when none is left;
    // each is expanded with its children and the search goes on after it.
    int line = m_component->ContractedFoldNext(0);
    while (line >= 0) {
        m_component->FoldChildren(line, wxSTC_FOLDACTION_EXPAND);
        line = m_component->ContractedFoldNext(line + 1);
    }
}

void LQuorvinTextView::CollapseAtCaret(bool withChildren) {
    if (!HasComponent())
        return;
    // The line of the selection start; withChildren contracts the nested headers too.
    const int line = m_component->LineFromPosition(m_component->GetSelectionStart());
    if (withChildren)
        m_component->FoldChildren(line, wxSTC_FOLDACTION_CONTRACT);
    else
        m_component->FoldLine(line, wxSTC_FOLDACTION_CONTRACT);
}

int LQuorvinTextView::GetLineCount() const {
    return HasComponent() ? m_component->GetLineCount() : 0;
}

bool LQuorvinTextView::CanFoldAtSelection() {
    if (!HasComponent())
        return false;
    const int line = m_component->LineFromPosition(m_component->GetSelectionStart());
    // Only a line whose fold level carries the header flag can fold.
    return (m_component->GetFoldLevel(line) & wxSTC_FOLDLEVELHEADERFLAG) != 0;
}

void LQuorvinTextView::ExpandAtSelection(bool withChildren) {
    if (!HasComponent())
        return;
    const int line = m_component->LineFromPosition(m_component->GetSelectionStart());
    if (withChildren)
        m_component->FoldChildren(line, wxSTC_FOLDACTION_EXPAND);
    else
        m_component->FoldLine(line, wxSTC_FOLDACTION_EXPAND);
}

void LQuorvinTextView::ToggleWordWrap() {
    m_wordWrap = !m_wordWrap;
    // Long lines are measured again over the whole text, as they decide whether the toggled wrap
    // can apply.
    m_longLines = textview::HasLineLongerThan(Text(m_component), textview::kWrapLineLimit);
    ApplyWrapMode(true);
}

std::u16string LQuorvinTextView::GetStandingMessage() {
    return IsWrapHeldOff() ? std::u16string(kLongLinesNotWrapped) : std::u16string();
}

void LQuorvinTextView::ApplyWrapMode(bool tell) {
    // Word wrap only when asked for and no line passes the limit; otherwise none.
    m_component->SetWrapMode(m_wordWrap && !m_longLines ? wxSTC_WRAP_WORD : wxSTC_WRAP_NONE);
    ApplyStylingBound();
    if (tell && IsWrapHeldOff())
        m_owner->ShowStatusMessage(std::u16string(kLongLinesNotWrapped));
}

void LQuorvinTextView::LongLineJoined() {
    // A line joined into a long one is told to both the long-line styler and the JSON lexer,
    // whichever is styling it.
    m_longLineStyler->LineJoined();
    m_json->lexer.LineJoined();
}

void LQuorvinTextView::ApplyStylingBound() {
    // The heap is held while long lines exist, and the position cache grows for them, back at 1024
    // otherwise.
    m_longLineHeap->Hold(m_longLines);
    m_component->SetPositionCacheSize(m_longLines ? LLongLineStyler::kPositionCacheSize : 1024);
    const int lexer = GetLexer();
    // Only the built-in XML and YAML lexers are handed to the long-line styler, XML with its fold
    // properties again; the JSON lexer stays attached as it is.
    const bool builtIn = lexer == wxSTC_LEX_XML || lexer == wxSTC_LEX_YAML;
    if (m_longLines && builtIn && !m_longLineStyler->IsAttached()) {
        LLongLineStyler::Properties properties;
        if (lexer == wxSTC_LEX_XML)
            properties = {{"fold", "1"}, {"fold.html", "1"}};
        m_longLineStyler->Attach(m_component.get(), lexer, std::move(properties));
    } else if (!m_longLines && m_longLineStyler->IsAttached()) {
        // Long lines are gone: the styler lets go with true.
        m_longLineStyler->Detach(true);
    }
}

void LQuorvinTextView::OnTextModified(int position, int length, bool inserted, int linesAdded) {
    if (!HasComponent())
        return;
    const int limit = static_cast<int>(textview::kWrapLineLimit);
    if (inserted) {
        // Only the lines the text went into can have grown past the limit.
        const int first = m_component->LineFromPosition(position);
        const int last = m_component->LineFromPosition(position + length);
        for (int line = first; line <= last; ++line) {
            // The line's length after the insert; for an insert within one line, grown - length is
            // its length before.
            const int grown = LineTextLength(line);
            if (grown <= limit)
                continue;
            // The first line past the limit switches to long-line mode at once, and no further
            // line needs checking. Otherwise, with limit L, a 10-byte insert making a line L+5
            // long joins it, as it was L-5 before.
            if (!m_longLines) {
                m_longLines = true;
                ApplyWrapMode(true);
                return;
            }
            // Typed into a line that was long already: the new text has the default style.
            if (first != last || grown - length <= limit)
                LongLineJoined();
        }
    } else if (linesAdded < 0 && LineTextLength(m_component->LineFromPosition(position)) > limit) {
        // Lines joined into a long one.
        if (!m_longLines) {
            // A deletion that removed line breaks; the line at position now holds what was joined.
            m_longLines = true;
            ApplyWrapMode(true);
        } else {
            LongLineJoined();
        }
    } else if (m_longLines) {
        // A deletion only shortens the line it touched: while that one is still long, so is the text.
        // Otherwise measure line by line, so as not to gather the whole text on every key.
        if (LineTextLength(m_component->LineFromPosition(position)) > limit)
            return;
        // Every line is measured only once the touched line is short again; one long line anywhere
        // keeps the mode.
        const int lines = m_component->GetLineCount();
        for (int line = 0; line < lines; ++line)
            if (LineTextLength(line) > limit)
                return;
        // No line is long: normal wrapping returns, without a status message.
        m_longLines = false;
        ApplyWrapMode(false);
    }
}

int LQuorvinTextView::LineTextLength(int line) const {
    // The line's length without its line end.
    return m_component->GetLineEndPosition(line) - m_component->PositionFromLine(line);
}

void LQuorvinTextView::ToggleLineNumbers() {
    // Each toggle flips its flag and applies it at once; the flag is the only record of the state.
    m_lineNumbers = !m_lineNumbers;
    m_component->SetMarginWidth(0, m_lineNumbers ? kLineNumberWidth : 0);
}

void LQuorvinTextView::ToggleIndentationGuides() {
    m_indentationGuides = !m_indentationGuides;
    m_component->SetIndentationGuides(m_indentationGuides ? wxSTC_IV_LOOKBOTH : wxSTC_IV_NONE);
}

void LQuorvinTextView::ToggleWhitespace() {
    m_whitespace = !m_whitespace;
    m_component->SetViewWhiteSpace(m_whitespace ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
}

void LQuorvinTextView::ToggleLineEndings() {
    m_lineEnds = !m_lineEnds;
    m_component->SetViewEOL(m_lineEnds);
}

bool LQuorvinTextView::GoToPosition(int line, int column, std::int64_t length) {
    // line is 1-based and raised to at least 1; a line past the end makes PositionFromLine
    // negative, giving false.
    const int lineIndex = std::max(line, 1) - 1;
    const int lineStart = m_component->PositionFromLine(lineIndex);
    if (lineStart < 0)
        return false;
    const std::string_view text = Text(m_component);
    const std::string_view fromLine = text.substr(static_cast<std::size_t>(lineStart));
    // SelectOnLine turns the column and length into byte offsets on the line, given its length
    // with the line end.
    const textview::LLineSelection selection = textview::SelectOnLine(
        fromLine, static_cast<std::size_t>(m_component->LineLength(lineIndex)), column, length);
    // The line is unfolded before selecting; SetSel scrolls the caret into view.
    m_component->EnsureVisible(lineIndex);
    SetSel(lineStart + static_cast<int>(selection.start), lineStart + static_cast<int>(selection.end));
    return true;
}

void LQuorvinTextView::SelectRange(std::int64_t start, std::int64_t end) {
    // Negative or reversed ranges are ignored.
    if (start < 0 || end < start)
        return;
    const std::string_view text = Text(m_component);
    const std::size_t from = textview::ByteOffsetOfUtf16(text, start);
    // The end is found from the start's byte offset, so the second walk covers only the range:
    // units [2, 5) over "aé€xy" are bytes [3, 8).
    const std::size_t to = from + textview::ByteOffsetOfUtf16(text.substr(from), end - start);
    SelectRangeAndScroll(static_cast<int>(from), static_cast<int>(to));
}

std::int64_t LQuorvinTextView::GetCurrentPosition() {
    // The selection end as a UTF-16 position.
    return ToUtf16Position(m_component->GetSelectionEnd());
}

void LQuorvinTextView::GoToStart() {
    GoToPosition(1, 1, 0);
}

std::int64_t LQuorvinTextView::GetSelectionLength() {
    const int start = m_component->GetSelectionStart();
    const int end = m_component->GetSelectionEnd();
    // 0 for an empty selection.
    return end > start ? textview::Utf16Length(Text(m_component).substr(start, end - start)) : 0;
}

void LQuorvinTextView::GetSelectedText(std::u16string& text) {
    LQuorvinScintillaAccessor::GetSelectedText(text);
}

void LQuorvinTextView::InsertText(const std::u16string& text, std::int64_t position) {
    if (text.empty())
        return;
    // A negative position inserts at the caret; otherwise the UTF-16 position is converted to
    // bytes.
    const int at = position < 0 ? m_component->GetCurrentPos() : ToBytePosition(position);
    m_component->InsertTextRaw(at, qv::Utf16ToUtf8(text).c_str());
}

void LQuorvinTextView::BeginUndoAction() {
    m_component->BeginUndoAction();
}

void LQuorvinTextView::EndUndoAction() {
    m_component->EndUndoAction();
}

bool LQuorvinTextView::CanUndo() {
    return m_component->CanUndo();
}

bool LQuorvinTextView::CanRedo() {
    return m_component->CanRedo();
}

bool LQuorvinTextView::CanCopy() {
    // True when anything is selected.
    return m_component->GetSelectionEnd() > m_component->GetSelectionStart();
}

bool LQuorvinTextView::CanPaste() {
    // Paste needs an editable component and text on the clipboard.
    return !m_component->GetReadOnly() && qv::ui::ClipboardOffersText();
}

void LQuorvinTextView::Undo() {
    // Autocompletion is closed before undo, redo, paste and select all, so its list is not left
    // over changed text.
    m_component->AutoCompCancel();
    m_component->Undo();
}

void LQuorvinTextView::Redo() {
    m_component->AutoCompCancel();
    m_component->Redo();
}

void LQuorvinTextView::Cut() {
    m_component->Cut();
}

void LQuorvinTextView::Copy() {
    m_component->Copy();
}

void LQuorvinTextView::Paste() {
    m_component->AutoCompCancel();
    m_component->Paste();
}

void LQuorvinTextView::SelectAll() {
    m_component->AutoCompCancel();
    m_component->SelectAll();
}

bool LQuorvinTextView::Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                            bool regularExpression) {
    return FindText(text, matchCase, wholeWord, fromCaret, regularExpression);
}

void LQuorvinTextView::ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText,
                                          bool matchCase, bool wholeWord, bool regularExpression,
                                          bool& found) {
    LFindSettings settings;
    settings.m_findText = findText;
    settings.m_replaceText = replaceText;
    settings.m_matchCase = matchCase;
    settings.m_matchWholeWord = wholeWord;
    settings.m_useRegularExpression = regularExpression;
    LTextFindTarget target(GetFindBuffer(), settings, {});
    LReplaceStep step;
    // False without a component; otherwise what the target's ReplaceAndFindNext gives, with step
    // not read afterwards.
    found = HasComponent() && target.ReplaceAndFindNext(settings, step);
}

bool LQuorvinTextView::ComponentHasFocus() const {
    // True only when the component itself has the keyboard focus.
    return HasComponent() && wxWindow::FindFocus() == m_component;
}

using namespace editcmd;

bool LQuorvinTextView::OnEditCommand(int commandId, LEditReach reach) {
    // For FocusedView reach the command is declined when the component lacks focus.
    if (reach == LEditReach::FocusedView && !ComponentHasFocus())
        return false;
    // Select all goes through SelectAll so autocompletion is cancelled first; other ids go to
    // RunEditCommand.
    if (commandId == kSelectAll) {
        SelectAll();
        return true;
    }
    return RunEditCommand(commandId);
}

bool LQuorvinTextView::OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) {
    if (reach == LEditReach::FocusedView && !ComponentHasFocus())
        return false;
    // True with m_enabled set for each id known here; false for any other id.
    switch (update.m_id) {
    case kCopy:
        update.m_enabled = CanCopy();
        return true;
    case kCut:
        // Cut needs a selection and an editable text.
        update.m_enabled = CanCopy() && IsEditable();
        return true;
    case kPaste:
        update.m_enabled = CanPaste();
        return true;
    case kSelectAll:
        update.m_enabled = true;
        return true;
    case kUndo:
        update.m_enabled = CanUndo();
        return true;
    case kRedo:
        update.m_enabled = CanRedo();
        return true;
    default:
        return false;
    }
}

void LQuorvinTextView::SetSavePoint() {
    m_component->SetSavePoint();
}

bool LQuorvinTextView::GetAttributeAtCaret(std::u16string& name, std::u16string& value, std::int64_t& start,
                                           char16_t& characterBefore) {
    const int caret = m_component->GetCurrentPos();
    // Nothing before the caret: no attribute.
    if (caret <= 0)
        return false;
    const std::string_view text = Text(m_component);
    const int line = m_component->LineFromPosition(caret);
    const int lineStart = m_component->PositionFromLine(line);
    // The end of the caret's line: the next line's start, or the text length on the last line.
    const int nextLine = m_component->PositionFromLine(line + 1) < 0
                             ? m_component->GetLength()
                             : m_component->PositionFromLine(line + 1);
    // The byte two before the caret, widened to char16_t; left unchanged when the caret is at 1.
    if (caret >= 2)
        characterBefore = static_cast<unsigned char>(text[caret - 2]);
    int nameStart = -1;
    // Walks back along the caret's line over string and other runs to an attribute run, then to
    // that run's first byte; any other style met before an attribute gives false. With the caret
    // in the value of href="x", the walk crosses the string and ends at the h.
    for (int p = caret - 1; p >= lineStart; --p) {
        const int style = m_component->GetStyleAt(p);
        if (style == kXmlAttribute)
            nameStart = p;
        else if (nameStart >= 0 || (style != kXmlDoubleString && style != kXmlOther))
            break;
    }
    if (nameStart < 0)
        return false;
    // Names and values are read through 512 bytes; longer ones are cut there.
    constexpr int kBuffer = 512;
    int nameEnd = nameStart;
    while (nameEnd < nextLine && nameEnd - nameStart < kBuffer &&
           m_component->GetStyleAt(nameEnd) == kXmlAttribute)
        ++nameEnd;
    name = qv::Utf8ToUtf16(text.substr(nameStart, nameEnd - nameStart));
    value.clear();
    // The value is what lies between the first two double quotes after the name on that line, cut
    // at 512 bytes; without a closing double quote on the line it stays empty.
    const std::string_view rest = text.substr(nameEnd, nextLine - nameEnd);
    const std::size_t open = rest.find('"');
    if (open != std::string_view::npos) {
        const std::size_t close = rest.find('"', open + 1);
        if (close != std::string_view::npos)
            value = qv::Utf8ToUtf16(rest.substr(open + 1, std::min<std::size_t>(close - open - 1, kBuffer)));
    }
    // The name's start as a UTF-16 position.
    start = ToUtf16Position(nameStart);
    return true;
}

bool LQuorvinTextView::SelectXPath(bool fromCaret, const std::u16string& xpath) {
    if (!HasComponent() || xpath.empty())
        return false;
    std::u16string text;
    // The whole text is parsed afresh on each call; a parse failure gives false with no message.
    GetText(text);
    LXPathDocument document;
    if (!document.Parse(std::move(text), true))
        return false;
    std::int32_t line = 0, column = 0;
    // Without fromCaret a direct path lookup is tried first; with it, the evaluator is used at
    // once.
    const xercesc::DOMNode* node = fromCaret ? nullptr : document.NodeAtPath(xpath);
    if (!node || !document.StartTagPosition(node, line, column)) {
        // The evaluator runs with the caret's node as context when fromCaret is set, else none;
        // its error text is dropped.
        LXPathEvaluator* evaluator = m_owner ? m_owner->GetXPathEvaluator() : nullptr;
        if (!evaluator)
            return false;
        const xercesc::DOMNode* context =
            fromCaret ? document.NodeAtOffset(ToUtf16Position(m_component->GetCurrentPos())) : nullptr;
        std::u16string errorText;
        node = evaluator->FirstNode(document, context, xpath, errorText);
        if (!node || !document.StartTagPosition(node, line, column))
            return false;
    }
    // The document's 1-based line and column locate the start tag to select.
    return SelectStartTag(line, column);
}

bool LQuorvinTextView::GetXPathAtCaret(std::u16string& xpath, bool simplified,
                                       std::unique_ptr<LValidateResults>& errors) {
    // Emptied first, so every false return leaves it empty.
    xpath.clear();
    if (!HasComponent())
        return false;
    std::u16string text;
    GetText(text);
    LXPathDocument document;
    if (!document.Parse(std::move(text), true)) {
        // Parse errors go to the caller; when the document gives none, an empty results object is
        // returned, so errors is never null after a failed parse.
        errors = document.TakeParseResults();
        if (!errors)
            errors = std::make_unique<LXercesValidateResults>();
        return false;
    }
    const xercesc::DOMNode* node = document.NodeAtOffset(ToUtf16Position(m_component->GetCurrentPos()));
    // Outside any node the document element is used.
    if (!node)
        node = document.GetDocument()->getDocumentElement();
    std::u16string attribute, value;
    std::int64_t start = 0;
    char16_t before = 0;
    // The attribute at the caret, if any, ends the path; NodePath's third argument is the inverse
    // of simplified.
    if (!GetAttributeAtCaret(attribute, value, start, before))
        attribute.clear();
    xpath = document.NodePath(node, attribute, !simplified);
    return !xpath.empty();
}

bool LQuorvinTextView::SelectStartTag(int line, int column) {
    const int lineIndex = std::max(line, 1) - 1;
    const int lineStart = m_component->PositionFromLine(lineIndex);
    if (lineStart < 0)
        return false;
    const std::string_view text = Text(m_component);
    const std::size_t lineLength = static_cast<std::size_t>(m_component->LineLength(lineIndex));
    const std::string_view lineText = text.substr(lineStart, lineLength);
    // From column - 2 (the column itself when it is 0 or 1), a UTF-16 index, back to the nearest '<'.
    std::size_t from = textview::ByteOffsetOfUtf16(lineText, column <= 1 ? column : column - 2);
    // from is kept inside the line so rfind starts on a valid byte; an empty line uses 0.
    from = std::min(from, lineText.empty() ? 0 : lineText.size() - 1);
    std::size_t open = lineText.rfind('<', from);
    // No '<' before it: the search for '>' starts at the line start.
    if (open == std::string_view::npos)
        open = 0;
    // The tag ends at the first '>' after its '<'; none on the line gives false. Column 5 on "
    // <ab c=1>": unit 3 is byte 3, '<' is at 2, '>' at 9, so bytes [2, 10) are selected.
    const std::size_t close = lineText.find('>', open);
    if (close == std::string_view::npos)
        return false;
    SelectRangeAndScroll(lineStart + static_cast<int>(open), lineStart + static_cast<int>(close) + 1);
    return true;
}

bool LQuorvinTextView::GetJSONPointer(std::u16string& pointer, std::unique_ptr<LValidateResults>& errors) {
    pointer.clear();
    // Walks back from the caret to the nearest byte styled as a property name or schema keyword.
    int p = m_component->GetCurrentPos();
    while (p > 0) {
        const int style = m_component->GetStyleAt(p);
        if (style == kJsonPropertyName || style == kJsonSchemaKeyword)
            break;
        --p;
    }
    // Reaching byte 0 or 1 gives true with an empty pointer.
    if (p <= 1)
        return true;
    // The pointer at the character before the name's: the engine counts lines and columns from
    // 1 in characters, so that character's column is the name character's 0-based index.
    const int line = m_component->LineFromPosition(p);
    const int lineStart = m_component->PositionFromLine(line);
    const std::string_view text = Text(m_component);
    const std::u16string lineBefore = qv::Utf8ToUtf16(text.substr(lineStart, p - lineStart));
    std::int32_t column = 0;
    // Characters, not units: low surrogates are skipped so a pair counts once; an emoji and "a"
    // before the name give column 2.
    for (char16_t unit : lineBefore)
        if (!(unit >= 0xDC00 && unit <= 0xDFFF))
            ++column;
    std::u16string message;
    // The engine gets the whole text converted, with a 1-based line.
    if (GetJSONPointerAtPosition(qv::Utf8ToUtf16(text), line + 1, column, pointer, message))
        return true;
    // On failure the engine's message is added as one error to the caller's results, created when
    // null.
    if (!errors)
        errors = std::make_unique<LValidateResults>();
    auto record = std::make_unique<LValidateResult>();
    record->m_type = kResultError;
    record->SetDescription(message);
    errors->Add(std::move(record));
    return false;
}

// The text checked in memory under the document's path: well-formedness, or validation with
// the catalog and an external schema.
std::unique_ptr<LValidateResults> LQuorvinTextView::CheckText(bool validate, LXMLCatalog* catalog,
                                                              const char16_t* externalSchemaPath) {
    std::u16string text;
    GetText(text);
    LDocumentCheckPlan plan;
    plan.runner = validate ? LCheckRunner::XMLValidate : LCheckRunner::XMLWellFormed;
    // The check path and the result limit come from the owner; the catalog may be null, as for
    // well-formedness.
    plan.item.m_path = m_owner->GetCheckPath();
    plan.item.m_resultLimit = m_owner->GetMaxParserResults();
    // An external schema applies only to validation, and only when a path is given.
    if (validate && externalSchemaPath)
        plan.item.m_externalSchema = externalSchemaPath;
    LTextCheckTools tools;
    tools.catalog = catalog;
    tools.loader = m_owner->GetDocumentLoader();
    return RunTextCheck(plan, text, tools);
}

std::unique_ptr<LValidateResults> LQuorvinTextView::CheckWellFormed() {
    // Without an owner there is no check path, so the answer is null.
    if (!m_owner)
        return nullptr;
    return CheckText(false, nullptr, nullptr);
}

std::unique_ptr<LValidateResults> LQuorvinTextView::Validate(LXMLCatalog* catalog,
                                                             const char16_t* externalSchemaPath) {
    // A Schematron schema is checked by the document, with the application's entry-helper
    // validator.
    if (!m_owner || m_owner->GetDocumentType() == LDocumentType::Schematron)
        return nullptr;
    return CheckText(true, catalog, externalSchemaPath);
}

std::unique_ptr<LViewLocation> LQuorvinTextView::GetSelectionLocation() {
    // The location kind follows whether the content is JSON.
    return SelectionLocationOf(m_owner->GetContentFormat() == LContentFormat::JSON);
}

void LQuorvinTextView::GoToLocation(const LViewLocation& location) {
    // Only JSON Pointer locations are handled; any other does nothing.
    if (location.m_kind != LViewLocation::kJSONPointer)
        return;
    std::u16string text;
    GetText(text);
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::u16string message;
    // A pointer that cannot be located leaves the view as it is and drops the message.
    if (!LocateJSONPointer(location.m_text, text, line, column, message))
        return;
    // The engine counts the column in characters from 1: as UTF-16 units on that line.
    const int lineIndex = std::max<int>(static_cast<int>(line), 1) - 1;
    const int lineStart = m_component->PositionFromLine(lineIndex);
    if (lineStart < 0)
        return;
    const std::string_view lineText = Text(m_component).substr(lineStart, m_component->LineLength(lineIndex));
    const std::u16string units = qv::Utf8ToUtf16(lineText);
    std::size_t i = 0;
    // Steps over column - 1 characters, two units for a high surrogate: column 3 after an emoji
    // and "a" lands at unit 3, passed on as column 4.
    for (std::uint32_t n = 1; n < column && i < units.size(); ++n)
        i += (units[i] >= 0xD800 && units[i] <= 0xDBFF) ? 2 : 1;
    GoToPosition(static_cast<int>(line), static_cast<int>(i) + 1, -1);
}
