// The records of one listed folder, in the order they were found; the storage owns them. A
// listing job fills a storage of its own and hands it to the GUI thread whole, so a storage is
// only ever used by one thread at a time and needs no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/dom/DOMDocuments.h"
#include "explorer/core/WSFileRecord.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class WSFileStorage {
public:
    using Records = std::vector<std::unique_ptr<WSFileRecord>>;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    WSFileStorage() = default;
    virtual ~WSFileStorage();
    WSFileStorage(const WSFileStorage&) = delete;
    WSFileStorage& operator=(const WSFileStorage&) = delete;

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    WSFileRecord* operator[](std::size_t index) const { return m_records[index].get(); }
    Records::const_iterator begin() const { return m_records.begin(); }
    Records::const_iterator end() const { return m_records.end(); }

    void Clear();
    // Appends and takes ownership; null is ignored. Returns the record.
    WSFileRecord* AddRecord(std::unique_ptr<WSFileRecord> record);
    // Creates a record for path, reads it from disk when fill is set, and appends it; null (and
    // nothing added) when a filter is given that the file name does not match (MatchWildcard).
    WSFileRecord* AddPath(std::u16string path, bool fill, std::u16string_view filter = {});
    // Removes one record and hands it over (null past the end).
    std::unique_ptr<WSFileRecord> TakeRecord(std::size_t index);
    // Removes every record for which take is true and hands them over, in storage order.
    Records TakeRecordsWhere(const std::function<bool(const WSFileRecord&)>& take);
    // The first record whose path equals path exactly (paths are case-sensitive here); null and
    // npos when there is none.
    WSFileRecord* FindRecord(std::u16string_view path, std::size_t* index = nullptr) const;
    // Through an index of the ids: a run over many files looks each of its results' records up.
    WSFileRecord* FindRecordById(std::uint64_t id) const;

    const std::u16string& GetFolderPath() const { return m_folderPath; }
    void SetFolderPath(std::u16string path) { m_folderPath = std::move(path); }

    // Sets every record's seen mark, and those of the records below them.
    void SetSeenMarks(bool seen);

    // The directory-structure document: a root entry for the folder with one entry per record
    // (the parent entry left out), nested for records that have children. With namesOnly an
    // entry's name is the file name, else the path below the folder. Null when the document
    // cannot be made.
    LDOMDocumentPtr CreateXMLDocument(bool namesOnly) const;
    void AppendXMLEntries(xercesc::DOMElement* parent, xercesc::DOMDocument* document, bool namesOnly,
                          std::u16string_view rootFolder) const;
    // The document as UTF-8 text, written as every XML file of the system is; false with a
    // message when it cannot be made or written.
    bool WriteXMLDocument(bool namesOnly, std::string& out, std::u16string& errorText) const;

private:
    Records m_records;
    // Every record's id (which never changes) to the record, kept with m_records.
    std::unordered_map<std::uint64_t, WSFileRecord*> m_byId;
    std::u16string m_folderPath;
};

// One entry element for a record (null without a document): name, type and hidden, then the
// size and the modification date of a file.
xercesc::DOMElement* CreateXMLEntry(const WSFileRecord& record, xercesc::DOMDocument* document,
                                    bool namesOnly, std::u16string_view rootFolder);
