// qv-grid-view FILE: shows the JSON file in one grid window, to try the grid by hand: click,
// drag and drop, edit in place (Enter and Tab walk on, Esc cancels), Ctrl+Z and Ctrl+Y undo and
// redo, Delete removes the selection, Insert adds a value. When the window closes with changes,
// the document is written to standard output as the grid writes it. Needs a display. Exit 1 when
// the file cannot be read or is not JSON, 2 on bad usage.
#include <cstdio>
#include <memory>
#include <string>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "bench/drivers/DriverOutput.h"
#include "engine/util/LMemChunkBuffer.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LJSONGridBoxes.h"
#include "grid/ui/LGridView.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "json/convert/JSONInputText.h"
#include "json/convert/JSONToTree.h"

namespace {

constexpr int kInsertValue = wxID_HIGHEST + 1;

// What a JSON document view decides for the grid: no value of its own for objects and arrays, the
// suggestions start from all names, and the title shows changes.
class ViewManager : public LGridViewManager {
public:
    void OnBeginEdit(LGridBox* box, int part, bool& allow) override {
        if (m_view != nullptr && m_view->GetSuggestions() != nullptr)
            m_view->GetSuggestions()->SetFilterText(u"");
        if (part == kGridPartValue && box->IsContainer())
            allow = false;
    }
    void OnModifiedStateChanged(bool atSavePoint, bool modified) override {
        if (m_frame != nullptr && (atSavePoint || modified))
            m_frame->SetTitle((modified ? "* " : "") + m_title);
    }

    LGridView* m_view = nullptr;
    wxFrame* m_frame = nullptr;
    wxString m_title;
};

class ViewApp : public wxApp {
public:
    // As the program starts its toolkit.
    bool Initialize(int& argc, wxChar** argv) override {
        return qv::ui::StartToolkit([&] { return wxApp::Initialize(argc, argv); });
    }
    bool OnInit() override {
        if (argc != 2) {
            std::fprintf(stderr, "usage: qv-grid-view FILE\n");
            m_exit = 2;
            return false;
        }
        std::u16string text;
        std::u16string reason;
        bool ok = false;
        std::unique_ptr<LJSONNodeDoc> tree;
        if (ReadJSONFileText(qv::NativeToPath(argv[1].utf8_string()), text, reason))
            tree = ParseJSONToTree(text, false, ok);
        if (!ok || tree == nullptr) {
            if (reason.empty())
                reason = u"not JSON";
            std::fprintf(stderr, "qv-grid-view: %s cannot be read as JSON: %s\n", argv[1].utf8_str().data(),
                         qv::U8(reason).c_str());
            m_exit = 1;
            return false;
        }
        m_manager.m_title = "qv-grid-view - " + argv[1];
        m_frame = new wxFrame(nullptr, wxID_ANY, m_manager.m_title, wxDefaultPosition, wxSize(900, 700));
        m_view = new LGridView(m_frame, &m_factory, &m_manager);
        m_manager.m_view = m_view;
        m_manager.m_frame = m_frame;
        const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        m_view->SetViewFont(font, true, false);
        wxFont medium = font.Scaled(4.0f / 3.0f);
        medium.SetNumericWeight(500);
        m_view->SetSuggestionsFont(medium);
        LGridBox* root = nullptr;
        std::int64_t count = 0;
        BuildGridBoxes(tree.release(), true, root, m_view, count);
        m_view->SetRoot(std::unique_ptr<LGridBox>(root));
        m_view->SetColumnWidthAt(300);

        wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'Z', wxID_UNDO},
                                     {wxACCEL_CTRL, 'Y', wxID_REDO},
                                     {wxACCEL_NORMAL, WXK_INSERT, kInsertValue}};
        m_frame->SetAcceleratorTable(wxAcceleratorTable(3, keys));
        m_frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                Commit();
                m_view->Undo();
            },
            wxID_UNDO);
        m_frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                Commit();
                m_view->Redo();
            },
            wxID_REDO);
        m_frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                LGridBox* added = nullptr;
                m_view->InsertNewBox(kGridBoxValue, false, added);
            },
            kInsertValue);
        m_frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            Commit();
            m_changed = m_view->IsModified();
            if (m_changed) {
                LMemChunkBuffer buffer;
                if (m_view->GetRoot() != nullptr)
                    m_view->GetRoot()->WriteJSON(buffer, 0, kGridBoxNone, false);
                buffer.AppendString(u"\n");
                qv::driver::WriteBuffer(buffer, stdout);
            }
            event.Skip();
        });
        m_frame->Show();
        m_view->SetFocus();
        m_exit = 0;
        return true;
    }
    int OnExit() override { return m_exit; }
    // Undo and redo act on the tree: an open edit is committed first.
    void Commit() { m_view->EndEdit(true); }

    int m_exit = 2;

private:
    LJSONGridNodeFactory m_factory;
    ViewManager m_manager;
    wxFrame* m_frame = nullptr;
    LGridView* m_view = nullptr;
    bool m_changed = false;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(ViewApp);

int main(int argc, char** argv) {
    if (!wxEntryStart(argc, argv))
        return 1; // no display: the toolkit has said so
    if (!wxTheApp->CallOnInit()) {
        const int status = static_cast<ViewApp*>(wxTheApp)->m_exit;
        wxEntryCleanup();
        return status;
    }
    wxTheApp->OnRun();
    const int status = static_cast<ViewApp*>(wxTheApp)->m_exit;
    wxEntryCleanup();
    return status;
}
