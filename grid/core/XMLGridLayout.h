// An XML grid written back in its document's own layout: each box remembers where the loaded
// text held it (LGridBox::Source), and the writer gives back the text of everything nobody
// edited as it was (indentation, line breaks, attribute order and quotes, references, comments,
// processing instructions, the declaration). An edited value or name is written as the grid
// writes it, in its place; boxes made since are laid out with the document's indent unit.
#pragma once

#include <string_view>

class LGridBox;
class LMemChunkBuffer;

// Records on each box below the document box where the text holds it. The boxes must have been
// built from this text by ParseXMLForGrid. False, and nothing recorded, when the text does not
// read as the boxes do.
bool RecordXMLSources(LGridBox* document, std::u16string_view text);

// Writes the document box's tree as XML: what has a source as the text (the one
// RecordXMLSources read) has it, the rest laid out with unit (a tab when empty) and line breaks
// as newLine.
void WriteXMLInLayout(const LGridBox* document, std::u16string_view text, std::u16string_view unit,
                      std::u16string_view newLine, LMemChunkBuffer& buffer);
