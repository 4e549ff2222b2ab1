// The portal's file chooser asked over a private session bus, where a fake
// portal answers as xdg-desktop-portal does: what is sent, and what each
// answer means.
#include "backends/window/desktop/portal_file_chooser.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "support/process_wait.h"
#include "support/test_support.h"

extern char** environ;

namespace noctivor::backends::window::desktop {
namespace {

using Kind = app::settings::FileAnswer::Kind;
using namespace std::chrono_literals;

// A session bus of the test's own.
class PrivateBus {
public:
    PrivateBus() {
        const std::string config = directory_.File("bus.conf");
        testing::WriteFileBytes(config, "<busconfig><type>session</type><listen>unix:path=" + directory_.File("bus") +
                                            "</listen><policy context=\"default\"><allow send_destination=\"*\" "
                                            "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                            "</policy></busconfig>");
        const std::string argument = "--config-file=" + config;
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(argument.c_str()),
                        const_cast<char*>("--nofork"), nullptr};
        // Its complaints (the descriptor limit it may not raise) are no test's.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&daemon_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) daemon_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        struct stat info {};
        if (daemon_ > 0) {
            testing::WaitUntil([&] { return stat(directory_.File("bus").c_str(), &info) == 0; }, 5000ms);
        }
    }
    ~PrivateBus() {
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            testing::WaitWithin(daemon_, 5000ms);
        }
    }
    bool running() const {
        struct stat info {};
        return daemon_ > 0 && stat(directory_.File("bus").c_str(), &info) == 0;
    }
    std::string address() const { return "unix:path=" + directory_.File("bus"); }

private:
    testing::TempDir directory_;
    pid_t daemon_ = -1;
};

// org.freedesktop.portal.Desktop's FileChooser as a portal serves it,
// answering OpenFile with `code` and `uri`.
class FakePortal {
public:
    FakePortal(const std::string& address, std::uint32_t code, std::string uri) : code_(code), uri_(std::move(uri)) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ != nullptr && dbus_bus_register(connection_, &error)) {
            owned_ = dbus_bus_request_name(connection_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                           &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        }
        dbus_error_free(&error);
        if (owned_) thread_ = std::thread([this] { Serve(); });
    }
    ~FakePortal() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_ != nullptr) {
            // Given back with a reply awaited: the bus drops a closed connection's
            // name only when it notices, and the next portal asks for it at once.
            if (owned_) dbus_bus_release_name(connection_, "org.freedesktop.portal.Desktop", nullptr);
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    bool owned() const { return owned_; }
    struct Seen {
        std::string title, token, folder;
        bool openFile = false;
    };
    Seen seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void Serve() {
        while (!stop_) {
            dbus_connection_read_write(connection_, 20);
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                Handle(message);
                dbus_message_unref(message);
            }
        }
    }

    void Handle(DBusMessage* message) {
        if (dbus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "Get")) {
            DBusMessage* reply = dbus_message_new_method_return(message);
            DBusMessageIter arguments, variant;
            dbus_message_iter_init_append(reply, &arguments);
            dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "u", &variant);
            const dbus_uint32_t version = 3;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &version);
            dbus_message_iter_close_container(&arguments, &variant);
            Send(reply);
            return;
        }
        if (!dbus_message_is_method_call(message, "org.freedesktop.portal.FileChooser", "OpenFile")) return;
        Seen seen = ReadOpenFile(message);
        const std::string handle = PortalRequestPath(dbus_message_get_sender(message), seen.token);
        DBusMessage* reply = dbus_message_new_method_return(message);
        const char* path = handle.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
        Send(reply);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_ = seen;
        }
        DBusMessage* response = dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response");
        DBusMessageIter arguments, results, entry, variant, uris;
        dbus_message_iter_init_append(response, &arguments);
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &code_);
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        const char* uri = uri_.c_str();
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&arguments, &results);
        Send(response);
    }

    static Seen ReadOpenFile(DBusMessage* message) {
        Seen seen;
        seen.openFile = true;
        DBusMessageIter arguments, options;
        dbus_message_iter_init(message, &arguments);
        const char* text = nullptr;
        dbus_message_iter_next(&arguments);  // the parent window
        dbus_message_iter_get_basic(&arguments, &text);
        seen.title = text;
        dbus_message_iter_next(&arguments);
        dbus_message_iter_recurse(&arguments, &options);
        for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&options)) {
            DBusMessageIter entry, variant;
            dbus_message_iter_recurse(&options, &entry);
            const char* key = nullptr;
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            dbus_message_iter_recurse(&entry, &variant);
            if (std::string(key) == "handle_token") {
                dbus_message_iter_get_basic(&variant, &text);
                seen.token = text;
            } else if (std::string(key) == "current_folder") {
                DBusMessageIter bytes;
                dbus_message_iter_recurse(&variant, &bytes);
                const char* data = nullptr;
                int length = 0;
                dbus_message_iter_get_fixed_array(&bytes, &data, &length);
                seen.folder.assign(data, static_cast<std::size_t>(length));
            }
        }
        return seen;
    }

    void Send(DBusMessage* message) {
        dbus_connection_send(connection_, message, nullptr);
        dbus_connection_flush(connection_);
        dbus_message_unref(message);
    }

    std::uint32_t code_;
    std::string uri_;
    DBusConnection* connection_ = nullptr;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    Seen seen_;
};

