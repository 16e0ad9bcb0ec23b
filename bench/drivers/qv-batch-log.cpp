// qv-batch-log [--xinclude] [--omit-time] [--omit-results] [--xmldate] [--limit N] LOG FILE...:
// checks the well-formedness of each file as one well_formed_check unit without folder and
// writes the batch log to LOG as a batch run does: an intermediate save after entries 1, 21,
// 41, ..., then the final write. Each file is logged with its path as given. Exit 0 when the log
// (and its side files) were written, 1 when not (the reason on stderr), 2 on bad usage or when
// the parser cannot start.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include "engine/batch/LBatchLog.h"
#include "engine/batch/LBatchUnit.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-batch-log [--xinclude] [--omit-time] [--omit-results] [--xmldate] "
                         "[--limit N] LOG FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    bool xinclude = false, omitTime = false, omitResults = false, xmlDate = false;
    // Stays -1 when --limit is not given; atoi turns text that is not a number into 0, and no
    // range is checked.
    std::int32_t limit = -1;
    std::vector<std::u16string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--xinclude")
            xinclude = true;
        else if (arg == "--omit-time")
            omitTime = true;
        else if (arg == "--omit-results")
            omitResults = true;
        else if (arg == "--xmldate")
            xmlDate = true;
        else if (arg == "--limit" && i + 1 < argc)
            limit = std::atoi(argv[++i]);
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            paths.push_back(qv::NativeToPath(arg));
    }
    // At least the log path and one file to check are needed; the first positional argument is
    // always the log.
    if (paths.size() < 2)
        return Usage();
    const std::u16string logPath = paths.front();

    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-batch-log: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    // The "LS" feature asks for the load-and-save DOM implementation, whose document holds the log
    // tree built below.
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    LXercesValidator validator;
    validator.SetSAXMode(true);
    if (!implementation || !validator.Init(nullptr, nullptr, false)) {
        std::fprintf(stderr, "qv-batch-log: the parser cannot start\n");
        return 2;
    }
    // The log gets this document and root; the braces that follow end the log's lifetime before
    // the document is released at the end.
    DOMDocument* document = implementation->createDocument();
    DOMElement* root = document->createElement(u"log");
    document->appendChild(root);
    int status = 0;
    {
        LBatchLog log(document);
        log.SetRootElement(root);
        log.SetUseXInclude(xinclude);
        log.SetOmitTime(omitTime);
        log.SetOmitResults(omitResults);
        log.SetUseXMLDateFormat(xmlDate);
        log.SetErrorLimit(limit);
        log.SetLogPath(logPath);
        // One unit begins before any result is added, so every file lands under the same
        // well_formed_check entry.
        LWellFormedBatchUnit unit;
        log.BeginUnit(unit);
        // Starts at 1 because index 0 is the log path.
        for (std::size_t i = 1; i < paths.size(); ++i) {
            LValidateItem item;
            item.m_path = paths[i];
            std::unique_ptr<LValidateResults> results = validator.CheckWellFormed(item);
            // When the check returns nothing, an empty well-formed record for the path is logged
            // instead, so each file still gets an entry.
            if (!results) {
                results = std::make_unique<LValidateResults>();
                results->m_path = paths[i];
                results->m_kind = LResultsKind::WellFormed;
            }
            // Each result is stamped with the current time in whole seconds.
            results->m_time = static_cast<std::int64_t>(std::time(nullptr));
            log.AddResult(*results);
            // i % 20 == 1 holds for i = 1, 21, 41, ..., giving the intermediate saves; a failed
            // save stops the loop and skips the final write.
            if (i % 20 == 1 && !log.Save(logPath)) {
                std::fprintf(stderr, "Error: Unable to write log file to %s\n", qv::U8(logPath).c_str());
                status = 1;
                break;
            }
        }
        std::u16string error;
        if (status == 0 && !log.WriteLog(logPath, error)) {
            std::fprintf(stderr, "Error: Unable to write log file to %s\n%s\n", qv::U8(logPath).c_str(),
                         qv::U8(error).c_str());
            status = 1;
        }
        // Checked only after a successful final write; the message names the side file that failed
        // and its own error text.
        if (status == 0 && !log.GetFailedSideFile().empty()) {
            std::fprintf(stderr, "Error: Unable to write log file to %s\n%s\n",
                         qv::U8(log.GetFailedSideFile()).c_str(), qv::U8(log.GetSideFileError()).c_str());
            status = 1;
        }
    }
    // Releasing the document frees the whole log tree built on it.
    document->release();
    return status;
}
