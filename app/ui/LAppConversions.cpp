/*
 * Runs the main window's conversion and JSON formatting commands: XML and JSON both ways, CSV to
 * JSON or XML, JSON to CSV, a stylesheet applied to JSON, pretty-print, whitespace removal, and
 * JSON Pointer copy and status display. Commands with a batch form work on the Explorer selection
 * when the run host's command target is ExplorerSelection; they convert files through RunFiles and
 * show a report. Otherwise they take the active document's active view text and open the result as
 * a new document through OpenOutput. Options chosen in dialogs (XML-to-JSON options, CSV encoding)
 * stay in members between runs. The document events subscription keeps the JSON Pointer status
 * field in step with selection and active-document changes.
 */
#include "app/ui/LAppConversions.h"

#include <wx/progdlg.h>

#include "app/core/DocumentServices.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/Clipboard.h"
#include "app/ui/CommandUi.h"
#include "app/ui/ConversionDialogs.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/WxText.h"
#include "editor/core/LDocumentFile.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "platform/UiHooks.h"
#include "json/convert/JSONToXML.h"
#include "json/convert/LCSVOutputFromJSON.h"
#include "json/csv/LCSVReader.h"
#include "json/format/JSONFormat.h"

namespace {

// Every command bound on the frame in Attach; OnCommand dispatches each of them.
constexpr int kIds[] = {cmd::kConvertXMLToJSON, cmd::kConvertJSONToXML,   cmd::kConvertCSV,
                        cmd::kConvertJSONToCSV, cmd::kPrettyPrintJSON,    cmd::kRemoveJSONWhitespace,
                        cmd::kCopyJSONPointer,  cmd::kDisplayJSONPointer, cmd::kApplyStylesheetToJSON};

// Shows the message with an empty caption in the given kind.
void Tell(std::u16string_view text, qv::MessageKind kind) {
    qv::GetUiHooks().ShowMessage(std::u16string(text), u"", kind);
}

std::u16string BufferText(LMemChunkBuffer& buffer) {
    std::u16string text;
    buffer.GetText(text, true);
    return text;
}

// The file chosen in an open-file dialog of that title, which opens in folder (the listed one);
// none when cancelled.
std::vector<LConversionInput> ChosenFile(const std::u16string& title, const std::u16string& folder) {
    std::vector<LConversionInput> inputs;
    std::u16string path = CombinePath(folder, u"");
    // At most one input. An empty chosen path counts as cancelled, and the input is marked as a
    // file.
    if (ShowOpenFileDialog(path, title, {u"All files (*.*)"}, {u"*.*"}, true) && !path.empty())
        inputs.push_back({1, path, true});
    return inputs;
}

} // namespace

// m_opening, m_stylesheets and m_documentChecks are all built on the same opener services; the
// settings, color table and engine source come from the glue context.
LAppConversions::LAppConversions(const LAppGlueContext& context, LEditorDocuments& documents,
                                 LDocumentOpenerServices& opener, LExplorerRunHost& runHost,
                                 LDocumentEvents& events)
    : m_documents(documents), m_opening(opener), m_stylesheets(opener), m_documentChecks(opener),
      m_settings(context.settings), m_colorTable(context.colorTable), m_runHost(runHost),
      m_subscription(events.Subscribe(*this)), m_xslEngine(context.xslEngine) {}

LAppConversions::~LAppConversions() = default;

void LAppConversions::Attach(CMainFrame* frame) {
    // Attach(nullptr) only forgets the frame. The command bindings made earlier are not removed
    // here.
    m_frame = frame;
    if (!frame)
        return;
    for (int id : kIds)
        frame->BindCommand(id, &LAppConversions::OnCommand, this);
}

