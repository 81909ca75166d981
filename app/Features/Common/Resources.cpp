/*
 * Registers the bundled resources once per process. The function-local static runs the
 * registration on the first call only.
 */
#include "Features/Common/Resources.h"

#include <QtCore/qglobal.h>
#include <QtCore/qresource.h>

static void initializeVantoResources() { Q_INIT_RESOURCE(vanto_resources); }

namespace vanto {

void initializeResources() {
    static const bool initialized = [] {
        initializeVantoResources();
        return true;
    }();
    (void)initialized;
}

}  // namespace vanto
