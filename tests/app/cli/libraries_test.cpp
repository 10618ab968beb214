// SPDX-License-Identifier: GPL-3.0-or-later
// What the program maps in each kind of run, as the dynamic loader reports it (LD_DEBUG=files
// names every library it loads, at start or later): a command-line mode maps no Qt library and
// no picture library unless it reads a picture, which maps the picture decoders and still no Qt;
// beyond the C and C++ runtimes it maps only the libraries of what it does (oneTBB to walk in
// parallel, libcrypto to hash, SQLite and libplist to read what they read), when it does it; and
// a module or library that is not there is said plainly, never taken for an empty answer.
#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/pictures.h"

using namespace bramwick;
namespace fs = std::filesystem;

namespace {

// The file names of the libraries the program itself loaded in a run with these arguments
// (the tools it runs, such as ps, log to files of their own, which are left out).
std::set<std::string> librariesMapped(const std::vector<std::string>& arguments,
                                      const std::string& home, std::string* output = nullptr) {
    std::string logs = test::makeTemporaryFolder("loader-log");
    auto run = test::runProgram(
        BRAMWICK_BINARY, arguments,
        {"BRAMWICK_HOME=" + home, "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + logs + "/log"});
    if (output) *output = run.output;
    std::set<std::string> found;
    const std::regex loaded(R"(file=(\S+) \[0\];\s+(needed|dynamically loaded) by (\S+))");
    for (const auto& entry : fs::directory_iterator(logs)) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The program's own log names it as the one that needs its first libraries.
        if (text.find("needed by " + std::string(BRAMWICK_BINARY) + " ") == std::string::npos)
            continue;
        for (std::sregex_iterator it(text.begin(), text.end(), loaded), end; it != end; ++it)
            found.insert(fs::path((*it)[1].str()).filename().string());
    }
    test::removeTree(logs);
    return found;
}

bool isQt(const std::string& library) {
    return library.starts_with("libQt6") || library == "libbramwick_windows.so";
}

bool isPictureLibrary(const std::string& library) {
    for (const char* name : {"libbramwick_pictures.so", "libvips", "libheif", "libjpeg", "libpng",
                             "libgif", "libcgif", "libtiff", "libwebp", "librsvg", "libde265"})
        if (library.starts_with(name)) return true;
    return false;
}

// The libraries every run maps: the C and C++ runtimes (and the sanitizers' in a build made
// with them, make test-sanitize).
bool isRuntime(const std::string& library) {
    for (const char* name : {"ld-linux-x86-64.so.2", "libc.so.6", "libm.so.6", "libgcc_s.so.1",
                             "libstdc++.so.6", "libasan.so.", "libubsan.so.", "liblsan.so."})
        if (library.starts_with(name)) return true;
    return false;
}

// The libraries a run maps only once it does what needs them: a parallel walk (oneTBB, with its
// allocator and the OpenMP runtime it looks for to share its threads with, where one is
// installed), a digest, the usage database, a property list. Any other is unexpected: a library
// added to the program is added here knowingly, with the runs that need it.
enum Need { walk = 1, digest = 2, usage = 4, propertyList = 8 };

int needOf(const std::string& library) {
    for (const char* name : {"libtbb.so.12", "libtbbmalloc.so.2", "libirml.so.1", "libiomp5.so"})
        if (library.starts_with(name)) return walk;
    if (library.starts_with("libcrypto.so.3")) return digest;
    if (library.starts_with("libsqlite3.so.0")) return usage;
    if (library.starts_with("libplist-2.0.so.3")) return propertyList;
    return 0;
}

// A build made with the sanitizers links the libraries of every need at start.
bool sanitized(const std::set<std::string>& libraries) {
    return std::any_of(libraries.begin(), libraries.end(), [](const std::string& library) {
        return library.starts_with("libasan.so.");
    });
}

// What a run mapped beyond the runtimes and what its work needs.
std::string unneeded(const std::set<std::string>& libraries, int needs) {
    if (sanitized(libraries)) needs = walk | digest | usage | propertyList;
    std::string names;
    for (const auto& library : libraries)
        if (!isRuntime(library) && !(needOf(library) & needs)) names += " " + library;
    return names;
}

std::string listed(const std::set<std::string>& libraries, bool (*which)(const std::string&)) {
    std::string names;
    for (const auto& library : libraries)
        if (which(library)) names += " " + library;
    return names;
}

} // namespace

TEST(Libraries, ACommandLineRunMapsNoQtAndNoPictureLibraryUnlessItReadsAPicture) {
    std::string home = test::makeTemporaryFolder("libraries-home");
    test::makeFile(home + "/.npm/_cacache/index", 20'000);
    test::makeFile(home + "/Downloads/archive.zip", 2'000'000);
    test::makeFile(home + "/Documents/archive.zip", 2'000'000);
    // Named as pictures but none: the leading bytes say so before any decoder is asked.
    test::makeFile(home + "/Pictures/notes.jpg", 300'000);
    test::makeFile(home + "/Pictures/more notes.png", 300'000);
    // Each run, with what its work needs: the two archives of one size are hashed; the
    // applications' rows read the usage database.
    const std::vector<std::pair<std::vector<std::string>, int>> modes{
        {{"--help"}, 0},
        {{"--scan", "zzzz"}, 0},
        {{"--open-at-login", "status"}, 0},
        {{"--memory"}, 0},
        {{"--running"}, 0},
        {{"--auto-clean"}, walk},
        {{"--maintenance"}, walk | usage | propertyList},
        {{"--scan", "npm"}, walk},
        {{"--scan", "repeated-pictures"}, walk},
        {{"--pictures"}, walk},
        {{"--duplicates"}, walk | digest},
        {{"--leftovers"}, walk | usage | propertyList},
        {{"--report"}, walk | digest | usage | propertyList},
    };
    for (const auto& [mode, needs] : modes) {
        auto libraries = librariesMapped(mode, home);
        std::string name = mode.front() + (mode.size() > 1 ? " " + mode[1] : "");
        ASSERT_TRUE(libraries.count("libc.so.6")) << name << ": the loader's log was not read";
        EXPECT_EQ(listed(libraries, isQt), "") << name;
        EXPECT_EQ(listed(libraries, isPictureLibrary), "") << name;
        EXPECT_EQ(unneeded(libraries, needs), "") << name;
    }
    // A run that walks does load what it walks with.
    EXPECT_TRUE(librariesMapped({"--scan", "npm"}, home).count("libtbb.so.12"));

    // Two pictures of shapes no other picture shares can never be the same picture: neither is
    // decoded (a BMP's size is read without the decoders).
    test::Picture::photo(400, 200, 3).save(home + "/Pictures/wide.bmp");
    test::Picture::photo(200, 400, 4).save(home + "/Documents/tall.bmp");
    for (const auto& mode :
         std::vector<std::vector<std::string>>{{"--report"}, {"--scan", "repeated-pictures"}}) {
        auto libraries = librariesMapped(mode, home);
        EXPECT_EQ(listed(libraries, isPictureLibrary), "") << mode.front() << " with lone shapes";
    }

    // Reading two pictures loads the decoders, and still no Qt.
    test::Picture::photo(300, 200, 7).save(home + "/a.jpg");
    test::Picture::photo(300, 200, 7).save(home + "/b.png");
    std::string output;
    auto libraries =
        librariesMapped({"--picture-pair", home + "/a.jpg", home + "/b.png"}, home, &output);
    EXPECT_NE(output.find("of the picture changed"), std::string::npos) << output;
    EXPECT_TRUE(libraries.count("libbramwick_pictures.so"));
    EXPECT_TRUE(libraries.count("libvips.so.42"));
    EXPECT_EQ(listed(libraries, isQt), "");
    test::removeTree(home);
}

// The program copied alone into a folder, with neither of its modules beside it or installed.
TEST(Libraries, AMissingModuleIsSaidPlainlyAndTheRunFails) {
    std::string folder = test::makeTemporaryFolder("libraries-alone");
    std::string program = folder + "/bramwick";
    fs::copy_file(BRAMWICK_BINARY, program);
    std::string home = folder + "/home";
    test::Picture::photo(1600, 1200, 7).save(home + "/Pictures/a.jpg", "[Q=95]");
    test::Picture::photo(1200, 900, 7).save(home + "/Pictures/b.jpg", "[Q=95]");
    auto run = [&](const std::string& arguments) {
        return test::runProgram("/bin/sh", {"-c", "\"$0\" " + arguments + " 2>&1", program},
                                {"BRAMWICK_HOME=" + home});
    };
    // Installed, the modules are in <prefix>/<libdir>/bramwick beside <prefix>/bin.
    std::string installed = fs::path(folder).parent_path().string() + "/lib";
    std::string missing =
        "libbramwick_pictures.so is missing: it is neither in " + folder + " nor in " + installed;

    auto pair = run("--picture-pair '" + home + "/Pictures/a.jpg' '" + home + "/Pictures/b.jpg'");
    EXPECT_EQ(pair.status, 1);
    EXPECT_NE(pair.output.find("bramwick: pictures cannot be read: " + missing), std::string::npos)
        << pair.output;
    auto pictures = run("--pictures");
    EXPECT_EQ(pictures.status, 1) << "no repeated pictures is not what was found";
    EXPECT_NE(pictures.output.find("bramwick: pictures cannot be read: " + missing),
              std::string::npos)
        << pictures.output;
    // Nothing here reads a picture, so nothing is missing.
    EXPECT_EQ(run("--scan npm").status, 0);

    // A build without windows has no windows' module to miss.
    if (!fs::exists(fs::path(BRAMWICK_BINARY).parent_path() / "libbramwick_windows.so")) {
        test::removeTree(folder);
        return;
    }
    auto windows = run("--window");
    EXPECT_EQ(windows.status, 1);
    EXPECT_NE(windows.output.find("bramwick: the windows cannot be opened: "
                                  "libbramwick_windows.so is missing: it is neither in " +
                                  folder + " nor in " + installed),
              std::string::npos)
        << windows.output;
    test::removeTree(folder);
}

// A library the program loads when a run first needs it, found broken: the runs that need it end
// with the loader's own reason and its status, and the runs that do not need it are not hurt.
TEST(Libraries, ALibraryThatCannotBeLoadedFailsOnlyTheRunsThatNeedIt) {
    std::string folder = test::makeTemporaryFolder("libraries-broken");
    if (sanitized(librariesMapped({"--help"}, folder))) {
        test::removeTree(folder);
        GTEST_SKIP() << "a build made with the sanitizers loads every library at start";
    }
    test::makeFile(folder + "/libs/libtbb.so.12", 10); // no library: ten bytes of text
    std::string home = folder + "/home";
    test::makeFile(home + "/.npm/_cacache/index", 20'000);
    auto run = [&](const std::string& arguments) {
        return test::runProgram("/bin/sh", {"-c", "\"$0\" " + arguments + " 2>&1", BRAMWICK_BINARY},
                                {"BRAMWICK_HOME=" + home, "LD_LIBRARY_PATH=" + folder + "/libs"});
    };
    auto help = run("--help");
    EXPECT_EQ(help.status, 0) << help.output;
    auto scan = run("--scan npm");
    EXPECT_EQ(scan.status, 127);
    EXPECT_NE(scan.output.find("bramwick: error while loading shared libraries: " + folder +
                               "/libs/libtbb.so.12"),
              std::string::npos)
        << scan.output;
    test::removeTree(folder);
}

// The executable calls oneTBB's exported C++ functions through names written out by hand, mangled
// (src/app/lazy_libraries.cpp). Each name, read from the built program itself, must be a
// function of the oneTBB installed here: after an upgrade that renamed or dropped one, every run
// that walks in parallel would end with status 127 at its first parallel loop.
TEST(Libraries, EveryOneTbbEntryPointTheProgramLooksUpIsInTheInstalledLibrary) {
    {
        // A build made with the sanitizers links oneTBB itself, and its debugging sections name
        // symbols (such as unified constructors) that no program ever looks up.
        std::string folder = test::makeTemporaryFolder("libraries-tbb");
        const bool linkedAtStart = sanitized(librariesMapped({"--help"}, folder));
        test::removeTree(folder);
        if (linkedAtStart) GTEST_SKIP() << "a build made with the sanitizers links oneTBB itself";
    }
    const std::string program = test::readFile(BRAMWICK_BINARY);
    const std::string prefix = "_ZN3tbb6detail2r1";
    std::set<std::string> names;
    for (auto at = program.find(prefix); at != std::string::npos;
         at = program.find(prefix, at + 1)) {
        auto end = at;
        while (end < program.size() &&
               (std::isalnum(static_cast<unsigned char>(program[end])) || program[end] == '_'))
            ++end;
        names.insert(program.substr(at, end - at));
    }
    if (names.empty())
        FAIL() << "the program names no oneTBB entry point: is it still loaded late?";
    const std::string sonamePrefix = "libtbb.so.";
    const auto sonameAt = program.find(sonamePrefix);
    ASSERT_NE(sonameAt, std::string::npos) << "the program names no oneTBB library to load";
    auto sonameEnd = sonameAt + sonamePrefix.size();
    while (sonameEnd < program.size() &&
           std::isdigit(static_cast<unsigned char>(program[sonameEnd])))
        ++sonameEnd;
    const std::string soname = program.substr(sonameAt, sonameEnd - sonameAt);
    void* library = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << soname << " cannot be loaded: " << ::dlerror();
    for (const auto& name : names)
        EXPECT_NE(::dlsym(library, name.c_str()), nullptr)
            << name << " is not a function of the installed " << soname
            << ": oneTBB changed its entry points; write the new names in lazy_libraries.cpp";
    ::dlclose(library);
}