void LAppConversions::OnCommand(wxCommandEvent& event) {
    const int id = FromWxId(event.GetId());
    // Its result is dropped here; on failure CopyJSONPointer tells the user itself.
    if (id == cmd::kCopyJSONPointer) {
        CopyJSONPointer();
        return;
    }
    switch (id) {
    case cmd::kConvertXMLToJSON:
        ConvertXMLToJSON();
        break;
    case cmd::kConvertJSONToXML:
        ConvertJSONToXML();
        break;
    case cmd::kApplyStylesheetToJSON:
        ApplyStylesheetToJSON();
        break;
    case cmd::kConvertCSV:
        ConvertCSV();
        break;
    case cmd::kConvertJSONToCSV:
        ConvertJSONToCSV();
        break;
    case cmd::kPrettyPrintJSON:
        PrettyPrintJSON();
        break;
    case cmd::kRemoveJSONWhitespace:
        RemoveJSONWhitespace();
        break;
    case cmd::kDisplayJSONPointer:
        ToggleJSONPointerInStatus();
        break;
    default:
        break;
    }
}

// ---- shared steps -----------------------------------------------------------------------------

bool LAppConversions::ActsOnExplorer() const {
    // Decides, for the commands with a batch form, whether the Explorer selection or the active
    // document is converted.
    return m_runHost.GetCommandTarget() == LCommandTarget::ExplorerSelection;
}

LXSLEngine* LAppConversions::Engine() const {
    // m_xslEngine is a callable returning a smart pointer. An empty callable or a null result
    // means no engine, and the XML-to-JSON dialog then has its stylesheet choice disabled.
    return m_xslEngine ? m_xslEngine().get() : nullptr;
}

LOpenTextLookup LAppConversions::OpenTextLookup() const {
    // The conversions read a stylesheet's text by path through the stylesheet services. The lambda
    // captures this, so it must not be kept beyond this object's lifetime.
    return [this](const std::u16string& path, std::u16string& text) {
        return m_stylesheets.GetOpenText(path, text);
    };
}

std::vector<LConversionInput> LAppConversions::CopySelection(bool& flat) const {
    // Copies only the selected rows; flat is handed on unchanged to ShowReport.
    const LExplorerSelection selection = m_runHost.CopySelection(LSelectionRows::Selected);
    flat = selection.flat;
    std::vector<LConversionInput> inputs;
    for (const LExplorerRunItem& item : selection.items)
        inputs.push_back({static_cast<std::int64_t>(item.row), item.path, item.isFile});
    return inputs;
}

std::vector<LConversionInput> LAppConversions::SelectionOrChosenFile(const std::u16string& title,
                                                                     bool& flat) const {
    std::vector<LConversionInput> inputs = CopySelection(flat);
    // The chooser is shown only when nothing is selected, and it opens in the last Explorer
    // folder.
    return inputs.empty() ? ChosenFile(title, m_settings.m_ExplorerLastFolder) : inputs;
}

int LAppConversions::RunDialog(wxDialog& dialog) {
    // A set dialog hook replaces ShowModal and supplies the result code.
    if (m_dialogHook)
        return m_dialogHook(dialog);
    return dialog.ShowModal();
}

void LAppConversions::ShowReport(const std::u16string& caption,
                                 const std::vector<std::unique_ptr<LValidateResults>>& results, bool flat) {
    // No results: no report and no hook call.
    if (results.empty())
        return;
    std::vector<const LValidateResults*> list;
    // The list borrows pointers from results, which outlive the report call.
    for (const auto& entry : results)
        list.push_back(entry.get());
    // A report hook takes the results in place of the run host's report and is not given flat.
    if (m_reportHook) {
        m_reportHook(caption, list);
        return;
    }
    m_runHost.GetRunReport().ShowReport(caption, list, flat);
}

