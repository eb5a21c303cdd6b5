/*
 * Checks the static Localizator: reading the main table "loc" and its extensions, choosing the
 * default language, looking up keys with fallbacks, replacing bracketed keys and raising the event
 * after loading. A typical test writes tables into the fixture's temporary folder, sets the device
 * language, loads by calling Init or by a first lookup, and compares texts and log messages.
 * Table, default language and flags are static state, so the fixture resets them around a test.
 * Init chooses the default language anew, so a test that wants its own must assign it after Init.
 * Expected messages are mostly compared in full, which makes their wording part of what is tested.
 */
#include "frontend/localizator.h"

#include <gtest/gtest.h>

#include "loc_fixture.h"
#include "platform/text/regex.h"

using platform::Language;
using platform::LogLevel;

namespace {

// Adds nothing to the fixture; its name becomes the suite name, which the fixture also puts into
// the temporary folder's name.
class LocalizatorTest : public LocFixture {};

TEST_F(LocalizatorTest, DeviceLanguageWhenTheLineHasIt) {
    write("loc", loc_table("<Line text='victory'><EN>Victory!</EN><RU>Победа!</RU></Line>"));
    // Set before the first lookup, which loads the table without an explicit Init. The second
    // lookup follows the changed device language, and defaultLanguage ends at English although the
    // device was Russian at first.
    use_device(Language::russian);
    EXPECT_EQ(Localizator::GetString("victory"), "Победа!");
    use_device(Language::swedish);  // not one of the ten: English
    EXPECT_EQ(Localizator::GetString("victory"), "Victory!");
    EXPECT_EQ(Localizator::defaultLanguage, Language::english);
}

TEST_F(LocalizatorTest, MissingLanguageFallsBackToEnglish) {
    write("loc", loc_table("<Line text='play'><EN>Play</EN><DE>Spielen</DE></Line>"));
    // Korean is one of the project's languages, but this line has no KR text, so the fallback
    // happens for the single entry and not for the whole table.
    use_device(Language::korean);
    EXPECT_EQ(Localizator::GetString("play"), "Play");
    use_device(Language::german);
    EXPECT_EQ(Localizator::GetString("play"), "Spielen");
}

TEST_F(LocalizatorTest, ChineseVariantsReadTheChineseText) {
    write("loc", loc_table("<Line text='play'><EN>Play</EN><CN>开始</CN></Line>"));
    // The three device values are treated as one language, Chinese, whose tag in the table is CN.
    for (auto device : {Language::chinese, Language::chinese_simplified, Language::chinese_traditional}) {
        use_device(device);
        EXPECT_EQ(Localizator::GetString("play"), "开始");
    }
}

TEST_F(LocalizatorTest, GivenLanguageThenDefaultThenEnglish) {
    write("loc",
          loc_table("<Line text='k'><EN>en</EN><FR>fr</FR></Line><Line text='only ru'><RU>ru</RU></Line>"));
    // Init must come before the assignment, because it sets defaultLanguage itself and would
    // overwrite French.
    Localizator::Init();
    Localizator::defaultLanguage = Language::french;
    // There is no German text, so the default, French, is tried before English. With Japanese as
    // default, which is missing too, the same call ends at English.
    EXPECT_EQ(Localizator::GetString("k", Language::german), "fr");
    EXPECT_EQ(Localizator::GetString("k", Language::english), "en");
    Localizator::defaultLanguage = Language::japanese;
    EXPECT_EQ(Localizator::GetString("k", Language::german), "en");
    // none of the three: the entry's own text
    EXPECT_EQ(Localizator::GetString("only ru", Language::german), "ru");
    EXPECT_TRUE(Localizator::HasString("k"));
    // With a language given, HasString looks for that very text and follows no fallback: it is
    // false for German although GetString returns a text for it.
    EXPECT_TRUE(Localizator::HasString("k", Language::french));
    EXPECT_FALSE(Localizator::HasString("k", Language::german));
    EXPECT_FALSE(Localizator::HasString("nope"));
}

TEST_F(LocalizatorTest, TheLastLineOfAKeyWinsAndExtensionsOnlyAdd) {
    // Repeated keys within the main table are merged language by language: the later line replaces
    // EN but does not mention DE, so "erste" survives.
    write("loc", loc_table("<Line text='victory'><EN>first</EN><DE>erste</DE></Line>"
                           "<Line text='k'><EN>loc k</EN></Line>"
                           "<Line text='victory'><EN>second</EN></Line>"));
    // An extension fills gaps but replaces nothing. For "victory" its EN is dropped and its RU
    // taken, while "desktop" is a new key and enters whole.
    write("user_loc", ext_table("<Line text='victory'><EN>user</EN><RU>польз.</RU></Line>"
                                "<Line text='k'><EN>user k</EN><FR>user k fr</FR></Line>"
                                "<Line text='desktop'><EN>Press Space</EN></Line>"));
    Localizator::Init();
    EXPECT_EQ(Localizator::GetString("victory", Language::english), "second");
    EXPECT_EQ(Localizator::GetString("victory", Language::german), "erste");    // per language
    EXPECT_EQ(Localizator::GetString("victory", Language::russian), "польз.");  // a language still missing
    EXPECT_EQ(Localizator::GetString("k", Language::english), "loc k");
    EXPECT_EQ(Localizator::GetString("k", Language::french), "user k fr");
    EXPECT_EQ(Localizator::GetString("desktop", Language::english), "Press Space");
    EXPECT_TRUE(errors().empty());
}

TEST_F(LocalizatorTest, ExtensionsAreReadInOrderAndMayBeAbsent) {
    write("loc", loc_table(""));
    // Only the second extension exists at first, so both of its lines are used.
    write("fake_update_loc",
          ext_table("<Line text='a'><EN>fake</EN></Line><Line text='b'><EN>fake b</EN></Line>"));
    Localizator::Init();
    EXPECT_EQ(Localizator::GetString("a", Language::english), "fake");  // user_loc is absent: skipped
    // user_loc is read before fake_update_loc, and as extensions only add, the earlier one wins
    // for "a". The second Init must also start from an empty table, or the old "fake" would still
    // occupy the entry.
    write("user_loc", ext_table("<Line text='a'><EN>user</EN></Line>"));
    Localizator::Init();
    EXPECT_EQ(Localizator::GetString("a", Language::english), "user");
    EXPECT_EQ(Localizator::GetString("b", Language::english), "fake b");
    EXPECT_TRUE(errors().empty());
}

TEST_F(LocalizatorTest, EmptyTranslationShowsTheKey) {
    // An empty element and a self-closing one both count as present but empty. The result is the
    // key itself, and the lookup does not go on to the Russian text.
    write("loc", loc_table("<Line text='best score'><EN></EN><DE/><RU>Рекорд</RU></Line>"));
    EXPECT_EQ(Localizator::GetString("best score"), "best score");
    EXPECT_EQ(Localizator::GetString("best score", Language::german), "best score");
}

TEST_F(LocalizatorTest, TextIsTakenVerbatim) {
    // Entities stay undecoded in keys and texts alike, so the key must be asked for with its
    // "&amp;" as written. Leading blanks and line ends are kept, a CDATA section gives its content
    // without the wrapper, and a comment vanishes with the text on both sides joined.
    write("loc", loc_table("<Line text='a &amp; b'><EN> Tom &amp; Jerry\r\n</EN>"
                           "<DE><![CDATA[<b>]]> fett</DE><FR>un<!-- note -->deux</FR></Line>"));
    Localizator::Init();
    EXPECT_EQ(Localizator::GetString("a &amp; b", Language::english), " Tom &amp; Jerry\r\n");
    EXPECT_EQ(Localizator::GetString("a &amp; b", Language::german), "<b> fett");
    EXPECT_EQ(Localizator::GetString("a &amp; b", Language::french), "undeux");
}

TEST_F(LocalizatorTest, LastElementCountsAndStrangersAreIgnored) {
    // Where an element is repeated, the last one is used: the second body, and in it the second
    // Languages and the second Text. That drops the keys "x" and "gone" and the tag XX. Within the
    // line for "k" the later EN wins in the same way. Unknown elements and extra attributes on
    // Line and Russian cause no error here.
    write("loc",
          "<body><Languages><English tag='EN'/></Languages><Text><Line text='x'><EN>old "
          "body</EN></Line></Text></body>"
          "<body>"
          "<Languages><English tag='XX'/></Languages>"
          "<Languages><English tag=\"EN\"/><Russian tag='RU' note='ignored'/></Languages>"
          "<Text><Line text='gone'><EN>first Text</EN></Line></Text>"
          "<Unknown/>"
          "<Text><Comment>not a line</Comment>"
          "<Line text='k' id='7'><EN>one</EN><XX>stranger</XX><EN>two</EN><SV>svenska</SV></Line>"
          "</Text></body>");
    Localizator::Init();
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(Localizator::HasString("x"));
    EXPECT_FALSE(Localizator::HasString("gone"));
    EXPECT_EQ(Localizator::GetString("k", Language::english), "two");
    ASSERT_EQ(Localizator::GetStrings().size(), 1u);
    EXPECT_EQ(Localizator::GetStrings().at("k").size(), 1u);  // XX and SV are no tags of the list
    // The empty tag is in the map next to the listed ones and stands for English.
    EXPECT_EQ(Localizator::languageTags.count(""), 1u);
    EXPECT_EQ(Localizator::languageTags.at(""), Language::english);
    EXPECT_EQ(Localizator::languageTags.count("XX"), 0u);
}

TEST_F(LocalizatorTest, MissingKeyGivesTheNotFoundTextAndAnError) {
    write("loc", loc_table("<Line text='k'><EN>x</EN></Line>"));
    // The lookup both returns this text and logs it with the prefix. It also loads the table,
    // which sets DefLangLoaded, so the flag can only be cleared afterwards. The "dl" part simply
    // reports the flag: with it cleared, the next message says False.
    EXPECT_EQ(Localizator::GetString("victory"), "String 'victory' not found (dl: True)");
    EXPECT_EQ(errors().back(), "Localizator: String 'victory' not found (dl: True)");
    Localizator::DefLangLoaded = false;
    EXPECT_EQ(Localizator::GetString("victory", Language::english), "String 'victory' not found (dl: False)");
}

TEST_F(LocalizatorTest, MissingBodyIsReportedAndReadingGoesOn) {
    // The body must be the outermost element, so one nested in root does not count. Unlike a table
    // with broken markup, a missing body does not stop the extensions from being read.
    write("loc", "<root><body/></root>");
    write("user_loc", ext_table("<Line text='u'><EN>from user</EN></Line>"));
    write("fake_update_loc", "<nobody/>");
    Localizator::Init();
    // user_loc has no languages to go by: the main list was never read
    EXPECT_TRUE(Localizator::HasString("u"));
    // The key exists but holds no texts, so the lookup below gives the key itself and not the
    // not-found message.
    EXPECT_EQ(Localizator::GetStrings().at("u").size(), 0u);
    EXPECT_EQ(Localizator::GetString("u", Language::english), "u");
    const std::vector<std::string> expected{"Localizator: <body> tag in loc file could not found!",
                                            "Localizator: <body> tag in user_loc file could not found!"};
    EXPECT_EQ(errors(), expected);  // the extension message names user_loc for every extension
}

// One bad input and the last error it must cause. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits or underscores. A null table is not written at all,
// which differs from an empty string, as that creates an empty resource.
struct BrokenTable {
    const char* name;
    const char* loc;
    const char* user_loc;  // null: none
    const char* error;
};

class LocalizatorBrokenTables : public LocFixture, public testing::WithParamInterface<BrokenTable> {};

// A failure discards what was already read: in LineWithoutKey the valid line "ok" comes first, and
// in BrokenExtension the main table is fine, yet the table ends up empty. Loading still counts as
// done, so isInited is true.
TEST_P(LocalizatorBrokenTables, LeaveTheTableEmpty) {
    const auto& c = GetParam();
    if (c.loc) write("loc", c.loc);
    if (c.user_loc) write("user_loc", c.user_loc);
    Localizator::Init();
    EXPECT_TRUE(Localizator::isInited);
    EXPECT_TRUE(Localizator::GetStrings().empty());
    const auto errs = errors();
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs.back(), c.error);
}

