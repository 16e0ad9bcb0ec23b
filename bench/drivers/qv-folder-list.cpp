// qv-folder-list [--recurse] [--hidden] [--xml-info] [--sort COLUMN]... [--dir-xml names|relative] FOLDER
// Lists a folder as the File Explorer does (the listing job on its own thread) and prints the
// rows as the list shows them: a heading line, then one line per row with the 14 columns
// separated by tabs ("Valid" and "Signature" as words). --xml-info reads every file's XML
// information first (the reader job). --sort acts as a click on the column's header (its
// number or heading; each --sort is one click). --dir-xml writes the directory-structure XML
// instead: names (a tree of file names) or relative (one flat list of relative paths).
// Exit 0 when the folder was listed to its end, 1 when it (or a sub-folder) could not be, 2 on
// bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/xml/LXercesPlatform.h"
#include "explorer/core/LExplorerListModel.h"
#include "explorer/core/LFolderListingJob.h"
#include "explorer/core/LXMLInfoReaderJob.h"
#include "platform/AbsolutePath.h"
#include "platform/CaseFold.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

const char* ImageWord(int image) {
    switch (image) {
    case explorer_image::kValid:
        return "valid";
    case explorer_image::kInvalid:
        return "invalid";
    case explorer_image::kWellFormed:
        return "well-formed";
    case explorer_image::kNotWellFormed:
        return "not-well-formed";
    case explorer_image::kNoResults:
        return "unchecked";
    case explorer_image::kSignatureNotVerified:
        return "signed";
    case explorer_image::kSignatureValid:
        return "signature-valid";
    case explorer_image::kSignatureInvalid:
        return "signature-invalid";
    case explorer_image::kRulesWarnings:
        return "warnings";
    default:
        return "";
    }
}

int ColumnOf(const std::string& name) {
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
        const int column = std::atoi(name.c_str());
        return column < kExplorerColumnCount ? column : -1;
    }
    for (int column = 0; column < kExplorerColumnCount; ++column)
        if (qv::EqualsIgnoringCase(kExplorerColumns[column].m_heading, qv::U16(name)))
            return column;
    return -1;
}

int Usage() {
    std::fprintf(stderr, "usage: qv-folder-list [--recurse] [--hidden] [--xml-info] [--sort COLUMN]... "
                         "[--dir-xml names|relative] FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    LFolderListingOptions options;
    bool xmlInfo = false;
    std::string dirXml;
    std::vector<int> sortClicks;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--recurse") {
            options.m_recurse = true;
        } else if (arg == "--hidden") {
            options.m_includeHidden = true;
        } else if (arg == "--xml-info") {
            xmlInfo = true;
        } else if (arg == "--sort" && i + 1 < argc) {
            const int column = ColumnOf(argv[++i]);
            if (column < 0) {
                std::fprintf(stderr, "qv-folder-list: no column %s\n", argv[i]);
                return 2;
            }
            sortClicks.push_back(column);
        } else if (arg == "--dir-xml" && i + 1 < argc) {
            dirXml = argv[++i];
            if (dirXml != "names" && dirXml != "relative")
                return Usage();
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "qv-folder-list: unknown option %s\n", arg.c_str());
            return 2;
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return Usage();
        }
    }
    if (folder.empty())
        return Usage();
    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-folder-list: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    options.m_folder = qv::AbsolutePath(qv::NativeToPath(folder));
    // The tree export keeps each folder's records below its record.
    options.m_flat = dirXml != "names";

    // No one to notify: this thread just waits for the job's end.
    LFolderListingJob listing(options, nullptr);
    if (!listing.Start()) {
        std::fprintf(stderr, "qv-folder-list: the listing could not be started\n");
        return 1;
    }
    const std::unique_ptr<WSFileStorage> storage = listing.TakeStorage();
    const LFolderListingOutcome& outcome = listing.GetOutcome();
    int rc = 0;
    if (!outcome.m_error.empty()) {
        std::fprintf(stderr, "qv-folder-list: %s\n", qv::U8(outcome.m_error).c_str());
        rc = 1;
    }
    for (const std::u16string& skipped : outcome.m_skipped) {
        std::fprintf(stderr, "qv-folder-list: skipped %s\n", qv::U8(skipped).c_str());
        rc = 1;
    }
    if (!storage)
        return 1;

    if (!dirXml.empty()) {
        std::string text;
        std::u16string error;
        if (!storage->WriteXMLDocument(dirXml == "names", text, error)) {
            std::fprintf(stderr, "qv-folder-list: %s\n", qv::U8(error).c_str());
            return 1;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return rc;
    }

    LExplorerListModel model;
    model.SetFlat(options.m_recurse);
    model.FillFromStorage(*storage);
    if (xmlInfo) {
        LXMLInfoReaderJob reader(model.BuildReaderSnapshot(), u"quorvin_schematron", nullptr);
        model.SetCurrentReader(reader.GetId());
        if (reader.Start()) {
            reader.WaitForEnd(std::chrono::milliseconds(-1));
            for (LXMLInfoResult& result : reader.TakeResults())
                model.SetItemXMLInfo(result.m_recordId, std::move(result.m_info), reader.GetId());
        }
    }
    for (int column : sortClicks)
        model.SortByKey(column, false);

    std::string out;
    for (int column = 0; column < kExplorerColumnCount; ++column) {
        out += column ? "\t" : "# ";
        out += qv::U8(kExplorerColumns[column].m_heading);
    }
    out += '\n';
    for (std::size_t row = 0; row < model.GetRowCount(); ++row) {
        for (int column = 0; column < kExplorerColumnCount; ++column) {
            if (column)
                out += '\t';
            if (column == 1 || column == 13)
                out += ImageWord(model.GetCellImage(row, column));
            else
                out += qv::U8(model.GetCellText(row, column));
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return rc;
}
