/*
 * Maps Help commands to their addresses through one table, kHelpLinks, which both lookups scan
 * from the start. Each entry pairs a command with a pointer to the LAppSettingsData member that
 * may name an address, and with the page shipped in the program folder. A configured address wins;
 * otherwise the shipped page becomes a file URL, with any fragment kept apart from the path.
 */
#include "app/core/ExplorerCommandIds.h"

#include "engine/settings/LAppSettingsData.h"
#include "platform/FileUrl.h"

namespace {

// Each help item: the setting that holds its address, and the page shipped in help/ otherwise.
struct HelpLink {
    int commandId;
    // A pointer to member, read as settings.*setting, lets one table serve every help setting.
    std::u16string LAppSettingsData::*setting;
    std::u16string_view page;
};

// kHelpFeedback and kGiveFeedback share one setting and one page. A lookup takes the first entry
// that matches.
constexpr HelpLink kHelpLinks[] = {
    {cmd::kHelpOnline, &LAppSettingsData::m_HelpPagesURL, u"index.html"},
    {cmd::kHelpFeedback, &LAppSettingsData::m_FeedbackURL, u"feedback.html"},
    {cmd::kGiveFeedback, &LAppSettingsData::m_FeedbackURL, u"feedback.html"},
    {cmd::kHelpContact, &LAppSettingsData::m_ContactURL, u"feedback.html#contact"},
    {cmd::kHelpHowToValidate, &LAppSettingsData::m_HowToValidateURL, u"howto-validate.html"},
    {cmd::kHelpHowToSchematron, &LAppSettingsData::m_HowToSchematronURL, u"howto-validate.html#schematron"},
    {cmd::kHelpHowToLargeFiles, &LAppSettingsData::m_HowToLargeFilesURL, u"howto-large-files.html"},
    {cmd::kHelpHowToBatch, &LAppSettingsData::m_HowToBatchURL, u"howto-batch.html"},
};

const HelpLink* FindHelpLink(int commandId) {
    for (const HelpLink& link : kHelpLinks)
        if (link.commandId == commandId)
            return &link;
    return nullptr;
}

} // namespace

std::u16string_view ShippedHelpPage(int commandId) {
    const HelpLink* link = FindHelpLink(commandId);
    return link ? link->page : std::u16string_view();
}

std::u16string HelpLinkAddress(const LAppSettingsData& settings, int commandId,
                               std::u16string_view programFolder) {
    const HelpLink* link = FindHelpLink(commandId);
    if (!link)
        return {};
    if (const std::u16string& setting = settings.*(link->setting); !setting.empty())
        return setting;
    const std::u16string_view page = link->page;
    // The fragment is split off before the path becomes a URL and appended afterwards. With
    // programFolder /opt/qv and page howto-validate.html#schematron, the file is
    // /opt/qv/help/howto-validate.html, and #schematron follows its URL. Without a '#', substr(0,
    // npos) takes the whole page.
    const std::size_t hash = page.find(u'#');
    std::u16string folder(programFolder);
    // A trailing slash is added only when missing, so /opt/qv and /opt/qv/ give the same path; an
    // empty folder gives /help/.
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    std::u16string url = qv::FileUrlFromPath(folder + u"help/" + std::u16string(page.substr(0, hash)));
    if (hash != std::u16string_view::npos)
        url += page.substr(hash);
    return url;
}
