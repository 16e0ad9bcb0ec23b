// The Editor page's page commands and edit commands: the checks, Reload and "Open current path"
// act on the active document, the Results pane shows its results (rows lead into it), the
// enabling rules read its view and associations, and the edit commands the active document
// knows go to it.
#pragma once

#include "app/core/LPageCommands.h"
#include "app/ui/CMainFrame.h"

enum class LEditReach;
class LEditorDocuments;
class LAppReports;
class LXMLCatalog;

class LAppEditorPage : public LPageCommands, public LEditCommandReceiver {
public:
    LAppEditorPage(LEditorDocuments& documents, LAppReports& reports, LPageCommandsRegistry& pages,
                   LXMLCatalog* catalog);
    ~LAppEditorPage() override;
    LAppEditorPage(const LAppEditorPage&) = delete;
    LAppEditorPage& operator=(const LAppEditorPage&) = delete;

    // Registers the page's commands and the edit receiver with the window. Null: the window is
    // gone.
    void Attach(CMainFrame* frame);

    // LPageCommands
    void RunCheck(LCheckKind kind) override;
    void FillCommandState(LDocumentCommandState& state) override;
    LPageResults GetShownResults() override;
    void Reload() override;
    void OpenCurrentPath() override;

    // LEditCommandReceiver: the active document takes the edit commands it knows while its view
    // has the focus (m_unfocused: with the focus elsewhere).
    bool TakesEditCommand(int id) override;
    bool IsEditCommandEnabled(int id) override;
    void DoEditCommand(int id) override;

private:
    // The active document as the receiver of the commands made with the focus outside it.
    class Unfocused : public LEditCommandReceiver {
    public:
        explicit Unfocused(LAppEditorPage& page) : m_page(page) {}
        bool TakesEditCommand(int id) override;
        bool IsEditCommandEnabled(int id) override;
        void DoEditCommand(int id) override;

    private:
        LAppEditorPage& m_page;
    };

    // Whether the active document takes the edit command, and its state there.
    bool EditCommandState(int id, LEditReach reach, bool& enabled);

    LEditorDocuments& m_documents;
    LAppReports& m_reports;
    LPageCommandsRegistry& m_pages;
    LXMLCatalog* m_catalog;
    CMainFrame* m_frame = nullptr;
    Unfocused m_unfocused{*this};
};
