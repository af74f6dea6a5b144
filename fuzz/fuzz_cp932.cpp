// Any bytes decode without a crash, at most one character per byte; text that decodes and encodes
// again decodes to itself; a text fitted to a field fills exactly the field's width.
#include "board/Cp932.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = kz::cp932::decode(reinterpret_cast<const char *>(data), qsizetype(size));
    if (text.size() > qsizetype(size)) std::abort(); // one character at most per byte
    const auto again = kz::cp932::encode(text);
    if (again.ok() && kz::cp932::decode(again.bytes) != text) std::abort();
    for (int width : {1, 2, 20, 200}) {
        const auto field = kz::cp932::encodeField(text, width);
        if (field.ok() && field.bytes.size() != width) std::abort();
    }
    return 0;
}