std::vector<std::unique_ptr<LValidateResults>>
LAppConversions::RunFiles(LFileConversion kind, const std::vector<LConversionInput>& inputs,
                          const std::u16string& title, const LJSON2CSVOptions& csv) {
    const std::size_t count = FilesOf(inputs).size();
    // When FilesOf yields no files, the run is not started and no report follows.
    if (count == 0)
        return {};
    // The folder is not refreshed under the run; the window stays responsive with Cancel (a
    // gauge over the files).
    LExplorerRunScope run(m_runHost);
    // If the run scope does not start, nothing is converted.
    if (!run)
        return {};
    std::unique_ptr<wxProgressDialog> progress;
    // A progress dialog is made only for two or more files and only with a frame. For example, 5
    // files give a gauge of range 5, updated with each file's index and path.
    if (count > 1 && m_frame)
        progress = std::make_unique<wxProgressDialog>(
            ToWx(title), wxString(), static_cast<int>(count), m_frame,
            wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME);
    return ConvertFiles(
        kind, inputs, m_xml2jsonOptions, csv,
        [&](std::size_t index, const std::u16string& path) {
            // Update returns false once Cancel is pressed, which stops the batch; without a dialog
            // every file goes on.
            return !progress || progress->Update(static_cast<int>(index), ToWx(path));
        },
        Engine());
}

LQuorvinDocument* LAppConversions::OpenOutput(const std::u16string& name, const std::u16string& text,
                                              LContentFormat format, const std::u16string& sourcePath,
                                              bool activate) {
    // The document active before the output opens, kept so it can be brought back.
    LQuorvinDocument* previous = m_documents.GetActiveDocument();
    LQuorvinDocument* document =
        m_opening.OpenOutputDocument(name, text, format, LViewKind::None,
                                     {.path = sourcePath, .postfix = std::u16string(kConvertedPostfix)});
    if (!document)
        return nullptr;
    // With activate false the output opens but the previous document is shown again. JSON to CSV
    // with errors uses this to keep the input, with its results, in front.
    if (!activate && previous)
        m_opening.ShowDocument(previous);
    return document;
}

// ---- XML and JSON -----------------------------------------------------------------------------

void LAppConversions::ConvertXMLToJSON() {
    // Read once; the same value decides both how inputs are gathered and how the run goes after
    // the dialog.
    const bool explorer = ActsOnExplorer();
    bool flat = false;
    std::vector<LConversionInput> inputs;
    if (explorer) {
        inputs = SelectionOrChosenFile(u"Select XML file for conversion", flat);
        // Nothing selected and the file chooser cancelled: nothing to convert.
        if (inputs.empty())
            return;
    }
    // Without an engine the stylesheet choice stays disabled.
    LXSLEngine* engine = Engine();
    LQuorvinXML2JSONConvertDlg dialog(m_frame, m_xml2jsonOptions, engine != nullptr);
    if (RunDialog(dialog) != wxID_OK)
        return;
    // Kept only on OK; RunFiles uses the same m_xml2jsonOptions for Explorer runs.
    m_xml2jsonOptions = dialog.GetOptions();

    if (explorer) {
        auto results = RunFiles(LFileConversion::XMLToJSON, inputs, u"Convert XML to JSON", {});
        ShowReport(u"XML to JSON conversion results", results, flat);
        return;
    }
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    // The wait cursor lasts to the end of the function, while the outputs open.
    qv::WaitCursor wait;
    LEditorDocumentInput input;
    input.path = document->GetPath();
    view->GetText(input.text);
    LXML2JSONDocumentOutcome outcome = ConvertDocumentXMLToJSON(engine, m_xml2jsonOptions, input,
                                                                document->GetDisplayName(), OpenTextLookup());
    using Step = LXML2JSONDocumentOutcome::Step;
    if (outcome.step == Step::UnsavedRelative) {
        Tell(kConversionRelativeStylesheetMessage, qv::MessageKind::Information);
        return;
    }
    if (outcome.step == Step::TransformFailed) {
        // Transform errors go through the stylesheet services, into the stylesheet or the document
        // as the outcome's resultsInStylesheet says.
        m_stylesheets.PlaceTransformResults(*document, outcome.transform.results.get(),
                                            outcome.transform.resultsInStylesheet,
                                            outcome.transform.stylesheetPath, {});
        Tell(kTransformBeforeConversionFailedMessage, qv::MessageKind::Information);
        return;
    }
    if (outcome.parserErrors) {
        Tell(kXMLToJSONParserErrorsMessage, qv::MessageKind::Warning);
        // What the stylesheet made is what failed to parse: it is shown with the errors.
        LQuorvinDocument* target = document;
        // Without a transform, the parser errors go to the source document. If the transformed
        // output fails to open, they are not published.
        if (outcome.transformed)
            target = OpenOutput(outcome.transformedName, outcome.transform.output, LContentFormat::Other,
                                input.path);
        if (target)
            target->PublishResults(std::move(outcome.parserResults));
    }
    // Parser errors do not stop JSON that was produced from being opened, named after the document
    // with the .json extension.
    if (!outcome.json.empty())
        OpenOutput(ReplaceFileExtension(document->GetDisplayName(), u".json"), outcome.json,
                   LContentFormat::JSON, input.path);
}

