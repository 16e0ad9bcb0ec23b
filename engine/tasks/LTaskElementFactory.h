// Builds tasks from task XML by their `type` attribute. Each library that holds task classes
// registers creators for its type codes at program start (the engine 1 and 2, the signature
// tasks 3 and 4, the JSON conversions 5 and 6), so the factory depends on none of them.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/tasks/LTaskElement.h"

using LTaskElementCreator = std::unique_ptr<LTaskElement> (*)();

// Replaces any creator registered for code before; a null creator removes it.
void RegisterTaskElementCreator(std::int32_t code, LTaskElementCreator creator);
// Registers the engine's own tasks: XSL transformation (1) and schema documentation (2).
void RegisterEngineTaskElements();

// The code of a task element's `type` attribute (compared exactly); 0 for null or any other value.
std::int32_t TaskTypeFromName(const xercesc::DOMElement* task);
// The `type` attribute value of codes 1 to 6; null for the others.
const char16_t* TaskTypeName(std::int32_t code);

// A new task of the element's type, its parameters not yet read (call Read with the same element
// next); null for code 0 or a code without a registered creator.
std::unique_ptr<LTaskElement> CreateTaskElement(const xercesc::DOMElement* task);
// A new task of a type code; null when no creator is registered for it.
std::unique_ptr<LTaskElement> CreateTaskElement(std::int32_t code);
