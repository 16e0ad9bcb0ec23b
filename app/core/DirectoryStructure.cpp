/*
 * Saves a storage's XML listing to a file the user picks, and tracks which background listing job
 * is current. LDirectoryStructureJobs keeps one job id at a time, with zero meaning none. Started
 * replaces it, and TakeDone or Ended clears it, so a done from a replaced job is refused.
 */
#include "app/core/DirectoryStructure.h"

#include "engine/util/PathUtils.h"
#include "explorer/core/WSFileStorage.h"
#include "platform/AtomicFile.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

bool SaveDirectoryStructure(const WSFileStorage& storage, bool namesOnly) {
    std::string bytes;
    std::u16string error;
    // The XML is built before the dialog opens, so a failing listing shows its error without
    // asking for a path.
    if (!storage.WriteXMLDocument(namesOnly, bytes, error)) {
        qv::GetUiHooks().ShowMessage(error, u"Quorvin", qv::MessageKind::Error);
        return false;
    }
    std::u16string path;
    if (!ShowSaveFileDialog(path, u"Save XML directory file", {u"XML Files (*.xml)", u"All Files (*.*)"},
                            {u"*.xml", u"*.*"}, u"xml", true))
        return false;
    if (!qv::WriteFileAtomically(qv::Utf16ToUtf8(path), bytes, error)) {
        qv::GetUiHooks().ShowMessage(u"Error: Unable to write XML file with directory structure to " + path +
                                         u"\n\n" + error.substr(0, 200),
                                     u"Quorvin", qv::MessageKind::Error);
        return false;
    }
    return true;
}

std::u16string LDirectoryStructureJobs::TakeFirstUseNotice() {
    if (m_noticeShown)
        return {};
    m_noticeShown = true;
    return u"Depending on the number of files in the directory tree,\nthe creation of the XML structure can "
           u"take "
           u"a while.\n\nTherefore this task will run in the background\nand a save dialog will appear on "
           u"completion.";
}

bool LDirectoryStructureJobs::TakeDone(std::uint64_t jobId) {
    // Zero is the idle marker, so it never counts as a finished job, even while nothing runs.
    if (jobId == 0 || jobId != m_current)
        return false;
    m_current = 0;
    return true;
}

void LDirectoryStructureJobs::Ended(std::uint64_t jobId) {
    // An older job ending leaves a newer current job running.
    if (jobId == m_current)
        m_current = 0;
}
