// The circuit-simulator text import, on exports that the tests write from the
// analytic response of an RC low-pass: H(f) = 1 / (1 + j 2 pi f R C).
#include "kwxFifoGuard.h"
#include "kwxSimulatorImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;
// A lone B0 byte is the Latin-1 degree sign but is not valid UTF-8, while C2 B0 is the same sign
// in UTF-8. An import that decoded the whole file strictly as UTF-8 would fail on the first form.
const std::string kLatin1Degree = "\xB0";
const std::string kUtf8Degree = "\xC2\xB0";

struct Point
{
    double f, db;
};

// One run of the export: frequencies from 10 Hz up by a fixed ratio.
std::vector<Point> rcRun(double r, double c, int points)
{
    std::vector<Point> run;
    for (int i = 0; i < points; ++i) {
        // The exponent runs from 0 to 3, so the run spans 10 Hz to 10 kHz: four points give 10,
        // 100, 1000 and 10000 Hz. The max keeps a run of one point from dividing by zero.
        const double f = 10.0 * std::pow(10.0, 3.0 * i / std::max(points - 1, 1));
        const std::complex<double> h = 1.0 / std::complex<double>(1.0, 2.0 * kPi * f * r * c);
        // The level in dB of the response's magnitude. With 1000 ohm and 100 nF the corner lies
        // near 1592 Hz, where this gives about -3.01 dB.
        run.push_back({f, 20.0 * std::log10(std::abs(h))});
    }
    return run;
}

std::string lineOf(const Point& p, const std::string& degree, double r, double c)
{
    const double phase = -std::atan(2.0 * kPi * p.f * r * c) * 180.0 / kPi;
    char buffer[160];
    // Seventeen significant digits bring a double back bit for bit when it is parsed, which
    // expectRun needs for its exact comparisons. The phase gets six, since the tests do not read
    // it back.
    std::snprintf(buffer, sizeof buffer, "%.17g\t(%.17gdB,%.6g%s)", p.f, p.db, phase, degree.c_str());
    return buffer;
}

class SimulatorImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture that run side by side do
        // not write or remove each other's files.
        dir = fs::temp_directory_path() /
              ("kwx_import_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    wxString write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = dir / name;
        // Binary mode keeps CRLF ends and single degree bytes as given. The temporary stream
        // closes at the end of the statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return wxString::FromUTF8(p.string());
    }

    fs::path dir;
    // Owns the imported curves. The import appends to it, so a test that imports again and counts
    // from zero has to clear it first.
    std::vector<std::unique_ptr<IMPORTED_OVERLAY>> curves;
};

void expectRun(const IMPORTED_OVERLAY& curve, const std::vector<Point>& run)
{
    // The count is checked first because it bounds the indexing of run below. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(curve.count, static_cast<int>(run.size()));
    for (int i = 0; i < curve.count; ++i) {
        ASSERT_EQ(curve.frequencies.data[i], run[i].f) << i;
        ASSERT_EQ(curve.values.data[i], run[i].db) << i;
    }
}

} // namespace

TEST_F(SimulatorImport, AnOversizedFileAddsNothing)
{
    // Sparse: its length says 256 MiB and one byte, no disk is used.
    const wxString path = write("huge.txt", "10\t(-6dB,0)\n");
    fs::resize_file(dir / "huge.txt", 256ull * 1024 * 1024 + 1);
    // The file still begins with a valid point, so the 0 comes from its length and not from its
    // text.
    EXPECT_EQ(kwxImportSimulatorText(path, curves), 0);
    EXPECT_TRUE(curves.empty());
    // Twelve bytes are exactly the line written above, so the same path now imports and shows that
    // only the length stood in the way.
    fs::resize_file(dir / "huge.txt", 12);
    EXPECT_EQ(kwxImportSimulatorText(path, curves), 1);
}

TEST_F(SimulatorImport, OneLineGivesItsPoint)
{
    // The header line adds no point, and the curve takes the file's name without its extension.
    EXPECT_EQ(kwxImportSimulatorText(write("one.txt", "Freq.\tV(out)\n10\t(-6.02dB,-45" + kLatin1Degree + ")\n"), curves),
              1);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0]->count, 1);
    EXPECT_EQ(curves[0]->frequencies.data[0], 10.0);
    EXPECT_EQ(curves[0]->values.data[0], -6.02);
    EXPECT_EQ(curves[0]->name, "one");
}

TEST_F(SimulatorImport, DegreeSignsInEitherEncoding)
{
    for (const std::string& degree : {kLatin1Degree, kUtf8Degree}) {
        // Without this the second encoding would append to the first one's curve, and the size
        // check below would see 2.
        curves.clear();
        const std::vector<Point> run = rcRun(1000.0, 100e-9, 60);
        std::string text = "Freq.\tV(out)\r\n"; // CRLF line ends as well
        for (const Point& p : run)
            text += lineOf(p, degree, 1000.0, 100e-9) + "\r\n";
        EXPECT_EQ(kwxImportSimulatorText(write("rc_lowpass.txt", text), curves), 1);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0]->name, "rc_lowpass");
        expectRun(*curves[0], run);
    }
}

