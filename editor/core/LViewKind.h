// Which view a document shows; an integer kept by the document.
#pragma once

enum LViewKind : int {
    kViewText = 0,
    kViewLargeFile = 1,
    kViewGrid = 2,
    kViewJSONSchema = 3,
    kViewNone = 4, // a new document before its first view is chosen; never a switch target
};
