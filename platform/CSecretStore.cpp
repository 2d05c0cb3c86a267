// libsecret, and GLib and GIO through it, are loaded at the first call that
// needs the secret store (dlopen, as CurlOnUse.cpp does with libcurl), not
// linked: a program that never reads a password then does not map them, which
// was 3.5 MB of every vantrel-cli run. Only the non-variadic calls are used,
// so each forwards as a plain function pointer. Without the library every
// call answers NoService, as without a secret service on the bus.
#include "platform/CSecretStore.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace vantrel {

namespace {

// The types follow the GLib and libsecret headers by hand: dlsym checks no signature, so a wrong
// one would only show when called. A new call needs a field here and a Resolve line in Secret().
// The pointers may be used only when loaded is true.
struct CSecretCalls {
    bool loaded = false;
    std::string missing;  // why not loaded
    void (*errorFree)(GError*);
    void (*objectUnref)(gpointer);
    void (*free)(gpointer);
    GQuark (*dbusErrorQuark)();
    GQuark (*secretErrorQuark)();
    GDBusConnection* (*busGetSync)(GBusType, GCancellable*, GError**);
    void (*setExitOnClose)(GDBusConnection*, gboolean);
    GVariant* (*callSync)(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant*, const GVariantType*, GDBusCallFlags, gint, GCancellable*,
                          GError**);
    GVariant* (*variantNewString)(const gchar*);
    GVariant* (*variantNewTuple)(GVariant* const*, gsize);
    void (*variantUnref)(GVariant*);
    GVariant* (*variantGetChildValue)(GVariant*, gsize);
    gboolean (*variantGetBoolean)(GVariant*);
    const gchar** (*variantGetStrv)(GVariant*, gsize*);
    GHashTable* (*hashTableNew)(GHashFunc, GEqualFunc);
    gboolean (*hashTableInsert)(GHashTable*, gpointer, gpointer);
    void (*hashTableUnref)(GHashTable*);
    guint (*strHash)(gconstpointer);
    gboolean (*strEqual)(gconstpointer, gconstpointer);
    gboolean (*storeSync)(const SecretSchema*, GHashTable*, const gchar*, const gchar*,
                          const gchar*, GCancellable*, GError**);
    gchar* (*lookupSync)(const SecretSchema*, GHashTable*, GCancellable*, GError**);
    gboolean (*clearSync)(const SecretSchema*, GHashTable*, GCancellable*, GError**);
    void (*passwordFree)(gchar*);
};

// Looks up one symbol and stores its address through function, whose declared type picks the cast.
// missing keeps the first name that failed: with g_free and g_str_hash both absent it reads
// "libsecret has no g_free".
template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& missing) {
    // The handle's search covers the libraries libsecret brought (GLib, GIO).
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && missing.empty()) {
        missing = std::string("libsecret has no ") + name;
    }
    return function != nullptr;
}