TEST_F(SimulatorImport, SteppedRunsAreNamedByTheirSteps)
{
    const double rs[3] = {1000.0, 2000.0, 3000.0};
    std::string text = "Freq.\tV(out)\n";
    std::vector<std::vector<Point>> runs;
    for (int i = 0; i < 3; ++i) {
        // Only the text between the colon and the run counter reaches the curve's name: "R1=1k
        // (Run: 1/3)" becomes "rc_step (R1=1k)", without the two spaces.
        text += "Step Information: R1=" + std::to_string(i + 1) + "k  (Run: " + std::to_string(i + 1) + "/3)\n";
        runs.push_back(rcRun(rs[i], 100e-9, 25));
        for (const Point& p : runs.back())
            text += lineOf(p, kUtf8Degree, rs[i], 100e-9) + "\n";
    }
    // The result counts the curves this call added, not those held: the second import below
    // returns 1 while the vector grows to 4.
    EXPECT_EQ(kwxImportSimulatorText(write("rc_step.txt", text), curves), 3);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0]->name, "rc_step (R1=1k)");
    EXPECT_EQ(curves[1]->name, "rc_step (R1=2k)");
    EXPECT_EQ(curves[2]->name, "rc_step (R1=3k)");
    for (int i = 0; i < 3; ++i)
        expectRun(*curves[i], runs[i]);
    // A second file appends after the first.
    EXPECT_EQ(kwxImportSimulatorText(write("second.txt", "100\t(-1dB,0)\n"), curves), 1);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[3]->name, "second");
}

TEST_F(SimulatorImport, OddLines)
{
    const std::string text = "Freq.\tV(out)\n"
                             "100\t(-1.5dB,-10)\n"
                             "Step Information: no run here\n" // ends the curve, keeps the name
                             "200\t(-2.5dB,-20)\n"
                             "300 no parenthesis\n" // the value is read from the start: 300
                             "0\t(-9dB,0)\n"         // frequency 0: dropped, ends the curve
                             "400\t(-4.5,-40)\n"     // no "d" after "(": to the end of the line
                             "500\t(junk)\n";        // no number: 0
    // The step line and the zero frequency cut the text into three curves, with the frequencies
    // 100, then 200 and 300, then 400 and 500.
    EXPECT_EQ(kwxImportSimulatorText(write("odd.txt", text), curves), 3);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0]->count, 1);
    EXPECT_EQ(curves[1]->name, "odd");
    ASSERT_EQ(curves[1]->count, 2);
    EXPECT_EQ(curves[1]->values.data[0], -2.5);
    EXPECT_EQ(curves[1]->values.data[1], 300.0);
    ASSERT_EQ(curves[2]->count, 2);
    EXPECT_EQ(curves[2]->values.data[0], -4.5);
    // A value that cannot be read keeps its point as 0 dB; dropping the point would leave this
    // curve with a count of 1.
    EXPECT_EQ(curves[2]->values.data[1], 0.0);
}

TEST_F(SimulatorImport, HeaderOnlyAndMissingFilesAddNothing)
{
    EXPECT_EQ(kwxImportSimulatorText(write("header.txt", "Freq.\tV(out)\n"), curves), 0);
    EXPECT_EQ(kwxImportSimulatorText(write("empty.txt", ""), curves), 0);
    EXPECT_EQ(kwxImportSimulatorText(wxString::FromUTF8((dir / "missing.txt").string()), curves), 0);
    // A FIFO chosen as the export is refused at once, never waited on.
    const std::string fifo = (dir / "pipe.txt").string();
    ASSERT_TRUE(kwxtest::makeFifo(fifo));
    // A plain open of a FIFO for reading blocks until something opens it for writing, so an import
    // that did so could hang here instead of returning 0.
    EXPECT_EQ(kwxtest::runBesideFifo(fifo, [&] { return kwxImportSimulatorText(wxString::FromUTF8(fifo), curves); }), 0);
    EXPECT_TRUE(curves.empty());
}

TEST_F(SimulatorImport, ALongRunKeepsEveryPoint)
{
    const std::vector<Point> run = rcRun(1000.0, 47e-9, 2500);
    std::string text = "Freq.\tV(out)\n";
    for (const Point& p : run)
        text += lineOf(p, kLatin1Degree, 1000.0, 47e-9) + "\n";
    EXPECT_EQ(kwxImportSimulatorText(write("long.txt", text), curves), 1);
    ASSERT_EQ(curves.size(), 1u);
    expectRun(*curves[0], run);
    // The size may be larger than the number of points, so a loop over the data has to end at
    // count, as expectRun does.
    EXPECT_GE(curves[0]->frequencies.size, 2500);
}

TEST(SimulatorNumbers, ReadInTheCLocale)
{
    // Leading spaces and a plus sign are accepted, and reading stops at the first character that
    // cannot continue the number. Text without a number gives 0, which a caller cannot tell from a
    // real 0.
    struct Case
    {
        const char* text;
        double value;
    } cases[] = {{"10", 10.0}, {"  -6.02dB", -6.02}, {"1e3x", 1000.0}, {"abc", 0.0}, {"", 0.0}, {"+2.5", 2.5}};
    for (const Case& c : cases)
        EXPECT_EQ(kwxReadLeadingNumber(c.text), c.value) << c.text;
}
