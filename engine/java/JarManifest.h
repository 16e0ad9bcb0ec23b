// The Class-Path of a jar's manifest, read without a VM: the class-data archive must know every
// jar the VM will load classes from, and the VM's archive check resolves a manifest's absolute
// entries (as Debian's jars have them) against the jar's folder, so it never archives their classes.
#pragma once
#include <string>
#include <vector>

// The entries of the jar's manifest Class-Path, resolved as the VM's class loader resolves them
// (relative to the jar's folder; absolute paths and file: URLs as they are; %-escapes decoded);
// entries of another scheme are dropped. Empty when the file is no zip or has no such attribute.
std::vector<std::string> JarManifestClassPath(const std::string& jarPath);

// The value of the main section's Class-Path attribute in a manifest's text (continuation lines
// joined); empty when there is none.
std::string ManifestClassPathValue(const std::string& manifest);
