// The document the user names, read from the file system as it is: unlike the entities, DTDs and
// schemas it references (see LXercesFileMgr), it may be a FIFO or a device, such as /dev/stdin
// or a shell's <(...) substitution. Its system id is the one the library would give it (the
// absolute path), and a file name that is not UTF-8 keeps its bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <xercesc/framework/LocalFileInputSource.hpp>

class LFileInputSource : public XERCES_CPP_NAMESPACE::LocalFileInputSource {
public:
    explicit LFileInputSource(const std::u16string& path);

    // The source for a document given by path or URL, chosen as the parser chooses for a system
    // id: a URL with a scheme is fetched, anything else is a local file read by this class.
    static std::unique_ptr<XERCES_CPP_NAMESPACE::InputSource> ForDocument(const std::u16string& pathOrUrl);

    // Reads a regular local file of at most maxBytes whole, for a document that is read more than
    // once (its root first, then the whole). False for anything else (bytes then undefined): the
    // caller reads it as usual, and a failure is reported the usual way.
    static bool ReadSmallFile(const std::u16string& path, std::size_t maxBytes, std::string& bytes);
    // A source over bytes read from the file at path, under the system id a source of that file
    // has. The bytes must outlive the source.
    static std::unique_ptr<XERCES_CPP_NAMESPACE::InputSource> ForBytes(const std::u16string& systemId,
                                                                       const std::string& bytes);

    // Null when the file cannot be opened: the parser reports "unable to open primary document
    // entity" with the path.
    XERCES_CPP_NAMESPACE::BinInputStream* makeStream() const override;
};
