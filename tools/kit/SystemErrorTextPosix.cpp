#include "tools/kit/SystemErrorText.h"

#include <cerrno>
#include <cstring>

std::string LastSystemErrorText() {
    return std::strerror(errno);
}
