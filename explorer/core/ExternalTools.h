// The user's external tools: programs or XSL transformations run on the files selected in the
// File Explorer, each a button under the list and an entry of the "Run with Tool..." menu. The
// list is kept in the registry as the sub-keys Tool00, Tool01, ... of Software\Tolvane\Tools.
//
// A command tool starts Command as argv[0] with its Arguments split into arguments first and
// the placeholders filled in each argument afterwards, so a path never becomes more than one
// argument and nothing in it is read as a placeholder or by a shell.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grid/core/CommandIds.h"
#include "platform/RegistryKey.h"

inline constexpr std::u16string_view kToolsRegistryKey = u"Software\\Tolvane\\Tools";

class CTool {
public:
    enum Type : std::int32_t { Command = 0, XSL = 1 };

    // Writes the eleven values into the key.
    bool SaveToRegistry(const qv::RegistryKey& key) const;
    // Missing values leave the fields as they are.
    void LoadFromRegistry(const qv::RegistryKey& key);

    bool operator==(const CTool&) const = default;

    std::u16string m_Title;
    std::u16string m_Command;
    std::u16string m_XSL;
    std::u16string m_XSLOutput;
    std::int32_t m_Type = Command; // other values run nothing
    std::u16string m_Arguments;    // an XSL tool's input document pattern
    std::u16string m_IconFile;
    std::int32_t m_IconIndex = 0;
    bool m_ShowAsBtn = true;
    bool m_ShowInMenu = true;
    bool m_ShowOutput = false;
};

class CToolsCollection {
public:
    CToolsCollection() = default;
    CToolsCollection(const CToolsCollection&) = default;
    CToolsCollection& operator=(const CToolsCollection&) = default;
    virtual ~CToolsCollection() = default;

    // Empties the list, then reads Tool00, Tool01, ... up to the first one missing.
    void LoadFromRegistry(const qv::RegistryKey& key);
    // Writes every tool anew under consecutive names (a tool whose key cannot be made is skipped
    // without using up a number) and deletes the sub-keys of a longer older list; one change of
    // the registry file. False when it could not be written.
    bool SaveToRegistry(const qv::RegistryKey& key) const;

    std::vector<CTool> m_list;
};

// "Tool%02d".
std::u16string ToolSubKeyName(std::size_t n);
// The current user's tools under kToolsRegistryKey; without that key an empty list and false.
bool LoadToolsList(CToolsCollection& tools, qv::RegistryStore* store = nullptr);
bool SaveToolsList(const CToolsCollection& tools, qv::RegistryStore* store = nullptr);

// One entry of the "Run with Tool..." submenu: the tools shown in the menu, in order, numbered
// from kFirstToolMenuCommand (at most 80 of them).
struct LToolMenuItem {
    int commandId;
    std::u16string text;
    std::size_t toolIndex; // in the collection
};
std::vector<LToolMenuItem> GetToolMenuItems(const CToolsCollection& tools);
// The tool a menu command runs; null outside the range or beyond the tools in the menu.
const CTool* FindMenuTool(const CToolsCollection& tools, int commandId);
// The tools shown as buttons, in order: button n (id kFirstToolButton + n) runs entry n; only
// the first 38 have a command.
std::vector<std::size_t> GetToolButtonIndexes(const CToolsCollection& tools);
const CTool* FindButtonTool(const CToolsCollection& tools, int commandId);

// Fills the placeholders from a copy of the explorer's selection (the paths of the selected
// rows that have a record, in row order); index -1 stands for the first selected item.
class CToolArgumentsExpander {
public:
    explicit CToolArgumentsExpander(std::vector<std::u16string> selectedPaths);
    virtual ~CToolArgumentsExpander() = default;

    // Every placeholder of text filled in one left-to-right pass (a filled-in path is never read
    // again); "$(AllSelectedPaths)" gives each path in double quotes, separated by one blank.
    std::u16string Expand(std::u16string_view text, int index) const;
    static bool UsesAllSelectedPaths(std::u16string_view text);
    // The same for a path pattern (an XSL tool's input and output): the paths without quotes.
    std::u16string ExpandPath(std::u16string_view text, int index) const;
    // The arguments of one run: the pattern split as a command line, then each argument
    // expanded; an argument that is exactly "$(AllSelectedPaths)" gives one argument per path,
    // elsewhere in an argument the paths are joined by a blank.
    std::vector<std::u16string> ExpandArguments(std::u16string_view arguments, int index) const;

    std::u16string GetSelectedPath(int index) const;
    // The folder part of that path, without its trailing separator ("/" for a file in "/"); a
    // path without a separator is its own folder.
    std::u16string GetSelectedFolder(int index) const;
    std::u16string GetSelectedFileName(int index) const;
    std::u16string GetSelectedFileTitle(int index) const;

private:
    std::u16string ExpandToken(std::u16string_view text, int index, bool quotePaths) const;

    std::vector<std::u16string> m_paths;
};

// The argument vectors a command tool starts for a selection: one run with every path when its
// Arguments use "$(AllSelectedPaths)", else one per selected path. Nothing without a selection,
// without a Command, or for a tool that is not a command tool.
std::vector<std::vector<std::u16string>>
PlanCommandToolRuns(const CTool& tool, const std::vector<std::u16string>& selectedPaths);

// One transformation of an XSL tool: input and output per selected path.
struct LXSLToolStep {
    std::u16string input;
    std::u16string output;
};
std::vector<LXSLToolStep> PlanXSLToolRuns(const CTool& tool,
                                          const std::vector<std::u16string>& selectedPaths);

// The output window's label: "Output of " and the tool's Title, or its Command without one.
std::u16string ToolOutputLabel(const CTool& tool);

// A command tool with ShowOutput: its runs one after the other, each awaited, and what each
// wrote (standard output and error, read as UTF-8) joined whole in run order. A program that
// cannot start adds "Unable to execute: ..." in its place. Once stop is set the running
// program's process group is ended and the runs after it are left out. For a job's thread.
std::u16string CollectToolOutput(const std::vector<std::vector<std::u16string>>& runs,
                                 const std::atomic<bool>& stop);
// Without ShowOutput: each run is started and left to itself; one that cannot start is told
// through the UI hooks.
void StartToolRuns(const std::vector<std::vector<std::u16string>>& runs);
