// PLACEHOLDER until the settings record lands (not to be landed).
#include "app/core/LQuorvinAppCore.h"
#include "engine/java/LJavaRuntime.h"

void LQuorvinAppCore::LoadSettings() {}
LStartupSettings LQuorvinAppCore::GetStartupSettings() {
    return {};
}
void LQuorvinAppCore::ClearJavaRuntimePath() {}
void LQuorvinAppCore::LoadEditorFont() {}
std::u16string LQuorvinAppCore::GetEditorFontName() {
    return {};
}
void LQuorvinAppCore::SetEditorFont(const std::u16string&, std::int32_t, bool) {}
void LQuorvinAppCore::SetDefaultToolPaths(const std::u16string&, const std::u16string&) {}
void LQuorvinAppCore::LoadColorTable() {}
void LQuorvinAppCore::LoadFileExtensions() {}
void LQuorvinAppCore::CreateXSLEngine() {
    m_xslEngine = ::CreateXSLEngine(1, &GetJavaRuntime());
}
void LQuorvinAppCore::MarkFeedbackDialogShown() {}
void LQuorvinAppCore::SaveSettings() {}
void LQuorvinAppCore::SaveEditorFont() {}
void LQuorvinAppCore::SaveColorTable() {}
void LQuorvinAppCore::SaveFileExtensions() {}
