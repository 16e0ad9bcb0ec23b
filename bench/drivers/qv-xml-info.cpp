// qv-xml-info [--root-only] [--pi-target NAME] FILE...
// Scans each file without validating and prints one line per file: "ok" or "failed", the scan's
// time, then what it found. Exit 0 when every scan succeeded, 1 when any failed, 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/Utf.h"

namespace {

// Builds a space-separated UTF-8 list: {"a.xsd", "b.xsd"} gives "a.xsd b.xsd", and an empty list
// gives "".
std::string Join(const std::vector<std::u16string>& list) {
    std::string out;
    for (const auto& item : list) {
        if (!out.empty())
            out += ' ';
        out += qv::U8(item);
    }
    return out;
}

// Adds  name="value" only for a non-empty value, so fields the scan did not find leave nothing on
// the line.
void Field(std::string& line, const char* name, const std::u16string& value) {
    if (!value.empty())
        line += std::string(" ") + name + "=\"" + qv::U8(value) + "\"";
}

// Adds the bare name only when the flag is set.
void Flag(std::string& line, const char* name, bool value) {
    if (value)
        line += std::string(" ") + name;
}

} // namespace

int main(int argc, char** argv) {
    bool rootOnly = false;
    // This target is used when --pi-target is not given. Its characters go to the scan as a
    // null-terminated string that lives through every scan.
    std::u16string piTarget = u"quorvin_schematron";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--root-only") == 0) {
            rootOnly = true;
        } else if (std::strcmp(argv[i], "--pi-target") == 0 && i + 1 < argc) {
            piTarget = qv::U16(argv[++i]);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "qv-xml-info: unknown option %s\n", argv[i]);
            return 2;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: qv-xml-info [--root-only] [--pi-target NAME] FILE...\n");
        return 2;
    }
    // One Xerces scope covers all the scans. If it cannot start, nothing is scanned and the exit
    // code is 2.
    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-xml-info: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    int rc = 0;
    for (const std::string& file : files) {
        // A fresh info object per file keeps fields from an earlier file off this file's line.
        LXMLInfo info;
        // The steady clock times only the scan. The time is printed with one decimal, so 12.34 ms
        // shows as time_ms=12.3.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = ScanXMLInfo(nullptr, qv::NativeToPath(file), info, piTarget.c_str(), rootOnly);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A failed scan sets the exit code but still prints whatever fields it filled before
        // stopping.
        if (!ok)
            rc = 1;
        std::string line = file + ": " + (ok ? "ok" : "failed");
        char time[32];
        std::snprintf(time, sizeof time, " time_ms=%.1f", ms);
        line += time;
        Field(line, "version", info.m_version);
        Field(line, "encoding", info.m_encoding);
        Field(line, "standalone", info.m_standalone);
        // A prefixed DOCTYPE prints as "prefix:name". The public and system identifiers are
        // printed only when a DOCTYPE was found.
        if (info.m_hasDOCTYPE) {
            line += " doctype=\"" +
                    qv::U8(info.m_doctypePrefix.empty() ? info.m_doctypeName
                                                        : info.m_doctypePrefix + u":" + info.m_doctypeName) +
                    "\"";
            Field(line, "public", info.m_publicId);
            Field(line, "system", info.m_systemId);
        }
        Field(line, "xsi", info.m_schemaInstanceNamespace);
        if (!info.m_schemaLocationValues.empty())
            line += " schemaLocation=\"" + Join(info.m_schemaLocationValues) + "\"";
        if (!info.m_noNamespaceSchemaLocationValues.empty())
            line += " noNamespaceSchemaLocation=\"" + Join(info.m_noNamespaceSchemaLocationValues) + "\"";
        Field(line, "targetNamespace", info.m_targetNamespace);
        // Namespaces and processing instructions are printed only as counts.
        if (!info.m_namespaceURIs.empty())
            line += " namespaces=" + std::to_string(info.m_namespaceURIs.size());
        if (!info.m_processingInstructions.empty())
            line += " pis=" + std::to_string(info.m_processingInstructions.size());
        Flag(line, "xml-schema", info.m_declaresXMLSchema);
        Flag(line, "relaxng", info.m_declaresRelaxNG);
        Flag(line, "xslt", info.m_declaresXSLT);
        Flag(line, "iso-schematron", info.m_usesISOSchematron);
        Field(line, "schematron-pi", info.m_schematronPIData);
        // A signature kind of 0 prints xmldsig; any other value prints xmldsig11.
        if (info.m_usesSignatureNamespace)
            line += info.m_signatureKind == 0 ? " xmldsig" : " xmldsig11";
        std::printf("%s\n", line.c_str());
    }
    return rc;
}
