// The two parses: each broken file's one message and the quit, the values that stay, the trace,
// and the optional fields' defaults.
#include <functional>

#include "config_fixture.h"

namespace config_test {
namespace {

// One row of the two tables of broken files: an edit to a valid file and the error line it must
// cause.
struct Broken {
    std::string name;
    // When from is the whole valid text, to becomes the complete file. This is how the broken
    // roots are made.
    std::string from, to;  // the line swapped into the valid file
    std::string message;   // the one error line the reader writes, without its prefix
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

// The name becomes part of the test's name, so it must be unique within its table and hold no
// spaces or punctuation.
std::string case_name(const ::testing::TestParamInfo<Broken>& info) { return info.param.name; }

// --- vox_project.txt ------------------------------------------------------------------------------

const std::string P = "vox_project.txt: project_info: ";
// Used as from, it matches the entire file and not one line of it.
const std::string kWholeProject = kProject;
// Stands in front of errors that have no field message of their own, such as a value of the wrong
// kind or a missing file.
const std::string kFileError = "File reading error! Message: ";

// Joins the configuration fixture with the table parameter, so each row runs with its own reader
// and files.
class BrokenProject : public ConfigTest, public ::testing::WithParamInterface<Broken> {};

// Breaks only the project file and checks everything that follows: one error line, the quit and an
// error flag for this file alone. The build file is parsed separately and still loads, but the
// release needs both.
TEST_P(BrokenProject, LogsItsOneMessageQuitsAndStaysNotLoaded) {
    const auto& c = GetParam();
    write_both(with(kProject, c.from, c.to), kBuilds);
    bool released = false;
    // Registered before the reader exists, so a release at any time during the step would be
    // noticed.
    VoxParseJsonConfig::isParseEnd([&] { released = true; });
    add_reader();
    engine.step();

    // The list must match exactly; a second message about the same fault would fail here too.
    EXPECT_EQ(errors(), std::vector<std::string>{c.message});
    EXPECT_TRUE(engine.quit_requested());
    EXPECT_TRUE(VoxParseJsonConfig::projectInfoError);
    EXPECT_FALSE(VoxParseJsonConfig::buildParamsError);
    EXPECT_FALSE(VoxProjectInfoInside::_loaded);
    EXPECT_TRUE(VoxBuildParamsInside::_loaded);
    // No snapshot is handed out for a file that failed, even though some of its fields may already
    // be stored.
    EXPECT_FALSE(VoxParseJsonConfig::GetVoxProjectInfo());
    EXPECT_FALSE(VoxParseJsonConfig::isInit);
    EXPECT_FALSE(released);
}

// The rows follow the order of the checks. A field that is missing, null or not the expected array
// or object gives "field parsing failed!". Empty text gives "field is empty!", and text outside
// the allowed list gives "has invalid value!", where case matters, so "None" is refused. A number
// or boolean where text is needed gives a reading error that names the field, and a bad list
// element is named with its index, as in available_languages[1]. Some rows make a key missing by
// renaming it, which keeps the JSON valid.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenProject,
    ::testing::Values(
        Broken{"RootIsAnArray", kWholeProject, "[1, 2]", "vox_project.txt field parsing failed!"},
        Broken{"RootIsMalformed", kWholeProject, R"({"project_info": {)",
               "vox_project.txt field parsing failed!"},
        Broken{"RootIsEmpty", kWholeProject, "", "vox_project.txt field parsing failed!"},
        Broken{"ProjectInfoMissing", R"("project_info":)", R"("other":)",
               "vox_project.txt: project_info field parsing failed!"},
        Broken{"ProjectInfoIsText", kWholeProject, R"({"project_info": "x"})",
               "vox_project.txt: project_info field parsing failed!"},
        Broken{"LanguagesMissing", R"("available_languages")", R"("languages")",
               P + "available_languages field parsing failed!"},
        Broken{"LanguagesIsText", R"(["EN", "RU"])", R"("EN")",
               P + "available_languages field parsing failed!"},
        Broken{"BannerMethodMissing", R"("banner_method": "none",)", "",
               P + "banner_method field parsing failed!"},
        Broken{"BannerMethodNull", R"("banner_method": "none")", R"("banner_method": null)",
               P + "banner_method field parsing failed!"},
        Broken{"BannerMethodEmpty", R"("banner_method": "none")", R"("banner_method": "")",
               P + "banner_method field is empty!"},
        Broken{"BannerMethodTop", R"("banner_method": "none")", R"("banner_method": "top")",
               P + "banner_method field has invalid value!"},
        Broken{"BannerMethodUpperCase", R"("banner_method": "none")", R"("banner_method": "None")",
               P + "banner_method field has invalid value!"},
        Broken{"BannerPositionMissing", R"("banner_position")", R"("position")",
               P + "banner_position field parsing failed!"},
        Broken{"BannerPositionIsArray", R"({"x": "center", "y": "bottom"})", R"(["center", "bottom"])",
               P + "banner_position field parsing failed!"},
        Broken{"XMissing", R"("x": "center",)", "", P + "banner_position: x field parsing failed!"},
        Broken{"XEmpty", R"("x": "center")", R"("x": "")", P + "banner_position: x field is empty!"},
        Broken{"XTop", R"("x": "center")", R"("x": "top")",
               P + "banner_position: x field has invalid value!"},
        Broken{"YMissing", R"(, "y": "bottom")", "", P + "banner_position: y field parsing failed!"},
        Broken{"YEmpty", R"("y": "bottom")", R"("y": "")", P + "banner_position: y field is empty!"},
        Broken{"YLeft", R"("y": "bottom")", R"("y": "left")",
               P + "banner_position: y field has invalid value!"},
        Broken{"OrientationMissing", R"("orientation": "p",)", "", P + "orientation field parsing failed!"},
        Broken{"OrientationEmpty", R"("orientation": "p")", R"("orientation": "")",
               P + "orientation field is empty!"},
        Broken{"OrientationPortrait", R"("orientation": "p")", R"("orientation": "portrait")",
               P + "orientation field has invalid value!"},
        Broken{"ResolutionsMissing", R"("resolutions")", R"("sizes")",
               P + "resolutions field parsing failed!"},
        Broken{"ResolutionsIsObject", R"(["1920x1080", "1280x720"])", R"({"a": 1})",
               P + "resolutions field parsing failed!"},
        // kinds the field messages don't cover: reported as file reading errors naming file and field
        Broken{"BannerMethodIsNumber", R"("banner_method": "none")", R"("banner_method": 5)",
               kFileError + P + "banner_method field is not a string!"},
        Broken{"YIsBoolean", R"("y": "bottom")", R"("y": true)",
               kFileError + P + "banner_position: y field is not a string!"},
        Broken{"LanguageIsBoolean", R"(["EN", "RU"])", R"(["EN", false])",
               kFileError + P + "available_languages[1] is neither a string nor a number!"},
        Broken{"ResolutionIsObject", R"(["1920x1080", "1280x720"])", R"([{}])",
               kFileError + P + "resolutions[0] is neither a string nor a number!"}),
    case_name);

// --- vox_builds.txt -------------------------------------------------------------------------------

const std::string B = "vox_builds.txt: build_params: ";
// The counterpart of kWholeProject, for rows that replace the build file completely.
const std::string kWholeBuilds = kBuilds;

// Separate from BrokenProject because the broken file and the expected flags are swapped.
class BrokenBuilds : public ConfigTest, public ::testing::WithParamInterface<Broken> {};

// The mirror image of the project test: the build file fails while the project file loads. Having
// both shows that neither parse stops the other, whichever one breaks.
TEST_P(BrokenBuilds, LogsItsOneMessageQuitsAndStaysNotLoaded) {
    const auto& c = GetParam();
    write_both(kProject, with(kBuilds, c.from, c.to));
    bool released = false;
    VoxParseJsonConfig::isParseEnd([&] { released = true; });
    add_reader();
    engine.step();

    EXPECT_EQ(errors(), std::vector<std::string>{c.message});
    EXPECT_TRUE(engine.quit_requested());
    EXPECT_TRUE(VoxParseJsonConfig::buildParamsError);
    EXPECT_FALSE(VoxParseJsonConfig::projectInfoError);
    EXPECT_FALSE(VoxBuildParamsInside::_loaded);
    EXPECT_TRUE(VoxProjectInfoInside::_loaded);
    EXPECT_FALSE(VoxParseJsonConfig::GetVoxBuildParams());
    EXPECT_FALSE(VoxParseJsonConfig::isInit);
    // One good file is not enough, so the waiting callback must not have run.
    EXPECT_FALSE(released);
}

// build_params must be an array whose first element is an object; an empty array or text in first
// place is refused. Text fields give the same messages as in the project file. The booleans
// differ: a missing unlock is a reading error and not "field parsing failed!", and neither "true"
// nor 0 passes as a boolean. In the language list null is refused by index. The row without
// build_type also removes the comma before it, because that field comes last and a trailing comma
// would break the JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenBuilds,
    ::testing::Values(
        Broken{"RootIsAnArray", kWholeBuilds, "[]", "vox_builds.txt parsing failed!"},
        Broken{"RootIsMalformed", kWholeBuilds, "{\"build_params\": [", "vox_builds.txt parsing failed!"},
        Broken{"ParamsIsAnObject", kWholeBuilds, R"({"build_params": {"bundle": "com.mosaicrealm.desktop"}})",
               "vox_builds.txt: build_params field parsing failed!"},
        Broken{"ParamsMissing", R"("build_params")", R"("params")",
               "vox_builds.txt: build_params field parsing failed!"},
        Broken{"ParamsEmpty", kWholeBuilds, R"({"build_params": []})",
               "vox_builds.txt: build_params field parsing failed!"},
        Broken{"FirstParamsIsText", R"("build_params": [{)", R"("build_params": ["x", {)",
               "vox_builds.txt: build_params field parsing failed!"},
        Broken{"BundleMissing", R"("bundle": "com.mosaicrealm.desktop",)", "",
               B + "bundle field parsing failed!"},
        Broken{"BundleEmpty", R"("bundle": "com.mosaicrealm.desktop")", R"("bundle": "")",
               B + "bundle field is empty!"},
        Broken{"InnerIdMissing", R"("innerID": "mr-1",)", "", B + "innerID field parsing failed!"},
        Broken{"InnerIdEmpty", R"("innerID": "mr-1")", R"("innerID": "")", B + "innerID field is empty!"},
        Broken{"PlatformMissing", R"("platform": "linux",)", "", B + "platform field parsing failed!"},
        Broken{"PlatformEmpty", R"("platform": "linux")", R"("platform": "")",
               B + "platform field is empty!"},
        Broken{"LanguageMissing", R"("language")", R"("languages")", B + "language field parsing failed!"},
        Broken{"LanguageIsText", R"(["EN", "RU"])", R"("EN")", B + "language field parsing failed!"},
        Broken{"PaymentMissing", R"("payment": "free",)", "", B + "payment field parsing failed!"},
        Broken{"PaymentEmpty", R"("payment": "free")", R"("payment": "")", B + "payment field is empty!"},
        Broken{"BuildTypeMissing", R"(,
        "build_type": "test")",
               "", B + "build_type field parsing failed!"},
        Broken{"BuildTypeEmpty", R"("build_type": "test")", R"("build_type": "")",
               B + "build_type field is empty!"},
        Broken{"BuildTypeUpperCase", R"("build_type": "test")", R"("build_type": "Release")",
               B + "build_type field has invalid value!"},
        Broken{"BuildTypeDebug", R"("build_type": "test")", R"("build_type": "debug")",
               B + "build_type field has invalid value!"},
        // kinds the field messages don't cover
        Broken{"BundleIsNumber", R"("bundle": "com.mosaicrealm.desktop")", R"("bundle": 5)",
               kFileError + B + "bundle field is not a string!"},
        Broken{"PaymentIsArray", R"("payment": "free")", R"("payment": ["free"])",
               kFileError + B + "payment field is not a string!"},
        Broken{"UnlockMissing", R"("unlock": true,)", "", kFileError + B + "unlock field is missing!"},
        Broken{"UnlockIsText", R"("unlock": true)", R"("unlock": "true")",
               kFileError + B + "unlock field is not a boolean!"},
        Broken{"HasBannerIsNumber", R"("has_banner": false)", R"("has_banner": 0)",
               kFileError + B + "has_banner field is not a boolean!"},
        Broken{"LanguageIsNull", R"(["EN", "RU"])", R"(["EN", null])",
               kFileError + B + "language[1] is neither a string nor a number!"}),
    case_name);

