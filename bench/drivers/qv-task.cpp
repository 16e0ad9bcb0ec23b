// qv-task [--base DIR] [--output-folder DIR] [--output-name NAME] [--counter N]
//         [--hmac-pass-file FILE] [--method URI] [-o OUTPUT] TASKFILE [INPUT...]:
// builds the task that TASKFILE's task element names by its type, reads its parameters, gives it
// Saxon (and the program folder's schema documentation stylesheet) and runs it once per input
// (the input document, or the schema to document), or once as the file says without inputs.
// -o names the output of a run over one input.
// Prints "ok: <output>" or "failed: <message>" per run. Exit 0 when every run succeeded, 1 when
// any failed, 2 on bad usage or when the file names no task this program can build.
// Signing ("dsigsign") and verifying ("dsigverify") take the certificate the task names from the
// user's certificate list by its title (case ignored), as the console tool does, or an HMAC key
// from the password file (--method: the signing method, as the desktop's HMAC fields give it).
// A signature verification prints "PASS: <file>" or "FAIL: <file>[: message]", then each record
// as "  <kind>\t<xpath>\t<text>"; it passes when every signature is valid.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/dsig/LCertificatesCollection.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/dsig/LDSIGVerifyTask.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/validation/SchemaReferences.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qv-task [--base DIR] [--output-folder DIR] [--output-name NAME] [--counter N]\n"
                 "               [--hmac-pass-file FILE] [--method URI] [-o OUTPUT] TASKFILE [INPUT...]\n");
    return 2;
}

// The task element: the root when it is one, else the first below it.
const DOMElement* FindTask(const DOMDocument* document) {
    const DOMElement* root = document->getDocumentElement();
    if (!root || std::u16string(root->getTagName()) == u"task")
        return root;
    DOMNodeList* found = root->getElementsByTagName(u"task");
    return found && found->getLength() > 0 ? static_cast<const DOMElement*>(found->item(0)) : nullptr;
}

std::string OneLine(std::u16string text) {
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return qv::U8(text);
}

const char* KindName(int type) {
    switch (type) {
    case 2:
        return "error";
    case 1:
        return "warning";
    case 3:
        return "info";
    default:
        return "note";
    }
}

struct SignatureOptions {
    std::string passwordFile;
    std::string method;
    std::string output;
};

