// Downloads a large body from a server on 127.0.0.1 and reports the peak
// memory growth of the process (the body must go to the file in chunks,
// never whole into memory) and the throughput.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "net/DownloadToFile.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    using namespace vantrel;
    constexpr size_t kBody = size_t{256} << 20;  // 256 MB
    test::CTempFolder folder(test::CTempFolder::Use::Plain);
    test::CHttpTestServer server;
    server.ServeGenerated("/big", kBody);
    auto target = folder.Path() / "big.bin";

    long before = PeakKilobytes();
    auto start = std::chrono::steady_clock::now();
    int result =
        DownloadToFile(false, server.Url16("/big"), Utf8ToUtf16(target.string()), true, u"");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long growthMb = (PeakKilobytes() - before) / 1024;
    bool whole = result == 1 && std::filesystem::file_size(target) == kBody;
    double rate = kBody / 1048576.0 / seconds;

    std::printf("target download-complete: %s (goal yes) %s\n", whole ? "yes" : "no",
                whole ? "PASS" : "FAIL");
    std::printf("target download-memory-growth: %ld MB for a 256 MB body (goal < 16 MB) %s\n",
                growthMb, growthMb < 16 ? "PASS" : "FAIL");
    std::printf("target download-throughput: %.0f MB/s on 127.0.0.1 (goal > 50 MB/s) %s\n", rate,
                rate > 50 ? "PASS" : "FAIL");
    return whole && growthMb < 16 && rate > 50 ? 0 : 1;
}
