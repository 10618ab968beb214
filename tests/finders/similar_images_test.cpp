// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/catalog.h"
#include "engine/cleaner.h"
#include "finders/picture_files.h"
#include "finders/picture_sketches.h"
#include "finders/similar_images.h"
#include "support/fixture.h"
#include "support/pictures.h"

using namespace bramwick;
using namespace bramwick::SimilarImages;
namespace fs = std::filesystem;

namespace {

// Builds a candidate with only its address, stored width and height, and byte count set; every
// other field keeps its default, so its modification date stays at the default value that the
// keeper-order cases below treat as unknown.
Candidate picture(const std::string& url, int width, int height, std::int64_t size = 1000) {
    Candidate c;
    c.url = url;
    c.width = width;
    c.height = height;
    c.size = size;
    return c;
}

// A uniform outline of 1024 equal bytes; two of these differ on average by exactly the gap between
// their values, so outlineOf(0) against outlineOf(255) gives a mean of 255.0.
Outline outlineOf(unsigned char value) {
    return Outline{std::vector<unsigned char>(1024, value)};
}

// An outline whose byte differences to outlineOf(100) add up to `sum`.
Outline outlineAt(int sum) {
    Outline o = outlineOf(100);
    // Raises one byte after another by up to 50 each until the sum is spent. For sum 8192, bytes 0
    // to 162 become 150 (163 × 50 = 8150) and byte 163 becomes 142, so the mean against
    // outlineOf(100) is 8192 / 1024 = 8.0. For 8193, byte 163 takes 143 instead. Only sums up to
    // 1024 × 50 fit in the outline.
    for (std::size_t k = 0; sum > 0; ++k, sum -= 50)
        o.grey[k] = static_cast<unsigned char>(100 + std::min(sum, 50));
    return o;
}

// A grid of gridSide × gridSide pixels of four bytes each, with every byte set to value, the
// fourth byte of each pixel included.
Grid gridOf(unsigned char value) {
    return Grid(std::size_t(gridSide) * gridSide * 4, value);
}

// Keeps the candidates' order, so comparing against an expected list also checks the order in
// which groups return their copies.
std::vector<std::string> urls(const std::vector<Candidate>& candidates) {
    std::vector<std::string> urls;
    for (const auto& c : candidates)
        urls.push_back(c.url);
    return urls;
}

// Sets a file's modification time to age days before a base 100 days in the past. The base is
// static, so it is computed once per run and ages compare exactly across calls: age 30 is ten days
// older than age 20.
void date(const std::string& path, int age) {
    static const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 100);
    fs::last_write_time(path, base - std::chrono::hours(24 * age));
}

} // namespace

