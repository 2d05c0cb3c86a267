#include "platform/CSecretStore.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace vantrel {

namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";
constexpr int kBusTimeoutMs = 5000;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using CError = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using CConnection = std::unique_ptr<GDBusConnection, ObjectDeleter>;

struct VariantDeleter {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using CVariant = std::unique_ptr<GVariant, VariantDeleter>;

// The schema with our name and the two attributes that find a secret.
SecretSchema MakeSchema(const std::string& name) {
    SecretSchema schema{};
    schema.name = name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

// A true/false answer of the bus daemon; false also when it cannot answer.
bool BusSays(GDBusConnection* bus, const char* method, GVariant* parameters,
             const GVariantType* replyType, const char* name) {
    CVariant reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, replyType, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr));
    if (!reply) {
        return false;
    }
    if (g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(b)"))) {
        gboolean has = FALSE;
        g_variant_get(reply.get(), "(b)", &has);
        return has != FALSE;
    }
    // ListActivatableNames: (as)
    CVariant names(g_variant_get_child_value(reply.get(), 0));
    gsize count = 0;
    const gchar** list = g_variant_get_strv(names.get(), &count);
    bool found = false;
    for (gsize i = 0; i < count && !found; ++i) {
        found = g_strcmp0(list[i], name) == 0;
    }
    g_free(static_cast<gpointer>(list));
    return found;
}

// The session bus with a secret service on it (running, or one the bus
// starts on demand); null, with why in reason, without one.
CConnection SessionBusWithService(std::string& reason) {
    GError* raw = nullptr;
    CConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    CError error(raw);
    if (!bus) {
        reason = std::string("no D-Bus session bus: ") + (error ? error->message : "unknown error");
        return nullptr;
    }
    // GLib ends the whole process when the session bus goes away, unless
    // told otherwise; a lost keyring must never end the reader.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    if (!BusSays(bus.get(), "NameHasOwner", g_variant_new("(s)", kSecretServiceName),
                 G_VARIANT_TYPE("(b)"), kSecretServiceName) &&
        !BusSays(bus.get(), "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"),
                 kSecretServiceName)) {
        reason = "no secret service (org.freedesktop.secrets) on the D-Bus session bus";
        return nullptr;
    }
    return bus;
}

CSecretReply FromError(const GError* error, const char* what) {
    CSecretReply reply;
    reply.status = SecretStatus::Failed;
    if (error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                          error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                          error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
                                          error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED ||
                                          error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND)) {
        reply.status = SecretStatus::NoService;
    }
    reply.errorText = std::string(what) + ": " + error->message;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        reply.errorText = std::string(what) + ": the keyring is locked";
    }
    return reply;
}

}  // namespace

CSecretStore::CSecretStore(std::string schemaName) : schemaName(std::move(schemaName)) {}

CSecretReply CSecretStore::Store(std::string_view server, std::string_view user,
                                 std::string_view secret, std::string_view label) const {
    CSecretReply reply;
    CConnection bus = SessionBusWithService(reply.errorText);
    if (!bus) {
        reply.status = SecretStatus::NoService;
        return reply;
    }
    SecretSchema schema = MakeSchema(schemaName);
    std::string serverText(server), userText(user), secretText(secret), labelText(label);
    GError* raw = nullptr;
    gboolean stored = secret_password_store_sync(
        &schema, SECRET_COLLECTION_DEFAULT, labelText.c_str(), secretText.c_str(), nullptr, &raw,
        "server", serverText.c_str(), "user", userText.c_str(), nullptr);
    CError error(raw);
    if (!stored) {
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
    SecretSchema schema = MakeSchema(schemaName);
    std::string serverText(server), userText(user);
    GError* raw = nullptr;
    gchar* found = secret_password_lookup_sync(&schema, nullptr, &raw, "server", serverText.c_str(),
                                               "user", userText.c_str(), nullptr);
    CError error(raw);
    if (error) {
        if (found) {
            secret_password_free(found);
        }
        return FromError(error.get(), "cannot read the password");
    }
    if (!found) {
        reply.status = SecretStatus::NotFound;
        reply.errorText = "no password stored for this account";
        return reply;
    }
    reply.secret = found;
    secret_password_free(found);  // wipes the library's copy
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
    SecretSchema schema = MakeSchema(schemaName);
    std::string serverText(server), userText(user);
    GError* raw = nullptr;
    gboolean removed = secret_password_clear_sync(
        &schema, nullptr, &raw, "server", serverText.c_str(), "user", userText.c_str(), nullptr);
    CError error(raw);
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
