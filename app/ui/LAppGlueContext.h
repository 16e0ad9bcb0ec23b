// What the application's glue works with (the application object owns all of it), handed to
// LAppGlue by its owner (the application object, or a window test) and on to the glue classes
// that need its parts.
#pragma once

#include <functional>
#include <memory>

class CToolsCollection;
class LAppSettingsData;
class LBackgroundJobs;
class LCertificatesCollection;
class LColorTable;
class LFileExtensionList;
class LJavaRuntime;
class LNotificationHub;
class LOptionsApplication;
class LQuorvinDB;
class LRDFClassCatalog;
class LRecoverySnapshot;
class LRecoveryStore;
class LRecoveryWriter;
class LXMLCatalog;
class LXSLEngine;
class LXercesValidator;
struct LEditorFont;
class wxFont;

namespace qv {
class RegistryStore;
}

// Built with designated initialisers ({.settings = ..., .store = ..., .hub = ...}), so that a new
// field moves no other; the references must be named, the rest keep these defaults.
struct LAppGlueContext {
    LAppSettingsData& settings;
    const LFileExtensionList& fileExtensions;
    LColorTable& colorTable;
    const LEditorFont& editorFont;
    LQuorvinDB* database = nullptr; // the associations kept per file; null: none kept
    qv::RegistryStore& store;       // the recent files
    // The checks: the catalog of validation and the validator with the built-in schemas. Null:
    // none.
    LXMLCatalog* catalog = nullptr;
    LXercesValidator* entryHelperValidator = nullptr;
    // Where the workers report, and the jobs the exit stops. Null (window tests): the File
    // Explorer page stays empty.
    LNotificationHub* hub = nullptr;
    LBackgroundJobs* jobs = nullptr;
    // The small font of the explorer list (null: the toolkit's).
    const wxFont* smallFont = nullptr;
    // The user's external tools (null: none).
    const CToolsCollection* tools = nullptr;
    // The process's Java runtime once its start has ended (it may wait for that; called off the
    // GUI thread), null without one. Empty: no Java.
    std::function<LJavaRuntime*()> javaRuntime = {};
    // The entry-helper validator with its schemas loaded on first use; empty: entryHelperValidator
    // as it stands.
    std::function<LXercesValidator*()> loadEntryHelperValidator = {};
    // The application's XSL engine (it may wait for the Java start); empty or null: none. Shared:
    // work off the GUI thread keeps the engine it started with when Options replace it.
    std::function<std::shared_ptr<LXSLEngine>()> xslEngine = {};
    // The user's signing certificates, whose toolbar buttons choose the signing key (null: none).
    const LCertificatesCollection* certificates = nullptr;
    // The JSON-LD classes the editor offers (null: none).
    const LRDFClassCatalog* classCatalog = nullptr;
    // The application's objects and services the Options change (null: no Options).
    LOptionsApplication* options = nullptr;
    // The medium font of the grid's name suggestions (null: made from the toolkit's).
    const wxFont* mediumFont = nullptr;
    // False while asking xslEngine would wait for the Java start (the start goes on after the
    // window's first paint); empty: it never waits.
    std::function<bool()> xslEngineReady = {};
    // The copies a session's end keeps, and what the signal's watcher writes when the GUI thread
    // is held up (null: none).
    LRecoveryStore* recoveryStore = nullptr;
    LRecoverySnapshot* recoverySnapshot = nullptr;
    // Writes the snapshot's copies while the program runs (null: nothing is written before an end).
    LRecoveryWriter* recoveryWriter = nullptr;
};
