/*
 * Checks the component that fills a Text from a per-language table of key_text lines. The fixture
 * writes one small table for each of ten language codes and attaches the component to an object
 * with a Text. Lookups go from the device language to a code, from the code to a resource under
 * LanguageLocalization, and from there to the line whose key matches. Tests can change the device
 * language or rewrite a table between two lookups, because the next lookup sees the change.
 */
#include "frontend/class_localization.h"

#include <gtest/gtest.h>

#include "loc_fixture.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

using platform::Language;

namespace {

class ClassLocalizationTest : public LocFixture {
protected:
    void SetUp() override {
        // The base set-up must run first: it creates the folder that write fills and the engine
        // that creates the object.
        LocFixture::SetUp();
        // The text of a line ends in its table's code, so a result shows which table was read.
        // Spanish is SP here, not ES.
        for (const char* code : {"EN", "FR", "DE", "IT", "JP", "KR", "PT", "RU", "SP", "CN"})
            write(std::string("LanguageLocalization/") + code,
                  std::string("Spring_spring ") + code + "\nPlay_play " + code + "\n");
        object = &engine->create_object("title");
        text = &object->add_component<platform::Text>();
        localization = &object->add_component<ClassLocalization>();
    }
    platform::GameObject* object = nullptr;
    platform::Text* text = nullptr;
    ClassLocalization* localization = nullptr;
};

TEST_F(ClassLocalizationTest, TableByDeviceLanguage) {
    struct Case {
        Language device;
        const char* code;
    };
    // Of the three Chinese values only chinese_simplified selects CN; the other two get EN, like
    // languages without a table.
    const Case cases[] = {
        {Language::french, "FR"},
        {Language::german, "DE"},
        {Language::italian, "IT"},
        {Language::japanese, "JP"},
        {Language::korean, "KR"},
        {Language::portuguese, "PT"},
        {Language::russian, "RU"},
        {Language::spanish, "SP"},
        {Language::chinese_simplified, "CN"},
        {Language::chinese, "EN"},
        {Language::chinese_traditional, "EN"},
        {Language::english, "EN"},
        {Language::swedish, "EN"},
        {Language::unknown, "EN"},
    };
    for (const auto& c : cases) {
        use_device(c.device);
        EXPECT_EQ(localization->Language_Device(), c.code);
        EXPECT_EQ(localization->GetText("Play"), std::string("play ") + c.code);
    }
}

TEST_F(ClassLocalizationTest, ShowsItsKeyAtStartAndOnRequest) {
    use_device(Language::french);
    // The key has to be in place before the first frame, as that is when the text is first filled.
    localization->KEY = "Spring";
    engine->step();
    EXPECT_EQ(text->text(), "spring FR");
    localization->KEY = "Play";
    localization->HandlerLanguage();
    EXPECT_EQ(text->text(), "play FR");
    EXPECT_EQ(localization->KEY, "Play");
}

TEST_F(ClassLocalizationTest, LineRules) {
    // Replaces the EN table, the one read for the fixture's English device. Lines end at the
    // newline alone, and the key is what stands before the first underscore, so "_nameless" has an
    // empty key.
    write("LanguageLocalization/EN",
          "Spring_Spring\r\nSummer_Long_Summer\nPlay\nAutumn_\n_nameless\nWinter_first\nWinter_second");
    const std::pair<const char*, const char*> cases[] = {
        {"Spring", "Spring\r"},                                         // the carriage return stays
        {"Summer", "Long"},                                             // up to the next underscore
        {"Play", ""},                                                   // a key without a text
        {"Autumn", ""},         {"", "nameless"}, {"Winter", "first"},  // the first line of a key
        {"Japan", ""},                                                  // not in the table
    };
    for (const auto& [key, expect] : cases) EXPECT_EQ(localization->GetText(key), expect) << key;
}

TEST_F(ClassLocalizationTest, ReadsTheTableOnEveryLookup) {
    EXPECT_EQ(localization->GetText("Play"), "play EN");
    write("LanguageLocalization/EN", "Play_again\n");
    EXPECT_EQ(localization->GetText("Play"), "again");
}

TEST_F(ClassLocalizationTest, MissingTableShowsNothing) {
    std::filesystem::remove(dir / "content" / "LanguageLocalization" / "EN.txt");
    EXPECT_EQ(localization->GetText("Play"), "");
    ASSERT_FALSE(errors().empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the message is left open.
    EXPECT_EQ(
        errors().back().rfind("ClassLocalization: text resource \"LanguageLocalization/EN\" not found", 0),
        0u);
}

}  // namespace
