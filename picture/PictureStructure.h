#pragma once

class QIODevice;

// Whether a file holds all the data of its (first) picture, found by walking
// the format's structure forward from the start of the device. Qt's readers
// for these formats show a truncated picture as if it were whole (the
// missing part grey or black) and report no error. Data after the picture's
// end is allowed and never read. A walk reads the headers and skips whatever
// has a length; only a JPEG's coded data is scanned, and no further than its
// frame's size allows, so even a huge file is checked quickly. A broken
// structure (a marker or a block missing where the format needs one) also
// returns false.
namespace qv::structure
{

// SOI, segments by their lengths, each scan's coded data up to the next
// marker, and so on to the EOI marker after at least one scan.
bool isCompleteJpeg(QIODevice &device);
// The signature and the chunks by their lengths, up to and including IEND.
bool isCompletePng(QIODevice &device);
// The header, the colour table and the blocks up to the first image, whose
// LZW codes must cover all its pixels; later frames are not shown.
bool isCompleteGif(QIODevice &device);
// The headers and the colour table, then the pixel rows the header
// announces (uncompressed) or the run-length codes up to the end of the
// bitmap or of its last row.
bool isCompleteBmp(QIODevice &device);

} // namespace qv::structure
