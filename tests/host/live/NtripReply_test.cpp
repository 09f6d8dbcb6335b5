// What casters answer: whole, byte by byte and in random pieces, which must be the same.
#include "host/live/NtripReply.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/live/NtripRequest.h"
#include "host/live/SourceTable.h"
#include "tests/support/Random.h"

namespace {

using Host::NtripReply;
using Kind = NtripReply::Kind;

struct Outcome {
    Kind kind;
    std::string content;
    std::string words;  // status and reason
    bool isEnded;
    bool isDamaged;
    bool operator==(const Outcome&) const = default;
};

template <typename Size>
Outcome Feed(std::string_view bytes, const Size& size) {
    NtripReply reply;
    std::string content;
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, size());
        bytes.remove_prefix(piece.size());
        reply.Feed(piece, [&](std::string_view part) { content += part; });
    }
    return {reply.GetKind(), content, reply.GetStatus() + '|' + reply.GetReason(), reply.IsEnded(), reply.IsDamaged()};
}

TEST(NtripReply, IsTheSameInPiecesOfAnySize) {
    struct Case {
        std::string bytes;
        Kind kind;
        std::string content;
        bool isEnded = false;
        bool isDamaged = false;
    };
    using namespace std::string_literals;
    const std::string http = "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nContent-Type: gnss/data\r\n";
    const std::string chunked = http + "Transfer-Encoding: Chunked\r\n\r\n";
    const std::string message = "\xD3\0\x13stream\r\n"s;
    std::vector<Case> cases{
        {"ICY 200 OK\r\n" + message, Kind::Stream, message},
        {"ICY 200 OK\r\n\r\n" + message, Kind::Stream, message},
        {"ICY 200 OK\r\nServer: caster 1.0\r\nDate: today\r\n\r\n" + message, Kind::Stream, message},
        // In the middle of a message, whose bytes happen to be like the beginning of a header.
        {"ICY 200 OK\r\nAb:\x01" + message, Kind::Stream, "Ab:\x01" + message},
        {"ICY 200 OK\r\n" + std::string(2000, 'x'), Kind::Stream, std::string(2000, 'x')},
        {"ICY 200 OK\r\n\r" + message, Kind::Stream, "\r" + message},
        {http + "\r\n" + message, Kind::Stream, message},
        {"HTTP/1.0 200 OK\n\n" + message, Kind::Stream, message},
        {chunked + "1\r\na\r\n0000A;x=\"y\"\r\n0123456789\r\n0\r\nTrailer: 1\r\n\r\nmore", Kind::Stream, "a0123456789",
         true},
        {chunked + "3 \nabc\n2\r\n\r\n\r\n", Kind::Stream, "abc\r\n"},
        {chunked + "2\r\nabc\r\n", Kind::Stream, "ab", false, true},
        {chunked + "\r\n", Kind::Stream, "", false, true},
        {chunked + "-1\r\n", Kind::Stream, "", false, true},
        {chunked + "80000001\r\n", Kind::Stream, "", false, true},
        {chunked + std::string(2000, '0') + "1\r\na", Kind::Stream, "", false, true},
        {chunked + "0\r\n" + std::string(9000, 'x'), Kind::Stream, "", false, true},
        {"SOURCETABLE 200 OK\r\nContent-Length: 5\r\n\r\nSTR;A", Kind::SourceTable, "STR;A"},
        {"SOURCETABLE 200 OK\r\nServer: x\r\nSTR;A;B\r\n", Kind::SourceTable, "STR;A;B\r\n"},
        {"HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nSTR\r\n",
         Kind::SourceTable, "STR"},
        {"HTTP/1.1 401 Unauthorized\r\n\r\n", Kind::Denied, ""},
        {"ERROR - Bad Password\r\n", Kind::Denied, ""},
        {"HTTP/1.1 404 Not Found\r\n\r\n", Kind::NotFound, ""},
        {"ERROR - Mount Point Invalid\r\n", Kind::NotFound, ""},
        {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere.example/\r\n\r\n", Kind::Redirect, ""},
        {"HTTP/1.1 503 Busy\r\n\r\nbusy", Kind::Refused, ""},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>", Kind::Refused, ""},
        {http + "Transfer-Encoding: gzip, chunked\r\n\r\n", Kind::Refused, ""},
        {http + "Content-Encoding: gzip\r\n\r\n", Kind::Refused, ""},
        {"SSH-2.0-OpenSSH\r\n", Kind::NotUnderstood, ""},
        {"HTTP/1.1 2\r\n", Kind::NotUnderstood, ""},
        {std::string(9000, 'x'), Kind::NotUnderstood, ""},
        {http + std::string(9000, 'x') + "\r\n\r\n", Kind::NotUnderstood, ""},
        {http, Kind::Incomplete, ""},
        {"", Kind::Incomplete, ""},
    };
    std::mt19937_64 random = tests::MakeRandom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 120));
        const Outcome whole = Feed(c.bytes, [] { return std::string::npos; });
        EXPECT_EQ(static_cast<int>(whole.kind), static_cast<int>(c.kind)) << whole.words;
        EXPECT_EQ(whole.content, c.content);
        EXPECT_EQ(whole.isEnded, c.isEnded);
        EXPECT_EQ(whole.isDamaged, c.isDamaged);
        EXPECT_EQ(Feed(c.bytes, [] { return std::size_t{1}; }), whole);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(Feed(c.bytes, [&] { return std::uniform_int_distribution<std::size_t>(1, 30)(random); }), whole);
        }
    }
    EXPECT_EQ(Feed("ERROR - Bad\x1b[31m Password\x07\r\n", [] { return std::string::npos; }).words,
              "ERROR - Bad [31m Password |");
}

