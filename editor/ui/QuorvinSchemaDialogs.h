// The two dialogs that pick a schema from the recently used ones: "Validate against W3C (XSD) or
// RelaxNG schema" and "Create XML from Schema", which also loads the chosen schema's grammar and
// offers its namespaces and global elements as the root of the new document. The caller fills
// the history before and takes it back after an OK.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "editor/ui/LCentredDialog.h"

class wxButton;
class wxChoice;
class wxListBox;
class wxTextCtrl;
class LDocumentLoader;
class LSchemaRootElements;

class LSchemaHistoryDialog : public LCentredDialog {
public:
    std::vector<std::u16string> m_history;

    const std::u16string& GetSchemaPath() const { return m_schemaPath; }
    void SetSchemaPath(const std::u16string& path);
    wxTextCtrl* GetPathEdit() const { return m_pathEdit; }
    wxButton* GetRemoveButton() const { return m_remove; }

    int ShowModal() override;

protected:
    LSchemaHistoryDialog(wxWindow* parent, int dialogId, const wxString& caption, int pathId, int browseId,
                         int listId, int removeId, const wxString& okText);
    // The controls below the list (the create-XML dialog's); called by the constructor's caller.
    void FinishLayout(wxSizer* extra);
    void FillList();
    void StoreList();
    void UpdateButtons();
    // Browsing: the title and the filters.
    virtual void Browse() = 0;
    // A schema was chosen (by browsing, from the list or by leaving the edit).
    virtual void OnSchemaChosen() {}
    virtual void OnListDoubleClick();
    void BrowseFor(const std::u16string& title, std::vector<std::u16string> names,
                   std::vector<std::u16string> patterns);

    std::u16string m_schemaPath;
    wxTextCtrl* m_pathEdit = nullptr;
    wxListBox* m_list = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_ok = nullptr;
    wxSizer* m_top = nullptr;

private:
    void OnListSelection(wxCommandEvent& event);
};

class QuorvinValidateSelectSchemaDlg : public LSchemaHistoryDialog {
public:
    explicit QuorvinValidateSelectSchemaDlg(wxWindow* parent);

protected:
    void Browse() override;
};

class QuorvinCreateXMLFromSchemaDlg : public LSchemaHistoryDialog {
public:
    QuorvinCreateXMLFromSchemaDlg(wxWindow* parent, LDocumentLoader* loader);
    ~QuorvinCreateXMLFromSchemaDlg() override;

    // Set by OK: the chosen root element and namespace (empty: none chosen), and the namespace
    // the root element itself belongs to (empty: none).
    const std::u16string& GetRootElement() const { return m_rootElement; }
    const std::u16string& GetRootNamespace() const { return m_rootNamespace; }
    // The loaded schema's target namespace (empty when it declares none).
    std::u16string GetTargetNamespace() const;

    // Loads the schema's grammar and offers its namespaces and root elements; nothing happens
    // for an empty path or one that does not exist.
    void LoadSchema(const std::u16string& path);
    wxChoice* GetNamespaceChoice() const { return m_namespaces; }
    wxChoice* GetRootChoice() const { return m_roots; }
    wxTextCtrl* GetTargetNamespaceEdit() const { return m_targetNamespaceEdit; }

protected:
    void Browse() override;
    void OnSchemaChosen() override;
    void OnListDoubleClick() override;

private:
    void FillRootElements(const std::u16string& ns);
    void OnOk(wxCommandEvent& event);

    std::u16string m_rootElement;
    std::u16string m_namespace;
    std::u16string m_rootNamespace;
    std::vector<std::u16string> m_rootNamespaces; // of the root choice's entries
    std::unique_ptr<LSchemaRootElements> m_schema;
    wxTextCtrl* m_targetNamespaceEdit = nullptr;
    wxChoice* m_namespaces = nullptr;
    wxChoice* m_roots = nullptr;
};
