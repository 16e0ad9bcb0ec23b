// A class-data archive for the process's Java VM: the classes a run loaded (Saxon's among them),
// parsed, verified and laid out by the VM itself, so that later VMs map them instead of loading
// them again. One archive per Java runtime and class path, kept in the user's cache folder. The
// first run without one has the VM write it when it ends; it is put in place only once complete.
// Everything here may fail: the VM then starts without an archive, which costs time only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/LeftoverFiles.h"

// Where archives are kept: $QV_JAVA_CLASS_CACHE when it is an absolute path, none when it is "0"
// (switched off), else $XDG_CACHE_HOME/Ostrelin/java-classes. No trailing '/'.
std::string JavaClassArchiveFolder();

// The archive's key: a hash of the runtime library and of every class path entry, each with its
// size, modification time and inode, so a changed runtime or jar gets an archive of its own. The
// archive is the file "<key>-<size>-<digest>.jsa": the VM would map a shorter file beyond its end,
// and a damaged one as it is (a file whose digest differs is removed and written anew).
std::string JavaClassArchiveKey(const std::string& library, const std::vector<std::string>& classPath);

// The digest of an archive file's bytes as its name gives it (16 hex digits); empty when the
// file cannot be read.
std::string JavaClassArchiveDigest(const std::string& path);

struct LJavaClassArchivePlan {
    std::vector<std::string> options; // for the VM; empty: no archive this run
    std::string archivePath;          // the archive used; while writing, the folder and key
    std::string dumpPath;             // where the VM writes it at its end (this run writes)
    // The part file's entry in the leftover ledger, held until FinishJavaClassArchive: a killed
    // run's part is removed by a later start.
    std::shared_ptr<qv::LeftoverRecord> partRecord;
};

// What this VM does: map the archive when there is one, else write it at its end (when the
// runtime can, the folder is writable and has room). Nothing for runtimes before 13, an unknown
// version, a class path with a folder on it, or a folder that cannot be made.
LJavaClassArchivePlan PlanJavaClassArchive(const std::string& folder, const std::string& library,
                                           const std::string& version,
                                           const std::vector<std::string>& classPath);

// After the VM was destroyed: puts a complete written archive in place (or removes what was left)
// and prunes the folder to the newest archives.
void FinishJavaClassArchive(const LJavaClassArchivePlan& plan);
