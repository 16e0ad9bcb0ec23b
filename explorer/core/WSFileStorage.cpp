/*
 * Keeps one folder's records in an owning vector with an id-to-record map beside it, and turns
 * them into the directory-structure XML document. Every add and take updates both containers, so
 * FindRecordById stays in step with m_records, while FindRecord scans the paths in order.
 * CreateXMLDocument makes a root folder entry named with the folder path, and AppendXMLEntries
 * walks the records and their children through CreateXMLEntry. WriteXMLDocument serializes that
 * document and turns each failure into a message.
 */
#include "explorer/core/WSFileStorage.h"

#include <ctime>

#include <xercesc/dom/DOM.hpp>

#include "engine/batch/BatchXml.h"
#include "engine/xml/XMLCharacters.h"
#include "explorer/core/FolderModel.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

// "%c": the locale's own date and time.
std::u16string FormatModificationDate(std::int64_t time) {
    // The stored seconds since 1970 are shown in the local time zone.
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    // A time that localtime_r cannot convert gives an empty date.
    if (!localtime_r(&seconds, &local))
        return {};
    char text[256];
    // strftime returns 0 when the text does not fit the buffer, which also gives an empty date.
    const std::size_t length = std::strftime(text, sizeof text, "%c", &local);
    return qv::Utf8ToUtf16(std::string_view(text, length));
}

// A drive shows its display name, or its path without one; with rootFolder "/r", "/r/x/y" gives
// "x/y", and a path that does not start with the root keeps its whole text.
std::u16string EntryName(const WSFileRecord& record, bool namesOnly, std::u16string_view rootFolder) {
    if (record.IsDrive())
        return record.GetDisplayName().empty() ? record.GetPath() : record.GetDisplayName();
    const std::u16string& path = record.GetPath();
    if (namesOnly)
        return std::u16string(FileNameOfPath(path));
    if (rootFolder.empty() || path.compare(0, rootFolder.size(), rootFolder) != 0)
        return path;
    std::u16string_view rest = std::u16string_view(path).substr(rootFolder.size());
    if (!rest.empty() && rest[0] == u'/')
        rest.remove_prefix(1);
    return std::u16string(rest);
}

void SetAttribute(DOMElement* element, const char16_t* name, std::u16string_view value) {
    // A file name may hold bytes that are not UTF-8, or control characters: the document must
    // still be written.
    element->setAttribute(name, ReplaceNonXML10Chars(value).c_str());
}

void AppendTextElement(DOMDocument* document, DOMElement* parent, const char16_t* name,
                       std::u16string_view text) {
    // The text goes through the same character replacement as the attributes.
    DOMElement* element = document->createElement(name);
    element->appendChild(document->createTextNode(ReplaceNonXML10Chars(text).c_str()));
    parent->appendChild(element);
}

} // namespace

WSFileStorage::~WSFileStorage() = default;

// Both are cleared together so the map never keeps pointers to records the vector has destroyed.
void WSFileStorage::Clear() {
    m_byId.clear();
    m_records.clear();
}

WSFileRecord* WSFileStorage::AddRecord(std::unique_ptr<WSFileRecord> record) {
    if (!record)
        return nullptr;
    // The vector owns the record; the map keeps a raw pointer, and the returned pointer stays
    // valid until the record is taken or the storage cleared, since moving the unique_ptr inside
    // the vector does not move the record.
    m_byId[record->GetId()] = record.get();
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

WSFileRecord* WSFileStorage::AddPath(std::u16string path, bool fill, std::u16string_view filter) {
    // The filter is matched against the file name only, not the folder part of the path.
    if (!filter.empty() && !MatchWildcard(FileNameOfPath(path), filter))
        return nullptr;
    auto record = std::make_unique<WSFileRecord>(std::move(path));
    // The scan time is set whether or not the disk is read, and a failed read still adds the
    // record, with size and times 0.
    record->SetScanTime(static_cast<std::int64_t>(std::time(nullptr)));
    if (fill)
        record->FillFromDisk();
    return AddRecord(std::move(record));
}

std::unique_ptr<WSFileRecord> WSFileStorage::TakeRecord(std::size_t index) {
    if (index >= m_records.size())
        return nullptr;
    std::unique_ptr<WSFileRecord> record = std::move(m_records[index]);
    // Later records move down one index.
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index));
    m_byId.erase(record->GetId());
    return record;
}

