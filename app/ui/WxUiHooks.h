// The engine's message boxes, questions, file dialogs and wait cursor as wx dialogs of the main
// window. While the session ends nothing is shown: questions get their default answers and
// messages go to standard error. Nothing shows inside a paint, size or update handler either: a
// message waits until the handler has returned.
#pragma once

#include <functional>

#include "platform/UiHooks.h"

class wxWindow;
typedef struct _GtkWidget GtkWidget;

// The width a GTK message box needs for its title to show whole in a title bar; 0 without one.
int MessageBoxWidthForTitle(GtkWidget* dialog);

class WxUiHooks : public qv::UiHooks {
public:
    // parent: the window the dialogs belong to (may give null).
    explicit WxUiHooks(std::function<wxWindow*()> parent);

    void SetSilent(bool silent) { m_silent = silent; }
    // Called as long work on the GUI thread begins (the outermost wait cursor): what must not
    // wait for the GUI thread (the recovery copies) is brought up to date first.
    void SetBeforeLongWork(std::function<void()> before) { m_beforeLongWork = std::move(before); }

    void ShowMessage(const std::u16string& text, const std::u16string& caption,
                     qv::MessageKind kind) override;
    bool AskYesNo(const std::u16string& question, const std::u16string& caption, bool defaultAnswer) override;
    qv::Answer AskYesNoCancel(const std::u16string& question, const std::u16string& caption,
                              qv::Answer defaultAnswer) override;
    bool ShowOpenFileDialog(const qv::FileDialogRequest& request, std::u16string& path) override;
    bool ShowSaveFileDialog(const qv::FileDialogRequest& request, std::u16string& path) override;
    bool AskPassword(const std::u16string& prompt, const std::u16string& caption,
                     std::u16string& password) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    // From now on each GTK message box is as wide as its title needs (title bars cut long ones)
    // and stands centred over its window. Once per process.
    static void FitMessageBoxesToTheirTitles();

private:
    // True (and said on standard error) when a question comes inside a paint or update handler.
    static bool RefusedInsideDrawing(const std::u16string& caption, const std::u16string& question);
    bool ShowFileDialog(bool save, const qv::FileDialogRequest& request, std::u16string& path);

    std::function<wxWindow*()> m_parent;
    bool m_silent = false;
    std::function<void()> m_beforeLongWork;
};
