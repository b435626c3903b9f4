// The cloud list on arbitrary answers: never a crash; a list it accepts is parallel,
// and each of its fields comes back whole when joined at ";" again.

#include "library/cloudlistanswer.h"
#include "service/formanswer.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto answer
        = FormAnswer::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!answer)
        return 0;
    const auto list = parseCloudList(*answer);
    if (!list)
        return 0;
    const auto n = list->size();
    const std::pair<const char*, const QStringList*> fields[]
        = { { "videoids", &list->vidsArray }, { "orients", &list->orientsArray },
              { "movieids", &list->movieIDArray }, { "cdates", &list->cdatesArray },
              { "vcount", &list->vcountArray }, { "thumbsize", &list->thumbsizeArray } };
    for (const auto& [name, items] : fields) {
        if (items->size() != n || n < 1)
            std::abort();
        if (items->join(u';') != answer->text(QString::fromLatin1(name)))
            std::abort();
    }
    return 0;
}
