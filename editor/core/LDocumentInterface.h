// A document as the layers above the editor see it (the application's commands, events and
// panes): its identity, kinds, file stamp, text, results and associations. The editor's document
// window class implements it; callers outside the editor hold this interface, never the window
// class, and hand it back to the editor, which finds its own document for it.
#pragma once

#include <cstdint>
#include <string>

#include "editor/core/DocumentKinds.h"
#include "editor/core/LDocumentFile.h"
#include "editor/core/LFileAssociation.h"
#include "editor/core/LLineRangeEdit.h"
#include "engine/util/LFileStamp.h"

class LValidateResults;

class LDocumentInterface {
public:
    virtual ~LDocumentInterface() = default;

    // The file's path as it was opened or saved; empty for a document without a file.
    virtual const std::u16string& GetPath() const = 0;
    // The name on its tab: its title, else the path's file name.
    virtual std::u16string GetDisplayName() const = 0;
    virtual LContentFormat GetContentFormat() const = 0;
    virtual LDocumentType GetDocumentType() const = 0;
    virtual LViewKind GetViewKind() const = 0;
    // The file as it was last read or written.
    virtual const LFileStamp& GetFileStamp() const = 0;
    // The text as the active view holds it; empty without a view.
    virtual void GetText(std::u16string& text) = 0;
    // Its first length UTF-16 units (all of a shorter text), where a view can give them without
    // the whole text.
    virtual void GetTextStart(std::u16string& text, std::size_t length) {
        GetText(text);
        if (text.size() > length)
            text.resize(length);
    }
    // The same as UTF-8 where the view holds it so (no conversion); false otherwise.
    virtual bool GetTextUtf8(std::string& text) {
        (void)text;
        return false;
    }
    // Grows with every change of the content (in any view); 0 where it is not counted.
    virtual std::uint64_t GetChangeCounter() const { return 0; }
    // The last check's results; null: none.
    virtual const LValidateResults* GetResults() const = 0;
    // Moves to the first of them (where it is, or the file it names, opened); nothing without.
    virtual void GoToFirstResult() = 0;
    virtual const LFileAssociation& GetAssociations() const = 0;
    // How the text is written to its file (the encoding it was read in); unknown by default.
    virtual const LDocumentTextFormat& GetTextFormat() const {
        static const LDocumentTextFormat kUnknown;
        return kUnknown;
    }
    // Typed edits of a range of the file's lines that the view keeps apart from the document's
    // text (not saved, and not marking the document modified); false when there are none.
    virtual bool GetLineRangeEdit(LLineRangeEdit&) { return false; }
};
