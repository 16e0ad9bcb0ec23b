/*
 * Reads, writes and checks the main window's saved rectangle, maximised flag and pane layout.
 * ParseWindowRect and FormatWindowRect convert between a rectangle and its "x,y,width,height"
 * text. LoadWindowState and SaveWindowState move that text, the flag and the layout through the
 * workspace registry key. PlaceOnDisplays then keeps a loaded rectangle only when its top strip
 * can be reached on some display, and otherwise centres it on the first one.
 */
#include "app/core/LWindowState.h"

#include <algorithm>
#include <charconv>

#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"

namespace {

// How much of the window must lie on a display to be reachable with the mouse.
constexpr int kVisibleWidth = 48;
constexpr int kVisibleHeight = 24;

// Intersects the window's top strip (kVisibleHeight rows) with the display. The strip needs 48
// columns on the display, or the whole width for a narrower window. Example: a window at x=-100,
// width 120, on a display at x=0, width 1920, gives left 0 and right 20; 20 is less than 48, so it
// fails.
bool Overlaps(const LWindowRect& rect, const LWindowRect& display) {
    const int left = std::max(rect.x, display.x);
    const int right = std::min(rect.x + rect.width, display.x + display.width);
    const int top = std::max(rect.y, display.y);
    // The title bar is the top of the window: it must be on the display.
    const int bottom = std::min(rect.y + kVisibleHeight, display.y + display.height);
    return right - left >= std::min(kVisibleWidth, rect.width) && bottom - top >= kVisibleHeight &&
           rect.y >= display.y;
}

} // namespace

// Reads four ints with std::from_chars, each separated by exactly one comma; spaces are not
// skipped. A leading minus is accepted, so x and y may be negative. A value beyond int's range
// makes from_chars report an error, and the parse fails.
std::optional<LWindowRect> ParseWindowRect(std::u16string_view text) {
    const std::string utf8 = qv::Utf16ToUtf8(text);
    int values[4] = {};
    const char* p = utf8.data();
    const char* end = utf8.data() + utf8.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != ',')
                return std::nullopt;
            ++p;
        }
        const auto [next, error] = std::from_chars(p, end, values[i]);
        if (error != std::errc())
            return std::nullopt;
        p = next;
    }
    // Trailing characters, such as "1,2,3,4,", make the text unreadable; so does a zero or
    // negative size. "10,20,800,600" gives {10, 20, 800, 600}.
    if (p != end || values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return LWindowRect{values[0], values[1], values[2], values[3]};
}

// Gives the text ParseWindowRect reads back, for any rectangle with a positive size.
std::u16string FormatWindowRect(const LWindowRect& rect) {
    return qv::Utf8ToUtf16(std::to_string(rect.x) + ',' + std::to_string(rect.y) + ',' +
                           std::to_string(rect.width) + ',' + std::to_string(rect.height));
}

// With no display overlapping, the window is clamped to the first display's size and centred on
// it. Example: {3000, 100, 800, 600} with a single display {0, 0, 1920, 1080} becomes {560, 240,
// 800, 600}. A window larger than the display gets the display's size and its origin.
LWindowRect PlaceOnDisplays(const LWindowRect& rect, const std::vector<LWindowRect>& displays) {
    if (displays.empty())
        return rect;
    for (const LWindowRect& display : displays)
        if (Overlaps(rect, display))
            return rect;
    const LWindowRect& first = displays.front();
    LWindowRect placed = rect;
    placed.width = std::min(rect.width, first.width);
    placed.height = std::min(rect.height, first.height);
    placed.x = first.x + (first.width - placed.width) / 2;
    placed.y = first.y + (first.height - placed.height) / 2;
    return placed;
}

void LoadWindowState(qv::RegistryStore& store, LWindowState& state) {
    qv::RegistryKey key;
    if (!key.Open(store, kWorkspaceRegistryKey))
        return;
    std::u16string text;
    if (ReadRegistryString(key, u"WindowRect", text))
        if (auto rect = ParseWindowRect(text))
            state.rect = rect;
    ReadRegistryBool(key, u"Maximized", state.maximized);
    ReadRegistryString(key, u"Perspective", state.perspective);
}

bool SaveWindowState(qv::RegistryStore& store, const LWindowState& state) {
    // One write of the hive for the three values.
    return store.Batch([&] {
        qv::RegistryKey key;
        if (!key.Create(store, kWorkspaceRegistryKey))
            return false;
        // Without a rectangle, no WindowRect write is made, so any value already under the key
        // stays. The first failing write returns false and skips the writes after it.
        if (state.rect && !WriteRegistryString(key, u"WindowRect", FormatWindowRect(*state.rect)))
            return false;
        return WriteRegistryDword(key, u"Maximized", state.maximized ? 1 : 0) &&
               WriteRegistryString(key, u"Perspective", state.perspective);
    });
}
