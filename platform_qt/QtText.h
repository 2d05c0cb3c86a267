#pragma once
// Text between the core and the window program. Both keep UTF-16 text
// (std::u16string, QString), so a conversion is a copy of the code units:
// nothing is checked, dropped or swapped (not even a leading byte order
// mark, which QString::fromUtf16 would drop).
#include <QString>
#include <string_view>

namespace vantrel {

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// The text of the string table's id (base/Strings.h, LoadString).
QString LoadQString(int id);

}  // namespace vantrel