// The expected keys match twenty times width over height, rounded. For example, 4032/3024 × 20 =
// 26.67 gives 27, 1920/1080 × 20 = 35.56 gives 36, a square gives 20, and 65/1000 × 20 = 1.3 gives
// 1. A portrait's key is far below its landscape twin's: 15 against 27.
TEST(SimilarImages, AspectKeys) {
    struct Case {
        int width, height, key;
    } cases[] = {{4032, 3024, 27},
                 {1920, 1080, 36},
                 {500, 500, 20},
                 {3024, 4032, 15},
                 {41, 40, 21} /* 20.5 rounds away from zero */,
                 {39, 40, 20},
                 {65, 1000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(aspectKey(c.width, c.height), c.key) << c.width << "x" << c.height;
}

// Outlines of different or zero length give incomparable instead of a number. The 8193 case shows
// the mean is not rounded: it lands just above the 8.0 that 8192 gives.
TEST(SimilarImages, OutlineDifferences) {
    struct Case {
        Outline a, b;
        double mean;
    } cases[] = {
        {outlineOf(7), outlineOf(7), 0.0},
        {outlineOf(0), outlineOf(255), 255.0},
        {outlineAt(8192), outlineOf(100), 8.0},
        {outlineAt(8193), outlineOf(100), 8193.0 / 1024},
        {Outline{{1, 2}}, Outline{{1, 2, 3}}, incomparable},
        {Outline{}, Outline{}, incomparable},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.a.meanDifference(c.b), c.mean);
}

TEST(SimilarImages, PixelCheck) {
    // Sets one channel of `pixels` pixels to 100 + by. Multiplying by 97 spreads the chosen pixels
    // over the grid, and `% size / 4 * 4` snaps the index to the start of a pixel before the
    // channel is added, so the write always stays inside that pixel.
    auto changed = [](int pixels, int by, int channel = 0) {
        Grid g = gridOf(100);
        for (int p = 0; p < pixels; ++p)
            g[std::size_t(p) * 4 * 97 % g.size() / 4 * 4 + channel] =
                static_cast<unsigned char>(100 + by);
        return g;
    };
    Grid base = gridOf(100);
    Grid allThree = gridOf(140); // every colour off by exactly 40
    // Zeroes the fourth byte of every pixel, so the only colour change left is the shift of
    // exactly 40 on each colour.
    for (std::size_t p = 3; p < allThree.size(); p += 4)
        allThree[p] = 0;
    // The cases pin the threshold. A channel off by 40 never counts and one off by 41 does. 52
    // such pixels still pass, while 53 make the grids different. A change on the third channel
    // counts like one on the first. A grid one pixel short is never the same content.
    struct Case {
        Grid other;
        bool same;
    } cases[] = {
        {base, true},
        {allThree, true},
        {changed(52, 41), true},
        {changed(53, 41), false},
        {changed(53, 40), true},
        {changed(53, 41, 2), false},
        {changed(10000, 100, 3), true}, // the fourth byte is never compared
        {Grid(base.size() - 4, 100), false},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(sameContent(base, cases[k].other), cases[k].same) << k;
    // A three-byte grid, not of the full grid size, is not called the same content even when
    // compared with itself.
    EXPECT_FALSE(sameContent(Grid{1, 2, 3}, Grid{1, 2, 3}));
}

TEST(SimilarImages, KeeperOrder) {
    auto older = picture("/p/a.jpg", 100, 100);
    older.modified = Date{} + std::chrono::hours(1);
    auto newer = picture("/p/b.jpg", 100, 100);
    newer.modified = Date{} + std::chrono::hours(2);
    // The pairs run down the tie-breaks in turn. Pixel count comes before file size: 200×100 at 10
    // bytes beats 100×100 at 999. Then the larger file wins, then the older date, then the
    // shallower path (/z/z.jpg over /a/b/c.jpg), and last the path in character order.
    struct Case {
        Candidate first, second;
    } cases[] = {
        {picture("/z/z/z.jpg", 200, 100, 10), picture("/a.jpg", 100, 100, 999)}, // more pixels
        {picture("/z/z/z.jpg", 100, 100, 20), picture("/a.jpg", 100, 100, 10)},  // larger file
        {older, newer},
        {newer, picture("/a.jpg", 100, 100)}, // an unknown date counts as the far future
        {picture("/z/z.jpg", 100, 100), picture("/a/b/c.jpg", 100, 100)},
        {picture("/a/b.jpg", 100, 100), picture("/a/c.jpg", 100, 100)},
    };
    // Each pair is checked both ways. The order must be strict: when the first is better, the
    // second must not be.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_TRUE(bestFirst(cases[k].first, cases[k].second)) << k;
        EXPECT_FALSE(bestFirst(cases[k].second, cases[k].first)) << k;
    }
    // A candidate is never better than itself, which sorting with bestFirst relies on.
    EXPECT_FALSE(bestFirst(older, older));
}

TEST(SimilarImages, GroupsOnlyNeighbouringShapesAndCloseOutlines) {
    // Every picture draws the same grid, so only the aspect key and the outline distance decide
    // whether a group forms.
    auto sameGrid = [](const Candidate&) -> std::optional<Grid> { return gridOf(9); };
    struct Case {
        Candidate other;
        Outline outline;
        bool grouped;
    } cases[] = {
        {picture("/b.jpg", 1000, 1000), outlineOf(100), true},
        {picture("/b.jpg", 1050, 1000), outlineOf(100), true},  // key 21 next to 20
        {picture("/b.jpg", 1100, 1000), outlineOf(100), false}, // key 22: never compared
        {picture("/b.jpg", 1000, 1000), outlineAt(8192), true}, // 8.0 is on the list
        {picture("/b.jpg", 1000, 1000), outlineAt(8193), false},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        // The first candidate, 2000×2000 with key 20 and the most pixels, is the keeper. When the
        // other joins it as a copy, groups returns exactly one group.
        std::vector<Candidate> candidates{picture("/a.jpg", 2000, 2000), cases[k].other};
        auto found = groups(candidates, {outlineOf(100), cases[k].outline}, sameGrid);
        EXPECT_EQ(found.size(), cases[k].grouped ? 1u : 0u) << k;
    }
}

TEST(SimilarImages, GroupsKeepTheBestAndConfirmEachCopyAgainstIt) {
    // a: best, cannot be drawn; b, c, d: the same picture; e: shortlisted, different pixels.
    std::vector<Candidate> candidates{picture("/d.jpg", 400, 300), picture("/b.jpg", 1600, 1200),
                                      picture("/a.jpg", 4000, 3000), picture("/e.jpg", 800, 600),
                                      picture("/c.jpg", 800, 600, 2000)};
    // All five share one outline, so only drawing decides. By pixel count the order is a, b, c, e,
    // then d. c beats e in the 800×600 tie by its 2000-byte size.
    std::vector<std::optional<Outline>> outlines(5, outlineOf(50));
    auto draw = [](const Candidate& c) -> std::optional<Grid> {
        if (c.url == "/a.jpg") return std::nullopt;
        return gridOf(c.url == "/e.jpg" ? 200 : 10);
    };
    // a comes first but cannot be drawn, so it forms no group. b then keeps c and d, whose grids
    // of 10 match its own. e's grid of 200 fails the pixel check, and as the only picture left it
    // forms no group of its own.
    auto found = groups(candidates, outlines, draw);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].keeper.url, "/b.jpg");
    EXPECT_EQ(urls(found[0].copies), (std::vector<std::string>{"/c.jpg", "/d.jpg"}));

    // A picture without an outline takes part in nothing.
    outlines[1].reset();
    // With b's outline gone, b is left out entirely. After a fails, the next best, c, becomes the
    // keeper of d.
    found = groups(candidates, outlines, draw);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].keeper.url, "/c.jpg");
}

