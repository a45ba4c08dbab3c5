#pragma once

#include <functional>

class QImage;

namespace qv
{

// Callbacks that follow a picture while it is decoded, so that the decoded
// rows can be used before the rest. Each is called on the decoding thread:
// started() once the picture's memory is allocated, before any row is in it;
// rowsDecoded() as rows arrive, with the number of rows from the top now in
// place; finished() last, whether or not the whole picture was decoded,
// before the decoder releases the memory. The decoder neither touches nor
// keeps the memory after finished(). A picture the loader then turns,
// converts or reads again is a different image (its cacheKey() differs).
// Any of the three may be empty.
struct DecodeProgress {
    std::function<void(const QImage &picture)> started;
    std::function<void(int rows)> rowsDecoded;
    std::function<void(bool whole)> finished;
};

} // namespace qv
