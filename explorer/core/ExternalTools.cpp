/*
 * Stores the external tools as numbered registry sub-keys, maps menu and button command ids back
 * to tools, and turns a tool and the current selection into process runs. A CTool reads and writes
 * its own values, CToolsCollection walks the Tool00, Tool01, ... sub-keys, and LoadToolsList and
 * SaveToolsList open the tools key in a given store or the current user's. CToolArgumentsExpander
 * fills the $(...) placeholders from a copy of the selected paths. PlanCommandToolRuns and
 * PlanXSLToolRuns use it to build argument vectors or input and output pairs. The argument vectors
 * then go to CollectToolOutput, which awaits each run and gathers its output, or to StartToolRuns,
 * which starts them detached.
 */
#include "explorer/core/ExternalTools.h"

#include <array>

#include "engine/util/PathUtils.h"
#include "engine/util/RegistryHelpers.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"

namespace {

constexpr std::u16string_view kSelectedPath = u"$(SelectedPath)";
constexpr std::u16string_view kCurrentFolder = u"$(CurrentFolder)";
constexpr std::u16string_view kSelectedFileName = u"$(SelectedFileName)";
constexpr std::u16string_view kSelectedFileTitle = u"$(SelectedFileTitle)";
constexpr std::u16string_view kAllSelectedPaths = u"$(AllSelectedPaths)";

// Both ends of each command-id range count, so a range from 100 to 179 would give 80 slots.
constexpr std::size_t kMaxMenuTools = cmd::kLastToolMenuCommand - cmd::kFirstToolMenuCommand + 1;
constexpr std::size_t kMaxButtonTools = cmd::kLastToolButton - cmd::kFirstToolButton + 1;

// Paths from old settings may use '\'.
std::size_t LastSeparator(std::u16string_view path) {
    // Either separator counts; npos means the path has none, and the callers then treat the whole
    // path as a bare name.
    return path.find_last_of(u"/\\");
}

// The value is left as it was when no DWORD can be read; a stored value is reinterpreted as
// signed, so 0xFFFFFFFF loads as -1.
void ReadInt(const qv::RegistryKey& key, std::u16string_view name, std::int32_t& value) {
    std::uint32_t stored = 0;
    if (ReadRegistryDword(key, name, stored))
        value = static_cast<std::int32_t>(stored);
}

} // namespace

bool CTool::SaveToRegistry(const qv::RegistryKey& key) const {
    bool ok = WriteRegistryString(key, u"Title", m_Title);
    // Each write stands left of the &&, so it still runs after an earlier one failed; ok only
    // records whether all of them succeeded.
    ok = WriteRegistryString(key, u"Command", m_Command) && ok;
    ok = WriteRegistryString(key, u"Arguments", m_Arguments) && ok;
    ok = WriteRegistryString(key, u"IconFile", m_IconFile) && ok;
    ok = WriteRegistryString(key, u"XSL", m_XSL) && ok;
    ok = WriteRegistryString(key, u"XSLOutput", m_XSLOutput) && ok;
    ok = WriteRegistryBool(key, u"ShowAsBtn", m_ShowAsBtn) && ok;
    ok = WriteRegistryBool(key, u"ShowInMenu", m_ShowInMenu) && ok;
    ok = WriteRegistryBool(key, u"ShowOutput", m_ShowOutput) && ok;
    // IconIndex and Type are stored as unsigned DWORDs and ReadInt casts them back, so a negative
    // value comes back as it was.
    ok = WriteRegistryDword(key, u"IconIndex", static_cast<std::uint32_t>(m_IconIndex)) && ok;
    ok = WriteRegistryDword(key, u"Type", static_cast<std::uint32_t>(m_Type)) && ok;
    return ok;
}

void CTool::LoadFromRegistry(const qv::RegistryKey& key) {
    ReadRegistryString(key, u"Title", m_Title);
    ReadRegistryString(key, u"Command", m_Command);
    ReadRegistryString(key, u"Arguments", m_Arguments);
    ReadRegistryString(key, u"IconFile", m_IconFile);
    ReadRegistryString(key, u"XSL", m_XSL);
    ReadRegistryString(key, u"XSLOutput", m_XSLOutput);
    ReadRegistryBool(key, u"ShowAsBtn", m_ShowAsBtn);
    ReadRegistryBool(key, u"ShowInMenu", m_ShowInMenu);
    ReadRegistryBool(key, u"ShowOutput", m_ShowOutput);
    // ReadInt serves the two signed fields because the registry helper reads unsigned DWORDs.
    ReadInt(key, u"IconIndex", m_IconIndex);
    ReadInt(key, u"Type", m_Type);
}