constexpr const char* good_languages = "<Languages><English tag='EN'/></Languages>";

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizatorBrokenTables,
    testing::Values(
        BrokenTable{"NotXml", "<body><Languages>", nullptr,
                    "Localizator: Can't load loc file! (loc: Start-end tags mismatch at offset 16 (line 1, "
                    "column 17))"},
        BrokenTable{"Empty", "", nullptr,
                    "Localizator: Can't load loc file! (loc: No document element found at offset 0 (line 1, "
                    "column 1))"},
        BrokenTable{"NoLanguages", "<body>\n<Text/></body>", nullptr,
                    "Localizator: Can't load loc file! (loc: <body> has no <Languages> (line 1, column 1))"},
        BrokenTable{"NoText", "<body><Languages><English tag='EN'/></Languages></body>", nullptr,
                    "Localizator: Can't load loc file! (loc: <body> has no <Text> (line 1, column 1))"},
        BrokenTable{
            "UnknownLanguage",
            "<body><Languages>\n  <English tag='EN'/>\n  <Klingon tag='KL'/></Languages>"
            "<Text/></body>",
            nullptr,
            "Localizator: Can't load loc file! (loc: <Klingon> names no language (line 3, column 3))"},
        BrokenTable{"LanguageWithoutTag", "<body><Languages><English/></Languages><Text/></body>", nullptr,
                    "Localizator: Can't load loc file! (loc: <English> has no tag (line 1, column 18))"},
        BrokenTable{
            "AttributeOnLanguages",
            "<body><Languages default='EN'><English tag='EN'/></Languages><Text/></body>", nullptr,
            "Localizator: Can't load loc file! (loc: <Languages> takes no attributes, found \"default\" "
            "(line 1, column 7))"},
        BrokenTable{
            "LineWithoutKey",
            "<body><Languages><English tag='EN'/></Languages><Text>\n<Line text='ok'><EN>a</EN></Line>\n"
            "<Line key='k'><EN>b</EN></Line></Text></body>",
            nullptr,
            "Localizator: Can't load loc file! (loc: <Line> has no text attribute (line 3, column 1))"},
        BrokenTable{"BrokenExtension",
                    "<body><Languages><English tag='EN'/></Languages><Text><Line "
                    "text='a'><EN>a</EN></Line></Text></body>",
                    "<body><Text><Line text='b'><EN>b</Line></Text></body>",
                    "Localizator: Can't load loc file! (user_loc: Start-end tags mismatch at offset 34 (line "
                    "1, column "
                    "35))"},
        BrokenTable{"ExtensionWithoutText",
                    "<body><Languages><English tag='EN'/></Languages><Text><Line "
                    "text='a'><EN>a</EN></Line></Text></body>",
                    "<body><Languages/></body>",
                    "Localizator: Can't load loc file! (user_loc: <body> has no <Text> (line 1, column 1))"}),
    [](const testing::TestParamInfo<BrokenTable>& info) { return std::string(info.param.name); });

