// Text handed from the core to Qt: every UTF-16 code unit arrives as it was,
// including those that a UTF-16 decoder would read as a byte order mark.
#include <gtest/gtest.h>

#include <string>

#include "base/Strings.h"
#include "platform_qt/QtText.h"

namespace vantrel {
namespace {

TEST(QtText, ToQStringCopiesEveryCodeUnit) {
    const std::u16string cases[] = {
        u"",
        u"订阅 Feed",
        u"\uFEFF标题",                    // a leading byte order mark stays
        u"\uFFFEab",                      // and a swapped one swaps nothing
        std::u16string(u"a\0b", 3),       // an embedded NUL
        u"\U0001F600 and a lone \xD83D",  // a surrogate pair, a lone half
    };
    for (const std::u16string& text : cases) {
        const QString copy = ToQString(text);
        EXPECT_EQ(copy.toStdU16String(), text) << copy.toStdString();
    }
}

TEST(QtText, LoadQStringIsTheStringTableText) {
    EXPECT_EQ(LoadQString(IDS_WARNING), QStringLiteral("警告"));
    EXPECT_EQ(LoadQString(IDS_APP_TITLE).toStdU16String(), LoadString(IDS_APP_TITLE));
}

}  // namespace
}  // namespace vantrel
