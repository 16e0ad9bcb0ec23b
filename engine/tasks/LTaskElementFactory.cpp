/*
 * A process-wide registry maps type codes to creator functions behind a mutex. An element is
 * turned into a task in two steps: its `type` attribute becomes a code through the kTypeNames
 * table, then the creator registered for that code is called. RegisterEngineTaskElements fills
 * codes 1 and 2, and any code nobody registered yields null.
 */
#include "engine/tasks/LTaskElementFactory.h"

#include <map>
#include <mutex>
#include <string_view>

#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"

using namespace xercesc;

namespace {

// The index is the code minus one, so the order must follow TaskTypeCode 1 to 6; code 7 has no
// name here and so is never read from XML.
constexpr const char16_t* kTypeNames[] = {u"transformxsl", u"xs3p_schemadoc", u"dsigsign",
                                          u"dsigverify",   u"xml2json",       u"json2xml"};

struct Registry {
    std::mutex mutex;
    std::map<std::int32_t, LTaskElementCreator> creators;
};

Registry& GetRegistry() {
    // Built on first use, so registering from another object's static initialization never meets
    // an unconstructed map.
    static Registry registry;
    return registry;
}

} // namespace

void RegisterTaskElementCreator(std::int32_t code, LTaskElementCreator creator) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    if (creator)
        registry.creators[code] = creator;
    else
        registry.creators.erase(code);
}

void RegisterEngineTaskElements() {
    RegisterTaskElementCreator(kTaskTransformXSL, []() -> std::unique_ptr<LTaskElement> {
        return std::make_unique<LTaskElementXSLTransformation>();
    });
    RegisterTaskElementCreator(kTaskXS3PSchemaDoc, []() -> std::unique_ptr<LTaskElement> {
        return std::make_unique<LXS3PSchemaDocTask>();
    });
}

const char16_t* TaskTypeName(std::int32_t code) {
    return code >= 1 && code <= 6 ? kTypeNames[code - 1] : nullptr;
}

std::int32_t TaskTypeFromName(const DOMElement* task) {
    if (!task)
        return kTaskNone;
    const XMLCh* type = task->getAttribute(u"type");
    if (!type)
        return kTaskNone;
    const std::u16string_view name(type);
    for (std::int32_t code = 1; code <= 6; ++code)
        if (name == kTypeNames[code - 1])
            return code;
    return kTaskNone;
}

std::unique_ptr<LTaskElement> CreateTaskElement(const DOMElement* task) {
    const std::int32_t code = TaskTypeFromName(task);
    return code == kTaskNone ? nullptr : CreateTaskElement(code);
}

std::unique_ptr<LTaskElement> CreateTaskElement(std::int32_t code) {
    // The creator is copied out under the lock and called after the lock is released, so a creator
    // that itself registers or creates tasks does not deadlock on the non-recursive mutex.
    LTaskElementCreator creator = nullptr;
    {
        Registry& registry = GetRegistry();
        std::lock_guard lock(registry.mutex);
        auto found = registry.creators.find(code);
        if (found != registry.creators.end())
            creator = found->second;
    }
    return creator ? creator() : nullptr;
}