// Runs a signing or verification task over the inputs; the signature library starts once.
int RunSignatureTask(LTaskElement& task, const std::vector<std::u16string>& inputs,
                     const SignatureOptions& options) {
    auto* sign = dynamic_cast<LDSIGSignTask*>(&task);
    auto* verify = dynamic_cast<LDSIGVerifyTask*>(&task);
    LDSIGPlatform::Scope library;
    if (!library.ok()) {
        std::fprintf(stderr, "qv-task: %s\n", OneLine(library.error()).c_str());
        return 2;
    }
    std::u16string message;
    LSecretText password;
    if (!options.passwordFile.empty() &&
        !ReadPasswordFile(qv::U16(options.passwordFile), password, message)) {
        std::printf("failed: %s\n", OneLine(message).c_str());
        return 1;
    }
    const std::u16string& name = sign ? sign->m_certificateName : verify->m_certificateName;
    LCertificateHandle certificate;
    if (!name.empty()) {
        LCertificatesCollection list;
        LoadCertificateList(list);
        const LCertificateID* entry = list.FindByTitle(name);
        certificate = entry ? entry->GetCertificateContext() : nullptr;
        if (!certificate) {
            std::printf("failed: %s\n", entry ? ("The certificate " + qv::U8(name) + " is not in its store " +
                                                 qv::U8(entry->m_Store) + ".")
                                                    .c_str()
                                              : ("No certificate is titled " + qv::U8(name) + ".").c_str());
            return 1;
        }
    }
    const std::u16string passwordText = qv::U16(std::string_view(password.data(), password.size()));
    int status = 0;
    for (const auto& input : inputs) {
        if (sign) {
            sign->m_certificate = certificate.get();
            sign->m_password = passwordText;
            if (!options.method.empty())
                sign->m_signatureMethod = qv::U16(options.method);
            sign->m_input = input;
            sign->m_output = qv::U16(options.output);
            if (sign->Run()) {
                std::printf("ok: %s\n", qv::U8(sign->m_writtenOutput).c_str());
            } else {
                std::printf("failed: %s\n", OneLine(sign->m_message).c_str());
                status = 1;
            }
            continue;
        }
        verify->m_certificate = certificate.get();
        verify->m_password = passwordText;
        verify->m_input = input;
        verify->m_results.Reset();
        verify->m_xmlInfo.Reset();
        verify->m_message.clear();
        const bool ran = verify->Run();
        const bool passed = ran && verify->m_results.Passed();
        std::u16string summary = input;
        if (!ran && !verify->m_message.empty() && verify->m_results.GetRecords().empty())
            summary += u": " + verify->m_message;
        std::printf("%s: %s\n", passed ? "PASS" : "FAIL", OneLine(summary).c_str());
        for (const auto& record : verify->m_results.GetRecords())
            std::printf("  %s\t%s\t%s\n", KindName(record->m_type), OneLine(record->m_xpath).c_str(),
                        OneLine(record->m_description).c_str());
        if (!passed)
            status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::string base, outputFolder, outputName, taskFile;
    SignatureOptions signatureOptions;
    int counter = 0;
    std::vector<std::u16string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--base" && i + 1 < argc)
            base = argv[++i];
        else if (arg == "--output-folder" && i + 1 < argc)
            outputFolder = argv[++i];
        else if (arg == "--output-name" && i + 1 < argc)
            outputName = argv[++i];
        else if (arg == "--counter" && i + 1 < argc)
            counter = std::atoi(argv[++i]);
        else if (arg == "--hmac-pass-file" && i + 1 < argc)
            signatureOptions.passwordFile = argv[++i];
        else if (arg == "--method" && i + 1 < argc)
            signatureOptions.method = argv[++i];
        else if (arg == "-o" && i + 1 < argc)
            signatureOptions.output = argv[++i];
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else if (taskFile.empty())
            taskFile = arg;
        else
            inputs.push_back(qv::U16(arg));
    }
    if (taskFile.empty())
        return Usage();

    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-task: the XML parser did not start\n");
        return 2;
    }
    RegisterEngineTaskElements();
    RegisterDSIGTaskElements();
    std::u16string error;
    LDOMDocumentPtr document = LoadDOMDocument(qv::U16(taskFile), error);
    if (!document) {
        std::fprintf(stderr, "qv-task: %s\n", OneLine(error).c_str());
        return 2;
    }
    const DOMElement* element = FindTask(document.get());
    std::unique_ptr<LTaskElement> task = CreateTaskElement(element);
    if (!task) {
        const XMLCh* type = element ? element->getAttribute(u"type") : nullptr;
        std::fprintf(stderr, "qv-task: no task of type \"%s\"\n", qv::U8(type ? type : u"").c_str());
        return 2;
    }
    task->Read(element);
    task->SetBaseFolder(qv::U16(base).c_str());
    // One ledger for the run: the task file and every input, whatever order they run in.
    LRunLedger ledger;
    ledger.Add(qv::U16(taskFile), u"it is the task file");
    for (const auto& input : inputs)
        ledger.Add(base.empty() || !IsRelativePath(input) ? input : ResolveRelativePath(qv::U16(base), input),
                   LRunLedger::kReadByTheRun);
    if (!signatureOptions.passwordFile.empty())
        ledger.Add(qv::U16(signatureOptions.passwordFile), u"it is the key file");
    task->m_ledger = &ledger;
    if (task->GetType() == kTaskDSIGSign || task->GetType() == kTaskDSIGVerify) {
        if (inputs.empty())
            return Usage();
        return RunSignatureTask(*task, inputs, signatureOptions);
    }

    bool explicitUsed = false, tooOld = false;
    if (ResolveJavaRuntime(u"", explicitUsed, tooOld))
        CreateJavaVm(MakeJavaClassPath(u"", qv::ProgramFolder()));
    LTransformXSL_Saxon saxon(&GetJavaRuntime());

    auto* transform = dynamic_cast<LTaskElementXSLTransformation*>(task.get());
    auto* schemaDoc = dynamic_cast<LXS3PSchemaDocTask*>(task.get());
    if (!transform && !schemaDoc) {
        std::fprintf(stderr, "qv-task: this driver cannot run tasks of type %d\n", task->GetType());
        return 2;
    }
    if (transform) {
        transform->m_engine = &saxon;
        transform->m_outputFolder = qv::U16(outputFolder);
        transform->m_outputName = qv::U16(outputName);
        transform->m_counter = counter;
    } else {
        schemaDoc->m_engine = &saxon;
        LAppSettingsData defaults; // the stylesheet path of a first start
        defaults.SetDefaultToolPaths(qv::ProgramFolder(), u"");
        schemaDoc->m_stylesheet = defaults.m_XS3PStylesheetPath;
    }
    std::u16string fileOutput = transform ? transform->m_output : schemaDoc->m_output;
    // -o names the one output: with several inputs each would replace the one before.
    if (!signatureOptions.output.empty()) {
        if (inputs.size() > 1) {
            std::fprintf(stderr, "qv-task: -o names one output; for several inputs use --output-folder\n");
            return 2;
        }
        fileOutput = qv::U16(signatureOptions.output);
    }
    // Several inputs: what each names (a DTD, an entity, a schema) is the run's before the
    // first output is written.
    if (inputs.size() > 1)
        for (const auto& input : inputs)
            EnterDocumentReferences(ledger, base.empty() || !IsRelativePath(input)
                                                ? input
                                                : ResolveRelativePath(qv::U16(base), input));
    if (inputs.empty())
        inputs.push_back(transform ? transform->m_input : schemaDoc->m_schema);

    int status = 0;
    for (const auto& input : inputs) {
        std::u16string output;
        bool ok;
        if (transform) {
            transform->m_input = input;
            transform->m_output = fileOutput;
            ok = transform->Run();
            output = transform->m_output;
        } else {
            schemaDoc->m_schema = input;
            // Each schema's page is named after it, unless the file names the one output.
            std::u16string folder;
            const std::u16string name = SplitPath(input, folder);
            schemaDoc->m_output = !fileOutput.empty() && inputs.size() == 1
                                      ? fileOutput
                                      : folder + RemoveExtension(name) + u".html";
            ok = schemaDoc->Run();
            output = schemaDoc->m_output;
        }
        if (ok) {
            std::printf("ok: %s\n", qv::U8(output).c_str());
        } else {
            std::printf("failed: %s\n", OneLine(task->m_message).c_str());
            status = 1;
        }
    }
    return status;
}