void LAppConversions::ConvertJSONToXML() {
    if (ActsOnExplorer()) {
        bool flat = false;
        const std::vector<LConversionInput> inputs =
            SelectionOrChosenFile(u"Select JSON file for conversion", flat);
        // Nothing selected and the chooser cancelled: nothing to convert.
        if (inputs.empty())
            return;
        // No CSV options apply to this kind, so defaults are passed.
        auto results = RunFiles(LFileConversion::JSONToXML, inputs, u"Convert JSON to XML", {});
        ShowReport(u"JSON to XML conversion results", results, flat);
        return;
    }
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    qv::WaitCursor wait;
    std::u16string text;
    view->GetText(text);
    LMemChunkBuffer output;
    std::u16string reason;
    JSONNameRenames renames;
    // On failure the well-formedness check runs on the active document. Then the reason is shown,
    // or a fixed text when the reason is empty.
    if (!::ConvertJSONToXML(text, u"", output, &reason, &renames)) {
        m_documentChecks.CheckJSONWellFormed();
        Tell(reason.empty() ? u"Parser error(s) on converting JSON to XML." : reason, qv::MessageKind::Error);
        return;
    }
    LQuorvinDocument* converted = OpenOutput(ReplaceFileExtension(document->GetDisplayName(), u".xml"),
                                             BufferText(output), LContentFormat::XML, document->GetPath());
    // Member names written under another name are told in its results.
    if (std::unique_ptr<LValidateResults> notes = JSONToXMLRenameNotes(renames, document->GetPath());
        converted && notes)
        converted->PublishResults(std::move(notes), {.forward = LResultsForward::Always});
}

void LAppConversions::ApplyStylesheetToJSON() {
    // Has no Explorer form; only the active document's stylesheet association is applied.
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    LEditorDocumentInput input;
    input.path = document->GetPath();
    input.association = document->GetAssociations().m_stylesheetPath;
    LStylesheetOnJSONOutcome outcome;
    {
        qv::WaitCursor wait;
        view->GetText(input.text);
        outcome = ::ApplyStylesheetToJSON(Engine(), input, document->GetDisplayName(), OpenTextLookup());
    }
    using Step = LStylesheetOnJSONOutcome::Step;
    switch (outcome.step) {
    case Step::NoStylesheet:
        Tell(kAssignStylesheetToJSONMessage, qv::MessageKind::Information);
        break;
    case Step::NoEngine:
        // No engine: the command ends without a message.
        break;
    case Step::ParserError:
        Tell(kJSONToXMLParserErrorMessage, qv::MessageKind::Error);
        break;
    case Step::UnsavedRelative:
        Tell(kConversionRelativeStylesheetMessage, qv::MessageKind::Information);
        break;
    case Step::Transformed: {
        // After a success, old results in the stylesheet's open document are cleared.
        if (LQuorvinDocument* stylesheet = m_documents.FindDocumentByPath(outcome.transform.stylesheetPath)) {
            stylesheet->ClearResults();
        }
        // ReloadEntryHelpers runs only when the output opened.
        if (LQuorvinDocument* output =
                OpenOutput(outcome.outputName, outcome.transform.output, LContentFormat::Other, input.path))
            output->ReloadEntryHelpers();
        break;
    }
    case Step::Failed:
        // A failure with no results gets its own message. With results they are placed as for a
        // transform that fails before XML-to-JSON.
        if (!outcome.transform.results) {
            Tell(kJSONTransformFailedSilentlyMessage, qv::MessageKind::Information);
            break;
        }
        m_stylesheets.PlaceTransformResults(*document, outcome.transform.results.get(),
                                            outcome.transform.resultsInStylesheet,
                                            outcome.transform.stylesheetPath, {});
        Tell(kJSONTransformFailedMessage, qv::MessageKind::Information);
        break;
    }
}

