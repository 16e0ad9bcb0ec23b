// UI hooks for tests: installs itself while it lives, records every call and gives scripted
// answers (questions: the queued answers, then the default; dialogs: the scripted path).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/UiHooks.h"

namespace qv::test {

class FakeUiHooks : public UiHooks {
public:
    // One ShowMessage call as it came in.
    struct Message {
        std::u16string text;
        std::u16string caption;
        MessageKind kind;
    };
    struct Question {
        std::u16string text;
        std::u16string caption;
        bool defaultAnswer;
    };
    // One dialog call; save is true for the save dialog, and proposedPath is the path the caller
    // passed in.
    struct Dialog {
        bool save;
        FileDialogRequest request;
        std::u16string proposedPath;
    };

    // SetUiHooks returns the hooks it replaced, and the destructor puts them back. Fakes therefore
    // have to live nested, the last one made destroyed first.
    FakeUiHooks() : m_previous(SetUiHooks(this)) {}
    ~FakeUiHooks() override { SetUiHooks(m_previous); }
    // A copy would restore the same previous hooks a second time.
    FakeUiHooks(const FakeUiHooks&) = delete;
    FakeUiHooks& operator=(const FakeUiHooks&) = delete;

    void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageKind kind) override {
        messages.push_back({text, caption, kind});
    }
    bool AskYesNo(const std::u16string& question, const std::u16string& caption,
                  bool defaultAnswer) override {
        // Every question is recorded before it is answered, including the ones answered by
        // default. For example, answers {false} gives false and then the default.
        questions.push_back({question, caption, defaultAnswer});
        if (answers.empty())
            return defaultAnswer;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    Answer AskYesNoCancel(const std::u16string& question, const std::u16string& caption,
                          Answer defaultAnswer) override {
        threeWayQuestions.push_back({question, caption, defaultAnswer == Answer::Yes});
        // The three-way script runs out the same way, falling back to the caller's default.
        if (threeWayAnswers.empty())
            return defaultAnswer;
        Answer answer = threeWayAnswers.front();
        threeWayAnswers.pop_front();
        return answer;
    }
    bool ShowOpenFileDialog(const FileDialogRequest& request, std::u16string& path) override {
        return Choose(false, request, path);
    }
    bool ShowSaveFileDialog(const FileDialogRequest& request, std::u16string& path) override {
        return Choose(true, request, path);
    }
    // waitDepth follows nesting and returns to 0 once the begins and ends balance. waitCount
    // counts every begin and never goes down.
    void BeginWaitCursor() override { ++waitDepth, ++waitCount; }
    void EndWaitCursor() override { --waitDepth; }
    bool AskPassword(const std::u16string& prompt, const std::u16string& caption,
                     std::u16string& password) override {
        passwordPrompts.push_back(prompt);
        // With no scripted password left, the prompt counts as cancelled and the out parameter is
        // left untouched.
        if (passwords.empty())
            return false;
        password = passwords.front();
        passwords.pop_front();
        return true;
    }

    // Recorded calls.
    std::vector<Message> messages;
    std::vector<Question> questions;
    std::vector<Question> threeWayQuestions; // defaultAnswer: whether the default was Yes
    std::vector<Dialog> dialogs;
    std::vector<std::u16string> passwordPrompts;
    int waitDepth = 0;
    int waitCount = 0;
    // Scripted answers.
    std::deque<bool> answers;
    std::deque<Answer> threeWayAnswers;
    // chosenPath is not consumed, so every later dialog gets the same answer.
    std::optional<std::u16string> chosenPath; // unset: the dialog is cancelled
    std::deque<std::u16string> passwords;     // then: cancelled

private:
    bool Choose(bool save, const FileDialogRequest& request, std::u16string& path) {
        // The path is recorded before it is overwritten, so dialogs holds what the caller
        // proposed.
        dialogs.push_back({save, request, path});
        if (!chosenPath)
            return false;
        path = *chosenPath;
        return true;
    }

    // These are the hooks installed when this fake was made.
    UiHooks* m_previous;
};

} // namespace qv::test