std::u16string ToolSubKeyName(std::size_t n) {
    std::string digits = std::to_string(n);
    // Pads to at least two digits: 5 gives "Tool05", 12 gives "Tool12", and 123 stays "Tool123"
    // without being cut.
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return u"Tool" + qv::Utf8ToUtf16(digits);
}

void CToolsCollection::LoadFromRegistry(const qv::RegistryKey& key) {
    m_list.clear();
    for (std::size_t n = 0;; ++n) {
        qv::RegistryKey toolKey;
        // Numbers are probed from 0 upward and the first sub-key that does not open ends the load,
        // so with Tool00 and Tool02 but no Tool01 only the first tool is loaded.
        if (!key.OpenSubKey(ToolSubKeyName(n), toolKey))
            break;
        CTool tool;
        tool.LoadFromRegistry(toolKey);
        m_list.push_back(std::move(tool));
    }
}

bool CToolsCollection::SaveToRegistry(const qv::RegistryKey& key) const {
    // A closed key writes nothing and returns false before any batch begins.
    if (!key.IsOpen())
        return false;
    return key.Store()->Batch([&] {
        std::size_t n = 0;
        for (const CTool& tool : m_list) {
            const std::u16string name = ToolSubKeyName(n);
            // The old tree under this name goes first, so nothing left from the tool saved there
            // before survives the rewrite.
            DeleteRegistryKeyTree(key, name);
            qv::RegistryKey toolKey;
            if (!key.CreateSubKey(name, toolKey))
                continue;
            tool.SaveToRegistry(toolKey);
            // n advances only after a key was made, so the saved names stay consecutive and the
            // next load, which stops at the first gap, finds every saved tool.
            ++n;
        }
        // Clears what remains of a longer earlier list: with five old tools and three new ones it
        // deletes Tool03 and Tool04 and stops at Tool05, which does not open; it also stops at the
        // first key it cannot delete.
        for (;; ++n) {
            const std::u16string name = ToolSubKeyName(n);
            qv::RegistryKey old;
            if (!key.OpenSubKey(name, old) || !DeleteRegistryKeyTree(key, name))
                break;
        }
        return true;
    });
}

bool LoadToolsList(CToolsCollection& tools, qv::RegistryStore* store) {
    // A null store selects the current user's hive.
    qv::RegistryStore& hive = store ? *store : qv::RegistryStore::CurrentUser();
    // The list is emptied before the key is opened, so a missing key leaves an empty list along
    // with false.
    tools.m_list.clear();
    qv::RegistryKey key;
    if (!key.Open(hive, kToolsRegistryKey))
        return false;
    tools.LoadFromRegistry(key);
    return true;
}

bool SaveToolsList(const CToolsCollection& tools, qv::RegistryStore* store) {
    qv::RegistryStore& hive = store ? *store : qv::RegistryStore::CurrentUser();
    return hive.Batch([&] {
        qv::RegistryKey key;
        // Create rather than Open, so the first save makes the tools key; the collection is
        // written only once that succeeded.
        return key.Create(hive, kToolsRegistryKey) && tools.SaveToRegistry(key);
    });
}

std::vector<LToolMenuItem> GetToolMenuItems(const CToolsCollection& tools) {
    std::vector<LToolMenuItem> items;
    // Command ids follow the position among the menu tools, not the collection index: with tool 0
    // hidden and tool 1 shown, tool 1 gets kFirstToolMenuCommand and toolIndex 1. Once
    // kMaxMenuTools entries exist, later menu tools get no command.
    for (std::size_t i = 0; i < tools.m_list.size() && items.size() < kMaxMenuTools; ++i)
        if (tools.m_list[i].m_ShowInMenu)
            items.push_back(
                {cmd::kFirstToolMenuCommand + static_cast<int>(items.size()), tools.m_list[i].m_Title, i});
    return items;
}

const CTool* FindMenuTool(const CToolsCollection& tools, int commandId) {
    if (commandId < cmd::kFirstToolMenuCommand || commandId > cmd::kLastToolMenuCommand)
        return nullptr;
    // The menu list is rebuilt on each lookup, so the id is resolved against the collection as it
    // is now, in the numbering GetToolMenuItems gives.
    for (const LToolMenuItem& item : GetToolMenuItems(tools))
        if (item.commandId == commandId)
            return &tools.m_list[item.toolIndex];
    return nullptr;
}

std::vector<std::size_t> GetToolButtonIndexes(const CToolsCollection& tools) {
    std::vector<std::size_t> indexes;
    // Unlike the menu list this one has no cap; FindButtonTool applies the button limit.
    for (std::size_t i = 0; i < tools.m_list.size(); ++i)
        if (tools.m_list[i].m_ShowAsBtn)
            indexes.push_back(i);
    return indexes;
}

