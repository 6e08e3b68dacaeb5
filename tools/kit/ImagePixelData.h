#pragma once

#include <cstddef>
#include <cstdint>

// Whether an image's file ends before its pixels do. The launcher's decoder reads an image
// cut short as if zeros followed (a BMP or PSD that claims 8000 x 8000 pixels and holds none
// decodes to a black picture of that size), so for the launcher it is no error; for the
// operator it is a broken file. Decodes the image once more, as the launcher's decoder does,
// noting whether the decoder ever asked for bytes past the end. Only for bytes the launcher's
// decoder accepts (DecodeImage): its guards against hostile headers run first.
bool ImageDataEndsBeforeItsPixels(const std::uint8_t* bytes, std::size_t length);
