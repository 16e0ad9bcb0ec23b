// The console tool's UI hooks: messages go to a stream (stderr), questions get their default
// answer, file dialogs choose nothing, the wait cursor does nothing.
#pragma once

#include <cstdio>

#include "platform/UiHooks.h"

namespace qv {

class ConsoleUiHooks : public UiHooks {
public:
    explicit ConsoleUiHooks(std::FILE* out = stderr) : m_out(out) {}
    void ShowMessage(const std::u16string& text, const std::u16string& caption, MessageKind kind) override;
    bool AskYesNo(const std::u16string& question, const std::u16string& caption, bool defaultAnswer) override;
    bool ShowOpenFileDialog(const FileDialogRequest& request, std::u16string& path) override;
    bool ShowSaveFileDialog(const FileDialogRequest& request, std::u16string& path) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

private:
    std::FILE* m_out;
};

} // namespace qv
