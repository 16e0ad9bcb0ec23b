// One entry of a listed folder: a file, a sub-folder or the parent entry, with what the file
// system says of it and the outcome of the last check and signature verification run on it.
// Records belong to the GUI thread once a job has handed them over; each has an id of its own
// that no later record gets, so a result that arrives for a record that has gone meanwhile can
// never land on a newer one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/results/LValidateResults.h"

class WSFileStorage;

// The attribute bit that makes a row ghosted and the XML entry's hidden="yes".
constexpr std::uint32_t kFileAttributeHidden = 0x2;

// What a path names on disk. Only regular files are ever opened by the explorer: a FIFO, a socket
// or a device gets a row, but reading it could block or never end.
enum class LFileKind : std::uint8_t { Unknown, Regular, Folder, Link, Fifo, Socket, Device };

class WSFileRecord {
public:
    WSFileRecord();
    explicit WSFileRecord(std::u16string path);
    virtual ~WSFileRecord();
    WSFileRecord(const WSFileRecord&) = delete;
    WSFileRecord& operator=(const WSFileRecord&) = delete;

    std::uint64_t GetId() const { return m_id; }

    const std::u16string& GetPath() const { return m_path; }
    void SetPath(std::u16string path) { m_path = std::move(path); }
    const std::u16string& GetDisplayName() const { return m_displayName; }
    void SetDisplayName(std::u16string name) { m_displayName = std::move(name); }
    bool IsFolder() const { return m_isFolder; }
    void SetFolder(bool folder) { m_isFolder = folder; }
    // No drives here; the flag stays for the directory XML's "drive" entries.
    bool IsDrive() const { return m_isDrive; }
    void SetDrive(bool drive) { m_isDrive = drive; }
    LFileKind GetKind() const { return m_kind; }
    std::int64_t GetSize() const { return m_size; }
    void SetSize(std::int64_t size) { m_size = size; }
    std::int64_t GetScanTime() const { return m_scanTime; }
    void SetScanTime(std::int64_t time) { m_scanTime = time; }
    // Seconds since 1970.
    std::int64_t GetModifiedTime() const { return m_modifiedTime; }
    void SetModifiedTime(std::int64_t time) { m_modifiedTime = time; }
    std::uint32_t GetAttributes() const { return m_attributes; }
    void SetAttributes(std::uint32_t attributes) { m_attributes = attributes; }
    bool IsHidden() const { return (m_attributes & kFileAttributeHidden) != 0; }
    std::uint64_t GetDevice() const { return m_device; }
    std::uint64_t GetInode() const { return m_inode; }
    bool GetSeenMark() const { return m_seen; }
    void SetSeenMark(bool seen) { m_seen = seen; }

    // Neither folder nor drive, a path, and not the parent entry.
    bool IsFile() const;
    // A folder whose path ends with "/.." (the listed folder's parent).
    bool IsParentEntry() const;
    // Regular files only: what the XML-information reader may open.
    bool CanBeRead() const { return m_kind == LFileKind::Regular && IsFile(); }

    const LValidateResults* GetValidateResults() const { return m_validateResults.get(); }
    void SetValidateResults(std::unique_ptr<LValidateResults> results) {
        m_validateResults = std::move(results);
    }
    std::unique_ptr<LValidateResults> TakeValidateResults() { return std::move(m_validateResults); }
    const LValidateResults* GetSignResults() const { return m_signResults.get(); }
    void SetSignResults(std::unique_ptr<LValidateResults> results) { m_signResults = std::move(results); }

    // The records below this folder when a listing builds a tree; made on first use.
    WSFileStorage& GetChildren();
    WSFileStorage* FindChildren() { return m_children.get(); }
    const WSFileStorage* FindChildren() const { return m_children.get(); }

    // Reads kind, size, modification time and the hidden bit of the path from the file system
    // (a link is followed; a broken one is a file of size 0). dirFd >= 0 with a name reads the
    // entry relative to that open folder. The parent entry is a folder and reads nothing. False
    // when nothing could be read: the record keeps size and times 0.
    bool FillFromDisk(int dirFd = -1, const char* name = nullptr);
    // Reads the record's path again (a change on disk).
    bool Refresh() { return FillFromDisk(); }
    // Whether the file on disk is another than the one the other record describes: other size,
    // modification time (to the nanosecond) or file (a save that renames a new file into place).
    bool DiffersOnDisk(const WSFileRecord& other) const;
    // Takes over what other read from disk; results, id and children stay.
    void TakeDiskFacts(const WSFileRecord& other);

    // The row text: flat, the path below the storage's folder; else the display name (the file
    // name when empty; a drive keeps its whole path).
    std::u16string GetListText(const WSFileStorage& storage, bool flat) const;

private:
    std::uint64_t m_id;
    std::u16string m_path;
    std::u16string m_displayName;
    bool m_isFolder = false;
    bool m_isDrive = false;
    bool m_seen = false;
    LFileKind m_kind = LFileKind::Unknown;
    std::int64_t m_size = 0;
    std::int64_t m_scanTime = 0;
    std::int64_t m_modifiedTime = 0;
    std::int64_t m_modifiedNanoseconds = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::uint32_t m_attributes = 0;
    std::unique_ptr<LValidateResults> m_validateResults;
    std::unique_ptr<LValidateResults> m_signResults;
    std::unique_ptr<WSFileStorage> m_children;
};

// The text after the last '/' of a path (the whole path without one).
std::u16string_view FileNameOfPath(std::u16string_view path);