// ---- CSV ----------------------------------------------------------------------------------------

void LAppConversions::ConvertCSV() {
    const std::u16string title = u"Select CSV file for conversion";
    bool flat = false;
    // Outside Explorer mode the chooser is always shown. In it, the selection is used and the
    // chooser appears only when nothing is selected.
    const std::vector<LConversionInput> inputs = ActsOnExplorer()
                                                     ? SelectionOrChosenFile(title, flat)
                                                     : ChosenFile(title, m_settings.m_ExplorerLastFolder);
    const std::vector<LConversionInput> files = FilesOf(inputs);
    if (files.empty()) {
        // Folders selected: say so rather than end without a word.
        if (!inputs.empty())
            Tell(kCSVNoFileSelectedMessage, qv::MessageKind::Information);
        return;
    }
    LCSVReader reader;
    // The first file is opened to fill the dialog; if it cannot be opened, the command stops
    // before any dialog.
    if (!reader.Open(&files[0].path, nullptr)) {
        Tell(std::u16string(kCSVConvertFailedMessage) + u"\n" + files[0].path + u": " + reader.GetErrorText(),
             qv::MessageKind::Error);
        return;
    }
    // Whatever code page the reader holds after the dialog is read back and applied to every file
    // in the loop.
    reader.GetFile().SetCodePage(CodePageFromEncoding(kEncodingAscii));
    LCSVImportModel model(reader);
    std::unique_ptr<LCSV2OutputBase> writer;
    {
        // Scoped so the dialog is destroyed before conversion starts; the writer is taken from the
        // model only on OK.
        LQuorvinCSV2JSONDlg dialog(m_frame, model, files[0].path, m_colorTable);
        if (RunDialog(dialog) != wxID_OK)
            return;
        writer = model.TakeWriter();
    }
    // OK without a writer converts nothing.
    if (!writer)
        return;
    const std::uint32_t codePage = reader.GetFile().GetCodePage();
    // The writer's kind picks the output: XML gives .xml and the XML format, anything else .json
    // and JSON.
    const bool xml = writer->GetOutputKind() == kCSVOutputXML;
    qv::WaitCursor wait;
    // A file that cannot be read whole is not converted (a part of it would look like all of it);
    // the others go on, and each failure is told.
    std::u16string failures;
    for (const LConversionInput& file : files) {
        // The writer reads through the reader, which now reads this file.
        if (!reader.Open(&file.path, nullptr)) {
            failures += u"\n" + file.path + u": " + reader.GetErrorText();
            continue;
        }
        // The columns as the dialog left them (names, excluded ones) serve every file.
        reader.GetFile().SetCodePage(codePage);
        LMemChunkBuffer output;
        if (!writer->Write(-1, &output)) {
            // A write failure names the reader's error when it has one, else only the file's path.
            failures += u"\n" + (reader.HasError() ? reader.GetErrorText() : file.path);
            continue;
        }
        const std::u16string text = BufferText(output);
        // Empty output opens no document and is not counted as a failure.
        if (text.empty())
            continue;
        std::u16string folder;
        const std::u16string name = SplitPath(file.path, folder);
        LQuorvinDocument* document = OpenOutput(ReplaceFileExtension(name, xml ? u".xml" : u".json"), text,
                                                xml ? LContentFormat::XML : LContentFormat::JSON, file.path);
        // Columns written under another name than the header's are told in its results.
        if (std::unique_ptr<LValidateResults> notes = CSVImportNotes(*writer, file.path); document && notes)
            document->PublishResults(std::move(notes), {.forward = LResultsForward::Always});
        // The editor tab is selected again after each output.
        if (m_frame)
            m_frame->SelectPage(LMainTabPage::Editor);
    }
    // All failures are told together in one message after the loop, one per line.
    if (!failures.empty())
        Tell(std::u16string(kCSVConvertFailedMessage) + failures, qv::MessageKind::Error);
}

