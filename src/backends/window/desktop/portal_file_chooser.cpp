#include "backends/window/desktop/portal_file_chooser.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/host/process/stop_signals.h"

namespace noctivor::backends::window::desktop {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// The bus may start the portal for the first call.
constexpr int kCallTimeoutMs = 10000;

using Kind = app::settings::FileAnswer::Kind;

// An error libdbus fills, freed with the scope.
struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    bool set() const { return dbus_error_is_set(&error); }
};

std::string SessionBusAddress(const app::settings::FileChooserSettings& settings) {
    if (!settings.sessionBusAddress.empty()) return settings.sessionBusAddress;
    const std::string& runtime = settings.runtimeDirectory;
    if (runtime.empty() || runtime[0] != '/') return {};
    const std::string bus = runtime + "/bus";
    struct stat info {};
    if (stat(bus.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    char* escaped = dbus_address_escape_value(bus.c_str());
    if (escaped == nullptr) return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

void AppendString(DBusMessageIter* iter, const std::string& text) {
    const char* value = text.c_str();
    dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &value);
}

// One entry of an a{sv} dictionary, its value written by `fill`.
void AppendEntry(DBusMessageIter* dictionary, const char* key, const char* signature,
                 const std::function<void(DBusMessageIter*)>& fill) {
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(&entry, key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    fill(&variant);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dictionary, &entry);
}

void AppendOptions(DBusMessageIter* arguments, const std::string& token, const std::string& folder) {
    DBusMessageIter options;
    dbus_message_iter_open_container(arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    AppendEntry(&options, "handle_token", "s", [&](DBusMessageIter* value) { AppendString(value, token); });
    AppendEntry(&options, "modal", "b", [](DBusMessageIter* value) {
        const dbus_bool_t yes = TRUE;
        dbus_message_iter_append_basic(value, DBUS_TYPE_BOOLEAN, &yes);
    });
    // A byte string ending in NUL, since a path need not be UTF-8.
    AppendEntry(&options, "current_folder", "ay", [&](DBusMessageIter* value) {
        DBusMessageIter bytes;
        dbus_message_iter_open_container(value, DBUS_TYPE_ARRAY, "y", &bytes);
        const char* data = folder.c_str();
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(folder.size() + 1));
        dbus_message_iter_close_container(value, &bytes);
    });
    AppendEntry(&options, "filters", "a(sa(us))", [](DBusMessageIter* value) {
        DBusMessageIter filters, filter, patterns;
        dbus_message_iter_open_container(value, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
        dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
        AppendString(&filter, "DUSKVEIL.CFG");
        dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
        for (const char* glob : {"DUSKVEIL.CFG", "duskveil.cfg", "Duskveil.cfg", "*.CFG", "*.cfg"}) {
            DBusMessageIter pattern;
            const dbus_uint32_t kindGlob = 0;
            dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
            dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kindGlob);
            AppendString(&pattern, glob);
            dbus_message_iter_close_container(&patterns, &pattern);
        }
        dbus_message_iter_close_container(&filter, &patterns);
        dbus_message_iter_close_container(&filters, &filter);
        dbus_message_iter_close_container(value, &filters);
    });
    dbus_message_iter_close_container(arguments, &options);
}

// The first of the "uris" of a Response's results, or "".
std::string FirstUri(DBusMessageIter* results) {
    if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return {};
    DBusMessageIter entries;
    dbus_message_iter_recurse(results, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::string(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return {};
        dbus_message_iter_recurse(&variant, &uris);
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return {};
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        return uri;
    }
    return {};
}

// A Response: 0 is a file chosen, anything else (1 cancelled, 2 ended
// otherwise) nothing chosen.
app::settings::FileAnswer AnswerOfResponse(DBusMessage* response) {
    DBusMessageIter arguments;
    if (!dbus_message_iter_init(response, &arguments) ||
        dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_UINT32) {
        return {Kind::kCancelled, {}};
    }
    dbus_uint32_t code = 0;
    dbus_message_iter_get_basic(&arguments, &code);
    if (code != 0 || !dbus_message_iter_next(&arguments)) return {Kind::kCancelled, {}};
    if (const auto path = app::settings::PathOfFileUri(FirstUri(&arguments))) return {Kind::kChosen, *path};
    return {Kind::kCancelled, {}};  // a file that is not local, or no file
}

bool AddResponseMatch(DBusConnection* connection, const std::string& path) {
    const std::string rule =
        "type='signal',interface='" + std::string(kRequest) + "',member='Response',path='" + path + "'";
    Error error;
    dbus_bus_add_match(connection, rule.c_str(), &error.error);
    return !error.set();
}

}  // namespace

std::string PortalRequestPath(const std::string& uniqueName, const std::string& token) {
    std::string sender = uniqueName.rfind(':', 0) == 0 ? uniqueName.substr(1) : uniqueName;
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

PortalFileChooser::PortalFileChooser(const app::settings::FileChooserSettings& settings) {
    const std::string address = SessionBusAddress(settings);
    if (address.empty()) return;
    Error error;
    connection_ = dbus_connection_open_private(address.c_str(), &error.error);
    if (connection_ == nullptr) return;
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    if (!dbus_bus_register(connection_, &error.error)) return;
    DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get");
    if (call == nullptr) return;
    const char* interface = kFileChooser;
    const char* property = "version";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, kCallTimeoutMs, &error.error);
    dbus_message_unref(call);
    if (reply == nullptr) return;  // no portal, or none with a file chooser
    dbus_message_unref(reply);
    available_ = true;
}

PortalFileChooser::~PortalFileChooser() {
    if (connection_ == nullptr) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

app::settings::FileAnswer PortalFileChooser::Ask(const std::string& folder) {
    if (!available_) return {};
    const char* unique = dbus_bus_get_unique_name(connection_);
    if (unique == nullptr) return {};
    const std::string token = "noctivor" + std::to_string(getpid());
    std::string handle = PortalRequestPath(unique, token);
    // Listened for before the call, so that no quick answer is missed.
    if (!AddResponseMatch(connection_, handle)) return {};
    DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, kFileChooser, "OpenFile");
    if (call == nullptr) return {};
    DBusMessageIter arguments;
    dbus_message_iter_init_append(call, &arguments);
    AppendString(&arguments, "");  // no parent window: ours is not open yet
    AppendString(&arguments, "Where is DUSKVEIL.CFG?");
    AppendOptions(&arguments, token, folder);
    Error error;
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, call, kCallTimeoutMs, &error.error);
    dbus_message_unref(call);
    if (reply == nullptr) return {};
    const char* returned = nullptr;
    if (dbus_message_get_args(reply, &error.error, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) &&
        handle != returned) {
        handle = returned;  // a portal older than handle_token
        AddResponseMatch(connection_, handle);
    }
    dbus_message_unref(reply);
    for (;;) {
        while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
            const bool answer = dbus_message_is_signal(message, kRequest, "Response") &&
                                dbus_message_get_path(message) != nullptr && handle == dbus_message_get_path(message);
            app::settings::FileAnswer result;
            if (answer) result = AnswerOfResponse(message);
            dbus_message_unref(message);
            if (answer) return result;
        }
        if (platform::host::process::StopSignals::Pending()) {
            // The chooser is closed with the run.
            DBusMessage* close = dbus_message_new_method_call(kPortal, handle.c_str(), kRequest, "Close");
            if (close != nullptr) {
                dbus_connection_send(connection_, close, nullptr);
                dbus_connection_flush(connection_);
                dbus_message_unref(close);
            }
            return {Kind::kStopped, {}};
        }
        int descriptor = -1;
        if (!dbus_connection_get_is_connected(connection_) || !dbus_connection_get_unix_fd(connection_, &descriptor)) {
            return {};
        }
        pollfd fds[2] = {{descriptor, POLLIN, 0}, {platform::host::process::StopSignals::WakeDescriptor(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return {};
        if (fds[1].revents != 0 && !platform::host::process::StopSignals::Pending())
            platform::host::process::StopSignals::DrainWake();
        if (!dbus_connection_read_write(connection_, 0)) return {};
    }
}

}  // namespace noctivor::backends::window::desktop
