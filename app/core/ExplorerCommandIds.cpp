#include "app/core/ExplorerCommandIds.h"

#include "engine/settings/LAppSettingsData.h"
#include "platform/FileUrl.h"

namespace {

const std::u16string* SettingOf(const LAppSettingsData& settings, int commandId) {
    switch (commandId) {
    case cmd::kHelpOnline:
        return &settings.m_HelpPagesURL;
    case cmd::kHelpFeedback:
    case cmd::kGiveFeedback:
        return &settings.m_FeedbackURL;
    case cmd::kHelpContact:
        return &settings.m_ContactURL;
    case cmd::kHelpHowToValidate:
        return &settings.m_HowToValidateURL;
    case cmd::kHelpHowToSchematron:
        return &settings.m_HowToSchematronURL;
    case cmd::kHelpHowToLargeFiles:
        return &settings.m_HowToLargeFilesURL;
    case cmd::kHelpHowToBatch:
        return &settings.m_HowToBatchURL;
    default:
        return nullptr;
    }
}

} // namespace

std::u16string_view ShippedHelpPage(int commandId) {
    switch (commandId) {
    case cmd::kHelpOnline:
        return u"index.html";
    case cmd::kHelpFeedback:
    case cmd::kGiveFeedback:
        return u"feedback.html";
    case cmd::kHelpContact:
        return u"feedback.html#contact";
    case cmd::kHelpHowToValidate:
        return u"howto-validate.html";
    case cmd::kHelpHowToSchematron:
        return u"howto-validate.html#schematron";
    case cmd::kHelpHowToLargeFiles:
        return u"howto-large-files.html";
    case cmd::kHelpHowToBatch:
        return u"howto-batch.html";
    default:
        return {};
    }
}

std::u16string HelpLinkAddress(const LAppSettingsData& settings, int commandId,
                               std::u16string_view programFolder) {
    const std::u16string* setting = SettingOf(settings, commandId);
    if (!setting)
        return {};
    if (!setting->empty())
        return *setting;
    const std::u16string_view page = ShippedHelpPage(commandId);
    const std::size_t hash = page.find(u'#');
    std::u16string folder(programFolder);
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    std::u16string url = qv::FileUrlFromPath(folder + u"help/" + std::u16string(page.substr(0, hash)));
    if (hash != std::u16string_view::npos)
        url += page.substr(hash);
    return url;
}