app::settings::FileChooserSettings OnBus(const std::string& address) {
    app::settings::FileChooserSettings settings;
    settings.sessionBusAddress = address;
    return settings;
}

class PortalFileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.running()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh test)";
    }
    PrivateBus bus_;
};

TEST_F(PortalFileChooserTest, TakesTheLocalFileChosenAndSendsTheFolderToStartIn) {
    FakePortal portal(bus_.address(), 0, "file:///home/me/my%20dos/DUSKVEIL.CFG");
    ASSERT_TRUE(portal.owned());
    PortalFileChooser chooser(OnBus(bus_.address()));
    ASSERT_TRUE(chooser.available());
    const app::settings::FileAnswer answer = chooser.Ask("/home/me");
    EXPECT_EQ(answer.kind, Kind::kChosen);
    EXPECT_EQ(answer.path, "/home/me/my dos/DUSKVEIL.CFG");
    const FakePortal::Seen seen = portal.seen();
    EXPECT_EQ(seen.title, "Where is DUSKVEIL.CFG?");
    EXPECT_EQ(seen.folder, std::string("/home/me\0", 9));  // a byte string ending in NUL
    EXPECT_EQ(seen.token, "noctivor" + std::to_string(getpid()));
}

TEST_F(PortalFileChooserTest, ACancelOrAFileThatIsNotLocalChoosesNothing) {
    struct Case {
        std::uint32_t code;
        const char* uri;
    } cases[] = {{1, "file:///home/me/DUSKVEIL.CFG"}, {2, ""}, {0, "sftp://host/c/DUSKVEIL.CFG"}, {0, "file:///a/%0A"}};
    for (const Case& c : cases) {
        FakePortal portal(bus_.address(), c.code, c.uri);
        ASSERT_TRUE(portal.owned());
        PortalFileChooser chooser(OnBus(bus_.address()));
        ASSERT_TRUE(chooser.available());
        EXPECT_EQ(chooser.Ask("/home/me").kind, Kind::kCancelled) << c.code << " " << c.uri;
    }
}

TEST_F(PortalFileChooserTest, NoPortalOnTheBusOrNoBusIsNoChooser) {
    PortalFileChooser onBus(OnBus(bus_.address()));
    EXPECT_FALSE(onBus.available());
    EXPECT_EQ(onBus.Ask("/home/me").kind, Kind::kNoChooser);
    PortalFileChooser noBus(app::settings::FileChooserSettings{});
    EXPECT_FALSE(noBus.available());
}

TEST(PortalRequestPathTest, IsTheSendersNameWithoutColonAndDots) {
    EXPECT_EQ(PortalRequestPath(":1.42", "noctivor7"), "/org/freedesktop/portal/desktop/request/1_42/noctivor7");
}

}  // namespace
}  // namespace noctivor::backends::window::desktop
