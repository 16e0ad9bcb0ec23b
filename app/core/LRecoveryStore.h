// Copies of the modified documents, written while the program runs (a few seconds after typing
// stops, LRecoveryWriter) and when the session ends on a signal (logout, shut-down, Ctrl+C),
// where asking "Save changes?" could stall the end. They live in the user's state folder
// ($XDG_STATE_HOME/Ostrelin/recovery/, mode 0700, files 0600), never beside or over the user's
// files, and are offered at the next start: whatever ended the run (a crash, kill -9, a power
// loss) left the copies it had written. A normal end removes them. Each running store holds a
// lock of its own (in the folder's sibling "-sessions"), so that a start never offers the copies
// of a program still running.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/DocumentKinds.h"
#include "editor/core/LDocumentFile.h"
#include "editor/core/LLineRangeEdit.h"

class LDocumentInterface;
class LOpenDocuments;

struct LRecoveryCopy {
    std::u16string m_path;  // the document's file; empty for a document without one
    std::u16string m_title; // the name on its tab
    LContentFormat m_contentFormat = LContentFormat::Other;
    LDocumentTextFormat m_textFormat; // how the document writes its file
    std::u16string m_text;            // exactly as it stood in the editor
    std::string m_fileName;           // the copy's file in the folder (set by Keep and Find)
    // A large-file view's typed edits: the text stands for these lines of the file (m_range's
    // own text is unused; m_text holds it).
    bool m_isLineRange = false;
    LLineRangeEdit m_range;
    // The open document it was taken from (not kept in the file): its save drops the copy.
    const LDocumentInterface* m_document = nullptr;
};

// A copy as the bytes of its file, and back; false for bytes that are no whole copy. The text
// may be given as UTF-8 in place of the copy's own.
std::string EncodeRecoveryCopy(const LRecoveryCopy& copy);
std::string EncodeRecoveryCopy(const LRecoveryCopy& copy, std::string_view utf8Text);
bool DecodeRecoveryCopy(std::string_view bytes, LRecoveryCopy& copy);

// A copy as the bytes of its file, taken earlier, with the document it stands for.
struct LEncodedRecoveryCopy {
    const LDocumentInterface* document = nullptr;
    std::u16string path; // the document's
    std::shared_ptr<const std::string> bytes;
};

// Fills the copy's document, path, title and content format from the document.
void TakeRecoveryFields(LDocumentInterface* document, LRecoveryCopy& copy);

// The modified documents (a pending edit finished first) and the large-file views' typed edits,
// in the editor's order.
std::vector<LRecoveryCopy> CollectRecoveryCopies(LOpenDocuments& documents);

// The question at the start: Yes reopens them, No discards them, Cancel asks again next time.
std::u16string RecoveryQuestion(const std::vector<LRecoveryCopy>& copies);

// Any thread may call it: the copies of a session's end may be written by the signal's watcher
// while the GUI thread is held up.
class LRecoveryStore {
public:
    // A copy's file in the folder and what it stands for.
    struct File {
        std::string name;
        const LDocumentInterface* document = nullptr;
        std::u16string path; // the document's when its copy was kept
    };

    // $XDG_STATE_HOME/Ostrelin/recovery (~/.local/state/... by default).
    static std::string DefaultFolder();
    explicit LRecoveryStore(std::string folder = DefaultFolder()) : m_folder(std::move(folder)) {}
    ~LRecoveryStore();
    LRecoveryStore(const LRecoveryStore&) = delete;
    LRecoveryStore& operator=(const LRecoveryStore&) = delete;

    const std::string& GetFolder() const { return m_folder; }
    // Writes one copy per document, each through a temporary file and a rename; once all are in
    // place, the copies this store answered for before go (they are older). False with error
    // when one could not be written: nothing is removed then.
    bool Keep(std::vector<LRecoveryCopy>& copies, std::u16string& error);
    bool Keep(const std::vector<LEncodedRecoveryCopy>& copies, std::u16string& error);
    // Keep in two steps, for a writer that holds no lock while it writes: the files, each
    // through a temporary file and a rename (any thread; false with error, none of them left,
    // when one could not be written), then their taking the place of the copies this store
    // answered for, or their removal.
    bool WriteFiles(const std::vector<LEncodedRecoveryCopy>& copies, std::vector<File>& files,
                    std::u16string& error);
    void Publish(std::vector<File> files);
    void Unwrite(const std::vector<File>& files);
    // The copies in the folder that this store does not answer for and no running program
    // holds, oldest first; files that are no copy are left alone.
    std::vector<LRecoveryCopy> Find() const;
    // This store answers for the copies from now on (they take its names): the next Keep
    // replaces them and a normal end removes them.
    void Adopt(const std::vector<LRecoveryCopy>& copies);
    // Removes the copies.
    void Discard(const std::vector<LRecoveryCopy>& copies);
    // The document was saved after its copy was kept (a save the end waited for, which lands
    // while the document closes): the copy goes. The document must be open; its path must be
    // the copy's.
    void DiscardCopiesOf(const LDocumentInterface* document);
    // The same on any thread, with the path the document had when its save began.
    void DiscardCopiesOf(const LDocumentInterface* document, const std::u16string& path);
    // A normal end: every copy this store answers for goes.
    void RemoveOwn();

private:
    using Own = File;
    bool KeepLocked(const std::vector<LEncodedRecoveryCopy>& copies, std::vector<std::string>& names,
                    std::u16string& error);
    void RemoveOwnLocked();
    // The name of a new copy of this store's session (its lock taken first).
    std::string NewFileName();
    std::string SessionFolder() const { return m_folder + "-sessions"; }

    std::string m_folder;
    mutable std::mutex m_mutex;
    std::vector<Own> m_own;
    std::mutex m_sessionMutex;
    std::string m_session; // "<pid>-<random>": in the names of this store's copies
    int m_sessionLock = -1;
};