TEST(SimilarImages, HoldsAtMost64GridsAndDropsThemAllAtOnce) {
    // Counts every call of the drawing function. It is atomic because drawing ahead may run the
    // function on other threads.
    std::atomic<int> draws{0};
    DecodedPictures cache([&](const Candidate& c) -> std::optional<Grid> {
        ++draws;
        if (c.url == "bad") return std::nullopt;
        // Each grid holds the length of the url, so the pictures "100" to "109" all draw as
        // Grid(4, 3).
        return Grid(4, static_cast<unsigned char>(c.url.size()));
    });
    // Fills the cache with exactly 64 distinct pictures, "0" to "63".
    for (int k = 0; k < 64; ++k)
        EXPECT_TRUE(cache.grid(picture(std::to_string(k), 1, 1)));
    EXPECT_EQ(cache.held(), 64u);
    cache.grid(picture("5", 1, 1));
    EXPECT_EQ(draws, 64) << "a held grid is not drawn again";
    // The 65th distinct picture clears every held grid before storing its own. held() drops from
    // 64 to 1; no single entry is evicted.
    cache.grid(picture("64", 1, 1));
    EXPECT_EQ(cache.held(), 1u) << "the 65th empties the cache";
    // The failed draw is stored too. The count goes from 65 to 66 on the first request and stays
    // there on the second.
    EXPECT_FALSE(cache.grid(picture("bad", 1, 1)));
    EXPECT_FALSE(cache.grid(picture("bad", 1, 1)));
    EXPECT_EQ(draws, 66) << "a picture that cannot be drawn is remembered as such";

    // Drawing ahead gives the same answers and draws nothing twice.
    std::vector<Candidate> next;
    for (int k = 100; k < 110; ++k)
        next.push_back(picture(std::to_string(k), 1, 1));
    std::vector<const Candidate*> pointers;
    for (const auto& c : next)
        pointers.push_back(&c);
    // Prefetch draws the ten pictures up front, so 66 + 10 = 76 draws.
    cache.prefetch(pointers);
    EXPECT_EQ(draws, 76);
    for (const auto& c : next)
        EXPECT_EQ(*cache.grid(c), Grid(4, 3));
    EXPECT_EQ(draws, 76);
    // Twelve entries are held: the grid of "64", the remembered failure of "bad", and the ten
    // prefetched grids.
    EXPECT_EQ(cache.held(), 12u);
}