// --- what a failure leaves behind -----------------------------------------------------------------

TEST_F(ConfigTest, OnlyTheFirstFailingFieldIsReportedAndEarlierValuesStay) {
    // The y value is wrong while x stays valid, which shows what happens to a pair when only half
    // of it passes.
    std::string project = with(kProject, R"("y": "bottom")", R"("y": "middle")");
    project = with(project, R"("orientation": "p")", R"("orientation": "")");  // later, never reached
    // The build file fails at its last field, so the fields before it can show that they were
    // stored.
    std::string builds = with(kBuilds, R"("build_type": "test")", R"("build_type": "beta")");
    write_both(project, builds);
    add_reader();
    engine.step();

    // The build file's error comes first because that file is parsed first. The empty orientation
    // is not reported, since the parse stopped at banner_position.
    EXPECT_EQ(errors(), (std::vector<std::string>{B + "build_type field has invalid value!",
                                                  P + "banner_position: y field has invalid value!"}));
    // Values are stored one by one as they pass and are not taken back on failure. Code must
    // therefore look at _loaded before it trusts them.
    EXPECT_EQ(VoxBuildParamsInside::bundle, "com.mosaicrealm.desktop");
    EXPECT_EQ(VoxBuildParamsInside::payment, "free");
    EXPECT_EQ(VoxBuildParamsInside::language, (std::vector<std::string>{"EN", "RU"}));
    EXPECT_TRUE(VoxBuildParamsInside::unlock);
    // A refused value is not stored, so "beta" leaves the field empty.
    EXPECT_EQ(VoxBuildParamsInside::build_type, "");

    EXPECT_EQ(VoxProjectInfoInside::availableLanguages, (std::vector<std::string>{"EN", "RU"}));
    EXPECT_EQ(VoxProjectInfoInside::bannerMethod, "none");
    // x passed but the pair is stored only when both pass
    EXPECT_EQ(VoxProjectInfoInside::bannerPosition.x, "");
    // Orientation is checked after the banner position, so it was not read at all.
    EXPECT_EQ(VoxProjectInfoInside::orientation, "");
    // resolutions is an optional and stays unset, which differs from an empty list that was read.
    EXPECT_FALSE(VoxProjectInfoInside::resolutions);
    // optional fields are read after the required ones, so they keep their initial values
    EXPECT_EQ(VoxProjectInfoInside::interstitialDelay, 0);
}

