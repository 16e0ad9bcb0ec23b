// How a document's changed results reach the Results pane and the Reports page: the pane always
// shows the active document's results; a check the user asked for also brings the pane to the
// front of the panes it shares its place with, and may move the document to its first result.
#pragma once

#include <memory>

class LValidateResults;

enum class LResultsForward {
    Stay,                 // the pane keeps its place among the panes of its group
    Always,               // the pane comes to the front
    WhenAny,              // only when it shows results
    WhenTheySaySomething, // only for results with a message or a check that did not pass
};

struct LResultsPublish {
    LResultsForward forward = LResultsForward::Stay;
    bool goToFirst = false; // the document moves to its first result
    // Set by the document when a check published these results (stamped; nobody changes them):
    // the Reports page keeps the same object. Null when the results were only set, cleared or
    // told again.
    std::shared_ptr<const LValidateResults> published = nullptr;
};