const CTool* FindButtonTool(const CToolsCollection& tools, int commandId) {
    if (commandId < cmd::kFirstToolButton || commandId > cmd::kLastToolButton)
        return nullptr;
    // The offset into the range is a position among the button tools: kFirstToolButton + 2 picks
    // the third tool with ShowAsBtn set.
    const std::size_t n = static_cast<std::size_t>(commandId - cmd::kFirstToolButton);
    const std::vector<std::size_t> indexes = GetToolButtonIndexes(tools);
    // An id inside the range but past the button tools, or past kMaxButtonTools, gives null.
    if (n >= indexes.size() || n >= kMaxButtonTools)
        return nullptr;
    return &tools.m_list[indexes[n]];
}

CToolArgumentsExpander::CToolArgumentsExpander(std::vector<std::u16string> selectedPaths)
    : m_paths(std::move(selectedPaths)) {}

std::u16string CToolArgumentsExpander::GetSelectedPath(int index) const {
    // With no selection every index, -1 included, gives an empty string.
    if (m_paths.empty())
        return {};
    if (index < 0)
        return m_paths.front();
    // An index past the end gives an empty string, not the first path.
    return static_cast<std::size_t>(index) < m_paths.size() ? m_paths[static_cast<std::size_t>(index)]
                                                            : std::u16string();
}

std::u16string CToolArgumentsExpander::GetSelectedFolder(int index) const {
    const std::u16string path = GetSelectedPath(index);
    // "/a/b.txt" gives "/a"; "/b.txt" has its separator at 0 and gives "/"; "b.txt" is returned
    // whole.
    const std::size_t sep = LastSeparator(path);
    if (sep == std::u16string::npos)
        return path;
    return sep == 0 ? path.substr(0, 1) : path.substr(0, sep);
}

std::u16string CToolArgumentsExpander::GetSelectedFileName(int index) const {
    const std::u16string path = GetSelectedPath(index);
    const std::size_t sep = LastSeparator(path);
    // The part after the last separator: "/a/b.txt" gives "b.txt", and a path that ends in a
    // separator gives an empty name.
    return sep == std::u16string::npos ? path : path.substr(sep + 1);
}

std::u16string CToolArgumentsExpander::GetSelectedFileTitle(int index) const {
    std::u16string extension;
    // Only what SplitExtension returns is kept; the extension it writes out is dropped.
    return SplitExtension(GetSelectedFileName(index), extension);
}

bool CToolArgumentsExpander::UsesAllSelectedPaths(std::u16string_view text) {
    return text.find(kAllSelectedPaths) != std::u16string_view::npos;
}

std::u16string CToolArgumentsExpander::ExpandToken(std::u16string_view text, int index,
                                                   bool quotePaths) const {
    std::u16string out;
    // Reserving the template's length covers text without placeholders; longer expansions grow the
    // string.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Only "$(" starts a placeholder, and the scan resumes in the template after each one, so
        // text put in from a path is never searched again.
        const std::size_t start = text.find(u"$(", i);
        if (start == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, start - i));
        const std::u16string_view rest = text.substr(start);
        if (rest.starts_with(kSelectedPath)) {
            out += GetSelectedPath(index);
            i = start + kSelectedPath.size();
        } else if (rest.starts_with(kCurrentFolder)) {
            out += GetSelectedFolder(index);
            i = start + kCurrentFolder.size();
        } else if (rest.starts_with(kSelectedFileName)) {
            out += GetSelectedFileName(index);
            i = start + kSelectedFileName.size();
        } else if (rest.starts_with(kSelectedFileTitle)) {
            out += GetSelectedFileTitle(index);
            i = start + kSelectedFileTitle.size();
        } else if (rest.starts_with(kAllSelectedPaths)) {
            // The paths are joined by one blank, each in double quotes when quotePaths is set;
            // with no selection nothing is put in.
            for (std::size_t p = 0; p < m_paths.size(); ++p) {
                if (p)
                    out += u' ';
                if (quotePaths)
                    out += u'"';
                out += m_paths[p];
                if (quotePaths)
                    out += u'"';
            }
            i = start + kAllSelectedPaths.size();
        } else {
            // An unknown "$(" keeps its '$' and the scan moves on one character, so "$(Other)" is
            // copied unchanged: the next search starts at the '(' and finds no "$(" there.
            out += u'$';
            i = start + 1;
        }
    }
    return out;
}

std::u16string CToolArgumentsExpander::Expand(std::u16string_view text, int index) const {
    // Expand quotes each path of $(AllSelectedPaths); ExpandPath leaves them bare.
    return ExpandToken(text, index, true);
}

