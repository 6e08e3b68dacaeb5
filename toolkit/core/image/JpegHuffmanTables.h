#pragma once

#include <cstddef>
#include <cstdint>

// Our image decoder (stb_image) builds each JPEG Huffman table into arrays of 256 symbols
// without checking the count the file gives, so a table that claims more writes past them.
// A table can hold no more than 256 symbols, so such a file is corrupt; this finds it before
// the decoder sees it.
//
// The segments are walked as the decoder walks them: a marker is 0xFF (any number of them)
// and a code; a segment is skipped by its length; after a scan header the entropy-coded
// data runs to the first 0xFF that is followed neither by 0x00 (a stuffed byte) nor by a
// restart code; bytes past the end read as 0. Every table the decoder could read is looked
// at; the walk may look at more, but in a well-formed file there is nothing more to see.
//
// True when bytes are a JPEG stream (0xFF..., 0xD8 at the start) with a Huffman table of
// more than 256 symbols.
bool HasOverfullJpegHuffmanTable(const uint8_t* bytes, size_t length);
