// Addresses of live sources, and passwords, which have no place in them.
#include "host/live/SourceAddress.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/live/Secret.h"

namespace {

using Host::SourceAddress;

TEST(SourceAddress, IsReadAndPrintedInFull) {
    struct Case {
        const char* text;
        const char* printed;
        const char* name;
    };
    for (const Case& c : {
             Case{"serial:///dev/ttyUSB0", "serial:///dev/ttyUSB0?baud=115200", "/dev/ttyUSB0"},
             Case{"/dev/ttyACM1", "serial:///dev/ttyACM1?baud=115200", "/dev/ttyACM1"},
             Case{"serial:///dev/ttyS0?stop=2&parity=odd&baud=9600", "serial:///dev/ttyS0?baud=9600&parity=odd&stop=2",
                  "/dev/ttyS0"},
             Case{"tcp://rover.example:5000?silence=0", "tcp://rover.example:5000?silence=0",
                  "tcp://rover.example:5000"},
             Case{"tcp://[2001:db8::1]:5000", "tcp://[2001:db8::1]:5000", "tcp://[2001:db8::1]:5000"},
             Case{"tcp-listen://9000", "tcp-listen://127.0.0.1:9000", "tcp-listen://127.0.0.1:9000"},
             Case{"tcp-listen://:9000", "tcp-listen://127.0.0.1:9000", "tcp-listen://127.0.0.1:9000"},
             Case{"tcp-listen://*:9000", "tcp-listen://*:9000", "tcp-listen://*:9000"},
             Case{"udp://[::1]:9000", "udp://[::1]:9000", "udp://[::1]:9000"},
             Case{"ntrip://caster.example/MOUNT0", "ntrip://caster.example:2101/MOUNT0",
                  "ntrip://caster.example:2101/MOUNT0"},
             Case{"ntrip1://me@mail.example@caster.example:80/A?gga=10",
                  "ntrip1://me%40mail.example@caster.example:80/A?gga=10", "ntrip1://caster.example:80/A"},
             Case{"ntrip://u%2f@[::1]:99/a/b%3F", "ntrip://u%2F@[::1]:99/a/b%3F", "ntrip://[::1]:99/a/b%3F"},
         }) {
        SourceAddress address;
        SourceAddress again;
        std::string reason;
        ASSERT_TRUE(SourceAddress::Parse(c.text, address, reason)) << c.text << ": " << reason;
        EXPECT_EQ(address.Print(), c.printed);
        EXPECT_EQ(address.GetName(), c.name);
        EXPECT_TRUE(SourceAddress::Parse(c.printed, again, reason) && again == address) << c.printed;
    }
    EXPECT_FALSE(SourceAddress::IsLive("log.ubx") || SourceAddress::IsLive("/dev/null"));
}

TEST(SourceAddress, IsRefusedWithoutRepeatingWhatMayBeSecret) {
    struct Case {
        const char* text;
        const char* part;
    };
    for (const Case& c : {
             Case{"ntrip://me:sesame@caster.example/MOUNT", "GNSS_NTRIP_PASSWORD"},
             Case{"ntrip://me:ses/ame@caster.example/MOUNT", "password"},
             Case{"ntrip://me:sesame?@caster.example/MOUNT", "password"},
             Case{"tcp://me:sesame@rover.example:5000", "password"},
             Case{"ntrip://me:sesame", "ntrip://[USER@]HOST[:PORT]/MOUNT"},
             Case{"ntrip://me:sesame/MOUNT", "the port is a number"},
             Case{"ntrip://me%3Asesame@caster.example/M", "user's name"},
             Case{"ntrip://me%0d%0aHost@caster.example/M", "user's name"},
             Case{"ntrip://caster.example/M%0aX", "MOUNT"},
             Case{"ntrip://caster.example/", "MOUNT"},
             Case{"ntrip://@/M", "MOUNT"},
             Case{"ntrip://caster.example:/M", "port"},
             Case{"ntrip://caster.example/M?baud=9600", "settings"},
             Case{"ntrip://caster.example/M?gga=0", "gga is a number of seconds from 1"},
             Case{"tcp://rover.example", "port"},
             Case{"tcp://rover.example:65536", "port"},
             Case{"tcp://2001:db8::1:5000", "brackets"},
             Case{"tcp://[::1]5000", "brackets"},
             Case{"tcp://ro ver:5000", "host"},
             Case{"tcp://", "nothing"},
             Case{"tcp-listen://example.org:5000", "numeric"},
             Case{"udp://1.2.3.4", "port"},
             Case{"serial:///dev/ttyS0?baud=1234", "baud"},
             Case{"serial://ttyS0", "path"},
             Case{"http://caster.example/M", "begins with"},
         }) {
        SourceAddress address;
        std::string reason;
        EXPECT_FALSE(SourceAddress::Parse(c.text, address, reason)) << c.text;
        EXPECT_NE(reason.find(c.part), std::string::npos) << c.text << ": " << reason;
        EXPECT_EQ(reason.find("ses"), std::string::npos) << reason;
        EXPECT_EQ(address, SourceAddress());
        const std::string masked = Host::MaskPassword(c.text);
        if (masked != c.text) {
            EXPECT_TRUE(masked.find("me:***@") != std::string::npos && masked.find("ses") == std::string::npos)
                << masked;
        }
    }
    for (const char* input : {"NTRIP://me:sesame@caster.example/M", "http://me:ses/ame@caster.example:2101/M",
                              "me:sesame@caster.example:2101/M", "ntrip://caster.example/M?password=sesame"}) {
        const std::string fault = Host::FindFaultOf(input);
        EXPECT_TRUE(!fault.empty() && fault.find("ses") == std::string::npos) << input << ": " << fault;
    }
    for (const char* input : {"none.ubx", "-", "ntrip://me@caster.example/M", "/dev/null"}) {
        EXPECT_EQ(Host::FindFaultOf(input), "") << input;
    }
    EXPECT_EQ(Host::MaskPassword("ntrip://me:ses@me@caster.example:1/M"), "ntrip://me:***@caster.example:1/M");
    EXPECT_EQ(Host::MaskPassword("ntrip://me@[::1]:1/M"), "ntrip://me@[::1]:1/M");
    EXPECT_EQ(Host::MaskPasswords("x [\"ntrips://me:ses@h/M\", \"a@b\"]: tcp://h:1: says \"b@c\" to NTRIP://u:ses@h"),
              "x [\"ntrips://me:***@h/M\", \"a@b\"]: tcp://h:1: says \"b@c\" to NTRIP://u:***@h");
}

TEST(Secret, ComesFromWhereOthersCannotRead) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("gnss_secret_test_" + std::to_string(::getpid()))).string();
    std::ofstream(path) << "open sesame\r\nsecond line\n";
    using std::filesystem::perms;
    const auto find = [&](const Host::PasswordPlaces& places, std::string& reason) {
        Host::Secret password;
        return Host::FindPassword(places, password, reason) ? "=" + password.Reveal() : std::string();
    };
    const Host::Secret configured("configured");
    std::string reason;
    ASSERT_EQ(::unsetenv(Host::PasswordVariable), 0);
    EXPECT_EQ(find({}, reason), "=");
    for (const perms others : {perms::group_read, perms::others_read, perms::group_write}) {
        std::filesystem::permissions(path, perms::owner_read | others);
        EXPECT_EQ(find({path, {}, ""}, reason), "");
        EXPECT_EQ(reason.find("--ntrip-password-file: " + path + ": holds a password"), 0U) << reason;
        EXPECT_EQ(find({"", configured, path, nullptr, "token", "--file", "console.token"}, reason), "");
        EXPECT_EQ(reason.find("console.token: " + path + ": holds a token"), 0U) << reason;
        EXPECT_NE(reason.find("chmod 600"), std::string::npos);
        EXPECT_EQ(find({"", {}, path}, reason), "=") << "a configuration without a password may be read";
    }
    std::filesystem::permissions(path, perms::owner_read);
    EXPECT_EQ(find({path, configured, path}, reason), "=open sesame");
    EXPECT_EQ(find({"", configured, path}, reason), "=configured");
    ASSERT_EQ(::setenv(Host::PasswordVariable, "of the environment", 1), 0);
    EXPECT_EQ(find({"", configured, path}, reason), "=of the environment");
    EXPECT_EQ(find({path, {}, ""}, reason), "=open sesame");
    ASSERT_EQ(::unsetenv(Host::PasswordVariable), 0);
    std::filesystem::permissions(path, perms::owner_read | perms::owner_write);
    std::ofstream(path) << "\nsecond line\n";
    EXPECT_EQ(find({path, {}, ""}, reason), "");
    EXPECT_EQ(find({path + ".absent", {}, ""}, reason), "");
    std::filesystem::remove(path);
}

}  // namespace
