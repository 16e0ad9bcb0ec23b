/*
 * Runs the JSON parser with the listener in tree mode and hands over the tree it built; ok follows
 * the listener's error flag once the parser has run.
 */
#include "json/convert/JSONToTree.h"

#include "json/convert/LJSON_ANTLR_InterfaceImpl.h"
#include "json/parser/JSONParser.h"

std::unique_ptr<LJSONNodeDoc> ParseJSONToTree(std::u16string_view text, bool strictNumbers, bool& ok) {
    if (text.data() == nullptr) {
        return nullptr;
    }
    LJSON_ANTLR_InterfaceImpl listener(nullptr);
    listener.SetTreeMode();
    if (!RunJSONParser(text, listener, strictNumbers, true)) {
        ok = false;
        return nullptr;
    }
    ok = !listener.HasError();
    return listener.TakeRoot();
}
