// Fuzz target for the settings file: the input is read as config.conf over
// a record of defaults; the values must stay in range, and the record
// written and read back must come out the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/CSettings.h"

using vantrel::CSettings;

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "settings: %s\n", what);
    std::abort();
}

bool SameStored(const CSettings& a, const CSettings& b) {
    return a.connection == b.connection && a.fontSize == b.fontSize &&
           a.useGateway == b.useGateway && a.updatePictures == b.updatePictures &&
           a.storeOffline == b.storeOffline && a.allowScripts == b.allowScripts &&
           a.clearType == b.clearType && a.fullScreen == b.fullScreen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSettings settings;
    settings.fontSize = 2;
    vantrel::ReadSettings(std::string_view(reinterpret_cast<const char*>(data), size), settings);
    // Each field comes from one character: a digit or 0.
    if (settings.connection < 0 || settings.connection > 9) {
        Fail("connection out of range");
    }
    if (settings.fontSize < 0 || settings.fontSize > vantrel::kMaxFontSize) {
        Fail("fontSize out of range");
    }
    CSettings reread;
    vantrel::ReadSettings(vantrel::WriteSettings(settings), reread);
    if (!SameStored(settings, reread)) {
        Fail("written record reads back differently");
    }
    return 0;
}
