// How the XML parser reaches local files. Xerces opens every local document, entity, DTD and
// schema through one file manager; the engine installs this one in place of the library's, so
// that:
// - a path keeps the bytes of a file name that is not UTF-8 (platform/Utf's path conversions);
// - anything that is not a regular file (a FIFO, a device such as /dev/zero or /dev/stdin, a
//   folder) is refused before a byte is read: opening a FIFO could block for ever and a device
//   never ends. The parser then reports the reference as it reports a missing file ("unable to
//   open DTD document '<path>'", "unable to open external entity '<path>'", ...).
// The document the user names is the exception: LFileInputSource opens it as it is.
#pragma once

#include <string>

#include <xercesc/util/XMLFileMgr.hpp>

class LXercesFileMgr : public XERCES_CPP_NAMESPACE::XMLFileMgr {
public:
    // Opens a file for reading; a folder is refused. With regularOnly the open never blocks and
    // anything but a regular file is refused. -1 on failure, with the reason ("not a regular
    // file: a FIFO", or the system's text).
    static int OpenForReading(const std::u16string& path, bool regularOnly, std::u16string& reason);

    using FileHandle = XERCES_CPP_NAMESPACE::FileHandle;
    using MemoryManager = XERCES_CPP_NAMESPACE::MemoryManager;

    // Null for a refused or missing file, as the library's own manager does.
    FileHandle fileOpen(const XMLCh* path, bool toWrite, MemoryManager* manager) override;
    FileHandle fileOpen(const char* path, bool toWrite, MemoryManager* manager) override;
    FileHandle openStdIn(MemoryManager* manager) override;

    void fileClose(FileHandle f, MemoryManager* manager) override;
    void fileReset(FileHandle f, MemoryManager* manager) override;
    XMLFilePos curPos(FileHandle f, MemoryManager* manager) override;
    XMLFilePos fileSize(FileHandle f, MemoryManager* manager) override;
    XMLSize_t fileRead(FileHandle f, XMLSize_t byteCount, XMLByte* buffer, MemoryManager* manager) override;
    void fileWrite(FileHandle f, XMLSize_t byteCount, const XMLByte* buffer, MemoryManager* manager) override;

    XMLCh* getFullPath(const XMLCh* srcPath, MemoryManager* manager) override;
    XMLCh* getCurrentDirectory(MemoryManager* manager) override;
    bool isRelative(const XMLCh* toCheck, MemoryManager* manager) override;

private:
    FileHandle Open(const std::u16string& path, bool toWrite, MemoryManager* manager);
};