TEST(SimilarImages, RowsNameTheKeptPicture) {
    std::string home = test::home();
    auto keeper = picture(home + "/Pictures/IMG_0001.heic", 4032, 3024, 3'000'000);
    auto first = picture(home + "/Pictures/IMG_0001.jpg", 1600, 1200, 900'000);
    auto second = picture(home + "/Downloads/x/y/z/small.png", 800, 600, 400'000);
    // rows() takes a group of one keeper and its copies and returns one row per copy. The keeper
    // counts as copy 1, so the two copies become 2 of 3 and 3 of 3.
    auto rows = SimilarImages::rows({keeper, {first, second}});
    ASSERT_EQ(rows.size(), 2u);
    // The first copy lies in the keeper's folder and its note names no folder. The second copy
    // lies elsewhere, and its note ends by naming the keeper's folder.
    EXPECT_EQ(rows[0].note,
              "1600\u00d71200 \u00b7 copy 2 of 3 \u00b7 keeping IMG_0001.heic, 4032\u00d73024");
    EXPECT_EQ(rows[1].note, "800\u00d7600 \u00b7 copy 3 of 3 \u00b7 keeping IMG_0001.heic, "
                            "4032\u00d73024 in ~/Pictures");
    // The name writes the home folder as ~, while id keeps the full path the cleaner acts on.
    EXPECT_EQ(rows[1].name, "~/Downloads/x/y/z/small.png");
    EXPECT_EQ(rows[1].id, second.url);
    EXPECT_EQ(rows[1].size, 400'000);

    // A copy that has another name on the disk frees nothing when it goes.
    second.links = 2;
    // size is what removing the row frees. With links at 2, another name still holds the data, so
    // the row frees 0.
    EXPECT_EQ(SimilarImages::rows({keeper, {first, second}})[1].size, 0);
}

TEST(SimilarImages, CollectsOnlyPicturesOfTheTenFormatsByTheirBytes) {
    test::clearHome();
    std::string dir = test::home() + "/Pictures";
    auto photo = test::Picture::photo(300, 200, 1);
    // Extensions are matched without regard to letter case, as .JPEG, .TIF and .WebP show.
    for (const char* name : {"a.jpg", "b.JPEG", "c.png", "d.heic", "e.heif", "f.gif", "g.tiff",
                             "h.TIF", "i.bmp", "j.WebP"})
        photo.save(dir + "/" + name);
    // Saved under a PNG name so the encoder writes PNG, then renamed. The file ends in .jpg but
    // holds PNG bytes, and it is still collected because the check goes by content.
    photo.save(dir + "/really-a-png.jpg.png");
    fs::rename(dir + "/really-a-png.jpg.png", dir + "/really-a-png.jpg");
    // The 65×65 picture is collected and the 64×1000 one is not, so a width of 64 is refused.
    test::Picture::flat(65, 65, {1, 2, 3}).save(dir + "/smallest.png");
    test::Picture::flat(64, 1000, {1, 2, 3}).save(dir + "/too-narrow.png");
    // Not collected: other extensions, hidden or skipped places, links, mislabelled documents.
    photo.save(dir + "/other.jpe.jpg");
    // The same trick puts real picture bytes under the .jpe extension, which is not one of the
    // ten.
    fs::rename(dir + "/other.jpe.jpg", dir + "/other.jpe");
    fs::copy_file(dir + "/c.png", dir + "/raw.raw");
    fs::copy_file(dir + "/c.png", dir + "/.hidden.png");
    photo.save(dir + "/site-packages/p.png");
    photo.save(dir + "/Album.photoslibrary/p.png");
    test::makeLink(dir + "/c.png", dir + "/link.png");
    // A hard link: c2.png shares c.png's inode, so only one of the two names is collected.
    ASSERT_EQ(::link((dir + "/c.png").c_str(), (dir + "/c2.png").c_str()), 0);
    // Each of these three files has a collected extension but content that is not a picture in any
    // of the ten formats.
    std::ofstream(dir + "/drawing.jpg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" "
           "height=\"900\"><rect width=\"900\" height=\"900\"/></svg>";
    std::ofstream(dir + "/page.png") << "%PDF-1.4\n" << std::string(2000, ' ');
    std::ofstream(dir + "/text.gif") << std::string(5000, 'x');

    auto found = collect({"~/Pictures"}, 0);
    std::vector<std::string> names;
    // Every collected picture except the small flat one is the 300×200 photo. Each recorded size
    // equals the file's byte size on disk.
    for (const auto& c : found) {
        names.push_back(fs::path(c.url).filename().string());
        if (names.back() != "smallest.png") {
            EXPECT_EQ(c.width, 300) << names.back();
            EXPECT_EQ(c.height, 200) << names.back();
        }
        EXPECT_EQ(c.size, static_cast<std::int64_t>(fs::file_size(c.url)));
    }
    std::vector<std::string> expected{
        "a.jpg",  "b.JPEG", "c.png", "d.heic", "e.heif",           "f.gif",
        "g.tiff", "h.TIF",  "i.bmp", "j.WebP", "really-a-png.jpg", "smallest.png"};
    // Sorting the expected names checks that the found names come out in sorted order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "c2.png is a second name of c.png, which sorts first";

    // Every format draws, and draws the same scene.
    auto reference = outline(dir + "/c.png");
    ASSERT_TRUE(reference);
    // Lossy formats shift pixels slightly, so the test asks for a mean difference under 3.0 rather
    // than equality. The 65×65 picture shows another scene and is left out of that comparison.
    for (const auto& c : found) {
        auto o = outline(c.url);
        ASSERT_TRUE(o) << c.url;
        if (c.width == 300) {
            EXPECT_LT(o->meanDifference(*reference), 3.0) << c.url;
        }
        EXPECT_TRUE(detail(c.url)) << c.url;
    }
    // The text of a vector drawing under .jpg gives no outline, and a document under .png gives no
    // detail grid. Neither file was collected above, so these calls test the drawing functions
    // directly.
    EXPECT_FALSE(outline(dir + "/drawing.jpg"));
    EXPECT_FALSE(detail(dir + "/page.png"));
}

TEST(SimilarImages, ByteIdenticalCopiesCollapseToTheirBest) {
    test::clearHome();
    std::string dir = test::home() + "/Pictures";
    auto photo = test::Picture::photo(200, 150, 2);
    photo.save(dir + "/2020.png");
    date(dir + "/2020.png", 20);
    fs::copy_file(dir + "/2020.png", dir + "/2019.png");
    date(dir + "/2019.png", 30);
    fs::copy_file(dir + "/2020.png", dir + "/2021.png");
    // Ages of 30, 20 and 10 days make 2019.png the oldest of the three byte-identical files.
    date(dir + "/2021.png", 10);
    // Two different pictures of one file size both stay.
    test::Picture::flat(200, 150, {10, 20, 30}).save(dir + "/blue.bmp");
    test::Picture::flat(200, 150, {200, 20, 30}).save(dir + "/red.bmp");

    auto all = collect({"~/Pictures"}, 0);
    ASSERT_EQ(all.size(), 5u);
    // representatives collapses byte-identical files to the one bestFirst ranks first. With equal
    // size and pixels that is the oldest, 2019.png. blue.bmp and red.bmp have the same size but
    // different bytes, so both stay.
    auto kept = representatives(all);
    std::vector<std::string> names;
    for (const auto& c : kept)
        names.push_back(fs::path(c.url).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"2019.png", "blue.bmp", "red.bmp"}));

    // A file that cannot be read as the walk saw it (here: replaced since) stays, and so does its
    // twin.
    fs::copy_file(dir + "/2019.png", dir + "/replacement");
    // The copy and rename give 2020.png a new inode, so the identity recorded in `all` no longer
    // matches the file on disk.
    fs::rename(dir + "/replacement", dir + "/2020.png");
    names.clear();
    // Reuses the candidates of the earlier walk instead of collecting again, so the recorded
    // identities are the old ones.
    for (const auto& c : representatives(all))
        names.push_back(fs::path(c.url).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"2019.png", "2020.png", "blue.bmp", "red.bmp"}));
}

