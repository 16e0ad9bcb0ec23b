// Between the window tests' entry and their helpers.
#pragma once

#include <string>

class wxDialog;

namespace qv::test::gui::internal {

// A modal dialog wants to show: records it and returns what ShowModal returns instead.
int OnModalDialog(wxDialog* dialog, const std::u16string& title, const std::u16string& message);
void OnModalDialogEnd(wxDialog* dialog);
void OnTestStarted();
// The running test's name as it appears in file names (Suite.Test, '/' and ' ' as '_').
std::string TestNameForFiles();

} // namespace qv::test::gui::internal