TEST(SourceTable, FindsWhatIsNear) {
    const std::string text =
        "CAS;caster.example;2101;x\r\nSTR;ABCD00NOR0;Town;RTCM 3.2\r\nSTR;ABCD00NOR1;Town\r\nSTR;abce00nor0;x\r\n"
        "STR;FAR0;" +
        std::string(3000, 'x') + "\r\nSTR;" + std::string(200, 'y') +
        ";z\r\nSTR;WX\x1bYZ;z\r\nENDSOURCETABLE\r\nSTR;LATE;x\r\n";
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}, text.size()}) {
        Host::SourceTable table;
        for (std::size_t i = 0; i < text.size(); i += size) table.Feed(std::string_view(text).substr(i, size));
        EXPECT_TRUE(table.IsEnded() && table.Has("FAR0") && !table.Has("LATE") && !table.Has("far0"));
        EXPECT_EQ(table.GetMounts().size(), 5U);
        EXPECT_EQ(table.FindNear("abcd00nor0", 2), (std::vector<std::string>{"ABCD00NOR0", "ABCD00NOR1"}));
        EXPECT_EQ(table.FindNear("ABCD", 9), (std::vector<std::string>{"ABCD00NOR0", "ABCD00NOR1"}));
        EXPECT_EQ(table.FindNear("WXYZ", 9), (std::vector<std::string>{"WX YZ"}));
        EXPECT_TRUE(table.FindNear("QQQQQQQ", 9).empty());
        EXPECT_TRUE(table.FindNear(std::string(300, 'q'), 9).empty());
    }
}

TEST(NtripRequest, IsWhatTheFormatSays) {
    Host::SourceAddress address;
    std::string reason;
    ASSERT_TRUE(Host::SourceAddress::Parse("ntrip://Aladdin@[::1]:99/M%3F/x", address, reason));
    // The pair of RFC 7617, section 2.
    const Host::Secret password("open sesame");
    EXPECT_EQ(
        Host::MakeNtripRequest(address, password, "$GPGGA,x*00\r\n").Reveal(),
        "GET /M%3F/x HTTP/1.1\r\nHost: [::1]:99\r\nNtrip-Version: Ntrip/2.0\r\nUser-Agent: NTRIP gnss/0.1\r\n"
        "Ntrip-GGA: $GPGGA,x*00\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\nConnection: close\r\n\r\n");
    address.version = 1;
    address.user.clear();
    EXPECT_EQ(Host::MakeNtripRequest(address, {}, "$GPGGA,x*00\r\n").Reveal(),
              "GET /M%3F/x HTTP/1.0\r\nHost: [::1]:99\r\nUser-Agent: NTRIP gnss/0.1\r\n\r\n");
    EXPECT_EQ(Host::MakeNtripRequest(address, password, "").Reveal().find("Authorization"), std::string::npos);
}

// The checksums are those of a script that adds up the characters by itself.
TEST(MakeGga, CarriesAndRefusesWhatIsNoPlace) {
    Host::GgaPosition p{.secondsOfDay = 45319.257,
                        .latitude = 48.1173,
                        .longitude = 11.0 + 31.0 / 60,
                        .height = 545.4,
                        .undulation = 46.9,
                        .quality = 1,
                        .satellites = 8,
                        .hdop = 0.9};
    EXPECT_EQ(Host::MakeGga(p), "$GPGGA,123519.25,4807.03800,N,01131.00000,E,1,08,0.9,545.40,M,46.90,M,,*6E\r\n");
    p = {.secondsOfDay = 86399.999,
         .latitude = -59.99999999,
         .longitude = -179.99999999,
         .height = -3.0,
         .satellites = 120,
         .hdop = 1e9};
    EXPECT_EQ(Host::MakeGga(p), "$GPGGA,235959.99,6000.00000,S,18000.00000,W,1,99,99.9,-3.00,M,0.00,M,,*4A\r\n");
    for (const double bad : {std::nan(""), 1e300, -1e300}) {
        EXPECT_EQ(Host::MakeGga({.latitude = bad}), "");
        EXPECT_EQ(Host::MakeGga({.longitude = bad}), "");
        EXPECT_EQ(Host::MakeGga({.height = bad}), "");
        EXPECT_EQ(Host::MakeGga({.secondsOfDay = bad}), "");
    }
}

}  // namespace