// A file that cannot be opened goes the way of a reading error: one line with the full path, the
// quit and no release. The build file is there, so it still loads.
TEST_F(ConfigTest, AMissingFileIsAReadingErrorWithItsPath) {
    write("vox_builds.txt", kBuilds);
    add_reader();
    engine.step();
    // The path is built in the way the reader builds it, because the message is compared as a
    // whole.
    const std::string path = (dir / "vox_project.txt").string();
    EXPECT_EQ(errors(), std::vector<std::string>{kFileError + "Could not find file '" + path + "'."});
    EXPECT_TRUE(engine.quit_requested());
    EXPECT_TRUE(VoxBuildParamsInside::_loaded);
    EXPECT_FALSE(VoxParseJsonConfig::isInit);
}

// --- the trace ------------------------------------------------------------------------------------

TEST_F(ConfigTest, TraceLinesOnlyWithPrintDebug) {
    write_both(kProject, kBuilds);
    add_reader();
    engine.step();
    // Shows that both files were really parsed. Without this check the empty trace would also pass
    // if the reader had done nothing.
    EXPECT_TRUE(VoxParseJsonConfig::isInit);
    EXPECT_TRUE(traces().empty());
    // Covers every level, so a successful start must leave the log history completely empty.
    EXPECT_TRUE(platform::Log::instance().history().empty());
}