TEST(SimilarImages, DrawsTheWholePictureTurnedUprightOnWhite) {
    test::clearHome();
    std::string dir = test::home() + "/Pictures";
    // A portrait photo as a camera held upright stores it: turned, with orientation flag 6.
    auto portrait = test::Picture::photo(300, 400, 3);
    portrait.save(dir + "/upright.jpg", "[Q=95]");
    // turned() stores the portrait rotated, at 400×300, and writes orientation flag 6 into the
    // file.
    portrait.turned().save(dir + "/flagged.jpg", "[Q=95]", 6);
    auto found = collect({"~/Pictures"}, 0);
    ASSERT_EQ(found.size(), 2u);
    // flagged.jpg sorts before upright.jpg, so it is found[0].
    EXPECT_EQ(found[0].url, dir + "/flagged.jpg");
    EXPECT_EQ(found[0].width, 400) << "stored size, flag not applied";
    EXPECT_EQ(found[0].height, 300);
    // The outline applies the flag, so the two files of one scene differ by under 2.0 on average.
    EXPECT_LT(outline(dir + "/flagged.jpg")->meanDifference(*outline(dir + "/upright.jpg")), 2.0);
    EXPECT_TRUE(items({"~/Pictures"}, 0).empty()) << "shapes 27 and 15 are never compared";

    // Transparency comes out white.
    test::Picture::flat(100, 100, {255, 0, 0}, 0).save(dir + "/clear.png");
    test::Picture::flat(100, 100, {255, 255, 255}).save(dir + "/white.png");
    // A fully transparent red picture draws the same outline as a white one, so transparency is
    // laid over white before grey is taken. Every one of the 1024 bytes is 255.
    EXPECT_EQ(outline(dir + "/clear.png")->grey, outline(dir + "/white.png")->grey);
    EXPECT_EQ(outline(dir + "/white.png")->grey, std::vector<unsigned char>(1024, 255));

    // A HEIF file's stored preview is never what is drawn, nor where its size comes from.
    auto scene = test::Picture::photo(400, 300, 4);
    // The stored thumbnail is flat black at 160×120, while the main image is the 400×300 scene. A
    // size of 160×120 or a dark outline would show the thumbnail had been used.
    scene.saveHeifWithThumbnail(dir + "/preview.heic", test::Picture::flat(160, 120, {0, 0, 0}));
    scene.save(dir + "/scene.png");
    auto heif = collect({"~/Pictures"}, 0);
    auto it = std::find_if(heif.begin(), heif.end(),
                           [&](const Candidate& c) { return c.url == dir + "/preview.heic"; });
    ASSERT_NE(it, heif.end());
    EXPECT_EQ(it->width, 400);
    EXPECT_EQ(it->height, 300);
    EXPECT_LT(outline(dir + "/preview.heic")->meanDifference(*outline(dir + "/scene.png")), 2.0)
        << "the preview is black";
}

// A progressive JPEG is decoded whole at its stored size, however small it is drawn, so a small
// file that claims a huge size must not be decoded at all.
TEST(SimilarImages, NeverDecodesAProgressiveJpegTooLargeToHold) {
    test::clearHome();
    std::string path = test::home() + "/Pictures/claims-272-megapixels.jpg";
    // The "[interlace,Q=80]" options write a progressive JPEG. The search that follows for its
    // frame marker doubles as the check that it was saved that way.
    test::Picture::photo(300, 200, 9).save(path, "[interlace,Q=80]");
    std::string bytes = test::readFile(path);
    std::size_t frame = bytes.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos) << "saved progressive";
    // Height and width of the frame header: 16000 x 17000.
    bytes.replace(frame + 5, 4, std::string{'\x3E', '\x80', '\x42', '\x68'});
    // Writes the whole file back with only the size fields changed. The scan data still holds the
    // original 300×200 picture.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    auto found = collect({"~/Pictures"}, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].width, 17000) << "the stored size is still read from the header";
    // The size is still read from the header, but drawing is refused without decoding, both for
    // the outline and for the closer grid.
    EXPECT_FALSE(outline(path));
    EXPECT_FALSE(detail(path));
}

