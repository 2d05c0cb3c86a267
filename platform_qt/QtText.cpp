/*
 * Turns a string table id into a QString through LoadString.
 */
#include "platform_qt/QtText.h"

#include "base/Strings.h"

namespace vantrel {

QString LoadQString(int id) {
    return ToQString(LoadString(id));
}

}  // namespace vantrel