void LAppConversions::ConvertJSONToCSV() {
    if (ActsOnExplorer()) {
        bool flat = false;
        const std::vector<LConversionInput> inputs =
            SelectionOrChosenFile(u"Select JSON file for conversion", flat);
        // Nothing selected and the file chooser cancelled: nothing to convert.
        if (inputs.empty())
            return;
        const std::vector<LConversionInput> files = FilesOf(inputs);
        // When the selection holds no files, firstPath stays empty and the dialog still runs.
        const std::u16string firstPath = files.empty() ? std::u16string() : files[0].path;
        LJSON2CSVOptions options;
        // The encoding chosen last time starts the dialog and is stored back only on OK.
        options.m_encoding = m_csvEncoding;
        {
            // No text and no pointer callback: in Explorer mode the dialog has no document to
            // read.
            LQuorvinJSON2CSVDlg dialog(m_frame, options, nullptr, firstPath, {});
            if (RunDialog(dialog) != wxID_OK)
                return;
        }
        m_csvEncoding = options.m_encoding;
        auto results = RunFiles(LFileConversion::JSONToCSV, inputs, u"Convert JSON to CSV", options);
        ShowReport(u"JSON to CSV conversion results", results, flat);
        return;
    }
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    std::u16string text;
    {
        qv::WaitCursor wait;
        view->GetText(text);
    }
    // A JSON text with a syntax error never reaches the dialog.
    LMemChunkBuffer probe;
    // Whitespace removal serves only as a syntax check here; probe's output is not used.
    if (!::RemoveJSONWhitespace(text, u"", probe)) {
        m_documentChecks.CheckJSONWellFormed();
        Tell(u"Error on converting JSON to CSV. The JSON input must be well-formed.",
             qv::MessageKind::Information);
        return;
    }
    LJSON2CSVOptions options;
    options.m_encoding = m_csvEncoding;
    {
        // The callback takes the pointer from the document's active structure capability when
        // called and drops its errors. It captures document, which must stay open while the dialog
        // runs.
        LQuorvinJSON2CSVDlg dialog(m_frame, options, &text, document->GetPath(),
                                   [this, document](std::u16string& pointer) {
                                       auto* active = document->GetActiveCapability<LViewStructure>();
                                       std::unique_ptr<LValidateResults> errors;
                                       return active && active->GetJSONPointer(pointer, errors);
                                   });
        if (RunDialog(dialog) != wxID_OK)
            return;
    }
    m_csvEncoding = options.m_encoding;
    qv::WaitCursor wait;
    LMemChunkBuffer output;
    LValidateResults results;
    ::ConvertJSONToCSV(text, u"", &options, &output, &results);
    bool activate = true;
    // Any results, warnings included, are published on the input. Only errors bring the message
    // and keep the input in front.
    if (results.GetCount() > 0) {
        document->PublishResults(&results);
        if (results.GetErrorCount() > 0) {
            Tell(
                u"Error on converting JSON to CSV. More error information is available on the Results window "
                u"of the JSON input document.",
                qv::MessageKind::Information);
            activate = false;
        }
    }
    const std::u16string csv = BufferText(output);
    // An empty CSV is told even when an error message was already shown.
    if (csv.empty()) {
        Tell(u"Error on converting JSON to CSV. The generated CSV output is empty.",
             qv::MessageKind::Information);
        return;
    }
    if (LQuorvinDocument* out = OpenOutput(ReplaceFileExtension(document->GetDisplayName(), u".csv"), csv,
                                           LContentFormat::Other, document->GetPath(), activate)) {
        // The output document takes the encoding chosen in the dialog as its text format.
        LDocumentTextFormat format;
        format.m_encoding = options.m_encoding;
        out->SetTextFormat(format);
    }
}

