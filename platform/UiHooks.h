// The engine never shows a window and never prints: message boxes, questions, file dialogs and
// the wait cursor go through this interface. The desktop program installs wx dialogs, the console
// tool the console implementation (stderr, default answers), tests a fake.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

enum class MessageKind { Information, Warning, Error };
enum class Answer { Yes, No, Cancel };

// What a file dialog is asked to show. Filter names and patterns pair up by index
// ("XML files", "*.xml;*.xsd").
struct FileDialogRequest {
    std::u16string title;
    std::vector<std::u16string> filterNames;
    std::vector<std::u16string> filterPatterns;
    std::u16string defaultExtension; // save dialog only
    std::size_t initialFilter = 0;   // index of the filter selected at the start
    bool fileMustExist = false;
    bool pathMustExist = false;
    bool overwritePrompt = false;
};

class UiHooks {
public:
    virtual ~UiHooks() = default;
    virtual void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageKind kind) = 0;
    // Returns the user's answer; implementations without a user return defaultAnswer.
    virtual bool AskYesNo(const std::u16string& question, const std::u16string& caption,
                          bool defaultAnswer) = 0;
    // Yes, No or Cancel; without a user, the default answer.
    virtual Answer AskYesNoCancel(const std::u16string& question, const std::u16string& caption,
                                  Answer defaultAnswer) {
        return defaultAnswer;
    }
    // path is in and out: the proposed name, then the chosen one. False when nothing was chosen.
    virtual bool ShowOpenFileDialog(const FileDialogRequest& request, std::u16string& path) = 0;
    virtual bool ShowSaveFileDialog(const FileDialogRequest& request, std::u16string& path) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Asks for a secret, such as the password of a private key; the answer is never shown.
    // False when nothing was given: cancelled, or no user to ask (the console tool).
    virtual bool AskPassword(const std::u16string& prompt, const std::u16string& caption,
                             std::u16string& password) {
        return false;
    }
};

// The installed hooks; the console implementation until something else is installed.
UiHooks& GetUiHooks();
// Installs hooks (not owned); nullptr restores the console implementation. Returns the previous.
UiHooks* SetUiHooks(UiHooks* hooks);

// Scoped wait cursor.
class WaitCursor {
public:
    WaitCursor() { GetUiHooks().BeginWaitCursor(); }
    ~WaitCursor() { GetUiHooks().EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace qv
