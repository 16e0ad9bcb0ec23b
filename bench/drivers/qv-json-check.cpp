// qv-json-check FILE...: checks each file's JSON syntax and prints one line per file (the path
// and "well-formed" or "not well-formed"), then one indented line per record: line:column, the
// message and its JSON Pointer. Exit 0 when every file is well-formed, 1 when any is not (or
// could not be checked), 2 on bad usage.
#include <cstdio>
#include <string>

#include "bench/drivers/DriverOutput.h"
#include "platform/Utf.h"
#include "json/validation/LJSONValidator.h"

namespace {

const char* Verdict(LValidateResults::Outcome outcome) {
    switch (outcome) {
    case LValidateResults::Outcome::Passed:
        return "well-formed";
    case LValidateResults::Outcome::Failed:
    case LValidateResults::Outcome::FailedWithoutReference:
        return "not well-formed";
    case LValidateResults::Outcome::NoReference:
    case LValidateResults::Outcome::NotDone:
        break;
    }
    return "not checked";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv-json-check FILE...\n");
        return 2;
    }
    int status = 0;
    LJSONValidator validator;
    for (int i = 1; i < argc; ++i) {
        LValidateItem item;
        item.m_path = qv::NativeToPath(argv[i]);
        // A FIFO named here is read as named, once.
        std::u16string text;
        if (qv::driver::ReadFifoText(argv[i], text))
            item.m_text = &text;
        std::unique_ptr<LJSONValidatorResults> results = validator.CheckWellFormed(item);
        const LValidateResults::Outcome outcome =
            results ? results->GetOutcome() : LValidateResults::Outcome::NotDone;
        std::printf("%s: %s%s\n", argv[i], Verdict(outcome),
                    results && results->IsFull() ? " (first 51 records)" : "");
        if (outcome != LValidateResults::Outcome::Passed) {
            status = 1;
        }
        if (!results) {
            continue;
        }
        for (const auto& record : results->GetRecords()) {
            std::string line = qv::Utf16ToUtf8(record->m_description);
            // One record per line: control characters of the text are shown as spaces.
            for (char& c : line) {
                if (static_cast<unsigned char>(c) < 0x20) {
                    c = ' ';
                }
            }
            std::printf("  %u:%u: %s", record->m_line, record->m_column, line.c_str());
            if (!record->m_instancePointer.empty()) {
                std::printf(" (at %s)", qv::Utf16ToUtf8(record->m_instancePointer).c_str());
            }
            std::printf("\n");
        }
    }
    return status;
}