// Fixes the trace as a whole: the build file before the project file, and the fields in the order
// in which they are stored.
TEST_F(ConfigTest, TraceNamesEveryStoredRequiredValueInOrder) {
    // Set before the reader is added, since the parse runs in the first step and would otherwise
    // be over.
    VoxParseJsonConfig::printDebug = true;
    write_both(kProject, kBuilds);
    add_reader();
    engine.step();
    // Booleans are written as True and False, and lists get one line per element with its index.
    // The banner position and the optional fields have no trace lines, although the valid file
    // contains some of them.
    EXPECT_EQ(traces(), (std::vector<std::string>{
                            "vox_builds.txt parse:",
                            "VoxBuildParams.bundle = com.mosaicrealm.desktop",
                            "VoxBuildParams.innerID = mr-1",
                            "VoxBuildParams.platform = linux",
                            "VoxBuildParams.language[0] = EN",
                            "VoxBuildParams.language[1] = RU",
                            "VoxBuildParams.payment = free",
                            "VoxBuildParams.unlock = True",
                            "VoxBuildParams.hasBanner = False",
                            "VoxBuildParams.buildType = test",
                            "vox_builds.txt was parsed successfully!",
                            "vox_project.txt parse:",
                            "VoxProjectInfo.availableLanguages[0] = EN",
                            "VoxProjectInfo.availableLanguages[1] = RU",
                            "VoxProjectInfo.bannerMethod = none",
                            "VoxProjectInfo.orientation = p",
                            "VoxProjectInfo.resolutions[0] = 1920x1080",
                            "VoxProjectInfo.resolutions[1] = 1280x720",
                            "vox_project.txt was parsed successfully!",
                        }));
    EXPECT_TRUE(errors().empty());
}

