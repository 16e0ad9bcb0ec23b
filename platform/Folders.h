// The user's and the program's folders. Paths come back as UTF-16 text; folders end with '/'
// unless a function says otherwise.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The product folder below the data and configuration folders.
inline constexpr std::u16string_view kProductFolderName = u"Ostrelin";

// $HOME, or the password database's home folder when HOME is unset; no trailing '/'.
std::string HomeDirectory();
// $XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or ~/.local/share, $XDG_CACHE_HOME or ~/.cache;
// relative values are ignored as the XDG rules say. No trailing '/'.
std::string XdgConfigHome();
std::string XdgDataHome();
std::string XdgCacheHome();
// $XDG_STATE_HOME or ~/.local/state (state that outlives a run but is no user data).
std::string XdgStateHome();

// Creates a folder and its missing parents; folders it creates get mode 0700. True when the
// path is a folder afterwards.
bool CreatePrivateFolders(const std::string& path);

// $XDG_DATA_HOME/Ostrelin/, created 0700 when missing.
std::u16string DataFolder();
// $XDG_CONFIG_HOME/Ostrelin/, created 0700 when missing: the registry store's files.
std::u16string ConfigFolder();
// <prefix>/share/quorvin/ for the executable <prefix>/bin/<name>, found from /proc/self/exe;
// the build tree has the same layout. QV_PROGRAM_DIR overrides it.
std::u16string ProgramFolder();
// A private per-user temporary folder (mode 0700, owned by the user, not a symlink):
// $TMPDIR/quorvin-<uid>/ (or /tmp), else $XDG_RUNTIME_DIR/quorvin/, else a fresh mkdtemp folder.
std::u16string TempFolder();
// The XDG documents folder (user-dirs.dirs) when it exists, else the home folder; no trailing '/'.
std::u16string DocumentsFolder();

} // namespace qv
