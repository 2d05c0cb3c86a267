#include <gtest/gtest.h>

#include "platform/HttpCall.h"
#include "sync/CReaderClient.h"
#include "sync/ReaderAddress.h"
#include "tests/sync/StubServer.h"

namespace vantrel {
namespace {

struct AddressCase {
    const char* url;
    AddressSafety safety;
};

// Loopback in its plain spellings is let through with a warning; every other
// plain-HTTP host, and every spelling that only resolves to loopback, is not.
TEST(ReaderAddress, PlainHttpOnlyToLoopback) {
    const AddressCase cases[] = {
        {"https://reader.example/api/greader.php", AddressSafety::Encrypted},
        {"https://192.0.2.7:8443", AddressSafety::Encrypted},
        {"http://127.0.0.1:8080/api/greader.php", AddressSafety::PlainLoopback},
        {"http://127.255.0.9/", AddressSafety::PlainLoopback},
        {"http://localhost:1/", AddressSafety::PlainLoopback},
        {"http://LocalHost/", AddressSafety::PlainLoopback},
        {"http://[::1]:8080/", AddressSafety::PlainLoopback},
        {"http://[0:0:0:0:0:0:0:1]/", AddressSafety::PlainLoopback},
        {"http://[::ffff:127.0.0.1]/", AddressSafety::PlainLoopback},
        {"HTTP://127.0.0.1/", AddressSafety::PlainLoopback},
        {"http://reader.example/api/greader.php", AddressSafety::Refused},
        {"http://198.51.100.10/", AddressSafety::Refused},
        {"http://128.0.0.1/", AddressSafety::Refused},
        {"http://126.255.255.255/", AddressSafety::Refused},
        {"http://[::2]/", AddressSafety::Refused},
        {"http://[::ffff:198.51.100.1]/", AddressSafety::Refused},
        {"http://127.0.0.1.reader.example/", AddressSafety::Refused},
        {"http://localhost.reader.example/", AddressSafety::Refused},
        {"http://localhost./", AddressSafety::Refused},
        {"http://0.0.0.0/", AddressSafety::Refused},     // Linux connects it to this machine
        {"http://3325256705/", AddressSafety::Refused},  // 198.51.100.1 as one number
        {"http://0xc6.51.100.1/", AddressSafety::Refused},
        {"http://127.0.0.1@reader.example/", AddressSafety::Refused},  // the host is reader.example
        {"http://user:s3cr3t@127.0.0.1/", AddressSafety::Refused},     // credentials in the address
        {"https://user:s3cr3t@reader.example/", AddressSafety::Refused},
        {"http://127.0.0.1/api?x=1", AddressSafety::Refused},
        {"https://reader.example/#part", AddressSafety::Refused},
        {"ftp://127.0.0.1/", AddressSafety::Refused},
        {"file:///etc/passwd", AddressSafety::Refused},
        {"127.0.0.1:8080/api", AddressSafety::Refused},
        {"", AddressSafety::Refused},
    };
    for (const AddressCase& c : cases) {
        CAddressCheck check = CheckServerAddress(c.url);
        EXPECT_EQ(check.safety, c.safety) << c.url << ": " << check.text;
        EXPECT_EQ(check.text.empty(), c.safety == AddressSafety::Encrypted) << c.url;
        EXPECT_EQ(check.text.find("s3cr3t"), std::string::npos) << c.url << ": " << check.text;
    }
}

// The host is checked as libcurl reads it, which is the address it connects
// to: libcurl writes the other numeric spellings of an IPv4 address as a
// dotted quad, so these are loopback (a libcurl that left them as written
// would see them refused, never taken for another host).
TEST(ReaderAddress, NumericSpellingsAreCheckedAsTheAddressContacted) {
    for (const char* url :
         {"http://127.1/", "http://0177.0.0.1/", "http://2130706433/", "http://0x7f.0.0.1/"}) {
        CAddressCheck check = CheckServerAddress(url);
        if (check.safety == AddressSafety::PlainLoopback) {
            EXPECT_NE(check.text.find("127.0.0.1"), std::string::npos) << url << ": " << check.text;
        } else {
            EXPECT_EQ(check.safety, AddressSafety::Refused) << url;
        }
    }
}

// "http://0.0.0.0:<port>" reaches the stub on 127.0.0.1 when asked directly
// (Linux connects the unspecified address to this machine), so the client's
// refusal is what keeps every request, the password included, from being sent.
TEST(ReaderAddress, RefusedAddressSendsNothing) {
    test::CStubServer stub;
    stub.Any([](const httplib::Request&, httplib::Response& response) {
        response.set_content("SID=x\nAuth=tester/abc\n", "text/plain");
    });
    stub.Start();
    std::string base = "http://0.0.0.0:" + std::to_string(stub.Port()) + "/api";

    CHttpCall probe;
    probe.url = base + "/reader/api/0/user-info";
    CHttpCallResult direct = HttpCall(probe);
    if (direct.outcome != HttpOutcome::Complete) {
        GTEST_SKIP() << "this system does not connect 0.0.0.0 to itself: " << direct.errorText;
    }
    int before = stub.Requests();
    ASSERT_EQ(before, 1);

    CReaderClient client(base);
    EXPECT_EQ(client.Address().safety, AddressSafety::Refused);
    CReaderResult login = client.Login("tester", "secret-password-1");
    EXPECT_EQ(login.status, ReaderStatus::Refused);
    EXPECT_NE(login.errorText.find("refused"), std::string::npos) << login.errorText;
    EXPECT_EQ(login.errorText.find("secret-password-1"), std::string::npos);
    client.SetAuthToken("tester/abc");
    EXPECT_EQ(client.UserInfo().status, ReaderStatus::Refused);
    EXPECT_EQ(client.SetRead({"1"}, true).status, ReaderStatus::Refused);
    EXPECT_EQ(client.StreamContents({}).status, ReaderStatus::Refused);
    EXPECT_EQ(stub.Requests(), before);
}

// The loopback exception still talks, and says it is an exception.
TEST(ReaderAddress, LoopbackIsAllowedWithAWarning) {
    test::CStubServer stub;
    stub.Post("/accounts/ClientLogin", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("SID=x\nLSID=null\nAuth=tester/0123456789abcdef\n", "text/plain");
    });
    stub.Start();
    CReaderClient client(stub.Base());
    EXPECT_EQ(client.Address().safety, AddressSafety::PlainLoopback);
    EXPECT_NE(client.Address().text.find("unencrypted"), std::string::npos);
    CReaderResult login = client.Login("tester", "pw-for-loopback");
    EXPECT_TRUE(login.Ok()) << login.errorText;
    EXPECT_EQ(client.AuthToken(), "tester/0123456789abcdef");
}

}  // namespace
}  // namespace vantrel