// --- values ---------------------------------------------------------------------------------------

TEST_F(ConfigTest, RequiredValuesAndTextFormsOfNumbers) {
    // List elements may be numbers and are stored as text. 720 and 2.5 keep their form, while -3e2
    // is written out as "-300". The build file gets unlock false here, so the test sees the value
    // follow the file.
    write_both(with(kProject, R"(["1920x1080", "1280x720"])", R"(["1920x1080", 720, 2.5, -3e2])"),
               with(kBuilds, R"("unlock": true)", R"("unlock": false)"));
    add_reader();
    engine.step();
    auto b = VoxParseJsonConfig::GetVoxBuildParams();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bundle, "com.mosaicrealm.desktop");
    EXPECT_EQ(b->innerID, "mr-1");
    EXPECT_EQ(b->platform, "linux");
    EXPECT_EQ(b->language, (std::vector<std::string>{"EN", "RU"}));
    EXPECT_EQ(b->payment, "free");
    EXPECT_FALSE(b->unlock);
    EXPECT_FALSE(b->hasBanner);
    EXPECT_EQ(b->build_type, "test");
    // The snapshot carries the loaded flag along with the values.
    EXPECT_TRUE(b->_loaded);

    auto p = VoxParseJsonConfig::GetVoxProjectInfo();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bannerMethod, "none");
    EXPECT_EQ(p->bannerPosition.x, "center");
    EXPECT_EQ(p->bannerPosition.y, "bottom");
    EXPECT_EQ(p->orientation, "p");
    EXPECT_EQ(p->resolutions, (std::vector<std::string>{"1920x1080", "720", "2.5", "-300"}));
    EXPECT_TRUE(p->_loaded);
}

// A second element may hold anything. This one has a build_type that would be refused, so the lack
// of an error proves that it was not checked.
TEST_F(ConfigTest, ElementsAfterTheFirstBuildParamsAreIgnored) {
    // Replaces the end of the array, so the valid first element stays as it was and the second one
    // follows it.
    write_both(kProject, with(kBuilds, "}]", R"(}, {"bundle": "second", "build_type": "nonsense"}])"));
    add_reader();
    engine.step();
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(VoxBuildParamsInside::bundle, "com.mosaicrealm.desktop");
    EXPECT_TRUE(VoxParseJsonConfig::isInit);
}

