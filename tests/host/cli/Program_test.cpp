// The program as a whole: what it does with its arguments, its exit codes, and that it says so in one line.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/host/receiver/RinexText.h"

namespace {

namespace fs = std::filesystem;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("gnss_program_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        Write("nav.rnx", rinex::Mixed + rinex::End + rinex::G07 + rinex::R05);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Write(const std::string& name, const std::string& text) const { std::ofstream(folder_ / name) << text; }
    [[nodiscard]] std::string Read(const std::string& name) const {
        std::ostringstream text;
        text << std::ifstream(folder_ / name).rdbuf();
        return text.str();
    }
    // Runs `gnss ARGUMENTS`, a piece of shell, in a folder that holds nav.rnx. The exit code; 128 and more for a
    // signal.
    int Run(const std::string& arguments) {
        const std::string command = "cd '" + folder_.string() + "' && '" GNSS_PROGRAM_FILE "' >out 2>err " + arguments;
        const int status = std::system(command.c_str());  // NOLINT: the tests' own text
        out_ = Read("out");
        err_ = Read("err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    fs::path folder_;
    std::string out_;
    std::string err_;
};

TEST_F(Program, RefusesWrongArgumentsInOneLine) {
    struct Row {
        const char* arguments;
        int exitCode;
        const char* inMessage;
    };
    for (const Row& row : {
             Row{"", 2, "orbit, compare, decode, store, show, sky, plan or simulate"},
             Row{"foo", 2, "'foo'"},
             Row{"--foo", 2, "--foo"},
             Row{"orbit", 2, "NAV"},
             Row{"orbit nav.rnx --foo", 2, "--foo"},
             Row{"orbit nav.rnx --form xml", 2, "--form"},
             Row{"orbit nav.rnx --rule best", 2, "--rule"},
             Row{"orbit nav.rnx --shift far", 2, "--shift"},
             Row{"orbit nav.rnx --time ''", 2, "--time: ''"},
             Row{"orbit nav.rnx --time 2021-03-04T", 2, "--time"},
             Row{"orbit nav.rnx --time \"$(printf 'a\\nb')\"", 2, "--time: 'a.b'"},
             Row{"orbit nav.rnx --time 2021-03-04T06:00 --from 2021-03-04 --to 2021-03-05", 2, "--time"},
             Row{"orbit nav.rnx --from 2021-03-04", 2, "--from and --to"},
             Row{"orbit nav.rnx --from 2021-03-04 --to 2021-03-03", 2, "before"},
             Row{"orbit nav.rnx --every 1h", 2, "--every"},
             Row{"orbit nav.rnx --every 1h --time 2021-03-04", 2, "--every"},
             Row{"orbit nav.rnx --from 2021-03-04 --to 2021-03-05 --every 0.0000001", 2, "--every"},
             Row{"orbit nav.rnx --from 2021-03-04 --to 2021-03-05 --every 0.000001", 2, "more than 1000000000 times"},
             Row{"orbit nav.rnx --sat G02 G33 Gxx", 2, "'G33'"},
             Row{"orbit nav.rnx --sat ''", 2, "--sat"},
             Row{"orbit none.rnx", 1, "none.rnx: "},
             Row{"orbit nav.rnx --output none/out", 1, "No such file or directory"},
             Row{"compare nav.rnx", 2, "--precise"},
             Row{"compare nav.rnx --precise none.sp3", 1, "none.sp3: "},
             Row{"compare nav.rnx --precise none.sp3 --plot x.foo", 2, "x.foo"},
             Row{"compare nav.rnx --precise none.sp3 --glonass-max-age -5", 2, "--glonass-max-age"},
             Row{"compare nav.rnx --precise none.sp3 --glonass-max-age abc", 2, "--glonass-max-age"},
             Row{"simulate --duration 5 --mask nan", 2, "--mask: 'nan'"},
             Row{"simulate --duration 5 --ionosphere nan", 2, "--ionosphere: 'nan'"},
             Row{"simulate --duration 5 --seed -1", 2, "--seed: '-1'"},
             Row{"simulate --duration 5 --seed 18446744073709551616", 2, "--seed"},
             Row{"simulate --duration 5 --speed 1e-300", 2, "--speed"},
             Row{"simulate --duration 5 --serve ''", 2, "--serve: ''"},
             Row{"simulate --duration 5 --output a --truth a", 2, "two"},
             Row{"simulate --duration 5 --truth -", 2, "two"},
             Row{"simulate --duration 365d --output a --truth none/out", 1, "none/out: "},
             Row{"run --ntrip-password=sesame", 2, "--ntrip-password=***\n"},
             Row{"run tcp://rover.example:0", 2, "tcp://rover.example:0: the port"},
             Row{"run ntrips://me:sesame@caster.example/M", 2, "ntrips://me:***@caster.example/M: "},
             Row{"run me:sesame@caster.example:2101/M", 2, "me:***@caster.example:2101/M: there is no such file"},
         }) {
        EXPECT_EQ(Run(row.arguments), row.exitCode) << row.arguments << "\n" << err_;
        EXPECT_EQ(out_, "") << row.arguments;
        EXPECT_TRUE(err_.starts_with("gnss: ")) << row.arguments << "\n" << err_;
        // What went wrong is the last line, after what had to be said before.
        EXPECT_NE(err_.find(row.inMessage), std::string::npos) << row.arguments << "\n" << err_;
        if (row.exitCode == 2) {
            EXPECT_EQ(err_.find('\n'), err_.size() - 1) << row.arguments << "\n" << err_;
        }
    }
}

TEST_F(Program, HelpsAndAnswers) {
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(out_.find("compare"), std::string::npos);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(Run("orbit --help >/dev/full"), 1);
    EXPECT_EQ(Run("orbit nav.rnx --time 2021-03-04T06:15 --sat G07 R05 G02 --form csv"), 0) << err_;
    EXPECT_NE(out_.find("2021-03-04 06:15:00,G07,ok,"), std::string::npos) << out_;
    EXPECT_NE(out_.find("R05,ok,"), std::string::npos) << out_;
    EXPECT_NE(out_.find("G02,no record,"), std::string::npos) << out_;
    EXPECT_EQ(err_, "gnss: leap seconds: 18\n");
    EXPECT_EQ(Run("orbit nav.rnx --from 2021-03-04 --to 2021-03-04T00:00:00.0004 --every 0.0002 --sat G07 --form csv"),
              0);
    EXPECT_NE(out_.find("2021-03-04 00:00:00.0002,"), std::string::npos) << out_;
    EXPECT_NE(out_.find("2021-03-04 00:00:00.0004,"), std::string::npos) << out_;
}

TEST_F(Program, LivesWithoutItsStandardFiles) {
    ASSERT_EQ(Run("orbit nav.rnx"), 0) << err_;
    const std::string good = out_;
    for (const char* without : {"2>&-", "2>/dev/full", "<&-", "<&- 2>&-"}) {
        EXPECT_EQ(Run(std::string("orbit nav.rnx ") + without), 0) << without;
        EXPECT_EQ(out_, good) << without;
        EXPECT_EQ(Run(std::string("orbit none.rnx ") + without), 1) << without;
        EXPECT_EQ(Run(std::string("foo ") + without), 2) << without;
    }
    // Without a standard output the answer is lost, and messages do not land in a file of the user's.
    for (const char* without : {">&-", ">/dev/full", "<&- >&-"}) {
        EXPECT_EQ(Run(std::string("orbit nav.rnx ") + without), 1) << without;
        EXPECT_NE(err_.find("standard output: cannot be written: "), std::string::npos) << without << err_;
    }
    EXPECT_EQ(Run("orbit nav.rnx --output rows <&- >&- 2>&-"), 0);
    EXPECT_EQ(Read("rows"), good);
}

// One second too many or too few is 3 km. R05 has a record from before the leap of 1 January 2017 only, R06 one from
// after it.
class ProgramOverALeap : public Program {
protected:
    struct State {
        std::string time;
        std::array<double, 6> numbers{};  // position, velocity
    };

    void SetUp() override {
        Program::SetUp();
        Write("leap.rnx", rinex::Mixed + rinex::End +
                              rinex::Replaced(rinex::R05, "2021 03 04 06 15", "2016 12 31 23 45") +
                              rinex::Replaced(rinex::R05, "R05 2021 03 04 06 15", "R06 2017 01 01 00 15"));
    }
    // The states of a satellite from half a minute before the leap to a time of UTC.
    std::vector<State> Orbit(const std::string& satellite, const std::string& to, const std::string& every) {
        EXPECT_EQ(Run("orbit leap.rnx --rule nearest --form csv --sat " + satellite +
                      " --from 2016-12-31T23:59:30Z --to " + to + " --every " + every),
                  0);
        EXPECT_EQ(err_, "gnss: leap seconds: 17 at the first time, 18 at the last\n");
        std::istringstream rows(out_);
        std::string row;
        std::getline(rows, row);
        std::vector<State> states;
        while (std::getline(rows, row)) {
            const std::string before = "," + satellite + ",ok,";
            const std::size_t found = row.find(before);
            EXPECT_NE(found, std::string::npos) << row;
            if (found == std::string::npos) continue;
            states.push_back({row.substr(0, found)});
            const char* at = row.data() + found + before.size();
            for (double& number : states.back().numbers) {
                const auto result = std::from_chars(at, row.data() + row.size(), number);
                EXPECT_EQ(result.ec, std::errc()) << row;
                at = result.ptr + 1;
            }
        }
        return states;
    }
};

TEST_F(ProgramOverALeap, GlonassMovesOnSmoothly) {
    const auto states = Orbit("R05", "2017-01-01T00:01:00Z", "0.5s");
    ASSERT_EQ(states.size(), 183U);  // 91 s
    for (std::size_t i = 1; i < states.size(); ++i) {
        const auto& before = states[i - 1].numbers;
        const auto& after = states[i].numbers;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double velocity = (before[axis + 3] + after[axis + 3]) / 2.0;
            EXPECT_NEAR(after[axis] - before[axis], velocity * 0.5, 0.01) << states[i].time;
        }
    }
}

TEST_F(ProgramOverALeap, GlonassIsWhereItsRecordSays) {
    const auto states = Orbit("R06", "2017-01-01T00:15:00Z", "931s");
    ASSERT_EQ(states.size(), 2U);
    EXPECT_EQ(states[1].time, "2017-01-01 00:15:18");
    EXPECT_EQ(states[1].numbers, (std::array{10000e3, -20000e3, 12000e3, 1500.0, -500.0, 3000.0}));
}

TEST_F(ProgramOverALeap, OrbitAndCompareAgree) {
    const auto states = Orbit("R06", "2017-01-01T00:15:00Z", "60s");
    ASSERT_EQ(states.size(), 16U);
    std::string sp3 =
        "#cP2016 12 31 23 59 47.00000000      16 ORBIT IGS14 FIT  OWN\n"
        "## 1929 604787.00000000    60.00000000 57753 0.9998495370370\n"
        "+    1   R06  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n"
        "++         3  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n"
        "%c M  cc GPS ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n";
    for (const State& state : states) {
        const auto& t = state.time;  // "2016-12-31 23:59:47"
        sp3 += "*  " + t.substr(0, 4) + " " + t.substr(5, 2) + " " + t.substr(8, 2) + " " + t.substr(11, 2) + " " +
               t.substr(14, 2) + " " + t.substr(17, 2) + ".00000000\nPR06";
        for (std::size_t axis = 0; axis < 3; ++axis) {
            std::array<char, 20> number{};
            const auto end = std::to_chars(number.data(), number.data() + number.size(), state.numbers[axis] / 1000.0,
                                           std::chars_format::fixed, 6);
            const std::string text(number.data(), end.ptr);
            sp3 += std::string(14 - text.size(), ' ') + text;
        }
        sp3 += " 999999.999999\n";
    }
    Write("precise.sp3", sp3 + "EOF\n");
    ASSERT_EQ(Run("compare leap.rnx --rule nearest --precise precise.sp3 --epochs --form ndjson"), 0) << err_;
    std::istringstream rows(out_);
    std::string row;
    int count = 0;
    for (; std::getline(rows, row); ++count) {
        const std::size_t at = row.find("\"3d_m\":");
        ASSERT_NE(at, std::string::npos) << row;
        double length = 1e9;
        std::from_chars(row.data() + at + 7, row.data() + row.size(), length);
        EXPECT_LT(length, 0.01) << row;
    }
    EXPECT_EQ(count, 16);
}

}  // namespace
