#pragma once

#include <functional>

class QImage;

namespace qv
{

// Follows a picture while it is decoded, on the decoding thread, so that
// what is decoded can be used before the rest is: started() once the
// picture's memory is made, before any row is in it; rowsDecoded() as rows
// come, with the number of rows from the top now in place; finished() last,
// whether the picture was decoded whole or not, before the decoder lets go
// of the memory. The picture's memory is not touched after finished(), nor
// kept: a picture the loader turns, converts or reads again is another
// (its cacheKey says so). Any of the three may be left empty.
struct DecodeProgress {
    std::function<void(const QImage &picture)> started;
    std::function<void(int rows)> rowsDecoded;
    std::function<void(bool whole)> finished;
};

} // namespace qv