// The table is lenient: a value that is not an integer becomes 0 and is not reported. Text such as
// "4096" counts as an integer, while 1.5, "high" and true do not.
TEST_F(ConfigTest, QualitySettingsReadIntegerTextFormsAndZeroForTheRest) {
    write_both(with(kProject, R"([{"ram": 2048, "quality_level": 1, "master_texture_limit": 1}])",
                    R"([{"ram": "4096", "quality_level": 3, "master_texture_limit": -1},
                        "row",
                        {"ram": 1.5, "quality_level": "high", "master_texture_limit": true},
                        {"ram": 512}])"),
               kBuilds);
    add_reader();
    engine.step();
    auto p = VoxParseJsonConfig::GetVoxProjectInfo();
    ASSERT_TRUE(p);
    // Four rows go in and four come out. The bare text "row" becomes a row of zeros instead of
    // being dropped, so the later rows keep their index.
    ASSERT_EQ(p->customQualitySettings.size(), 4u);
    // Puts the three numbers of a row into one list, so that a failure shows all of them at once.
    auto row = [&](std::size_t i) {
        const auto& r = p->customQualitySettings[i];
        return std::vector<int32_t>{r.ram, r.qualityLevel, r.masterTextureLimit};
    };
    EXPECT_EQ(row(0), (std::vector<int32_t>{4096, 3, -1}));
    EXPECT_EQ(row(1), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(row(2), (std::vector<int32_t>{0, 0, 0}));
    // The last row gives only ram; its two missing fields read as 0.
    EXPECT_EQ(row(3), (std::vector<int32_t>{512, 0, 0}));
}

// The stored value tells "not given" apart from an empty table by staying unset. The snapshot does
// not keep that difference and simply has no rows.
TEST_F(ConfigTest, WithoutQualitySettingsTheSnapshotTableIsEmpty) {
    write_both(
        with(kProject,
             R"("quality_settings": [{"ram": 2048, "quality_level": 1, "master_texture_limit": 1}],)", ""),
        kBuilds);
    add_reader();
    engine.step();
    // Asserted first, because the last line reads through the snapshot.
    ASSERT_TRUE(VoxParseJsonConfig::GetVoxProjectInfo());
    EXPECT_FALSE(VoxProjectInfoInside::customQualitySettings);
    EXPECT_TRUE(VoxParseJsonConfig::GetVoxProjectInfo()->customQualitySettings.empty());
}

// One optional root key at a time: what it reads, and that nothing is reported.
struct Optional {
    std::string name;
    std::string member;  // root member text, inserted after project_info; empty: none
    // Receives the snapshot of a successful parse. The checks for the app ids ignore it and read
    // the stored values directly.
    std::function<void(const VoxProjectInfo&)> check;
};
// Prints the case name, since a std::function has no readable form.
void PrintTo(const Optional& o, std::ostream* os) { *os << o.name; }

// Runs each row with a fresh reader, so a value from one row cannot pass for the default of
// another.
class OptionalField : public ConfigTest, public ::testing::WithParamInterface<Optional> {};

// An optional field can never fail the start. Whatever the member holds, the parse must succeed
// without an error or a quit, and the check then decides between the value and the default.
TEST_P(OptionalField, ReadsItsValueOrDefaultSilently) {
    const auto& c = GetParam();
    // The comma and the line break belong to the inserted text. With no member nothing is inserted
    // and the JSON stays valid without a trailing comma.
    const std::string member = c.member.empty() ? "" : ",\n    " + c.member;
    // Takes the place of the delay line, so the delay of 30 in the valid file cannot hide the
    // default of 60.
    write_both(with(kProject, ",\n    \"interstitial_delay\": 30", member), kBuilds);
    add_reader();
    engine.step();
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(engine.quit_requested());
    auto p = VoxParseJsonConfig::GetVoxProjectInfo();
    ASSERT_TRUE(p);
    c.check(*p);
}

