/*
 * Fills message templates by copying each character and replacing each %s or %d with the next
 * argument.
 */
#include "platform/MessageTemplate.h"

namespace qv {

std::u16string FillTemplate(std::u16string_view templ, std::initializer_list<std::u16string_view> args) {
    std::u16string out;
    out.reserve(templ.size());
    auto next = args.begin();
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == u'%' && i + 1 < templ.size() && (templ[i + 1] == u's' || templ[i + 1] == u'd')) {
            if (next != args.end())
                out += *next++;
            // The letter is skipped even when the arguments ran out: "a %s b" with none gives "a
            // b".
            ++i;
        } else {
            out += templ[i];
        }
    }
    return out;
}

} // namespace qv
