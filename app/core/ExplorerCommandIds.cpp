#include "app/core/ExplorerCommandIds.h"

#include "engine/settings/LAppSettingsData.h"

std::u16string HelpLinkAddress(const LAppSettingsData& settings, int commandId) {
    switch (commandId) {
    case cmd::kHelpOnline:
        return settings.m_HelpPagesURL;
    case cmd::kHelpFeedback:
        return settings.m_FeedbackURL;
    case cmd::kHelpContact:
        return settings.m_ContactURL;
    case cmd::kHelpHowToValidate:
        return settings.m_HowToValidateURL;
    case cmd::kHelpHowToSchematron:
        return settings.m_HowToSchematronURL;
    case cmd::kHelpHowToLargeFiles:
        return settings.m_HowToLargeFilesURL;
    case cmd::kHelpHowToBatch:
        return settings.m_HowToBatchURL;
    default:
        return {};
    }
}
