// The app's answer decoder on arbitrary bodies: it must never crash, and whatever it
// accepts must come back unchanged through the encoder.

#include "service/formanswer.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto answer = FormAnswer::decode(body);
    if (!answer)
        return 0;
    QList<std::pair<QString, QString>> pairs;
    for (const auto& name : answer->names())
        pairs.append({ name, answer->text(name) });
    const auto again = FormAnswer::decode(encodeForm(pairs));
    if (!again || again->size() != answer->size())
        std::abort();
    for (const auto& [name, value] : pairs) {
        if (again->value(name) != value)
            std::abort();
    }
    return 0;
}