std::u16string CToolArgumentsExpander::ExpandPath(std::u16string_view text, int index) const {
    return ExpandToken(text, index, false);
}

std::vector<std::u16string> CToolArgumentsExpander::ExpandArguments(std::u16string_view arguments,
                                                                    int index) const {
    // The splitter reads its first word as a program name (no escapes); a stand-in takes that place.
    std::u16string line = u"x ";
    line += arguments;
    // The split comes before any placeholder is filled, so blanks or quotes inside a selected path
    // cannot move the boundaries between arguments.
    std::vector<std::u16string> tokens = qv::SplitCommandLine(line);
    std::vector<std::u16string> argv;
    // Starting at 1 skips the word put in front of the arguments; empty Arguments give an empty
    // argv.
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        // Only an argument that is exactly the placeholder becomes one argument per path;
        // "--in=$(AllSelectedPaths)" stays one argument with the paths joined by blanks and no
        // quotes.
        if (tokens[t] == kAllSelectedPaths) {
            argv.insert(argv.end(), m_paths.begin(), m_paths.end());
            continue;
        }
        argv.push_back(ExpandToken(tokens[t], index, false));
    }
    return argv;
}

std::vector<std::vector<std::u16string>>
PlanCommandToolRuns(const CTool& tool, const std::vector<std::u16string>& selectedPaths) {
    std::vector<std::vector<std::u16string>> runs;
    // A type other than Command, an empty Command or an empty selection gives no runs.
    if (tool.m_Type != CTool::Command || tool.m_Command.empty() || selectedPaths.empty())
        return runs;
    const CToolArgumentsExpander expander(selectedPaths);
    auto makeRun = [&](int index) {
        // Command goes in as argv[0] exactly as stored; its placeholders are not filled.
        std::vector<std::u16string> argv{tool.m_Command};
        std::vector<std::u16string> args = expander.ExpandArguments(tool.m_Arguments, index);
        argv.insert(argv.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
        runs.push_back(std::move(argv));
    };
    // With $(AllSelectedPaths) anywhere there is a single run at index -1, where the other
    // placeholders take the first path. Otherwise there is one run per path: three selected files
    // with "$(SelectedPath)" give three runs of one path each.
    if (CToolArgumentsExpander::UsesAllSelectedPaths(tool.m_Arguments))
        makeRun(-1);
    else
        for (std::size_t i = 0; i < selectedPaths.size(); ++i)
            makeRun(static_cast<int>(i));
    return runs;
}

std::vector<LXSLToolStep> PlanXSLToolRuns(const CTool& tool,
                                          const std::vector<std::u16string>& selectedPaths) {
    std::vector<LXSLToolStep> steps;
    if (tool.m_Type != CTool::XSL)
        return steps;
    const CToolArgumentsExpander expander(selectedPaths);
    // One step per selected path, with m_Arguments as the input pattern and m_XSLOutput as the
    // output pattern, both without quotes; an empty selection gives no steps.
    for (std::size_t i = 0; i < selectedPaths.size(); ++i) {
        const int index = static_cast<int>(i);
        steps.push_back(
            {expander.ExpandPath(tool.m_Arguments, index), expander.ExpandPath(tool.m_XSLOutput, index)});
    }
    return steps;
}

std::u16string ToolOutputLabel(const CTool& tool) {
    // An empty Title falls back to Command, which may itself be empty.
    return u"Output of " + (tool.m_Title.empty() ? tool.m_Command : tool.m_Title);
}

std::u16string CollectToolOutput(const std::vector<std::vector<std::u16string>>& runs,
                                 const std::atomic<bool>& stop) {
    std::string joined;
    for (const auto& argv : runs) {
        // stop is checked before each run and is also handed to RunProcess as its cancel flag, so
        // a run already started can be ended.
        if (stop)
            break;
        qv::RunProcessOptions options;
        options.wait = true;
        options.cancel = &stop;
        options.reportStartFailure = false;
        std::unique_ptr<char[]> output;
        std::size_t size = 0;
        // Output is kept as raw bytes and decoded once at the end from the whole joined text; a
        // run that leaves no buffer adds nothing.
        qv::RunProcess(argv, output, options, &size);
        if (output)
            joined.append(output.get(), size);
    }
    return qv::Utf8ToUtf16(joined);
}

void StartToolRuns(const std::vector<std::vector<std::u16string>>& runs) {
    for (const auto& argv : runs) {
        qv::RunProcessOptions options;
        // Neither awaited nor kept attached; the output buffer is only there for the call and is
        // never read.
        options.wait = false;
        options.detach = true;
        std::unique_ptr<char[]> output;
        qv::RunProcess(argv, output, options);
    }
}
