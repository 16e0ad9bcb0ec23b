// Validation stylesheets made from Schematron schemas, kept between runs in the user's cache
// folder, so that a run with an unchanged schema skips the pre-process steps and the skeleton.
// An entry belongs to a key (what the making depends on besides files: the XSLT engine and its
// version, the settings that choose the steps and the skeleton, the schema's path or text) and
// lists every file the making read (schema, included parts, stylesheets with their modules)
// with a digest of its content, or that it was missing. It serves only while every one of those
// files has that content; a file that changed while (or just before) it was read is never kept.
// Entries are private (a folder of mode 0700, files of 0600), replaced whole, checked by a
// digest of their own (a damaged one is ignored and made again), and the folder keeps the most
// recently used ones within a bound of count and bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class LSchematronStylesheetCache {
public:
    static constexpr std::size_t kMaxEntries = 64;
    static constexpr std::size_t kMaxBytes = 32u * 1024u * 1024u;
    using Clock = std::chrono::system_clock;
    // A file whose change time lies this close before the making began may have changed while it
    // was read (file times are coarse, on some file systems whole seconds).
    static constexpr std::chrono::nanoseconds kChangeMargin = std::chrono::seconds(3);

    // folder: where the entries are; empty: nothing is kept.
    explicit LSchematronStylesheetCache(std::string folder = DefaultFolder(),
                                        std::size_t maxEntries = kMaxEntries,
                                        std::size_t maxBytes = kMaxBytes,
                                        std::chrono::nanoseconds changeMargin = kChangeMargin);

    // $QV_SCHEMATRON_CACHE when it is an absolute path, none when it is "0", else
    // $XDG_CACHE_HOME/Ostrelin/schematron. No trailing '/'.
    static std::string DefaultFolder();
    const std::string& GetFolder() const { return m_folder; }

    // The stylesheet of the key when its entry is whole and every file it lists is as it was;
    // files (when given) gets those files' paths.
    bool Find(const std::string& key, std::u16string& stylesheet,
              std::vector<std::string>* files = nullptr) const;
    // Keeps a stylesheet made, from started on, by reading the files (absolute paths). Nothing is
    // kept when a file changed since shortly before started, or cannot be read.
    void Store(const std::string& key, const std::vector<std::u16string>& files,
               const std::u16string& stylesheet, Clock::time_point started) const;

private:
    std::string EntryPath(const std::string& key) const;
    void Prune() const;

    std::string m_folder;
    std::size_t m_maxEntries;
    std::size_t m_maxBytes;
    std::chrono::nanoseconds m_changeMargin;
};