TEST_F(LocalizatorTest, MissingMainTableNamesTheResource) {
    Localizator::Init();
    // Copied before the lookup below, which logs an error of its own and would raise the count to
    // two. The absent extensions add none.
    const auto errs = errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].rfind("Localizator: Can't load loc file! (text resource \"loc\" not found", 0), 0u)
        << errs[0];
    // The default language is chosen even though no table could be read, hence True.
    EXPECT_EQ(Localizator::GetString("victory"), "String 'victory' not found (dl: True)");
}

// --- the default language

std::vector<std::string> localizator_lines(const std::vector<std::string>& all) {
    // Keeps the messages that start with the Localizator prefix, in their order, so that log lines
    // from other sources cannot upset the exact comparisons.
    std::vector<std::string> out;
    for (const auto& m : all)
        if (m.rfind("Localizator: ", 0) == 0) out.push_back(m);
    return out;
}

TEST_F(LocalizatorTest, DefaultLanguageFromTheProjectList) {
    write("loc", loc_table(""));
    // Tokens are case-sensitive: "ru" is rejected while "RU" is taken, and the bad one does not
    // stop those after it. KO is accepted for Korean, although the tables in these tests tag it
    // KR.
    VoxProjectInfoInside::availableLanguages = std::vector<std::string>{"EN", "ru", "RU", "KO"};
    use_device(Language::russian);
    Localizator::Init();
    const std::vector<std::string> expected{
        "Localizator: available_tokens (app_config.txt): EN; ru; RU; KO; ",
        "Localizator: Language token ru is invalid!",
        "Localizator: Languages converted: English; Russian; Korean; ",
        "Localizator: Real SystemLanguage is Russian",
        "Localizator: Safe SystemLanguage is Russian",
        "Localizator: Default Language is Russian",
    };
    EXPECT_EQ(localizator_lines(logged()), expected);
    EXPECT_EQ(errors(), std::vector<std::string>{"Localizator: Language token ru is invalid!"});
    EXPECT_EQ(Localizator::defaultLanguage, Language::russian);
    EXPECT_TRUE(Localizator::DefLangLoaded);
    EXPECT_EQ(Localizator::languages,
              (std::vector<Language>{Language::english, Language::russian, Language::korean}));
    EXPECT_EQ(Localizator::DebugLanguage, Language::afrikaans);  // untouched when the device language matched
}

