#pragma once

#include <memory>

#include "toolkit/core/text/TrueTypeTextRenderer.h"

// The text renderer of the kit's pictures and measurements, with the same fonts on every
// platform, so that a preview made on Windows has the pixels of one made on Linux: DejaVu
// Sans and WenQuanYi Micro Hei. The Linux kit reads them where Debian installs them
// (fonts-dejavu-core, fonts-wqy-microhei); the Windows kit carries them inside itself, since
// no Windows has them.
std::unique_ptr<TrueTypeTextRenderer> MakeKitTextRenderer();
