// The rows each feature declares for the command table, in its own file; GetCommandTable joins
// them in the order listed in AppCommands.cpp. A menu shows its rows in that order (each
// feature's rows in their own order), so a feature's rows follow those of the features before
// it in the list.
#pragma once

#include <span>

#include "app/core/AppCommands.h"

std::span<const LCommandInfo> FileCommandRows();
std::span<const LCommandInfo> EditCommandRows();
std::span<const LCommandInfo> WindowCommandRows();
std::span<const LCommandInfo> CheckCommandRows();
std::span<const LCommandInfo> CertificateCommandRows();
std::span<const LCommandInfo> ViewCommandRows();
std::span<const LCommandInfo> ExplorerCommandRows();
std::span<const LCommandInfo> HelpLinkCommandRows();
std::span<const LCommandInfo> FindCommandRows();
std::span<const LCommandInfo> XMLCommandRows();
std::span<const LCommandInfo> GridCommandRows();
std::span<const LCommandInfo> SchemaToolCommandRows();
std::span<const LCommandInfo> EngineCommandRows();
std::span<const LCommandInfo> LargeFileViewerCommandRows();
std::span<const LCommandInfo> SignatureCommandRows();
std::span<const LCommandInfo> ConversionCommandRows();
std::span<const LCommandInfo> JSONSchemaViewCommandRows();
std::span<const LCommandInfo> ExplorerFileCommandRows();
std::span<const LCommandInfo> HelpCommandRows();
std::span<const LCommandInfo> OptionsCommandRows();
std::span<const LCommandInfo> ToolbarCommandRows();
std::span<const LCommandInfo> EntryHelperCommandRows();
