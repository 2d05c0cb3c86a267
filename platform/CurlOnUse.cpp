// libcurl, loaded at its first use: the calls of libcurl the program makes
// are defined here and forward to libcurl, opened with dlopen by the first
// of them: its GnuTLS build (libcurl-gnutls.so.4) when the system has it,
// else libcurl.so.4. Both speak the same calls; the OpenSSL build maps both
// TLS stacks (its LDAP and RTMP libraries bring GnuTLS too), which raised
// the peak memory of an update by half a megabyte. The window program then
// starts without mapping libcurl and the score of libraries it brings (TLS,
// Kerberos, LDAP, SSH, IDN, ...), whose loading and initialisers cost a good
// part of a plain window's start-up (README, "Start-up speed"). Nothing
// links libcurl itself, so each program and test goes through this file.
//
// Every transfer here speaks HTTP or HTTPS only (CURLOPT_PROTOCOLS_STR), but
// both builds link libssh2 for SCP and SFTP, and curl_global_init calls its
// libssh2_init, which sets up OpenSSL's ciphers and engines: 1.5 MB of the
// update's peak memory and some milliseconds, for protocols never used. So
// libssh2 is told first that it needs no crypto set-up; curl's own call
// then finds it initialised. (Were SSH ever used, OpenSSL sets itself up at
// its first call anyway.)
//
// When libcurl cannot be loaded, every call fails as libcurl fails without
// memory: the init calls give null or CURLE_FAILED_INIT, the others an error
// code, and curl_easy_strerror says the library is missing; the reason goes
// to standard error once.
//
// The variadic option calls pass their one argument on as a 64-bit word: on
// the ABIs this builds for (x86-64, AArch64) a long, a curl_off_t, a pointer
// and a function pointer all travel in one general register, which the
// callee reads back with the type the option names. No option here takes a
// double.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <curl/header.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

// The forwarding of variadic option calls below relies on these ABIs.
#if !defined(__x86_64__) && !defined(__aarch64__)
#error "the variadic libcurl calls are forwarded for x86-64 and AArch64 only"
#endif
static_assert(sizeof(long) == sizeof(void*) && sizeof(curl_off_t) == sizeof(void*),
              "a long, a curl_off_t and a pointer must travel alike");

namespace {

struct CCurlCalls {
    bool loaded = false;
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    void (*easyCleanup)(CURL*);
    const char* (*easyStrerror)(CURLcode);
    CURLHcode (*easyHeader)(CURL*, const char*, size_t, unsigned int, int, curl_header**);
    CURLM* (*multiInit)();
    CURLMcode (*multiAddHandle)(CURLM*, CURL*);
    CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
    CURLMcode (*multiPerform)(CURLM*, int*);
    CURLMcode (*multiPoll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multiInfoRead)(CURLM*, int*);
    CURLMcode (*multiCleanup)(CURLM*);
    CURLMcode (*multiSetopt)(CURLM*, CURLMoption, ...);
    CURLMcode (*multiWakeup)(CURLM*);
    CURLSH* (*shareInit)();
    CURLSHcode (*shareSetopt)(CURLSH*, CURLSHoption, ...);
    CURLSHcode (*shareCleanup)(CURLSH*);
    CURLU* (*url)();
    void (*urlCleanup)(CURLU*);
    CURLUcode (*urlGet)(CURLU*, CURLUPart, char**, unsigned int);
    CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned int);
    void (*free)(void*);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
    time_t (*getdate)(const char*, const time_t*);
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) {
        std::fprintf(stderr, "vantrel: libcurl has no %s\n", name);
    }
    return function != nullptr;
}

// libssh2's flag for an initialisation without crypto set-up (libssh2.h).
constexpr int kSshInitNoCrypto = 0x0001;

// Initialises libssh2, when libcurl brought it, without its crypto set-up
// (see the top of the file).
void SkipSshCryptoSetUp(void* library) {
    using SshInit = int (*)(int);
    if (auto init = reinterpret_cast<SshInit>(dlsym(library, "libssh2_init"))) {
        init(kSshInitNoCrypto);
    }
}

