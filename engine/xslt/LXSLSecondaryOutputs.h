// The secondary outputs (xsl:result-document) of one transformation: each is judged, then
// written to a temporary file beside the file it replaces, entered in the leftovers ledger while
// it lives. Only a transformation that succeeded puts them in place (mode and owner of the old
// file kept, synced, renamed over it); otherwise, or when the object goes uncommitted, they are
// removed and every target stays as it was.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <jni.h>

#include "platform/LeftoverFiles.h"

class LXSLOutputCheck;

class LXSLSecondaryOutputs {
public:
    explicit LXSLSecondaryOutputs(const LXSLOutputCheck& check) : m_check(check) {}
    ~LXSLSecondaryOutputs() { Discard(); }
    LXSLSecondaryOutputs(const LXSLSecondaryOutputs&) = delete;
    LXSLSecondaryOutputs& operator=(const LXSLSecondaryOutputs&) = delete;

    // The whole refusal text for a file that must not be written, or empty.
    std::u16string Refusal(JNIEnv* env, const std::u16string& path) const;
    // A new temporary file for the output to path (a link's target is replaced, the link stays);
    // false with the reason when it cannot be made. May be called from the transformation's
    // threads.
    bool Begin(const std::u16string& path, std::u16string& tempPath, std::u16string& errorText);
    // Asks again for every output begun, with what the run read meanwhile: the first refusal,
    // or empty.
    std::u16string RefusalOfAny(JNIEnv* env);
    // Puts every output in place; false with the first failure's text (the others still go in).
    bool Commit(std::u16string& errorText);
    // Removes every temporary file.
    void Discard();

private:
    struct Pending {
        std::u16string path; // as the stylesheet named it
        std::string target;  // the file replaced
        std::string temp;
        qv::LeftoverRecord record;
    };

    const LXSLOutputCheck& m_check;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Pending>> m_pending;
};
