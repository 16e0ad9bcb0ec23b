// The main window's size, place, maximised state and pane layout, kept between runs under
// Software\Tolvane\Workspace of the current user: "WindowRect" ("x,y,width,height"),
// "Maximized" (DWORD) and "Perspective" (the docking layout as the window writes it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
class RegistryStore;
}

inline constexpr std::u16string_view kWorkspaceRegistryKey = u"Software\\Tolvane\\Workspace";

struct LWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const LWindowRect&) const = default;
};

struct LWindowState {
    std::optional<LWindowRect> rect;
    bool maximized = false;
    std::u16string perspective;
};

// "x,y,width,height" with a positive width and height; none for anything else.
std::optional<LWindowRect> ParseWindowRect(std::u16string_view text);
std::u16string FormatWindowRect(const LWindowRect& rect);

// The rectangle as it may be shown on the displays: unchanged when a good part of it (its
// title bar's height and a small width) lies on one of them; otherwise moved onto the first
// display, shrunk to fit it. Unchanged without displays.
LWindowRect PlaceOnDisplays(const LWindowRect& rect, const std::vector<LWindowRect>& displays);

// Missing or unreadable values are left as they are in state.
void LoadWindowState(qv::RegistryStore& store, LWindowState& state);
bool SaveWindowState(qv::RegistryStore& store, const LWindowState& state);
