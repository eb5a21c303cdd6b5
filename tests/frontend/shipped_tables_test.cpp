// The tables the game ships: they read without errors and every text exists in every language.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "frontend/class_localization.h"
#include "loc_fixture.h"
#include "platform/core/game_object.h"
#include "platform/xml/xml_document.h"

using platform::Language;

namespace {

// Chinese stands here as Language::chinese, the key the string table uses; the carousel tables
// below are reached through Language::chinese_simplified instead.
const Language ten[] = {Language::english, Language::german,    Language::spanish, Language::french,
                        Language::chinese, Language::japanese,  Language::russian, Language::korean,
                        Language::italian, Language::portuguese};

class ShippedTables : public LocFixture {
protected:
    // The base set-up runs first, so that the assignment replaces whatever resources it left in
    // the engine.
    void SetUp() override {
        LocFixture::SetUp();
        engine->resources() = platform::Resources();  // the shipped content only
    }
};

// Two views of the same content: the loaded table shows that each key has each language, and the
// raw XML shows that the texts were really written, which the loaded table alone cannot tell.
TEST_F(ShippedTables, ReadWithoutErrorsAndHaveEveryLanguage) {
    Localizator::Init();
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors().empty()) << errors().front();
    // Stops the test here on a short table; with an empty one the loop below would pass without
    // checking anything.
    ASSERT_GE(Localizator::GetStrings().size(), 40u);
    for (const auto& [key, texts] : Localizator::GetStrings()) {
        // One entry for each of the ten, together with a size of exactly ten, leaves no room for
        // an eleventh language.
        for (auto language : ten)
            EXPECT_EQ(texts.count(language), 1u) << key << " lacks " << platform::language_name(language);
        EXPECT_EQ(texts.size(), 10u) << key;
    }
    for (const char* key : {"victory", "progress hunting", "Spring", "Japan", "Play", "paused"})
        EXPECT_TRUE(Localizator::HasString(key)) << key;

    // every line has a written text for each tag (an empty one would show the key)
    const char* tags[] = {"EN", "DE", "ES", "FR", "CN", "JP", "RU", "KR", "IT", "PT"};
    for (const char* table : {"loc", "user_loc"}) {
        const auto doc = platform::XmlDocument::parse(engine->resources().load_text(table));
        // A Line with ten children and a non-empty one for each of the ten tags has no doubled tag
        // and no stray one.
        for (const auto& line : doc.last_element("body")->last_child("Text")->children("Line")) {
            EXPECT_EQ(line.children().size(), 10u) << table << " " << *line.attribute("text");
            for (const char* tag : tags) {
                const auto child = line.last_child(tag);
                // The child is tested before it is dereferenced, so a missing tag fails the check
                // with a message instead of reading through nothing.
                EXPECT_TRUE(child && !child->text().empty())
                    << table << " " << *line.attribute("text") << " " << tag;
            }
        }
    }
}

// Compares the keys of both files as written, since after loading a shared key would look like any
// other.
TEST_F(ShippedTables, UserLocOnlyAddsKeys) {
    // an extension cannot replace a text of loc, so a key it shares with loc would never show
    const auto main = platform::XmlDocument::parse(engine->resources().load_text("loc"));
    const auto user = platform::XmlDocument::parse(engine->resources().load_text("user_loc"));
    std::set<std::string> main_keys;
    for (const auto& line : main.last_element("body")->last_child("Text")->children("Line"))
        main_keys.insert(std::string(*line.attribute("text")));
    const auto user_lines = user.last_element("body")->last_child("Text")->children("Line");
    // An empty list would let the loop below pass without comparing a key.
    ASSERT_FALSE(user_lines.empty());
    for (const auto& line : user_lines) EXPECT_EQ(main_keys.count(std::string(*line.attribute("text"))), 0u);
    EXPECT_FALSE(engine->resources().exists("fake_update_loc"));

    use_device(Language::russian);
    EXPECT_EQ(Localizator::GetString("paused"), "Пауза");
    EXPECT_EQ(Localizator::GetString("victory"), "Победа!");
}

