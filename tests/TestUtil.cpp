/*
 * Gives tests a scratch folder, whole-file byte access and a temporary time zone. The zone object
 * saves TZ when built and puts it back when destroyed, so nested ones unwind in order.
 */
#include "tests/TestUtil.h"

#include <stdlib.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel::test {

CTempFolder::CTempFolder(Use use) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
    if (use == Use::AsDataFolder) {
        SetAppFolder(Text());
    }
}

CTempFolder::~CTempFolder() {
    // With ec, remove_all reports a failure there instead of throwing from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::u16string CTempFolder::Text() const {
    return Utf8ToUtf16(path.string());
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CLocalZone::CLocalZone(const char* zone) {
    if (const char* old = getenv("TZ")) {
        // Copied, because the setenv below may invalidate the pointer from getenv.
        saved = old;
    }
    setenv("TZ", zone, 1);
    tzset();
}

CLocalZone::~CLocalZone() {
    if (saved) {
        setenv("TZ", saved->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace vantrel::test