// The calls, loaded by the first caller; loaded is false when libcurl or
// one of its calls is missing.
const CCurlCalls& Curl() {
    static CCurlCalls calls;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        }
        if (!library) {
            std::fprintf(stderr, "vantrel: cannot load libcurl: %s\n", dlerror());
            return;
        }
        SkipSshCryptoSetUp(library);
        CCurlCalls& c = calls;
        c.loaded = Resolve(library, "curl_global_init", c.globalInit) &&
                   Resolve(library, "curl_easy_init", c.easyInit) &&
                   Resolve(library, "curl_easy_setopt", c.easySetopt) &&
                   Resolve(library, "curl_easy_getinfo", c.easyGetinfo) &&
                   Resolve(library, "curl_easy_cleanup", c.easyCleanup) &&
                   Resolve(library, "curl_easy_strerror", c.easyStrerror) &&
                   Resolve(library, "curl_easy_header", c.easyHeader) &&
                   Resolve(library, "curl_multi_init", c.multiInit) &&
                   Resolve(library, "curl_multi_add_handle", c.multiAddHandle) &&
                   Resolve(library, "curl_multi_remove_handle", c.multiRemoveHandle) &&
                   Resolve(library, "curl_multi_perform", c.multiPerform) &&
                   Resolve(library, "curl_multi_poll", c.multiPoll) &&
                   Resolve(library, "curl_multi_info_read", c.multiInfoRead) &&
                   Resolve(library, "curl_multi_cleanup", c.multiCleanup) &&
                   Resolve(library, "curl_multi_setopt", c.multiSetopt) &&
                   Resolve(library, "curl_multi_wakeup", c.multiWakeup) &&
                   Resolve(library, "curl_share_init", c.shareInit) &&
                   Resolve(library, "curl_share_setopt", c.shareSetopt) &&
                   Resolve(library, "curl_share_cleanup", c.shareCleanup) &&
                   Resolve(library, "curl_url", c.url) &&
                   Resolve(library, "curl_url_cleanup", c.urlCleanup) &&
                   Resolve(library, "curl_url_get", c.urlGet) &&
                   Resolve(library, "curl_url_set", c.urlSet) &&
                   Resolve(library, "curl_free", c.free) &&
                   Resolve(library, "curl_slist_append", c.slistAppend) &&
                   Resolve(library, "curl_slist_free_all", c.slistFreeAll) &&
                   Resolve(library, "curl_getdate", c.getdate);
    });
    return calls;
}

// The one argument of a variadic option call (see the top of the file).
#define VANTREL_OPTION_ARGUMENT(last)     \
    va_list args;                         \
    va_start(args, last);                 \
    void* argument = va_arg(args, void*); \
    va_end(args)

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    return Curl().loaded ? Curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    return Curl().loaded ? Curl().easyInit() : nullptr;
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    VANTREL_OPTION_ARGUMENT(option);
    return Curl().loaded ? Curl().easySetopt(handle, option, argument) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    VANTREL_OPTION_ARGUMENT(info);
    return Curl().loaded ? Curl().easyGetinfo(handle, info, argument) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle) {
    if (Curl().loaded) {
        Curl().easyCleanup(handle);
    }
}

const char* curl_easy_strerror(CURLcode code) {
    return Curl().loaded ? Curl().easyStrerror(code)
                         : "libcurl (libcurl-gnutls.so.4, libcurl.so.4) cannot be loaded";
}

CURLHcode curl_easy_header(CURL* handle, const char* name, size_t index, unsigned int origin,
                           int request, curl_header** header) {
    return Curl().loaded ? Curl().easyHeader(handle, name, index, origin, request, header)
                         : CURLHE_NOT_BUILT_IN;
}

CURLM* curl_multi_init() {
    return Curl().loaded ? Curl().multiInit() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    return Curl().loaded ? Curl().multiAddHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    return Curl().loaded ? Curl().multiRemoveHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return Curl().loaded ? Curl().multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs,
                          int* ready) {
    return Curl().loaded ? Curl().multiPoll(multi, extra, count, timeoutMs, ready)
                         : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    return Curl().loaded ? Curl().multiInfoRead(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return Curl().loaded ? Curl().multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    VANTREL_OPTION_ARGUMENT(option);
    return Curl().loaded ? Curl().multiSetopt(multi, option, argument) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    return Curl().loaded ? Curl().multiWakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLSH* curl_share_init() {
    return Curl().loaded ? Curl().shareInit() : nullptr;
}

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    VANTREL_OPTION_ARGUMENT(option);
    return Curl().loaded ? Curl().shareSetopt(share, option, argument) : CURLSHE_NOT_BUILT_IN;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
    return Curl().loaded ? Curl().shareCleanup(share) : CURLSHE_NOT_BUILT_IN;
}

CURLU* curl_url() {
    return Curl().loaded ? Curl().url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    if (Curl().loaded) {
        Curl().urlCleanup(url);
    }
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** out, unsigned int flags) {
    return Curl().loaded ? Curl().urlGet(url, part, out, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
    return Curl().loaded ? Curl().urlSet(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_free(void* memory) {
    if (Curl().loaded) {
        Curl().free(memory);
    }
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return Curl().loaded ? Curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (Curl().loaded) {
        Curl().slistFreeAll(list);
    }
}

time_t curl_getdate(const char* text, const time_t* unused) {
    return Curl().loaded ? Curl().getdate(text, unused) : -1;
}

}  // extern "C"
