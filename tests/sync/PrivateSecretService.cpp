#include "tests/sync/PrivateSecretService.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace vantrel::test {

namespace {

constexpr const char* kScript = VANTREL_SYNC_TEST_DIR "/secret-service.sh";

}  // namespace

CPrivateSecretService::CPrivateSecretService(Keyring keyring) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-secrets.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        problem = "cannot make a folder for the secret service";
        return;
    }
    folder = pattern;
    std::string command = std::string("bash '") + kScript + "' start '" + folder.string() + "'";
    if (keyring == Keyring::Without) {
        command += " --no-keyring";
    }
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        problem = "cannot run " + std::string(kScript);
        return;
    }
    std::string output;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) {
        output += buffer.data();
    }
    int status = pclose(pipe);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    constexpr std::string_view kKey = "DBUS_SESSION_BUS_ADDRESS=";
    size_t at = output.find(kKey);
    if (code == 0 && at != std::string::npos) {
        size_t end = output.find('\n', at);
        address = output.substr(at + kKey.size(),
                                end == std::string::npos ? end : end - at - kKey.size());
        return;
    }
    missing = code == 2;
    problem = "the private secret service did not start: " + output;
}

CPrivateSecretService::~CPrivateSecretService() {
    if (!folder.empty()) {
        std::string command =
            std::string("bash '") + kScript + "' stop '" + folder.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0 || std::filesystem::exists(folder)) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
}

}  // namespace vantrel::test
