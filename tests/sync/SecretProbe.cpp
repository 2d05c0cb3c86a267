// vantrel_secret_probe: one call of CSecretStore in a process of its own, so
// that a test can try the store against a session bus of its choosing (the
// bus a process connects to is fixed once it has connected).
//
// Usage: vantrel_secret_probe store|lookup|clear SERVER USER
//   store reads the secret from standard input; lookup reads the secret it
//   expects from standard input. Prints the status ("Ok", "NotFound",
//   "NoService", "Failed"), for lookup followed by " same" or " different",
//   then the error text on a second line. Never prints a secret.
#include <iostream>
#include <iterator>
#include <string>

#include "platform/CSecretStore.h"

namespace {

const char* StatusName(vantrel::SecretStatus status) {
    switch (status) {
        case vantrel::SecretStatus::Ok:
            return "Ok";
        case vantrel::SecretStatus::NotFound:
            return "NotFound";
        case vantrel::SecretStatus::NoService:
            return "NoService";
        case vantrel::SecretStatus::Failed:
            return "Failed";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vantrel_secret_probe store|lookup|clear SERVER USER\n";
        return 2;
    }
    std::string verb = argv[1];
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    vantrel::CSecretStore store;
    vantrel::CSecretReply reply;
    if (verb == "store") {
        reply = store.Store(argv[2], argv[3], input, "probe");
    } else if (verb == "lookup") {
        reply = store.Lookup(argv[2], argv[3]);
    } else if (verb == "clear") {
        reply = store.Clear(argv[2], argv[3]);
    } else {
        std::cerr << "unknown verb " << verb << "\n";
        return 2;
    }
    std::cout << StatusName(reply.status);
    if (verb == "lookup" && reply.status == vantrel::SecretStatus::Ok) {
        std::cout << (reply.secret == input ? " same" : " different");
    }
    std::cout << "\n" << reply.errorText << "\n";
    return 0;
}
