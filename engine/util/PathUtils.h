// Path texts, the user's folders, file operations and file dialogs. Paths are POSIX ('/'
// separators, case-sensitive); '\' in paths read from old settings is accepted as a separator.
// An empty view stands for "no path".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AbsolutePath.h"
#include "platform/UiHooks.h"

// Returns the file-name part; folder gets the folder part with its trailing separator.
std::u16string SplitPath(std::u16string_view path, std::u16string& folder);
std::u16string CombinePath(std::u16string_view folder, std::u16string_view name);
// Returns the path before its last '.'; extension gets the text after it.
std::u16string SplitExtension(std::u16string_view path, std::u16string& extension);
std::u16string RemoveExtension(std::u16string_view path);
std::u16string GetParentFolder(std::u16string_view path);
bool HasFileExtension(std::u16string_view path, std::u16string_view extension);
using qv::IsRelativePath;
std::u16string ResolveRelativePath(std::u16string_view baseFolder, std::u16string_view path);
void NormalizePath(std::u16string& text, bool lowerCase);
void ParseExtensionList(std::u16string& text, std::vector<std::u16string>& list);
std::u16string FormatFileSize(std::int64_t bytes);

// Folders (with a trailing '/', but GetDocumentsFolder).
std::u16string GetTempFolder();
std::u16string GetAppDataFolder(std::u16string_view subfolder);
std::u16string GetDocumentsFolder();

bool PathExists(std::u16string_view path);
// Deletes a file or a folder with its contents (a link, not what it points to). True when the
// path is gone afterwards; a relative path is never deleted and gives false.
bool DeletePathSilently(std::u16string_view path);
bool OpenWithDefaultVerb(std::u16string_view path);
// Negative timeout: wait without limit.
bool WaitForFolderChange(std::u16string_view folder, bool subtree, int timeoutMs);

// File dialogs, shown through the installed UI hooks.
bool ShowOpenFileDialog(std::u16string& path, const std::u16string& title,
                        const std::vector<std::u16string>& filterNames,
                        const std::vector<std::u16string>& filterPatterns, bool fileMustExist = true,
                        bool pathMustExist = true);
bool ShowSaveFileDialog(std::u16string& path, const std::u16string& title,
                        const std::vector<std::u16string>& filterNames,
                        const std::vector<std::u16string>& filterPatterns,
                        const std::u16string& defaultExtension, bool pathMustExist = true);