// The calls, loaded by the first caller; loaded is false, with why in
// missing, when libsecret or one of its calls is missing.
const CSecretCalls& Secret() {
    // Both statics last as long as the process, so the returned reference stays valid. call_once
    // makes concurrent first callers wait until the table is filled; later calls only read it, and
    // a failed load is not tried again.
    static CSecretCalls calls;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW binds the library's functions here, so an unmet dependency shows up as a failed
        // load, not in a later call. RTLD_LOCAL keeps its symbols out of the global scope; they
        // are reached through this handle, which stays open because the pointers depend on it.
        void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            calls.missing = std::string("cannot load libsecret: ") + (why ? why : "unknown error");
            return;
        }
        std::string& m = calls.missing;
        bool ok = Resolve(library, "g_error_free", calls.errorFree, m);
        // Resolve stands left of && so that it runs even after an earlier miss; one miss still
        // leaves ok false to the end.
        ok = Resolve(library, "g_object_unref", calls.objectUnref, m) && ok;
        ok = Resolve(library, "g_free", calls.free, m) && ok;
        ok = Resolve(library, "g_dbus_error_quark", calls.dbusErrorQuark, m) && ok;
        ok = Resolve(library, "secret_error_get_quark", calls.secretErrorQuark, m) && ok;
        ok = Resolve(library, "g_bus_get_sync", calls.busGetSync, m) && ok;
        ok = Resolve(library, "g_dbus_connection_set_exit_on_close", calls.setExitOnClose, m) && ok;
        ok = Resolve(library, "g_dbus_connection_call_sync", calls.callSync, m) && ok;
        ok = Resolve(library, "g_variant_new_string", calls.variantNewString, m) && ok;
        ok = Resolve(library, "g_variant_new_tuple", calls.variantNewTuple, m) && ok;
        ok = Resolve(library, "g_variant_unref", calls.variantUnref, m) && ok;
        ok = Resolve(library, "g_variant_get_child_value", calls.variantGetChildValue, m) && ok;
        ok = Resolve(library, "g_variant_get_boolean", calls.variantGetBoolean, m) && ok;
        ok = Resolve(library, "g_variant_get_strv", calls.variantGetStrv, m) && ok;
        ok = Resolve(library, "g_hash_table_new", calls.hashTableNew, m) && ok;
        ok = Resolve(library, "g_hash_table_insert", calls.hashTableInsert, m) && ok;
        ok = Resolve(library, "g_hash_table_unref", calls.hashTableUnref, m) && ok;
        ok = Resolve(library, "g_str_hash", calls.strHash, m) && ok;
        ok = Resolve(library, "g_str_equal", calls.strEqual, m) && ok;
        ok = Resolve(library, "secret_password_storev_sync", calls.storeSync, m) && ok;
        ok = Resolve(library, "secret_password_lookupv_sync", calls.lookupSync, m) && ok;
        ok = Resolve(library, "secret_password_clearv_sync", calls.clearSync, m) && ok;
        ok = Resolve(library, "secret_password_free", calls.passwordFree, m) && ok;
        calls.loaded = ok;
        if (!ok) {
            std::fprintf(stderr, "vantrel: %s\n", m.c_str());
        }
    });
    return calls;
}

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";
// Limit for each bus daemon query, not for the secret calls themselves. SessionBusWithService
// makes up to two queries, so they can take about 10 seconds together when neither is answered.
constexpr int kBusTimeoutMs = 5000;

// GVariantType is its type string; G_VARIANT_TYPE would call into GLib to
// check it.
const GVariantType* VariantType(const char* text) {
    return reinterpret_cast<const GVariantType*>(text);
}

// unique_ptr skips its deleter for a null pointer, so this and the deleters below reach the
// function table only for an object the library made, when the table is known to be complete.
struct ErrorDeleter {
    void operator()(GError* error) const { Secret().errorFree(error); }
};
using CError = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { Secret().objectUnref(object); }
};
using CConnection = std::unique_ptr<GDBusConnection, ObjectDeleter>;

struct VariantDeleter {
    void operator()(GVariant* variant) const { Secret().variantUnref(variant); }
};
using CVariant = std::unique_ptr<GVariant, VariantDeleter>;

struct HashTableDeleter {
    void operator()(GHashTable* table) const { Secret().hashTableUnref(table); }
};
using CHashTable = std::unique_ptr<GHashTable, HashTableDeleter>;

