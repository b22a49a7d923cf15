#include "platform/fontconfiguration.h"

#include <fontconfig/fontconfig.h>

namespace FontConfiguration {

bool load()
{
    // A second caller waits for the first one's reading instead of reading
    // it again beside it.
    static const bool loaded = FcInit() == FcTrue;
    return loaded;
}

} // namespace FontConfiguration
