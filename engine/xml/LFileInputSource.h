// The document the user names, read from the file system as it is: unlike the entities, DTDs and
// schemas it references (see LXercesFileMgr), it may be a FIFO or a device, such as /dev/stdin
// or a shell's <(...) substitution. Its system id is the one the library would give it (the
// absolute path), and a file name that is not UTF-8 keeps its bytes.
#pragma once

#include <memory>
#include <string>

#include <xercesc/framework/LocalFileInputSource.hpp>

class LFileInputSource : public XERCES_CPP_NAMESPACE::LocalFileInputSource {
public:
    explicit LFileInputSource(const std::u16string& path);

    // The source for a document given by path or URL, chosen as the parser chooses for a system
    // id: a URL with a scheme is fetched, anything else is a local file read by this class.
    static std::unique_ptr<XERCES_CPP_NAMESPACE::InputSource> ForDocument(const std::u16string& pathOrUrl);

    // Null when the file cannot be opened: the parser reports "unable to open primary document
    // entity" with the path.
    XERCES_CPP_NAMESPACE::BinInputStream* makeStream() const override;
};