// The values that hold when no optional key is given. The row with switches of the wrong kind uses
// them as well, so ignored keys must leave every one of these untouched.
const auto kDefaults = [](const VoxProjectInfo& p) {
    EXPECT_FALSE(p.disableAutoInterstitial);
    EXPECT_FALSE(p.crossAd);
    // The one switch here that is on by default; it takes a real false in the file to turn it off.
    EXPECT_TRUE(p.advertisingAtTheStart);
    EXPECT_FLOAT_EQ(p.startScreenOpacity, 0.95f);
    // An optional text, so this asks whether it is set. Empty text in the file would count as set.
    EXPECT_FALSE(p.enableVoxLoggerConsole);
    EXPECT_EQ(p.customCodeDebug, "");
    EXPECT_TRUE(p.debugModeForPlugins.empty());
    EXPECT_EQ(p.interstitialDelay, 60);
    // A null list means the key was not given or not an array. An empty array gives a list without
    // entries, and callers can tell the two apart.
    EXPECT_EQ(p.autoInterstitialScenes, nullptr);
    EXPECT_FALSE(p.eventConsole);
    EXPECT_EQ(VoxProjectInfoInside::app_id, 0);
    EXPECT_EQ(VoxProjectInfoInside::balancer_app_id, 0);
    EXPECT_EQ(VoxProjectInfoInside::offers_app_id, 0);
};

int32_t app_id() { return VoxProjectInfoInside::app_id; }

