// The Java runtime chosen on the Options sheet is read as a file, never loaded: loading a
// library runs its initialisers, and a process can hold only one Java VM anyway.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/OptionsSheet.h"
#include "engine/java/LJavaRuntime.h"
#include "platform/Utf.h"

namespace {

// Owns a read-only descriptor that O_CLOEXEC keeps out of child processes; copying is deleted so
// it is closed exactly once.
class File {
public:
    explicit File(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (m_fd >= 0)
            close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool ok() const { return m_fd >= 0; }
    // Gives 0 when fstat fails, so every later non-empty Read fails.
    std::uint64_t Size() const {
        struct stat st {};
        return fstat(m_fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    // Exactly length bytes at offset, inside the file.
    bool Read(std::uint64_t offset, void* buffer, std::uint64_t length) const {
        // Written as length > m_size - offset so offset + length cannot overflow; m_size is 0
        // until SetSize, so any non-empty read before it fails.
        if (offset > m_size || length > m_size - offset)
            return false;
        auto* out = static_cast<char*>(buffer);
        // pread may return fewer bytes than asked, so the loop goes on; 0 at end of file or -1
        // ends it with false instead of looping forever.
        while (length > 0) {
            const ssize_t n = pread(m_fd, out, length, static_cast<off_t>(offset));
            if (n <= 0)
                return false;
            out += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::uint64_t>(n);
        }
        return true;
    }
    void SetSize(std::uint64_t size) { m_size = size; }

private:
    int m_fd;
    std::uint64_t m_size = 0;
};

// 256 MiB, a cap on the symbol and string tables so a corrupt size cannot make the vectors below
// huge.
constexpr std::uint64_t kMaxSectionSize = 256u << 20;

// Whether the dynamic symbol table names a defined function JNI_CreateJavaVM.
bool ExportsCreateJavaVm(const File& file, const Elf64_Ehdr& header, std::u16string& error) {
    // The table is read as a plain array of Elf64_Shdr, so its entry size must match.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0) {
        error = u"The file has no section table.";
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.Read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
        error = u"The file's section table cannot be read.";
        return false;
    }
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_entsize != sizeof(Elf64_Sym))
            continue;
        // A broken table ends the search with error still empty, which yields the "no table of
        // dynamic symbols" message below.
        if (section.sh_link >= sections.size() || section.sh_size > kMaxSectionSize)
            break;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (strings.sh_size > kMaxSectionSize)
            break;
        // A size that is not a multiple of the entry size drops the trailing partial entry.
        std::vector<Elf64_Sym> symbols(section.sh_size / sizeof(Elf64_Sym));
        // One extra zero byte ends the last name inside the buffer even when the table lacks its
        // own terminator.
        std::vector<char> names(strings.sh_size + 1, '\0');
        if (!file.Read(section.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym)) ||
            !file.Read(strings.sh_offset, names.data(), strings.sh_size))
            break;
        for (const Elf64_Sym& symbol : symbols) {
            // Names past the table, undefined (imported) symbols and non-functions are skipped.
            if (symbol.st_name >= strings.sh_size || symbol.st_shndx == SHN_UNDEF ||
                ELF64_ST_TYPE(symbol.st_info) != STT_FUNC)
                continue;
            if (std::strcmp(names.data() + symbol.st_name, "JNI_CreateJavaVM") == 0)
                return true;
        }
        // Only the first well-formed dynamic symbol table is searched.
        error = u"The library does not export JNI_CreateJavaVM: it is not a Java VM library.";
        return false;
    }
    if (error.empty())
        error = u"The file has no table of dynamic symbols.";
    return false;
}

} // namespace

// On failure error holds a one-sentence reason; library keeps whatever FindJvmLibrary returned.
bool CheckJavaLibrary(std::u16string_view path, std::u16string& library, std::u16string& error) {
    error.clear();
    library = FindJvmLibrary(path);
    if (library.empty()) {
        error = u"There is no libjvm.so at this place.";
        return false;
    }
    File file(qv::Utf16ToUtf8(library));
    if (!file.ok()) {
        error = u"The file cannot be read.";
        return false;
    }
    // Must come before the first Read, which otherwise fails its bounds check.
    file.SetSize(file.Size());
    Elf64_Ehdr header{};
    if (!file.Read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        error = u"The file is not a shared library.";
        return false;
    }
    // Requires 64-bit little-endian; the machine type is checked only in x86-64 and AArch64
    // builds, and other builds accept any.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
#if defined(__x86_64__)
        || header.e_machine != EM_X86_64
#elif defined(__aarch64__)
        || header.e_machine != EM_AARCH64
#endif
    ) {
        error = u"The library is not built for this machine (64-bit).";
        return false;
    }
    // Executables and relocatable objects are refused; only shared objects pass.
    if (header.e_type != ET_DYN) {
        error = u"The file is not a shared library.";
        return false;
    }
    return ExportsCreateJavaVm(file, header, error);
}