TEST_F(LocalizatorTest, DefaultLanguageWhenTheDeviceIsNotListed) {
    write("loc", loc_table(""));
    // The traditional Chinese device is first reduced to Chinese, which is not listed. English is
    // preferred as the substitute even though German comes first in the list.
    VoxProjectInfoInside::availableLanguages = std::vector<std::string>{"DE", "EN"};
    use_device(Language::chinese_traditional);
    Localizator::Init();
    std::vector<std::string> expected{
        "Localizator: available_tokens (app_config.txt): DE; EN; ",
        "Localizator: Languages converted: German; English; ",
        "Localizator: Real SystemLanguage is ChineseTraditional",
        "Localizator: Safe SystemLanguage is Chinese",
        "Localizator: Default Language not loaded;",
        "Localizator: Inconsistent: Can set English",
        "Localizator: Inconsistent: DefaultLanguage is English",
    };
    EXPECT_EQ(localizator_lines(logged()), expected);
    EXPECT_EQ(Localizator::defaultLanguage, Language::english);
    // DebugLanguage takes the substitute, and DefLangLoaded is true despite the "not loaded"
    // message, because a language was found in the end.
    EXPECT_EQ(Localizator::DebugLanguage, Language::english);
    EXPECT_TRUE(Localizator::DefLangLoaded);

    // The history keeps growing across calls to Init, so without this the seven earlier lines
    // would precede the new ones.
    platform::Log::instance().clear_history();
    // Without English in the list its first entry is used, so the order JA, DE decides for
    // Japanese.
    VoxProjectInfoInside::availableLanguages = std::vector<std::string>{"JA", "DE"};
    use_device(Language::swedish);
    Localizator::Init();
    expected = {
        "Localizator: available_tokens (app_config.txt): JA; DE; ",
        "Localizator: Languages converted: Japanese; German; ",
        "Localizator: Real SystemLanguage is Swedish",
        "Localizator: Safe SystemLanguage is Swedish",
        "Localizator: Default Language not loaded;",
        "Localizator: Inconsistent: Can't set English, get first",
        "Localizator: Inconsistent: DefaultLanguage is Japanese",
    };
    EXPECT_EQ(localizator_lines(logged()), expected);
    EXPECT_EQ(Localizator::defaultLanguage, Language::japanese);
    EXPECT_EQ(Localizator::DebugLanguage, Language::japanese);
}