// ---- JSON formatting --------------------------------------------------------------------------

void LAppConversions::PrettyPrintJSON() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    qv::WaitCursor wait;
    std::u16string text;
    view->GetText(text);
    LMemChunkBuffer output;
    const bool ok = ::PrettyPrintJSON(text, u"", output);
    // After a syntax error the buffer holds the formatted part and the rest as it was: the
    // user can undo the change.
    const std::u16string formatted = BufferText(output);
    // Empty or unchanged output leaves the document as it is.
    if (!formatted.empty() && formatted != text)
        document->SetText(formatted, false, false);
    if (!ok) {
        // Formatted text is kept even when parsing failed; then the check and the message follow.
        m_documentChecks.CheckJSONWellFormed();
        Tell(u"Parser error on running pretty-print for JSON.", qv::MessageKind::Error);
    }
}

void LAppConversions::RemoveJSONWhitespace() {
    if (ActsOnExplorer()) {
        bool flat = false;
        const std::vector<LConversionInput> files = FilesOf(CopySelection(flat));
        // Only exactly one selected file is handled; none or several do nothing.
        if (files.size() == 1)
            RemoveWhitespaceFromFile(files[0].path);
        return;
    }
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    // In the grid view the command trims the selected values instead.
    if (document->GetViewKind() == LViewKind::Grid) {
        if (auto* grid = view->Capability<LViewGridEditing>())
            grid->TrimSelectedValues();
        return;
    }
    // Other view kinds are left alone.
    if (document->GetViewKind() != LViewKind::Text)
        return;
    qv::WaitCursor wait;
    std::u16string text;
    view->GetText(text);
    LMemChunkBuffer output;
    if (!::RemoveJSONWhitespace(text, u"", output)) {
        m_documentChecks.CheckJSONWellFormed();
        Tell(u"Parser error on removing whitespace from JSON.", qv::MessageKind::Error);
        return;
    }
    const std::u16string compact = BufferText(output);
    // Written only when the compact text differs.
    if (compact != text)
        document->SetText(compact, false, false);
}

void LAppConversions::RemoveWhitespaceFromFile(const std::u16string& path) {
    LDocumentReadResult read;
    {
        qv::WaitCursor wait;
        // Read as the editor reads a file: the declared encoding, UTF-8 for ".json", else detected
        // or the code page of NoDetectionDefaultEncoding; bytes that do not decode are refused,
        // never replaced in what is written.
        read = ReadDocumentFile(path, m_settings.m_NoDetectionDefaultEncoding, 1000000000u);
    }
    if (read.m_status != LDocumentReadStatus::Ok) {
        Tell(u"Unable to load document\n" + path + u"\n\n" + read.m_errorText, qv::MessageKind::Information);
        return;
    }
    const std::u16string& text = read.m_text;
    LMemChunkBuffer output;
    if (!::RemoveJSONWhitespace(text, u"", output)) {
        Tell(u"Parser error on removing whitespace from JSON.", qv::MessageKind::Error);
        return;
    }
    const std::u16string compact = BufferText(output);
    // Empty output asks for no target.
    if (compact.empty())
        return;
    // The save dialog starts at a path NoWhitespaceOutputPath derives from the source.
    std::u16string target = NoWhitespaceOutputPath(path);
    if (!ShowSaveFileDialog(target, u"Save JSON output", {u"JSON Files (*.json)", u"All Files (*.*)"},
                            {u"*.json", u"*.*"}, u"json", true) ||
        target.empty())
        return;
    // An existing file is replaced only when the user says so.
    if (PathExists(target) &&
        !qv::GetUiHooks().AskYesNo(target + u"\n\nThis file already exists. Do you want to replace it?",
                                   u"Save JSON output", false))
        return;
    std::u16string writeError;
    // Always written as UTF-8, whatever the source's encoding was.
    if (!WriteTextFile(compact, nullptr, kEncodingUtf8, target, writeError, false))
        Tell(u"Error on saving JSON output:\n" + target + u"\n\n" + writeError, qv::MessageKind::Error);
}

