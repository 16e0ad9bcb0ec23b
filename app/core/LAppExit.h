// Closing the documents, the work before the main window goes (SaveAllModified) and the saves
// and releases after the message loop ends (ExitInstance), in order, over the services that do
// the work.
#pragma once

#include <string>

#include "app/core/LAppStartup.h"

class LOpenDocuments;

inline constexpr std::u16string_view kSaveChangesQuestion = u"The document is modified.\nSave changes?";

// The one-time feedback dialog's title and text.
inline constexpr std::u16string_view kFeedbackDialogTitle = u"Thank you very much for using XML Ostrelin!";
inline constexpr std::u16string_view kFeedbackDialogText =
    u"The best way to improve a piece of software is to get feedback from real users. Take the "
    u"opportunity to tell us about your first experiences you made so far using this tool.\n\nPlease use "
    u"the button below and take your chance to influence the next release of XML Ostrelin.";

class LDocumentInterface;

// The save question's title: it names the document, since closing several asks in turn.
std::u16string SaveChangesCaption(std::u16string_view displayName);

// Asks whether to save the modified document's changes, its tab brought to the front first; Yes
// saves it. False when it must stay open: Cancel, or the save failed or was cancelled.
bool AskToSaveChanges(LOpenDocuments& documents, LDocumentInterface* document);

// Closes every document, asking about modified ones first (Yes saves, No discards, Cancel keeps
// the program running with every document open); only once every question is answered does any
// close. At the end of the session nothing is asked and nothing is saved. False when a modified
// document stays open.
bool CloseAllDocuments(LOpenDocuments& documents, bool endOfSession);

class LAppExitServices {
public:
    virtual ~LAppExitServices() = default;

    // The one-time feedback dialog, when it is due (FeedbackDlgShown unset); true when it was
    // shown, whatever its answer.
    virtual bool ShowFeedbackDialog() = 0;
    // It is not shown again (saved at exit).
    virtual void MarkFeedbackDialogShown() = 0;
    // Null while there is no editor.
    virtual LOpenDocuments* GetOpenDocuments() = 0;
    // The session ends without a question: copies of the modified documents are kept for the
    // next start (LRecoveryStore).
    virtual void KeepRecoveryCopies(LOpenDocuments& documents) = 0;
    // Every document was saved, discarded or closed as the user chose: the copies go.
    virtual void RemoveRecoveryCopies() = 0;
    // Asks every background job to stop and waits for them within a bound.
    virtual void StopBackgroundJobs() = 0;

    virtual void SaveSettings() = 0;
    virtual void SaveEditorFont() = 0;
    virtual void SaveColorTable() = 0;
    virtual void SaveFileExtensions() = 0;
    virtual void SaveTools() = 0;
    virtual void SaveCertificates() = 0;
    virtual void DeleteXSLEngine() = 0;
};

class LAppExit {
public:
    explicit LAppExit(LAppExitServices& services) : m_services(services) {}

    // Before the main window goes; false keeps the program running (a document stayed open).
    // endOfSession: the session ends (SIGTERM): no question, no document written; copies of the
    // modified documents are kept for the next start instead.
    bool SaveAllModified(bool endOfSession);
    // The first steps of a session's end, taken before anything is closed so that they are done
    // whatever the rest of the end waits on: copies of the modified documents, the settings.
    void KeepRecoveryCopies();
    void SaveSettings(const LAppLoaded& loaded);
    // After the message loop: saves what start-up loaded (nothing after an early end), then
    // frees the services.
    void ExitInstance(const LAppLoaded& loaded);

private:
    LAppExitServices& m_services;
};