// A picture cut short, as a broken download or a full disk leaves it, is not drawn at all: what
// was never saved would come out as a flat fill, and two such pictures would look alike. A
// damaged one is drawn or not, but never takes the finder down.
TEST(SimilarImages, NeverDrawsAPictureCutShort) {
    test::clearHome();
    std::string dir = test::home() + "/Pictures";
    auto photo = test::Picture::photo(1000, 749, 12);
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << content;
        return dir + "/" + name;
    };
    // One file per format. The progressive JPEG and the interlaced PNG do not store their rows in
    // order.
    for (std::string name : {"photo.jpg", "progressive.jpg", "photo.png", "interlaced.png",
                             "photo.webp", "photo.gif", "photo.tif", "photo.heic", "photo.bmp"}) {
        std::string options =
            name.starts_with("progressive") || name.starts_with("interlaced") ? "[interlace]" : "";
        photo.save(dir + "/" + name, options);
        std::string bytes = test::readFile(dir + "/" + name);
        // The whole file draws, so any refusal below comes from the cut alone.
        EXPECT_TRUE(outline(dir + "/" + name)) << name;
        // Each file is cut to half its bytes and to its first 100 bytes. Neither cut may yield an
        // outline or a detail grid.
        for (std::size_t kept : {bytes.size() / 2, std::size_t{100}}) {
            std::string cut = write("cut-" + name, bytes.substr(0, kept));
            EXPECT_FALSE(outline(cut)) << name << " cut to " << kept << " bytes";
            EXPECT_FALSE(detail(cut)) << name << " cut to " << kept << " bytes";
        }
    }

    std::string bytes = test::readFile(dir + "/photo.jpg");
    std::string garbled = bytes;
    // Overwrites 400 bytes, starting a third of the way in, with a k × 37 pattern. The header and
    // the end marker stay in place.
    for (std::size_t k = garbled.size() / 3; k < garbled.size() / 3 + 400; ++k)
        garbled[k] = static_cast<char>(k * 37);
    // Files that lack only their end marker or end chunk hold the whole picture.
    EXPECT_TRUE(outline(write("no-end.jpg", bytes.substr(0, bytes.size() - 2))));
    // The closer look also accepts the JPEG without its end marker, like the outline does.
    EXPECT_TRUE(detail(dir + "/no-end.jpg"));
    std::string png = test::readFile(dir + "/photo.png");
    // Dropping the last 12 bytes removes exactly the PNG end chunk: four bytes of length, four of
    // type and four of checksum, with no data.
    EXPECT_TRUE(outline(write("no-end.png", png.substr(0, png.size() - 12))));
    outline(write("garbled.jpg", garbled)); // drawn or not, but never a crash
    // The closer look is tried on the garbled file as well. Its result is not checked; only that
    // the call returns.
    detail(dir + "/garbled.jpg");
    // A four-byte file that holds no frame gives no outline.
    EXPECT_FALSE(outline(write("no-frame.jpg", std::string("\xFF\xD8\xFF\xD9", 4))));
}

TEST(SimilarImages, FindsAPhotoSavedAgainButNotAChangedOne) {
    test::clearHome();
    std::string home = test::home();
    // The same seed 7 with another caption: this picture differs from beach.png only in its
    // caption text.
    auto photo = test::Picture::photo(2400, 1800, 7, "Summer 2023");
    photo.save(home + "/Pictures/beach.png");
    // The copy is resized and saved lossy, in another folder and another format.
    photo.resized(1600, 1200).save(home + "/Downloads/beach-small.jpg", "[Q=90]");
    test::Picture::photo(2400, 1800, 7, "Summer 2024").save(home + "/Pictures/beach-2024.png");
    test::Picture::photo(2400, 1800, 8, "Summer 2023")
        .resized(1600, 1200)
        .save(home + "/Pictures/other.jpg", "[Q=90]");

    // Of the four pictures, only beach-small groups with beach.png. The changed caption and the
    // other seed keep the rest out.
    auto found = items({"~/Pictures", "~/Downloads"}, 100'000);
    ASSERT_EQ(found.size(), 1u);
    // The row's id is the smaller copy; the larger PNG is the one kept.
    EXPECT_EQ(found[0].id, home + "/Downloads/beach-small.jpg");
    EXPECT_EQ(
        found[0].note,
        "1600\u00d71200 \u00b7 copy 2 of 2 \u00b7 keeping beach.png, 2400\u00d71800 in ~/Pictures");
    // The detail grids of the two caption variants fail the pixel check, so a changed caption
    // alone keeps two pictures apart.
    EXPECT_FALSE(sameContent(*detail(home + "/Pictures/beach.png"),
                             *detail(home + "/Pictures/beach-2024.png")));
}

// The grouping as plainly described: every keeper compares every unused picture of the
// neighbouring buckets, one after another, with no shortcuts. The finder's own search (bounds on
// outline sums, pictures drawn ahead in parallel) must come to exactly the same groups.
TEST(SimilarImages, GroupsAsThePlainSearchDoes) {
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        // Between 20 and 319 candidates per round. The generator is seeded with 5, so every run
        // sees the same twenty rounds.
        std::size_t n = 20 + random() % 300;
        std::vector<Candidate> candidates;
        std::vector<std::optional<Outline>> outlines;
        std::map<std::string, int> scene; // which grid a picture draws as; -1: cannot be drawn
        for (std::size_t k = 0; k < n; ++k) {
            // Widths of 1000 to 1150 in steps of 50 over a height of 1000 give keys 20 to 23. Some
            // pairs are therefore neighbours and some lie two steps apart.
            int w = 1000 + static_cast<int>(random() % 4) * 50; // keys 20 to 23
            // Sizes of 1000 to 1004 bytes create many ties in pixels and size, so the path
            // tie-break settles much of the order. The zero-padded urls make path order equal
            // index order.
            candidates.push_back(
                picture(fmt::format("/p/{:03}.jpg", k), w, 1000, 1000 + random() % 5));
            // About one picture in ten gets no outline.
            if (random() % 10 == 0) {
                outlines.push_back(std::nullopt);
            } else {
                // Levels 8 apart: outlines whose differences add up to about the 8,192 line.
                Outline o = outlineOf(static_cast<unsigned char>(100 + random() % 3 * 8));
                // Up to three bytes move by −3 to +3. Pairs of adjacent levels, 8 apart, therefore
                // land on either side of the mean of 8.0 or exactly on it.
                for (int t = random() % 4; t > 0; --t)
                    o.grey[random() % 1024] += static_cast<unsigned char>(random() % 7) - 3;
                outlines.push_back(o);
            }
            // About one picture in twelve cannot be drawn. The rest draw as one of four scenes,
            // and only pictures of the same scene pass the pixel check.
            scene[candidates.back().url] = random() % 12 == 0 ? -1 : static_cast<int>(random() % 4);
        }
        auto draw = [&](const Candidate& c) -> std::optional<Grid> {
            int s = scene.at(c.url);
            if (s < 0) return std::nullopt;
            return Grid(400, static_cast<unsigned char>(s * 50)); // small, for speed
        };

        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        // stable_sort keeps index order among candidates that bestFirst leaves tied, so ties
        // resolve the same way every time.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return bestFirst(candidates[a], candidates[b]);
        });
        std::vector<bool> used(n);
        std::vector<Group> expected;
        for (std::size_t i : order) {
            // A keeper is marked used even when it finds no copies or cannot be drawn, so it never
            // joins a later group.
            if (used[i] || !outlines[i]) continue;
            used[i] = true;
            int key = aspectKey(candidates[i].width, candidates[i].height);
            std::vector<std::size_t> shortlist;
            // Buckets are scanned from key − 1 to key + 1, each in best-first order. The
            // shortlist's order does not matter, because the copies are sorted again below.
            for (int k = key - 1; k <= key + 1; ++k)
                for (std::size_t j : order)
                    if (!used[j] && outlines[j] &&
                        aspectKey(candidates[j].width, candidates[j].height) == k &&
                        outlines[i]->meanDifference(*outlines[j]) <= 8.0)
                        shortlist.push_back(j);
            // The keeper is drawn only when something was shortlisted. Without a grid it forms no
            // group, and its shortlisted pictures stay free for later keepers.
            auto keeperGrid = shortlist.empty() ? std::nullopt : draw(candidates[i]);
            if (!keeperGrid) continue;
            std::vector<Candidate> copies;
            for (std::size_t j : shortlist)
                if (auto g = draw(candidates[j]); g && sameContent(*keeperGrid, *g)) {
                    used[j] = true;
                    copies.push_back(candidates[j]);
                }
            std::stable_sort(copies.begin(), copies.end(), bestFirst);
            if (!copies.empty()) expected.push_back({candidates[i], copies});
        }

        // Comparing group by group checks both the groups and their order, which follows the
        // keepers in best-first order.
        auto found = groups(candidates, outlines, draw);
        ASSERT_EQ(found.size(), expected.size()) << round;
        for (std::size_t g = 0; g < found.size(); ++g) {
            EXPECT_EQ(found[g].keeper, expected[g].keeper) << round;
            EXPECT_EQ(urls(found[g].copies), urls(expected[g].copies)) << round;
        }
    }
}