// One pass splits the records, keeping storage order in both groups; the ids are erased
// afterwards, so the map no longer points at any record handed over.
WSFileStorage::Records WSFileStorage::TakeRecordsWhere(const std::function<bool(const WSFileRecord&)>& take) {
    Records taken;
    Records kept;
    kept.reserve(m_records.size());
    for (auto& record : m_records)
        (take(*record) ? taken : kept).push_back(std::move(record));
    m_records = std::move(kept);
    for (const auto& record : taken)
        m_byId.erase(record->GetId());
    return taken;
}

WSFileRecord* WSFileStorage::FindRecord(std::u16string_view path, std::size_t* index) const {
    // Linear in the number of records; the first match wins.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i]->GetPath() == path) {
            if (index)
                *index = i;
            return m_records[i].get();
        }
    }
    if (index)
        *index = npos;
    return nullptr;
}

WSFileRecord* WSFileStorage::FindRecordById(std::uint64_t id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

void WSFileStorage::SetSeenMarks(bool seen) {
    for (const auto& record : m_records) {
        record->SetSeenMark(seen);
        // Recurses into children to any depth.
        if (WSFileStorage* children = record->FindChildren())
            children->SetSeenMarks(seen);
    }
}

DOMElement* CreateXMLEntry(const WSFileRecord& record, DOMDocument* document, bool namesOnly,
                           std::u16string_view rootFolder) {
    if (!document)
        return nullptr;
    DOMElement* entry = document->createElement(u"entry");
    SetAttribute(entry, u"name", EntryName(record, namesOnly, rootFolder));
    // A drive entry has only name and type.
    if (record.IsDrive()) {
        entry->setAttribute(u"type", u"drive");
        return entry;
    }
    entry->setAttribute(u"type", record.IsFolder() ? u"folder" : u"file");
    entry->setAttribute(u"hidden", record.IsHidden() ? u"yes" : u"no");
    // Folders get hidden but no size or date; a file's size is written as decimal bytes.
    if (!record.IsFolder()) {
        AppendTextElement(document, entry, u"size", qv::U16(std::to_string(record.GetSize())));
        AppendTextElement(document, entry, u"modification_date",
                          FormatModificationDate(record.GetModifiedTime()));
    }
    return entry;
}

void WSFileStorage::AppendXMLEntries(DOMElement* parent, DOMDocument* document, bool namesOnly,
                                     std::u16string_view rootFolder) const {
    for (const auto& record : m_records) {
        // The parent entry is skipped together with any children it has.
        if (record->IsParentEntry())
            continue;
        DOMElement* entry = CreateXMLEntry(*record, document, namesOnly, rootFolder);
        if (!entry)
            continue;
        parent->appendChild(entry);
        // Children go inside their record's own entry, and rootFolder is passed on unchanged, so
        // nested names stay relative to the top folder.
        if (const WSFileStorage* children = record->FindChildren())
            children->AppendXMLEntries(entry, document, namesOnly, rootFolder);
    }
}

// The root entry is named with the whole folder path; an exception while building gives null
// instead of a half-built document.
LDOMDocumentPtr WSFileStorage::CreateXMLDocument(bool namesOnly) const {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation)
        return nullptr;
    try {
        LDOMDocumentPtr document(implementation->createDocument());
        DOMElement* root = document->createElement(u"entry");
        SetAttribute(root, u"name", m_folderPath);
        root->setAttribute(u"type", u"folder");
        document->appendChild(root);
        AppendXMLEntries(root, document.get(), namesOnly, m_folderPath);
        return document;
    } catch (...) {
        return nullptr;
    }
}

bool WSFileStorage::WriteXMLDocument(bool namesOnly, std::string& out, std::u16string& errorText) const {
    // Making and writing fail with different messages, so the caller can tell which step failed.
    const LDOMDocumentPtr document = CreateXMLDocument(namesOnly);
    if (!document) {
        errorText = u"The directory structure document could not be made.";
        return false;
    }
    bool written = false;
    try {
        qv::batch::BatchXMLWriter writer; // the system's serializer in its one form for files
        written = writer.Append(document.get(), 0, out);
    } catch (...) {
        written = false;
    }
    if (!written)
        errorText = u"The directory structure document could not be written.";
    return written;
}
