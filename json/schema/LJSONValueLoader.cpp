#include "json/parser/JSONParser.h"
#include "json/schema/LJSONValueBuilder.h"

std::unique_ptr<LJSONDocument> ParseJSONValueDocument(std::u16string_view text, std::u16string& errorText,
                                                      std::uint32_t* errorLine, std::int32_t* errorColumn) {
    LJSONValueBuilder builder;
    bool ran = RunJSONParser(text, builder, true, true);
    auto doc = builder.TakeDocument();
    if (!doc) {
        if (builder.HasError())
            errorText = builder.GetErrorText();
        else
            errorText = ran ? u"No JSON value" : u"The JSON parser could not be set up";
        if (errorLine)
            *errorLine = builder.GetErrorLine();
        if (errorColumn)
            *errorColumn = builder.GetErrorColumn();
    }
    return doc;
}