// The schema with our name and the two attributes that find a secret.
SecretSchema MakeSchema(const std::string& name) {
    SecretSchema schema{};
    // The schema borrows these characters, so the string passed in must outlive every use of the
    // returned value; the callers pass the schemaName member.
    schema.name = name.c_str();
    // With SECRET_SCHEMA_NONE libsecret matches the schema name as well as the attributes, which
    // keeps apart another schema's entries for the same server and user.
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

// The attributes that find the secret of (server, user); the table borrows
// the two strings, which must outlive it.
CHashTable MakeAttributes(const std::string& server, const std::string& user) {
    const CSecretCalls& calls = Secret();
    // Keys are hashed and compared by content, so a lookup works with any copy of the words
    // "server" and "user". No destroy functions are set: releasing the table frees neither keys
    // nor values.
    CHashTable table(calls.hashTableNew(calls.strHash, calls.strEqual));
    calls.hashTableInsert(table.get(), const_cast<char*>("server"),
                          const_cast<char*>(server.c_str()));
    calls.hashTableInsert(table.get(), const_cast<char*>("user"), const_cast<char*>(user.c_str()));
    return table;
}

// A true/false answer of the bus daemon; false also when it cannot answer.
// parameters is a floating reference, which the call consumes.
bool BusSays(GDBusConnection* bus, const char* method, GVariant* parameters,
             const GVariantType* replyType, const char* name) {
    const CSecretCalls& calls = Secret();
    // With a reply type given, GLib turns a reply of another shape into an error, so a non-null
    // reply has the child read below. The null error argument drops the cause: a timeout and a
    // refusal both end as false.
    CVariant reply(calls.callSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", method, parameters, replyType,
                                  G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr));
    if (!reply) {
        return false;
    }
    CVariant first(calls.variantGetChildValue(reply.get(), 0));
    // The reply type also selects the decoding: "(b)" is a yes or no about the name sent in
    // parameters, while the other form is a list in which name is searched.
    if (std::strcmp(reinterpret_cast<const char*>(replyType), "(b)") == 0) {
        return calls.variantGetBoolean(first.get()) != FALSE;
    }
    // ListActivatableNames: (as)
    gsize count = 0;
    // Only the array is newly allocated; its strings belong to first. So first must stay alive
    // through the loop, and free takes the array alone.
    const gchar** list = calls.variantGetStrv(first.get(), &count);
    bool found = false;
    for (gsize i = 0; i < count && !found; ++i) {
        found = list[i] != nullptr && std::strcmp(list[i], name) == 0;
    }
    calls.free(static_cast<gpointer>(list));
    return found;
}

// The session bus with a secret service on it (running, or one the bus
// starts on demand); null, with why in reason, without one or without
// libsecret.
CConnection SessionBusWithService(std::string& reason) {
    const CSecretCalls& calls = Secret();
    if (!calls.loaded) {
        reason = "no secret service: " + calls.missing;
        return nullptr;
    }
    GError* raw = nullptr;
    CConnection bus(calls.busGetSync(G_BUS_TYPE_SESSION, nullptr, &raw));
    // Takes ownership only after the call has filled raw; built earlier, it would hold null and
    // the error would leak.
    CError error(raw);
    if (!bus) {
        reason = std::string("no D-Bus session bus: ") + (error ? error->message : "unknown error");
        return nullptr;
    }
    // GLib ends the whole process when the session bus goes away, unless
    // told otherwise; a lost keyring must never end the reader.
    calls.setExitOnClose(bus.get(), FALSE);
    // A new variant starts with a floating reference: the tuple takes over the string's and the
    // bus call takes over the tuple's, so neither is released here.
    GVariant* serviceName = calls.variantNewString(kSecretServiceName);
    // A running service is asked for first; the list of startable names is fetched only when that
    // says no. A service that is merely startable passes too, though it has not been started yet.
    if (!BusSays(bus.get(), "NameHasOwner", calls.variantNewTuple(&serviceName, 1),
                 VariantType("(b)"), kSecretServiceName) &&
        !BusSays(bus.get(), "ListActivatableNames", nullptr, VariantType("(as)"),
                 kSecretServiceName)) {
        reason = "no secret service (org.freedesktop.secrets) on the D-Bus session bus";
        return nullptr;
    }
    return bus;
}

// Turns a GLib error into a reply without taking ownership of it. Codes are unique only within
// their domain, so each test compares the domain too. The service can vanish or fail to start
// after SessionBusWithService found it, which is why NoService is also decided here. A locked
// keyring during Lookup gives Failed with "cannot read the password: the keyring is locked".
CSecretReply FromError(const GError* error, const char* what) {
    const CSecretCalls& calls = Secret();
    CSecretReply reply;
    reply.status = SecretStatus::Failed;
    if (error->domain == calls.dbusErrorQuark() &&
        (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
         error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
         error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
         error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED ||
         error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND)) {
        reply.status = SecretStatus::NoService;
    }
    reply.errorText = std::string(what) + ": " + error->message;
    if (error->domain == calls.secretErrorQuark() && error->code == SECRET_ERROR_IS_LOCKED) {
        reply.errorText = std::string(what) + ": the keyring is locked";
    }
    return reply;
}

}  // namespace