// Each row gives one key or a few and checks the result. Integers may come as text with one sign,
// so "+45" gives 45, but "+-5" falls back to the default. So do 45.5, "soon" and 3000000000, which
// is above the int32 limit of 2147483647. Switches accept only JSON booleans: the text "false"
// leaves advertising on. custom_code_debug turns a boolean into "True" or "False" and ignores
// text, while enable_voxlogger_console takes text and ignores a boolean.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionalField,
    ::testing::Values(
        Optional{"NoneGiven", "", kDefaults},
        Optional{"DelayFractional", R"("interstitial_delay": 45.5)",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.interstitialDelay, 60); }},
        Optional{"DelayText", R"("interstitial_delay": "45")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.interstitialDelay, 45); }},
        Optional{"DelayNumber", R"("interstitial_delay": 45)",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.interstitialDelay, 45); }},
        Optional{"DelayTooLarge", R"("interstitial_delay": 3000000000)",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.interstitialDelay, 60); }},
        Optional{"DelayWords", R"("interstitial_delay": "soon")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.interstitialDelay, 60); }},
        Optional{"DelayPlusSign", R"("interstitial_delay": "+45")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.interstitialDelay, 45); }},
        Optional{"DelayTwoSigns", R"("interstitial_delay": "+-5")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.interstitialDelay, 60); }},
        Optional{"AppIdTwoSigns", R"("app_id": "+-5")",
                 [](const VoxProjectInfo&) { EXPECT_EQ(app_id(), 0); }},
        Optional{"AdAtStartTextFalse", R"("advertising_at_the_start": "false")",
                 [](const VoxProjectInfo& p) { EXPECT_TRUE(p.advertisingAtTheStart); }},
        Optional{"AdAtStartFalse", R"("advertising_at_the_start": false)",
                 [](const VoxProjectInfo& p) { EXPECT_FALSE(p.advertisingAtTheStart); }},
        Optional{"CustomCodeDebugTrue", R"("custom_code_debug": true)",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.customCodeDebug, "True"); }},
        Optional{"CustomCodeDebugFalse", R"("custom_code_debug": false)",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.customCodeDebug, "False"); }},
        Optional{"CustomCodeDebugText", R"("custom_code_debug": "True")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.customCodeDebug, ""); }},
        Optional{"AppIdText", R"("app_id": "1234")",
                 [](const VoxProjectInfo&) { EXPECT_EQ(app_id(), 1234); }},
        Optional{"AppIdFraction", R"("app_id": 1.5)", [](const VoxProjectInfo&) { EXPECT_EQ(app_id(), 0); }},
        Optional{"BalancerAndOffersIds", R"("balancer_app_id": 7, "offers_app_id": "-8")",
                 [](const VoxProjectInfo&) {
                     // Two ids from one file, one as a number and one as negative text, show that
                     // each key fills its own value.
                     EXPECT_EQ(VoxProjectInfoInside::balancer_app_id, 7);
                     EXPECT_EQ(VoxProjectInfoInside::offers_app_id, -8);
                 }},
        Optional{"OpacityNumber", R"("start_screen_opacity": 0.5)",
                 [](const VoxProjectInfo& p) { EXPECT_FLOAT_EQ(p.startScreenOpacity, 0.5f); }},
        Optional{"OpacityText", R"("start_screen_opacity": "0.25")",
                 [](const VoxProjectInfo& p) { EXPECT_FLOAT_EQ(p.startScreenOpacity, 0.25f); }},
        Optional{"OpacityWords", R"("start_screen_opacity": "half")",
                 [](const VoxProjectInfo& p) { EXPECT_FLOAT_EQ(p.startScreenOpacity, 0.95f); }},
        Optional{"OpacityTwoSigns", R"("start_screen_opacity": "+-0.5")",
                 [](const VoxProjectInfo& p) { EXPECT_FLOAT_EQ(p.startScreenOpacity, 0.95f); }},
        Optional{"ConsoleText", R"("enable_voxlogger_console": "yes")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.enableVoxLoggerConsole, "yes"); }},
        Optional{"ConsoleEmptyTextIsSet", R"("enable_voxlogger_console": "")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.enableVoxLoggerConsole, ""); }},
        Optional{"ConsoleBoolean", R"("enable_voxlogger_console": true)",
                 [](const VoxProjectInfo& p) { EXPECT_FALSE(p.enableVoxLoggerConsole); }},
        Optional{"PluginsTextForms", R"("debug_mode_for_plugins": ["Statlane", 3])",
                 [](const VoxProjectInfo& p) {
                     // The number 3 is stored as the text "3". One element that is neither text
                     // nor a number empties the whole list, as the row with an object shows.
                     EXPECT_EQ(p.debugModeForPlugins, (std::vector<std::string>{"Statlane", "3"}));
                 }},
        Optional{"PluginsNotArray", R"("debug_mode_for_plugins": "Statlane")",
                 [](const VoxProjectInfo& p) { EXPECT_TRUE(p.debugModeForPlugins.empty()); }},
        Optional{"PluginsWithObject", R"("debug_mode_for_plugins": ["Statlane", {}])",
                 [](const VoxProjectInfo& p) { EXPECT_TRUE(p.debugModeForPlugins.empty()); }},
        Optional{"ScenesEmpty", R"("auto_interstitial_scenes": [])",
                 [](const VoxProjectInfo& p) {
                     // An assert, because the next line reads through the pointer and would crash
                     // on null.
                     ASSERT_NE(p.autoInterstitialScenes, nullptr);
                     EXPECT_TRUE(p.autoInterstitialScenes->empty());
                 }},
        Optional{"ScenesInOrder", R"("auto_interstitial_scenes": ["menu", "loading", 2])",
                 [](const VoxProjectInfo& p) {
                     ASSERT_NE(p.autoInterstitialScenes, nullptr);
                     // The order of the file is kept, and the number 2 becomes text as in the
                     // other lists.
                     EXPECT_EQ(*p.autoInterstitialScenes, (std::vector<std::string>{"menu", "loading", "2"}));
                 }},
        Optional{"ScenesNotArray", R"("auto_interstitial_scenes": "menu")",
                 [](const VoxProjectInfo& p) { EXPECT_EQ(p.autoInterstitialScenes, nullptr); }},
        Optional{"SwitchesOn",
                 R"("disable_auto_interstitial": true, "cross_ad": true, "event-console": true)",
                 [](const VoxProjectInfo& p) {
                     // The three switches are given together because they share one rule. The key
                     // event-console is written with a hyphen, unlike the others, so an underscore
                     // would not match. The last row gives the same keys as "true", 1 and "on" and
                     // expects the defaults, since none of these is a JSON boolean.
                     EXPECT_TRUE(p.disableAutoInterstitial);
                     EXPECT_TRUE(p.crossAd);
                     EXPECT_TRUE(p.eventConsole);
                 }},
        Optional{"SwitchesAsText",
                 R"("disable_auto_interstitial": "true", "cross_ad": 1, "event-console": "on")", kDefaults}),
    [](const ::testing::TestParamInfo<Optional>& info) { return info.param.name; });

}  // namespace
}  // namespace config_test
