/*
 * Turns the six list fields of an answer into one structure, and gives nothing unless every field
 * is present and all have the same number of items.
 */
#include "library/cloudlistanswer.h"

#include "service/formanswer.h"

#include <array>

std::optional<CloudVideoList> parseCloudList(const FormAnswer& answer)
{
    const std::array names
        = { QStringLiteral("videoids"), QStringLiteral("orients"), QStringLiteral("movieids"),
              QStringLiteral("cdates"), QStringLiteral("vcount"), QStringLiteral("thumbsize") };
    std::array<QStringList, 6> lists;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto value = answer.value(names[i]);
        if (!value)
            return std::nullopt;
        lists[i] = value->split(u';');
        // The first list sets the length: "a;b" has two items, so "1;2;" with its empty third is
        // refused.
        if (lists[i].size() != lists[0].size())
            return std::nullopt;
    }
    // Values are assigned by position, so the order of names must follow the members.
    return CloudVideoList { answer.text(names[0]), lists[0], lists[1], lists[2], lists[3], lists[4],
        lists[5] };
}
