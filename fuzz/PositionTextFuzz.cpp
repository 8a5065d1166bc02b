// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: any bytes as a position text. The reader never fails without
// a message; a text it takes gives a record whose own text reads back to the
// same 40 bytes. Whatever the reader says, the record made of the input's
// first bytes (any doubles, NaN bits included) comes back from its text
// exactly.
#include "FuzzTarget.h"

#include "engine/PositionText.h"
#include "engine/SpotRecord.h"

#include <algorithm>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PositionTextResult read = ParsePositionText(text);
    FUZZ_CHECK(read.record.has_value() == read.error.empty());
    if (read.record) {
        const PositionTextResult again = ParsePositionText(FormatPositionText(*read.record));
        FUZZ_CHECK(again.record &&
                   EncodeSpotRecord(*again.record) == EncodeSpotRecord(*read.record));
    }

    SpotBytes bytes{};
    std::memcpy(bytes.data(), data, std::min(size, (std::size_t)36));
    const SpotRecord record = DecodeSpotRecord(bytes);
    const PositionTextResult back = ParsePositionText(FormatPositionText(record));
    FUZZ_CHECK(back.record && EncodeSpotRecord(*back.record) == bytes);
    return 0;
}
