// qv-batch-settings IN OUT: reads the batch settings file IN and writes it to OUT in the form
// the desktop program and the console tool exchange. Every task type this program knows is
// registered, so the post-run task and the signing units keep their parameters. Exit 0 when
// OUT was written, 1 when IN could not be read or OUT not written (the reason on stderr), 2 on
// bad usage or when the parser cannot start.
#include <cstdio>
#include <string>

#include "engine/batch/LBatchSettings.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"
#include "json/convert/JSONTaskElements.h"

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fprintf(stderr, "usage: qv-batch-settings IN OUT\n");
        return 2;
    }
    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-batch-settings: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    RegisterEngineTaskElements();
    RegisterDSIGTaskElements();
    RegisterJSONTaskElements();

    LBatchSettings settings;
    if (!settings.LoadFromFile(qv::NativeToPath(argv[1]))) {
        std::fprintf(stderr, "Error: Unable to parse the settings xml file!\n");
        return 1;
    }
    std::u16string error;
    if (!settings.SaveToFile(qv::NativeToPath(argv[2]), error)) {
        std::fprintf(stderr, "%s", qv::U8(error).c_str());
        return 1;
    }
    return 0;
}
