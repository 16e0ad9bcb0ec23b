// How validators obtain a file's text, preferring the buffer of a document open in the editor.
#pragma once

#include <cstdint>
#include <string>

class LDocumentLoader {
public:
    virtual ~LDocumentLoader() = default;
    // True with the editor's current text when a document with this path is open. Otherwise,
    // with openDocumentsOnly, false without reading; without it the file is read from disk
    // (sizeLimit in millions of bytes, below 1: the configured limit), with the reason in
    // errorText on failure.
    virtual bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                                  bool openDocumentsOnly, std::int32_t sizeLimit) = 0;
};