CSecretStore::CSecretStore(std::string schemaName) : schemaName(std::move(schemaName)) {}

// Checks for a service, then builds the schema and attributes and hands them to libsecret. The
// early return sets only the status, as SessionBusWithService has already written errorText.
CSecretReply CSecretStore::Store(std::string_view server, std::string_view user,
                                 std::string_view secret, std::string_view label) const {
    CSecretReply reply;
    CConnection bus = SessionBusWithService(reply.errorText);
    if (!bus) {
        reply.status = SecretStatus::NoService;
        return reply;
    }
    const CSecretCalls& calls = Secret();
    SecretSchema schema = MakeSchema(schemaName);
    // A string_view need not end in a null character, which the C calls require, so each is
    // copied. The copies are declared before attributes and so destroyed after the table that
    // borrows them.
    std::string serverText(server), userText(user), secretText(secret), labelText(label);
    CHashTable attributes = MakeAttributes(serverText, userText);
    GError* raw = nullptr;
    gboolean stored = calls.storeSync(&schema, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                      labelText.c_str(), secretText.c_str(), nullptr, &raw);
    CError error(raw);
    if (!stored) {
        // FromError reads through its pointer, so a failure reported without an error gets a fixed
        // text instead.
        return error ? FromError(error.get(), "cannot store the password")
                     : CSecretReply{SecretStatus::Failed, {}, "cannot store the password"};
    }
    reply.status = SecretStatus::Ok;
    return reply;
}

CSecretReply CSecretStore::Lookup(std::string_view server, std::string_view user) const {
    CSecretReply reply;
    CConnection bus = SessionBusWithService(reply.errorText);
    if (!bus) {
        reply.status = SecretStatus::NoService;
        return reply;
    }
    const CSecretCalls& calls = Secret();
    SecretSchema schema = MakeSchema(schemaName);
    std::string serverText(server), userText(user);
    CHashTable attributes = MakeAttributes(serverText, userText);
    GError* raw = nullptr;
    gchar* found = calls.lookupSync(&schema, attributes.get(), nullptr, &raw);
    CError error(raw);
    // Tested before found, because a null result alone does not tell a missing entry from a failed
    // read.
    if (error) {
        if (found) {
            calls.passwordFree(found);
        }
        return FromError(error.get(), "cannot read the password");
    }
    if (!found) {
        reply.status = SecretStatus::NotFound;
        reply.errorText = "no password stored for this account";
        return reply;
    }
    // The copy must come before passwordFree, after which found is no longer valid.
    reply.secret = found;
    calls.passwordFree(found);  // wipes the library's copy
    reply.status = SecretStatus::Ok;
    return reply;
}

CSecretReply CSecretStore::Clear(std::string_view server, std::string_view user) const {
    CSecretReply reply;
    CConnection bus = SessionBusWithService(reply.errorText);
    if (!bus) {
        reply.status = SecretStatus::NoService;
        return reply;
    }
    const CSecretCalls& calls = Secret();
    SecretSchema schema = MakeSchema(schemaName);
    std::string serverText(server), userText(user);
    CHashTable attributes = MakeAttributes(serverText, userText);
    GError* raw = nullptr;
    gboolean removed = calls.clearSync(&schema, attributes.get(), nullptr, &raw);
    CError error(raw);
    // clearSync returns FALSE both on an error and when nothing matched; only the error tells the
    // two apart, so it is tested first.
    if (error) {
        return FromError(error.get(), "cannot remove the password");
    }
    if (!removed) {
        reply.status = SecretStatus::NotFound;
        reply.errorText = "no password stored for this account";
        return reply;
    }
    reply.status = SecretStatus::Ok;
    return reply;
}

}  // namespace vantrel