// ---- JSON Pointer -----------------------------------------------------------------------------

bool LAppConversions::CopyJSONPointer() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return false;
    std::u16string pointer;
    std::unique_ptr<LValidateResults> errors;
    // Only a view with the structure capability can give a pointer.
    auto* structure = view->Capability<LViewStructure>();
    if (structure && structure->GetJSONPointer(pointer, errors)) {
        CopyTextToClipboard(pointer);
        return true;
    }
    // On failure the well-formedness check runs before the message.
    m_documentChecks.CheckJSONWellFormed();
    Tell(u"Unable to generate JSON pointer for the current selection.\n\nPlease select a JSON name or value "
         u"and "
         u"check for\npossible well-formed issues.",
         qv::MessageKind::Information);
    return false;
}

void LAppConversions::ToggleJSONPointerInStatus() {
    // The setting lives in the editor documents; the field is updated at once.
    m_documents.SetJSONPointerInStatus(!m_documents.IsJSONPointerInStatus());
    ShowPointerStatus();
}

void LAppConversions::OnSelectionChanged(LDocumentInterface&) {
    // Both document events refresh the field only while the pointer is shown.
    if (m_documents.IsJSONPointerInStatus())
        ShowPointerStatus();
}

void LAppConversions::OnActiveDocumentChanged(LDocumentInterface*) {
    if (m_documents.IsJSONPointerInStatus())
        ShowPointerStatus();
}

void LAppConversions::ShowPointerStatus() {
    std::optional<std::u16string> status; // none: the field is not the pointer's
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    // The grid shows its own path there.
    if (document && document->GetViewKind() == LViewKind::Grid)
        return;
    // With the setting off or a non-JSON document, status stays none. If the field held the
    // pointer, that then clears it: none differs from the remembered text, so an empty text goes
    // out with asGiven false.
    if (m_documents.IsJSONPointerInStatus() && document &&
        document->GetContentFormat() == LContentFormat::JSON) {
        // A view without pointers (the large-file view) gives no answer: the field says so.
        std::u16string pointer;
        std::unique_ptr<LValidateResults> answer;
        auto* structure = document->GetActiveCapability<LViewStructure>();
        const bool found = structure && structure->GetJSONPointer(pointer, answer);
        const std::optional<std::u16string> text = JSONPointerStatusText(found, pointer, answer.get());
        // No text from JSONPointerStatusText leaves both the field and m_pointerStatus untouched.
        if (!text)
            return;
        status = *text;
    }
    // Another message may have taken the field since the pointer's was shown: show it again.
    const bool shown = status && m_frame && m_frame->GetStatusBar() &&
                       FromWx(m_frame->GetStatusBar()->GetStatusText(0)) == *status;
    // Skips only when unchanged and either none or still on screen. For example, with "/a"
    // remembered but another message in the bar, shown is false and "/a" is posted again.
    if (status == m_pointerStatus && (!status || shown))
        return;
    m_pointerStatus = status;
    if (!m_frame)
        return;
    // Reported from the editor's paint: the status bar repaints a moment later. The empty
    // pointer (the top-level value) shows as the empty text it is, not as the idle text.
    CMainFrame* frame = m_frame;
    // The text is converted now and captured by value, so later changes to m_pointerStatus do not
    // affect the queued call.
    frame->CallAfter([frame, text = ToWx(status.value_or(std::u16string())), asGiven = status.has_value()] {
        frame->SetStatusMessage(text, asGiven);
    });
}