// The level names and "Play" are held twice, in the string table and in one carousel table per
// language. Both have to be changed together, because the texts are compared for equality.
TEST_F(ShippedTables, CarouselTablesHoldTheLevelNamesAndPlay) {
    auto& object = engine->create_object("title");
    auto& localization = object.add_component<ClassLocalization>();
    const std::vector<std::string> keys{"Spring",  "Summer",  "Autumn", "Winter", "France",
                                        "England", "Germany", "Japan",  "Play"};
    // Device language and the name of its table file. The codes are not quite the tags of the
    // string table: Spanish is SP here and ES there.
    const std::pair<Language, const char*> devices[] = {
        {Language::english, "EN"},           {Language::french, "FR"},   {Language::german, "DE"},
        {Language::italian, "IT"},           {Language::japanese, "JP"}, {Language::korean, "KR"},
        {Language::portuguese, "PT"},        {Language::russian, "RU"},  {Language::spanish, "SP"},
        {Language::chinese_simplified, "CN"}};
    for (const auto& [device, code] : devices) {
        const std::string table = engine->resources().load_text(std::string("LanguageLocalization/") + code);
        EXPECT_EQ(table.find('\r'), std::string::npos) << code;
        use_device(device);
        for (const auto& key : keys) {
            // One component answers for all ten languages in turn, so GetText has to follow the
            // device language of the moment, not the one in force when the component was made.
            const std::string text = localization.GetText(key);
            EXPECT_FALSE(text.empty()) << code << " " << key;
            // the same words as the string table's
            EXPECT_EQ(text, Localizator::GetString(key)) << code << " " << key;
        }
    }
    use_device(Language::french);
    EXPECT_EQ(localization.GetText("Play"), "Jouer");
    // Unlike chinese_simplified, plain chinese has no carousel table of its own here and falls
    // back to the English one.
    use_device(Language::chinese);
    EXPECT_EQ(localization.Language_Device(), "EN");
    EXPECT_EQ(localization.GetText("Play"), "Play");
}

// Reads the raw tables first, so that a language lacking the entry is named by its code, then
// checks one text through the component.
TEST_F(ShippedTables, EveryCarouselTableSaysThereIsNoInternet) {
    auto& object = engine->create_object("notice");
    auto& localization = object.add_component<ClassLocalization>();
    std::set<std::string> texts;
    for (const char* code : {"EN", "FR", "DE", "IT", "JP", "KR", "PT", "RU", "SP", "CN"}) {
        const std::string table = engine->resources().load_text(std::string("LanguageLocalization/") + code);
        // The leading line feed ties the match to the start of a line, so a longer key that merely
        // ends in NoInternet is not taken. It also means the entry cannot be the first line of the
        // file.
        const auto at = table.find("\nNoInternet_");
        ASSERT_NE(at, std::string::npos) << code;
        // The searched string is 12 characters long: the line feed, ten letters and the
        // underscore. With a match at 50 the text starts at 62, and a next line feed at 70 gives a
        // length of 70 - 50 - 12 = 8. The second search starts at 51, or it would find the line
        // feed at 50 again. Without a later line feed the length is huge and substr stops at the
        // end of the table.
        const std::string text = table.substr(at + 12, table.find('\n', at + 1) - at - 12);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find('_'), std::string::npos) << code;  // an underscore would cut it short
        // The set drops duplicates, so a table left with another language's wording shows up below
        // as fewer than ten texts.
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 10u);  // each in its own language
    use_device(Language::german);
    EXPECT_EQ(localization.GetText("NoInternet"), "Keine Internetverbindung");
}

// The texts of the window's import of a dropped file, in every table, each language its own.
TEST_F(ShippedTables, EveryTableHoldsTheImportTexts) {
    auto& localization = engine->create_object("import").add_component<ClassLocalization>();
    const std::vector<std::string> keys{"ImportTitle",    "ImportReading",   "ImportAnalysing",
                                        "ImportCharting", "ImportRendering", "ImportConverting",
                                        "ImportWriting",  "ImportFailed",    "ImportClose"};
    // The languages that select the ten carousel tables, hence chinese_simplified and not chinese.
    const Language devices[] = {Language::english,           Language::french,   Language::german,
                                Language::italian,           Language::japanese, Language::korean,
                                Language::portuguese,        Language::russian,  Language::spanish,
                                Language::chinese_simplified};
    std::set<std::string> titles;
    for (const Language device : devices) {
        use_device(device);
        for (const auto& key : keys)
            EXPECT_FALSE(localization.GetText(key).empty()) << localization.Language_Device() << " " << key;
        // One text stands for the whole group: if two languages gave the same one, the set would
        // end up smaller than the list of devices.
        titles.insert(localization.GetText("ImportAnalysing"));
    }
    EXPECT_EQ(titles.size(), std::size(devices));
    use_device(Language::russian);
    EXPECT_EQ(localization.GetText("ImportAnalysing"), "Анализ песни");
}

}  // namespace
