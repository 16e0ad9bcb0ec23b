/*
 * Opens a path with the given opener, or with the desktop's default verb when the opener is empty,
 * and reports a failure in an error box.
 */
#include "app/ui/DesktopOpen.h"

#include "engine/util/PathUtils.h"
#include "platform/UiHooks.h"

std::u16string OpenFailedMessage(std::u16string_view what, std::u16string_view path) {
    return u"No program to show " + std::u16string(what) + u" could be started for\n" + std::u16string(path);
}

bool OpenOnDesktop(const std::u16string& path, std::u16string_view what, std::u16string_view title,
                   const LDesktopOpener& opener) {
    if (opener ? opener(path) : OpenWithDefaultVerb(path))
        return true;
    qv::GetUiHooks().ShowMessage(OpenFailedMessage(what, path), std::u16string(title),
                                 qv::MessageKind::Error);
    return false;
}
