// What the main window is made of, shared by the window and the decisions that act on the
// selected page: the title, the page tabs in order with their window ids and labels, and the
// status bar's fields.
#pragma once

#include <array>
#include <string_view>

#include "app/core/AppCommands.h"

inline constexpr std::u16string_view kMainWindowTitle = u"XML Ostrelin";
// The status text when nothing is going on.
inline constexpr std::u16string_view kIdleStatusText = u"Ready";

// Pages of the main tab control (id 131), in order; commands act on the selected one.
enum class LMainTabPage { FileExplorer = 0, Reports = 1, LargeFileViewer = 2, Editor = 3 };
inline constexpr int kMainTabControlId = 131;

struct LMainTabPageInfo {
    LMainTabPage page;
    int windowId;
    std::u16string_view label;
};
inline constexpr std::array<LMainTabPageInfo, 4> kMainTabPages = {{
    {LMainTabPage::FileExplorer, 255, u"File Explorer"},
    {LMainTabPage::Reports, 144, u"Reports"},
    {LMainTabPage::LargeFileViewer, 248, u"Large File Viewer"},
    {LMainTabPage::Editor, 256, u"Editor"},
}};

// Status bar fields: 0 messages, 1 progress, 2 the caret position (fixed width: at least this,
// and as wide as the sample needs in the bar's font, so that a large file's 10-digit line
// numbers fit).
inline constexpr int kStatusFieldCount = 3;
inline constexpr int kStatusCaretFieldWidth = 180;
inline constexpr char kStatusCaretFieldSample[] = "Ln 0000000000   Col 000000   Ch 000000";

// The docked panes. Two groups share a tabbed pane each: XPath Evaluator with Results at the
// bottom, Find and Replace with Quick Associations to their right; Preview stands alone at the
// right. The View menu's toggle of a pane has the pane's id.
enum class LPane { Results, FindReplace, QuickAssoc, XPath, Preview };
enum class LPaneGroup { Bottom, BottomRight, Right };

struct LPaneInfo {
    LPane pane;
    int windowId;
    std::u16string_view caption;
    LPaneGroup group;
};
// In the order of their tabs within a group.
inline constexpr std::array<LPaneInfo, 5> kPanes = {{
    {LPane::XPath, cmd::kViewXPathPane, u"XPath Evaluator", LPaneGroup::Bottom},
    {LPane::Results, cmd::kViewResultsPane, u"Results", LPaneGroup::Bottom},
    {LPane::FindReplace, cmd::kViewFindReplacePane, u"Find and Replace", LPaneGroup::BottomRight},
    {LPane::QuickAssoc, cmd::kViewQuickAssocPane, u"Quick Associations", LPaneGroup::BottomRight},
    {LPane::Preview, cmd::kViewPreviewPane, u"Preview", LPaneGroup::Right},
}};

inline constexpr std::u16string_view kMainToolbarTitle = u"Main";
inline constexpr std::u16string_view kCertificatesToolbarTitle = u"Certificates";
