// A JSON grid written back in its document's own layout: each box remembers where it was read
// from (LGridBox::Source), and the writer gives back the text between the tokens (blanks, line
// breaks, the separators) of everything nobody moved, so that an edit changes the lines of what
// was edited and no others. Boxes made since are laid out with the document's indent unit.
#pragma once

#include <string>
#include <string_view>

class LGridBox;
class LMemChunkBuffer;

// Records on each box below the document box where the text holds it. The boxes must have been
// built from this text (one box per value, in order). False, and nothing recorded, when the text
// does not read as the boxes do.
bool RecordJSONSources(LGridBox* document, std::u16string_view text);

// The unit of indentation of the text: a tab, or the fewest blanks that indent a line (at most
// eight); empty when no line is indented.
std::u16string TextIndentUnit(std::u16string_view text);

// Writes the document box's tree as JSON: what has a source gets back the text around its tokens
// from text (the one RecordJSONSources read), tokens as the boxes hold them (a name or string
// keeps the token it was read from while it stands for it); what has none is laid out with unit
// (a tab when empty) and line breaks as newLine.
void WriteJSONInLayout(const LGridBox* document, std::u16string_view text, std::u16string_view unit,
                       std::u16string_view newLine, LMemChunkBuffer& buffer);