TEST_F(LocalizatorTest, NoUsableProjectList) {
    write("loc", loc_table("<Line text='k'><EN>en</EN><DE>de</DE></Line>"));
    // The list is optional, and having none differs from having one without a valid token: this
    // logs two errors and leaves the default unknown. The tables are read all the same, as the
    // lookup of "k" shows.
    VoxProjectInfoInside::availableLanguages.reset();
    Localizator::Init();
    EXPECT_EQ(errors(),
              (std::vector<std::string>{"Localizator: Can't load default language!",
                                        "Localizator: the project's available languages are not set "
                                        "(VoxProjectInfoInside.availableLanguages)"}));
    EXPECT_EQ(Localizator::defaultLanguage, Language::unknown);
    EXPECT_FALSE(Localizator::DefLangLoaded);
    use_device(Language::german);
    EXPECT_EQ(Localizator::GetString("k"), "de");  // lookups still go by the device language
    EXPECT_EQ(Localizator::GetString("x"), "String 'x' not found (dl: False)");

    platform::Log::instance().clear_history();
    // Neither token is valid: SV is not supported and "en" is in lower case. The converted list is
    // therefore empty, and the choice stops before it looks at the device language.
    VoxProjectInfoInside::availableLanguages = std::vector<std::string>{"SV", "en"};
    Localizator::Init();
    EXPECT_EQ(localizator_lines(logged()).back(), "Localizator: Languages converted: ");  // nothing after it
    EXPECT_EQ(Localizator::defaultLanguage, Language::unknown);
    EXPECT_FALSE(Localizator::DefLangLoaded);
}

