#include "platform_qt/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitVantrelResources() {
    Q_INIT_RESOURCE(vantrel);
}

namespace vantrel {

void InitResources() {
    static const bool done = (InitVantrelResources(), true);
    (void)done;
}

}  // namespace vantrel