// Outlines are drawn on every thread at once, thousands of times over: the same outline each time,
// and never a crash or a corrupted one (libvips's compiled loops once broke this within seconds).
TEST(SimilarImages, OutlinesDrawnOnManyThreadsAtOnceAreAlwaysTheSame) {
    std::string dir = test::home() + "/Pictures";
    fs::create_directories(dir);
    std::vector<Candidate> candidates;
    // Forty JPEGs in five widths from 160 to 192, each a different scene (seeds 700 to 739).
    for (unsigned k = 0; k < 40; ++k) {
        std::string path = fmt::format("{}/P{:02}.jpg", dir, k);
        test::Picture::photo(160 + 8 * static_cast<int>(k % 5), 120, 700 + k).save(path, "[Q=85]");
        // Every candidate records 160×120 whatever the file's real width; outlines() reads the
        // file itself.
        candidates.push_back(picture(path, 160, 120));
    }
    // The first pass gives the reference outline of each picture.
    auto first = outlines(candidates);
    for (const auto& outline : first)
        ASSERT_TRUE(outline);
    std::vector<Candidate> many;
    // 100 repeats make 4000 candidates, each picture a hundred times over, so the same files are
    // drawn many times at once.
    for (int round = 0; round < 100; ++round)
        many.insert(many.end(), candidates.begin(), candidates.end());
    auto again = outlines(many);
    for (std::size_t i = 0; i < again.size(); ++i) {
        ASSERT_TRUE(again[i]) << i;
        // Candidate i repeats picture i % 40, so its outline must equal that picture's byte for
        // byte.
        ASSERT_EQ(again[i]->grey, first[i % candidates.size()]->grey) << i;
    }
}