TEST_F(LocalizatorTest, DebugModeOffKeepsOnlyTheErrors) {
    write("loc", loc_table(""));
    VoxProjectInfoInside::availableLanguages = std::vector<std::string>{"EN", "XX"};
    // Has to be cleared before Init, which writes the messages. It affects the log alone: the
    // invalid token is still reported and English is still chosen.
    Localizator::DebugMode = false;
    Localizator::Init();
    EXPECT_EQ(localizator_lines(logged()),
              std::vector<std::string>{"Localizator: Language token XX is invalid!"});
    EXPECT_EQ(Localizator::defaultLanguage, Language::english);
}

// --- the event

struct Listener {
    std::string* calls;
    const char* name;
    void heard() { *calls += std::string(name) + " "; }
};

TEST_F(LocalizatorTest, EveryInitRaisesTheEvent) {
    std::string calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    auto& event = Localizator::onInitedEvent;
    EXPECT_EQ(event.Count(), 1u);  // the empty callback
    // The same object and method may be added twice and is then called twice.
    event.Add(&a, &Listener::heard);
    event.Add(&b, &Listener::heard);
    event.Add(&a, &Listener::heard);
    write("loc", loc_table(""));
    Localizator::Init();
    EXPECT_EQ(calls, "a b a ");  // in the order added, duplicates kept
    // Removes one registration, the last matching one: "a b a" becomes "a b" and not "b a".
    EXPECT_TRUE(event.Remove(&a, &Listener::heard));
    calls.clear();
    Localizator::Init();
    EXPECT_EQ(calls, "a b ");
    EXPECT_TRUE(Localizator::isInited);
}

// --- bracketed keys

TEST_F(LocalizatorTest, LocalizeReplacesEveryKeyInPlace) {
    write("loc", loc_table("<Line text='victory'><EN>Victory!</EN><RU>Победа!</RU></Line>"
                           "<Line text='best score 2'><EN>Best</EN><RU>Лучший результат</RU></Line>"));
    // Loading happens in the first call below, and the second follows the new device language
    // without another Init.
    use_device(Language::russian);
    EXPECT_EQ(Localizator::Localize("«[victory]» — [best score 2]: 57%"),
              "«Победа!» — Лучший результат: 57%");
    use_device(Language::english);
    EXPECT_EQ(Localizator::Localize("[victory] -- [best score 2]"), "Victory! -- Best");
    // A key may hold word characters and blanks only. Of the double brackets the inner pair is
    // replaced together with its key and the outer pair stays. The hyphen rules out "[a-b]", and
    // an unclosed bracket is left as it is.
    EXPECT_EQ(Localizator::Localize("[[victory]] [a-b] [victory"), "[Victory!] [a-b] [victory");
    EXPECT_EQ(Localizator::Localize("no keys"), "no keys");
    // Empty brackets count as a key too, the empty one, and give the not-found text.
    EXPECT_EQ(Localizator::Localize("[]"), "String '' not found (dl: True)");
}

TEST_F(LocalizatorTest, LocalizeFindsWhatTheBracketPatternFinds) {
    // The table's own pattern, kept here to check that the linear one finds the same keys.
    const platform::Regex original(R"((?<=\[)(\w*\s*\d*)*(?=\]))");
    // Digits are word characters, so the nested groups amount to one run of word characters and
    // blanks. The possessive *+ never gives characters back, and loses nothing by it: the run
    // cannot contain "]", so a shorter one could not be followed by the bracket either. The
    // lookarounds keep the brackets out of the match.
    const platform::Regex linear(R"((?<=\[)[\w\s]*+(?=\]))");
    const std::vector<std::string> texts{"[a]",   "[]",           "[a b 12]",    "x[ab]y[cd]z", "[a\tb\nc]",
                                         "[a-b]", "[[a]]",        "[a]]",        "[[]",         "[ ]",
                                         "[_x_]", "[Привет мир]", "[日本語]",    "[a][b]",      "[12 ab]",
                                         "[a.b]", "[é]",          "] [a [b] c]", "[a b ]c]"};
    for (const auto& text : texts) {
        std::vector<std::pair<std::size_t, std::size_t>> want, got;
        // Positions are compared and not texts, so equal words found in different places would
        // count as a difference.
        for (const auto& m : original.find_all(text)) want.emplace_back(m.begin(), m.end());
        for (const auto& m : linear.find_all(text)) got.emplace_back(m.begin(), m.end());
        EXPECT_EQ(got, want) << text;
    }
    // where the nested pattern gives up, the table still answers
    write("loc", loc_table(""));
    // An unclosed run is the costly case for the nested pattern, since n letters can be split into
    // groups in 2^(n-1) ways, and with 200 letters trying them is hopeless. There is no key in it,
    // so the text must come back unchanged.
    const std::string long_word = "[" + std::string(200, 'a') + " unclosed";
    EXPECT_EQ(Localizator::Localize(long_word), long_word);
}

