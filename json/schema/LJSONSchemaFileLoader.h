// The loader through which the schema validator reads referenced schema documents: file URLs
// only (a schema's relative references resolve against its own file URL), and addresses of other
// schemes that a catalog maps to a local file; others are refused, since nothing is fetched over
// the network.
#pragma once

#include <functional>
#include <string>

#include "json/schema/LJSONSchemaValidator.h"

// readFile(path, text, error): reads a file's text.
using LJSONSchemaReadFile =
    std::function<bool(const std::u16string& path, std::u16string& text, std::u16string& error)>;

// mapAddress(uri, location): where another scheme's address is kept locally (a path or a file
// URL), as the user's catalog says; false: nowhere. Empty: no such mapping.
using LJSONSchemaMapAddress = std::function<bool(const std::u16string& uri, std::u16string& location)>;

LJSONSchemaValidator::Loader MakeJSONSchemaFileLoader(LJSONSchemaReadFile readFile,
                                                      LJSONSchemaMapAddress mapAddress = nullptr);

// Reads a text file with encoding detection and the validator's size limit (500,000,000 bytes).
// UTF-8 with bytes that form no character fails with "Invalid UTF-8 byte sequence ... at line L,
// column C".
bool ReadJSONSchemaTextFile(const std::u16string& path, std::u16string& text, std::u16string& error);