TEST(SimilarImages, ASavedAgainCopyIsCleanedOnlyWhileThePictureItKeepsIsAsFound) {
    CleanupCategory category = *Catalog::find("repeated-pictures");
    Cleaner::Services services;
    services.ownBundle = "/opt/Bramwick.app";
    // Runs once with the kept picture deleted between finding and cleaning, and once with it
    // untouched.
    for (bool keptRemoved : {true, false}) {
        SCOPED_TRACE(keptRemoved ? "kept picture removed" : "unchanged");
        test::clearHome();
        const std::string home = test::home();
        auto photo = test::Picture::photo(900, 600, 3, "Lake");
        photo.save(home + "/Pictures/lake.png");
        photo.resized(600, 400).save(home + "/Downloads/lake-small.jpg", "[Q=90]");
        auto found = items({"~/Pictures", "~/Downloads"}, 10'000);
        ASSERT_EQ(found.size(), 1u);
        // Removes the keeper after items() has built the row, so the cleaner must check for it
        // again at cleaning time.
        if (keptRemoved) ::unlink((home + "/Pictures/lake.png").c_str());
        auto outcome = Cleaner::clean(found, category, services);
        // With the keeper gone, the copy is not cleaned and stays on disk. With the keeper in
        // place, the copy goes.
        EXPECT_EQ(outcome.cleaned.size(), keptRemoved ? 0u : 1u);
        EXPECT_EQ(test::exists(home + "/Downloads/lake-small.jpg"), keptRemoved);
        if (keptRemoved) {
            ASSERT_EQ(outcome.failures.size(), 1u);
            EXPECT_EQ(outcome.failures[0].reason,
                      "The copy it duplicates, ~/Pictures/lake.png, is gone, so this one was kept");
        }
    }
}

// Only a file the decoders refuse is no picture for good; one that could not be opened or read
// this time may be one at the next try.
TEST(SimilarImages, TellsAPictureRefusedFromOneNotRead) {
    test::clearHome();
    const std::string dir = test::home() + "/Pictures";
    test::Picture::photo(300, 200, 1).save(dir + "/photo.jpg");
    std::ofstream(dir + "/text.png") << "not a picture, whatever its name says";
    std::ofstream(dir + "/no-frame.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xD9", 4);
    ASSERT_EQ(::mkfifo((dir + "/fifo.jpg").c_str(), 0600), 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/photo.jpg").c_str(), &st), 0);
    // photo is the real file's device and inode. replaced differs only by inode and stands for a
    // file swapped in since the walk.
    const FileWalk::Identity photo{st.st_dev, st.st_ino}, replaced{st.st_dev, st.st_ino + 1};
    struct Case {
        const char* name;
        std::string path;
        std::optional<FileWalk::Identity> identity;
        PictureFiles::Miss miss;
    } cases[] = {
        {"gone", dir + "/gone.jpg", std::nullopt, PictureFiles::Miss::unread},
        {"replaced since the walk", dir + "/photo.jpg", replaced, PictureFiles::Miss::unread},
        {"a pipe, not a file", dir + "/fifo.jpg", std::nullopt, PictureFiles::Miss::unread},
        {"no picture", dir + "/text.png", std::nullopt, PictureFiles::Miss::refused},
        {"no frame", dir + "/no-frame.jpg", std::nullopt, PictureFiles::Miss::refused},
    };
    for (const auto& c : cases) {
        // Set to the other answer first, so that only the call can make it right.
        const auto other = c.miss == PictureFiles::Miss::unread ? PictureFiles::Miss::refused
                                                                : PictureFiles::Miss::unread;
        auto drawnMiss = other, sizedMiss = other;
        // render and storedSize must report the same kind of miss for each case.
        EXPECT_FALSE(PictureFiles::render(c.path, c.identity, 64, 32, true, &drawnMiss)) << c.name;
        EXPECT_EQ(drawnMiss, c.miss) << c.name;
        EXPECT_FALSE(PictureFiles::storedSize(c.path, c.identity, &sizedMiss)) << c.name;
        EXPECT_EQ(sizedMiss, c.miss) << c.name;
    }
    // With its true identity the photo renders; no miss pointer is passed.
    EXPECT_TRUE(PictureFiles::render(dir + "/photo.jpg", photo, 64, 32, true));
}

// A picture that could not be read once, for its outline or for the closer look, is not kept as
// undrawable nor as unlike its copy: the next scan reads it again and finds the copy.
TEST(SimilarImages, APictureNotReadOnceIsFoundAsACopyByTheNextScan) {
    struct Case {
        const char* name;
        bool outlineFails; // the first scan cannot open it for its outline
        bool drawingFails; // ... or for the closer look
    } cases[] = {{"outline", true, false}, {"closer look", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::clearHome();
        const std::string home = test::home(), file = home + "/cache/picture-sketches";
        auto photo = test::Picture::photo(900, 600, 3, "Lake");
        photo.save(home + "/Pictures/lake.png");
        photo.resized(600, 400).save(home + "/Pictures/lake-small.jpg", "[Q=90]");
        // One scan loads fresh sketches from the file, walks, draws outlines, groups and saves.
        // The second call therefore sees only what the first one stored.
        auto scan = [&](bool failing) {
            PictureSketches sketches(file);
            // As if long settled, since the sketches keep nothing changed as a scan begins (the
            // sizes, kept under the true times, are left out).
            auto candidates = collect({home + "/Pictures"}, 10'000, nullptr);
            for (auto& candidate : candidates) {
                candidate.found.changed = 1'600'000'000'000'000'000;
                if (failing && c.outlineFails && candidate.url.ends_with("small.jpg"))
                    ++candidate.identity.inode; // opening it finds another file
            }
            auto drawn = outlines(candidates, &sketches);
            auto draw = [&](const Candidate& candidate) -> std::optional<Grid> {
                if (failing && c.drawingFails && candidate.url.ends_with("small.jpg"))
                    return std::nullopt;
                return detail(candidate.url);
            };
            // groups gets the sketches as well, so the result of the closer look can be stored for
            // the next scan.
            auto found = groups(candidates, drawn, draw, &sketches);
            sketches.save();
            return found.size();
        };
        // The failing scan groups nothing yet still writes the sketches file. The next scan finds
        // the pair, so the miss was not kept as "undrawable" or "unlike".
        EXPECT_EQ(scan(true), 0u);
        ASSERT_TRUE(test::exists(file)) << "something was kept";
        EXPECT_EQ(scan(false), 1u);
    }
}
