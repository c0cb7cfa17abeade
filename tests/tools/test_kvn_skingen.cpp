// The skin generator: the same bytes on every run, and every image the
// controls and panels load, at the size they expect.
#include "KvnModuleStock.h"
#include "kwxBuildPath.h"
#include "MODULE_CORE_CATEGORIES.h"
#include "kvnSkinEditors.h"
#include "kvnSkinGen.h"
#include "kvnSkinPaint.h"
#include "kvnToolTestSupport.h"
#include "kwxBitmap.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace kvntest;
namespace fs = std::filesystem;

namespace {

// Runs the generator program into scratch folders and examines the result as its users would:
// images are decoded and measured, text files searched, pixels sampled. Most tests read one shared
// output tree, which is produced on the first request and then only read, so they can run alone or
// in any order. The repeatability test makes a second tree and compares the two byte for byte. The
// footprint test works without files and asks the generator's own code for the board layout.
std::map<std::string, std::string> readTree(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = readText(e.path().string());
    return files;
}

// The defaults of -1 stand for an image that could not be loaded. They match no expected size, so
// a missing picture fails the size checks without separate handling.
struct Size
{
    int w = -1, h = -1;
};

Size imageSize(const std::string& path)
{
    cairo_surface_t* s = kvnskin::loadImage(path);
    if (s == nullptr)
        return {};
    const Size size{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    // The surface belongs to the caller and must be released here; its width and height are
    // therefore copied into the result first.
    cairo_surface_destroy(s);
    return size;
}

// Generated once for the whole suite; the first test also makes a second run.
const std::string& skinRoot()
{
    // The static local runs the lambda on the first call only, so the generator's cost is paid
    // once per process. The check inside is an EXPECT because a fatal assertion can't be used in a
    // function that returns a value. After a failed run the folder is still returned, and the
    // failure is reported in whichever test asked first.
    static const std::string root = [] {
        const std::string folder = scratchFolder("skin-a");
        const RunResult r = run(KVN_SKINGEN_EXE, {folder});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return folder;
    }();
    return root;
}

std::string skin(const std::string& name)
{
    return skinRoot() + "/skins/" + name;
}

} // namespace

TEST(SkinGenerator, TwoRunsWriteIdenticalBytes)
{
    const std::string other = scratchFolder("skin-b");
    const RunResult r = run(KVN_SKINGEN_EXE, {other});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto a = readTree(skinRoot()), b = readTree(other);
    // The lower bound keeps two empty or nearly empty trees from passing as identical.
    ASSERT_GT(a.size(), 150u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        // Together with the equal file counts, finding each name of the first tree in the second
        // shows that both hold the same set of names. The check is fatal because at() below would
        // throw for a missing name.
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs between runs";
    }
}

TEST(SkinGenerator, ControlImagesHaveTheirSizes)
{
    // Film strips stack their frames vertically, so the height is the frame height times the frame
    // count: filmstrip_10.png has 64 frames of 66 pixels and is 4224 high, while filmstrip_100.png
    // has 16 frames of 16 and is 256 high.
    const struct
    {
        const char* name;
        int w, h;
    } expected[] = {
        {"knob_back_1.png", 64, 64},           {"knob_rotate_1.png", 128, 128},
        {"knob_overlay_1.png", 64, 64},        {"knob_rotateshadow_1.png", 64, 64},
        {"knob_back_2.png", 48, 48},           {"knob_rotate_2.png", 96, 96},
        {"knob_back_3.png", 32, 32},           {"knob_rotate_3.png", 64, 64},
        {"knob_back_4.png", 48, 48},           {"knob_back_5.png", 56, 56},
        {"knob_rotate_5.png", 112, 112},       {"knob_handle_min_5.png", 11, 11},
        {"knob_handle_max_5.png", 11, 11},     {"knob_back_6.png", 40, 40},
        {"knob_back_7.png", 64, 64},           {"knob_back_8.png", 48, 48},
        {"slider_0_top.png", 28, 16},          {"slider_0_bottom.png", 28, 16},
        {"slider_0_h_top.png", 14, 12},        {"slider_0_h_bottom.png", 14, 12},
        {"slider_1_top.png", 28, 16},          {"slider_1_h_bottom.png", 14, 12},
        {"progress_min_0.png", 120, 8},        {"progress_max_0.png", 120, 8},
        {"progress_min_1.png", 10, 100},       {"progress_max_1.png", 10, 100},
        {"progress_min_2.png", 14, 14},        {"progress_max_2.png", 14, 14},
        {"progress_min_5.png", 100, 6},        {"pushbutton_on_20.png", 40, 20},
        {"pushbutton_off_21.png", 36, 36},     {"pushbutton_off_22.png", 48, 20},
        {"pushbutton_on_192.png", 176, 32},    {"pushbutton_off_300.png", 28, 24},
        {"pushbutton_on_301.png", 28, 24},     {"graph_overlay_1.png", 256, 24},
        {"graph_icon_1.png", 12, 8},           {"graph_icon_1b.png", 8, 6},
        {"graph_icon_1c.png", 8, 6},           {"textdisplay_background_1.png", 220, 48},
        {"textdisplay_highlight_1.png", 220, 48}, {"textdisplay_background_2.png", 320, 100},
        {"graph_highlight_1.jpg", 256, 128},   {"graph_circle_1.jpg", 11, 11},
        {"filmstrip_10.png", 66, 66 * 64},     {"filmstrip_11.png", 56, 56 * 64},
        {"filmstrip_34.png", 32, 32 * 64},     {"filmstrip_100.png", 16, 16 * 16},
        {"filmstrip_10_b.png", 66, 66},        {"filmstrip_1x_b.png", 56, 56},
        {"filmstrip_3x_b.png", 32, 32},        {"tuner_graph.jpg", 200, 104},
        {"tuner_strobe.jpg", 560, 64},         {"empty_above.jpg", 750, 64},
        {"empty_below.jpg", 750, 64},          {"chainHeader_background.jpg", 750, 128},
        {"mb_background.jpg", 1200, 600},      {"mb_exclamation.png", 48, 48},
        {"mb_question.png", 48, 48},           {"mb_error.png", 48, 48},
        {"splash.jpg", 600, 420},              {"deletemodule.png", 64, 64},
        {"move_here.png", 750, 12},            {"no_logo.jpg", 160, 80},
        {"generic_folder.png", 18, 18},        {"generic_file.png", 18, 18},
        {"filtered_file.png", 18, 18},
    };
    for (const auto& e : expected) {
        // The checks don't stop the loop, so one run reports all wrong sizes together with their
        // file names.
        const Size s = imageSize(skin(e.name));
        EXPECT_EQ(s.w, e.w) << e.name;
        EXPECT_EQ(s.h, e.h) << e.name;
    }
    // The small buttons: a 16-pixel push face and a cap at four times that.
    for (int type : {80, 81, 82, 84, 85, 95})
        for (const char* state : {"on", "off"}) {
            const Size s = imageSize(skin("pushbutton_" + std::string(state) + "_" + std::to_string(type) + ".png"));
            EXPECT_TRUE(s.w == 16 && s.h == 16) << type;
        }
    for (int type : {1, 6, 7, 8, 9, 95})
        for (const char* state : {"on", "off"}) {
            const Size s =
                imageSize(skin("perspectivebutton_" + std::string(state) + "_" + std::to_string(type) + ".png"));
            EXPECT_TRUE(s.w == 64 && s.h == 64) << type;
        }
}

// A lit lamp or knob handle glows, and the glow fades out inside its picture:
// cut off by the picture's edges it shows as a square halo on the panel.
TEST(SkinGenerator, LitLampsAndHandlesFadeOutInsideTheirPictures)
{
    for (const char* name : {"knob_handle_max_5.png", "progress_max_2.png", "progress_max_3.png",
                             "progress_max_4.png"}) {
        cairo_surface_t* s = kvnskin::loadImage(skin(name));
        ASSERT_NE(s, nullptr) << name;
        // Cairo requires a flush before the pixel memory is read directly, so that pending drawing
        // has reached it.
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        // Rows are addressed by stride rather than by width times four, since cairo may pad them.
        // Byte 3 of a pixel is its alpha.
        auto alpha = [&](int x, int y) { return data[y * stride + 4 * x + 3]; }; // ARGB32, little-endian
        // Collects the highest alpha found on the four borders. One opaque border pixel is enough
        // to fail the picture.
        int edge = 0;
        for (int i = 0; i < w; ++i)
            edge = std::max({edge, static_cast<int>(alpha(i, 0)), static_cast<int>(alpha(i, h - 1))});
        for (int j = 0; j < h; ++j)
            edge = std::max({edge, static_cast<int>(alpha(0, j)), static_cast<int>(alpha(w - 1, j))});
        // Alpha runs to 255, so up to about 2 percent opacity is tolerated at the border.
        EXPECT_LE(edge, 6) << name << ": the glow reaches the picture's edge";
        // It does glow: the lit picture holds more than the lamp's disc.
        int glowing = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                glowing += alpha(i, j) > 0 ? 1 : 0;
        // Guards against passing the border check with a picture that is nearly empty. For the 11
        // by 11 handle the limit is 121 / 3 = 40, so at least 41 pixels must be non-transparent.
        EXPECT_GT(glowing, w * h / 3) << name;
        cairo_surface_destroy(s);
    }
}

// The board's printed footprints and their designators stay clear of each
// other and of where the tweak overview puts its parts: the tool row at the
// top (to y 80) and up to four rows of parts centred on the board, 64 pixels
// apart (to y 336 with pictures of up to 78 pixels), and of the header and
// the marking at the bottom.
TEST(SkinGenerator, TheBoardsFootprintsKeepClearOfThePartsAndOfEachOther)
{
    const std::vector<kvnskin::BoardFootprint> prints = kvnskin::boardFootprints();
    ASSERT_FALSE(prints.empty());
    struct Box
    {
        double x, y, w, h;
        // The comparisons are strict, so boxes that merely touch don't meet: one that ends at x
        // 255 may stand directly beside the header, which starts there.
        bool meets(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    };
    // The three reserved areas are in board pixels. The header spans y 375 to 402, and the marking
    // spans y 380 to 402 and reaches the right edge at 515 + 235 = 750.
    const Box partsAndTools{0, 0, 750, 336};
    const Box header{255, 402 - 27, 110, 27};
    const Box marking{515, 402 - 22, 235, 22};
    std::vector<Box> taken;
    for (const auto& f : prints) {
        // The footprint and its label go through the same checks. Neither is in the taken list
        // yet, so a label may overlap its own footprint but not an earlier footprint or label.
        for (const Box& b : {Box{f.x, f.y, f.w, f.h}, Box{f.labelX, f.labelY, f.labelW, f.labelH}}) {
            EXPECT_GE(b.x, 24) << f.label; // clear of the mounting holes
            EXPECT_LE(b.x + b.w, 750 - 24) << f.label;
            EXPECT_FALSE(b.meets(partsAndTools)) << f.label << " lies where parts stand";
            EXPECT_FALSE(b.meets(header)) << f.label;
            EXPECT_FALSE(b.meets(marking)) << f.label;
            for (const Box& other : taken)
                EXPECT_FALSE(b.meets(other)) << f.label << " overlaps another footprint";
        }
        // Added only after both boxes were checked; adding them earlier would make each box
        // collide with itself.
        taken.push_back({f.x, f.y, f.w, f.h});
        taken.push_back({f.labelX, f.labelY, f.labelW, f.labelH});
    }
}

TEST(SkinGenerator, EveryModuleTypeHasBackgroundAndLogoAndEveryCategoryItsButton)
{
    for (int i = 0; i < kvnStockTableLength(); ++i) {
        const std::string id = kvnStockTable()[i].identifier;
        // This one type's background is stored under a shorter name, while its logo and ini file
        // use the full identifier.
        const std::string back = id == "compressor_simple" ? "comp_simple" : id;
        const Size s = imageSize(skin(back + "_background.jpg"));
        EXPECT_EQ(s.w, 750) << id;
        // Panel heights come in whole steps of 64 pixels. The lower bound also rejects the -1 of
        // an image that failed to load.
        EXPECT_TRUE(s.h >= 64 && s.h % 64 == 0) << id << " is " << s.h << " high";
        const Size logo = imageSize(skin(id + "_logo.jpg"));
        EXPECT_TRUE(logo.w == 160 && logo.h == 80) << id;
        const std::string ini = readText(skin(id + ".ini"));
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the file begins with the module name line. The description may stand on any later line,
        // hence the leading newline in its search.
        EXPECT_EQ(ini.rfind("Module name = ", 0), 0u) << id;
        EXPECT_NE(ini.find("\nDescription = "), std::string::npos) << id;
    }
    for (const char* other : {"delay", "utl_splitter_a", "utl_splitter_b", "utl_splitter_merge"})
        EXPECT_EQ(imageSize(skin(std::string(other) + "_background.jpg")).w, 750) << other;
    kwxModuleCategoryList categories;
    kvnLoadCategories(categories);
    // A fatal check, so that an empty or shortened list can't slip through the loop below with
    // little or nothing tested. Adding a category means changing this count.
    ASSERT_EQ(categories.size(), 7u);
    for (const MODULE_CORE_CATEGORIES& c : categories)
        for (const char* state : {"on", "off"}) {
            const Size s = imageSize(skin("pushbutton_" + std::string(state) + "_" +
                                          std::to_string(c.iButtonType) + ".png"));
            EXPECT_TRUE(s.w == 64 && s.h == 64) << c.iButtonType;
        }
}

TEST(SkinGenerator, KnobFacesPointLowerLeftAndStripsTurnClockwise)
{
    // The screen direction (degrees, clockwise from the right, y down) in
    // which the ring at radius r is brightest: the pointer's white line.
    auto pointer = [](cairo_surface_t* s, double cx, double cy, double r) {
        // Walks once around the circle in steps of one degree and keeps the angle of the brightest
        // pixel, judged by the sum of the three colour bytes without alpha. With y pointing down,
        // growing angles turn clockwise on the screen. The caller must choose a radius that stays
        // inside the picture, since the coordinates aren't checked.
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        int best = -1, bestAngle = -1;
        for (int degrees = 0; degrees < 360; ++degrees) {
            const double a = degrees * M_PI / 180.0;
            const int x = static_cast<int>(std::lround(cx + std::cos(a) * r));
            const int y = static_cast<int>(std::lround(cy + std::sin(a) * r));
            const unsigned char* d = data + y * stride + x * 4;
            const int v = d[0] + d[1] + d[2];
            // The strict comparison keeps the first of several equally bright angles, so on a wide
            // pointer line the answer can lie slightly off its middle; the tolerance of 6 degrees
            // leaves room for that.
            if (v > best) {
                best = v;
                bestAngle = degrees;
            }
        }
        return bestAngle;
    };
    auto near = [](int degrees, int expected) {
        // Folds the difference into -180 to 179 so that angles on either side of 0 count as close.
        // For 358 against an expected 2: 356 + 540 = 896, which leaves 176 modulo 360, and minus
        // 180 gives -4, so the distance is 4. Adding 540 also keeps the value positive when the
        // difference is negative.
        const int diff = std::abs(((degrees - expected) % 360 + 540) % 360 - 180);
        return diff <= 6;
    };
    for (int type : {1, 2, 3, 7, 8}) {
        cairo_surface_t* rotate = kvnskin::loadImage(skin("knob_rotate_" + std::to_string(type) + ".png"));
        ASSERT_NE(rotate, nullptr);
        const int size = cairo_image_surface_get_width(rotate);
        // The ring scales with the picture: for the 128-pixel image its radius is about 39 pixels
        // around the centre at 64.
        const int at = pointer(rotate, size / 2.0, size / 2.0, size * 0.34 * 0.9);
        // Counted clockwise from the right, 90 is straight down and 180 is left, so 135 is the
        // lower left.
        EXPECT_TRUE(near(at, 135)) << "type " << type << " points at " << at;
        cairo_surface_destroy(rotate);
    }
    // Film strip 10: frame 0 lower left, frame 32 (coefficient 0.508) just
    // right of up, frame 63 lower right.
    cairo_surface_t* strip = kvnskin::loadImage(skin("filmstrip_10.png"));
    ASSERT_NE(strip, nullptr);
    const struct
    {
        // The angles follow from a turn of 270 degrees starting at 135. Frame 32 of 0 to 63 gives
        // 135 + 32 / 63 * 270, about 272, just past straight up at 270. Frame 63 gives 405, which
        // is 45 after a full circle.
        int frame, degrees;
    } frames[] = {{0, 135}, {32, 272}, {63, 45}};
    // The knob of a 56-pixel square, at the top of each (wider) frame.
    const int frame = cairo_image_surface_get_width(strip);
    for (const auto& f : frames) {
        // Frames are 66 pixels high and the knob's centre lies 28 below the top of its frame, so
        // frame 32 is sampled around y 66 * 32 + 28 = 2140. Horizontally the knob is centred, at x
        // 33.
        const int at = pointer(strip, frame / 2.0, frame * f.frame + 28, 56 * 0.34 * 0.9);
        EXPECT_TRUE(near(at, f.degrees)) << "frame " << f.frame << " points at " << at;
    }
    cairo_surface_destroy(strip);
}

TEST(SkinGenerator, SkinXrcNamesEveryPanel)
{
    const std::string xrc = readText(skin("KorvantiNova.xrc"));
    // An XML declaration must be the first thing in the file, so the match is required at position
    // 0.
    ASSERT_EQ(xrc.rfind("<?xml", 0), 0u);
    for (const char* panel :
         {"IDS_EMPTYPANEL", "IDS_CHAINHEADERPANEL", "IDS_CHORUS_GUI", "IDS_COMPRESSOR_SIMPLE_GUI", "IDS_FX_03_GUI",
          "IDS_PED_OVERDRIVE_GUI", "IDS_AMP_TARVEXZEPHRON_GUI", "IDS_AMP_TARVEXGLOWCREST_GUI",
          "IDS_PRE_TARVEXGLOWCREST_GUI", "IDS_POWER_TARVEXGLOWCREST_GUI", "IDS_POWER_01_GUI", "IDS_DELAY_GUI",
          "IDS_WAH_GUI", "IDS_REVERB_2_GUI", "IDS_UTL_SPLITTER_GUI", "IDS_UTL_SPLITTER_MERGE_GUI",
          "IDS_UTL_TUNER_GUI", "IDS_CONVOLVER_GUI", "IDS_UTL_LEVELS_GUI", "IDS_FX_GR8_GUI", "IDS_SKIN_GALLERY"})
        EXPECT_NE(xrc.find("name=\"" + std::string(panel) + "\""), std::string::npos) << panel;
    // The closing tag shows that the file was written to its end and not cut short after the last
    // panel.
    EXPECT_NE(xrc.find("</resource>"), std::string::npos);
}

TEST(SkinGenerator, QgfFilmStripHoldsThePngPixels)
{
    // The PNG is loaded with its format named, the other file with the format left to the loader.
    // Both sizes are asserted before the pixels are compared, because the row loop reads the
    // second bitmap at the first one's coordinates.
    kwxBitmap png(wxString::FromUTF8(skin("filmstrip_11.png")), wxBITMAP_TYPE_PNG);
    kwxBitmap qgf(wxString::FromUTF8(skin("filmstrip_11.qgf")), wxBITMAP_TYPE_ANY);
    ASSERT_EQ(png.GetSize(), wxSize(56, 56 * 64));
    ASSERT_EQ(qgf.GetSize(), png.GetSize());
    // Compares one row of 56 pixels at four bytes each, 224 bytes, and stops at the first row that
    // differs.
    for (int y = 0; y < png.GetHeight(); ++y)
        ASSERT_EQ(std::memcmp(png.at(0, y), qgf.at(0, y), 4 * 56), 0) << "row " << y;
    // Scrambled: the file is no PNG and its pixels are not the PNG's.
    const std::string bytes = readText(skin("filmstrip_11.qgf"));
    // A PNG file starts with one non-letter byte followed by the letters PNG, hence the three
    // characters from offset 1.
    EXPECT_NE(bytes.substr(1, 3), "PNG");
    EXPECT_NE(bytes, readText(skin("filmstrip_11.png")));
}

TEST(SkinGenerator, GalleryHoldsKnobsOfEveryTypeAtThreePositions)
{
    const std::string xrc = readText(skin("KorvantiNova.xrc"));
    // Later searches begin at the gallery's own name, so matches in panels that come before it in
    // the file don't count.
    const std::size_t start = xrc.find("name=\"IDS_SKIN_GALLERY\"");
    ASSERT_NE(start, std::string::npos);
    // The panel size must agree with the background picture, which is measured as 750 by 960 at
    // the end of this test.
    EXPECT_NE(xrc.find("<size>750,960</size>", start), std::string::npos);
    for (int type = 1; type <= 8; ++type)
        for (const char* at : {"MIN", "MID", "MAX"}) {
            const std::string name = "IDS_GALLERY_KNOB_" + std::to_string(type) + "_" + at;
            const std::size_t k = xrc.find("name=\"" + name + "\"", start);
            ASSERT_NE(k, std::string::npos) << name;
            // Comparing positions ties the type to this knob: the first Type element after the
            // knob's name has to be the one with the expected number. A plain search for the
            // number could run on and find it at a later knob.
            EXPECT_EQ(xrc.find("<Type>" + std::to_string(type) + "</Type>", k),
                      xrc.find("<Type>", k)) << name;
        }
    for (const char* name : {"IDS_GALLERY_KNOB_TIP", "IDS_GALLERY_KNOB_DISABLED", "IDS_GALLERY_LABEL_1"})
        EXPECT_NE(xrc.find(name, start), std::string::npos) << name;
    const Size back = imageSize(skin("gallery_background.jpg"));
    EXPECT_EQ(back.w, 750);
    EXPECT_EQ(back.h, 960);
}

TEST(SkinGenerator, GalleryHoldsEveryOtherControlKind)
{
    const std::string xrc = readText(skin("KorvantiNova.xrc"));
    const std::size_t start = xrc.find("name=\"IDS_SKIN_GALLERY\"");
    ASSERT_NE(start, std::string::npos);
    const struct
    {
        const char* name;
        const char* cls;
    } items[] = {{"IDS_GALLERY_SLIDER_V_MIN", "kwxSlider"},        {"IDS_GALLERY_SLIDER_H_MAX", "kwxSlider"},
                 {"IDS_GALLERY_METER_1_2", "kwxSimpleProgress"},   {"IDS_GALLERY_LAMP_3_1", "kwxSimpleProgress"},
                 {"IDS_GALLERY_BUTTON_22_ON", "kwxPushButton"},    {"IDS_GALLERY_DROPDOWN_EDITABLE", "kwxDropDown"},
                 {"IDS_GALLERY_DROPDOWN_DISABLED", "kwxDropDown"}};
    for (const auto& item : items) {
        // Class and name are searched as one string, so the control must have the right class and
        // not just the right name. The match depends on the generator writing the class first,
        // with a single space between the two attributes.
        const std::string open = std::string("<object class=\"") + item.cls + "\" name=\"" + item.name + "\"";
        EXPECT_NE(xrc.find(open, start), std::string::npos) << item.name;
    }
}