// --- the editor switch

TEST_F(LocalizatorTest, EditorDebugIsStoredAsAnInteger) {
    // The fixture gives the test a fresh preferences file, so nothing has been stored yet.
    EXPECT_TRUE(Localizator::IsEditorDebug());  // absent reads as 1
    Localizator::SetEditorDebug(false);
    // The fallback of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(engine->prefs().get_int("localizator_editor_debug", -1), 0);
    EXPECT_FALSE(Localizator::IsEditorDebug());
    Localizator::SetEditorDebug(true);
    EXPECT_EQ(engine->prefs().get_int("localizator_editor_debug", -1), 1);
    EXPECT_TRUE(Localizator::IsEditorDebug());
    // The last two lines are checked from the end, because other messages may have been logged
    // before them.
    const auto lines = logged(LogLevel::log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Editor Debug Set State: False");
    EXPECT_EQ(lines.back(), "Editor Debug Set State: True");
}

}  // namespace

namespace {

// What a font needs for a device: the texts of the language it shows and of English, which stands
// in for what that language lacks, from the main table and its extensions; not the others'.
TEST(LocalizatorShownTexts, TheShownLanguageAndEnglishOnly) {
    using platform::Language;
    // The line "empty" has an empty Russian text and no other, so on a Russian device its key is
    // what gets shown and must be among the texts. The key is therefore expected for Russian
    // below.
    const std::string main = R"(<body><Languages><English tag="EN"/><Russian tag="RU"/><Japanese tag="JP"/>
        <Chinese tag="CN"/></Languages><Text>
        <Line text="victory"><EN>Victory!</EN><RU>Победа!</RU><JP>勝利!</JP><CN>胜利!</CN></Line>
        <Line text="empty"><RU></RU></Line></Text></body>)";
    const std::string extension =
        R"(<body><Text><Line text="paused"><EN>Paused</EN><RU>Пауза</RU><JP>一時停止</JP></Line></Text></body>)";
    // The Japanese and Chinese words for victory differ in their characters, so finding one cannot
    // be mistaken for the other. The traditional Chinese device expects the CN text.
    struct Case {
        Language device;
        std::vector<std::string> shown, not_shown;
    };
    const Case cases[] = {
        {Language::russian, {"Победа!", "Victory!", "Пауза", "Paused", "empty"}, {"勝利", "胜利", "一時停止"}},
        {Language::japanese, {"勝利!", "一時停止", "Victory!"}, {"Победа", "胜利", "Пауза"}},
        {Language::chinese_traditional, {"胜利!", "Victory!"}, {"勝利", "Победа"}},
        {Language::afrikaans, {"Victory!", "Paused"}, {"Победа", "勝利", "胜利"}},  // not supported: English
    };
    for (const auto& c : cases) {
        // Works on the table texts and the device language passed in, so the test needs neither
        // the engine nor the fixture's folder.
        const std::string texts = Localizator::ShownTexts(main, {extension}, c.device);
        for (const auto& s : c.shown) EXPECT_NE(texts.find(s), std::string::npos) << s;
        for (const auto& s : c.not_shown) EXPECT_EQ(texts.find(s), std::string::npos) << s;
    }
    // a main table that cannot be read: every text, so no glyph is missed
    const std::string broken = "<body><Text>";
    // The Japanese text comes from the intact extension and would be left out for a Russian
    // device, so its presence shows that the filter by language is off.
    EXPECT_NE(Localizator::ShownTexts(broken, {extension}, Language::russian).find("一時停止"), std::string::npos);
}

}  // namespace
