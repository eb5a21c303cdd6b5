/*
 * Checks that a label's bracketed keys turn into the texts of the device language when its
 * localizer starts, and that the case conversion works on several scripts. The widget tests that
 * expect a translation write a small table, build a label and step the engine, where the start
 * happens; one calls the localizer directly instead. Whether the localizer is still there is read
 * from a Ref to it and from the callback count of the event raised when the table has been read.
 * The last test needs no engine and calls the case functions directly.
 */
#include "frontend/localize_ui_text.h"

#include <gtest/gtest.h>

#include "frontend/text_case.h"
#include "loc_fixture.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

using platform::Language;
using platform::Text;

namespace {

class LocalizeUITextTest : public LocFixture {
protected:
    // A text widget with a localizer, as a scene would build it.
    LocalizeUIText& widget(const std::string& text, bool upper = false, bool first_upper = false) {
        auto& object = engine->create_object("label");
        // The text goes on before the localizer, which takes hold of it on waking, already within
        // add_component.
        object.add_component<Text>().set_text(text);
        auto& localizer = object.add_component<LocalizeUIText>();
        // Set after waking but still in time, because the casing is applied when the text is
        // replaced, at the next step or on a direct localize().
        localizer.upperText = upper;
        localizer.firstToUpper = first_upper;
        return localizer;
    }
    static std::string shown(const LocalizeUIText& l) { return l.text->text(); }
};

TEST_F(LocalizeUITextTest, LocalizesOnceAtStartAndRemovesItself) {
    write("loc", loc_table("<Line text='victory'><EN>Victory!</EN><RU>Победа!</RU></Line>"
                           "<Line text='progress hunting'><EN>Keep going!</EN><RU>Так держать!</RU></Line>"));
    use_device(Language::russian);
    auto& localizer = widget("[victory] / [progress hunting]");
    // Fetched before the step: the localizer is gone afterwards, while the text component stays.
    Text* text = localizer.text.get();
    ASSERT_NE(text, nullptr);  // taken when it woke
    platform::Ref<LocalizeUIText> ref(localizer);
    engine->step();
    EXPECT_EQ(text->text(), "Победа! / Так держать!");
    EXPECT_FALSE(ref);  // removed at the end of the frame: a widget is localized once
    EXPECT_EQ(Localizator::onInitedEvent.Count(), 1u);  // its callback went with it
}

TEST_F(LocalizeUITextTest, WaitsForTheTableWhenItIsNotRead) {
    write("loc", loc_table("<Line text='play'><EN>Play</EN></Line>"));
    auto& localizer = widget("[play]");
    Text* text = localizer.text.get();
    platform::Ref<LocalizeUIText> ref(localizer);
    std::size_t waiting = 0;  // callbacks on the event while the table is read
    // The count is captured from inside the event, because after the step the widget's callback
    // has already left.
    Localizator::onInitedEvent.Add([&] { waiting = Localizator::onInitedEvent.Count(); });
    EXPECT_FALSE(Localizator::isInited);
    engine->step();
    EXPECT_TRUE(Localizator::isInited);  // its start read the table
    EXPECT_EQ(waiting, 3u);              // the empty one, ours and the widget's
    EXPECT_EQ(text->text(), "Play");
    EXPECT_FALSE(ref);
    EXPECT_EQ(Localizator::onInitedEvent.Count(), 2u);  // the widget's callback went with it
}

TEST_F(LocalizeUITextTest, DoesNothingBeforeTheTableIsRead) {
    auto& localizer = widget("[play]");
    // Called by hand with no step, so nothing has read a table and the brackets stay as they are.
    localizer.localize();
    EXPECT_EQ(shown(localizer), "[play]");
}

TEST_F(LocalizeUITextTest, Casing) {
    write("loc", loc_table("<Line text='victory'><EN>VICTORY!</EN><RU>ПОБЕДА!</RU><FR>ÉTÉ ÉCLATANT</FR>"
                           "<DE>straße</DE></Line><Line text='a'><EN>a</EN></Line>"));
    struct Case {
        Language device;
        const char* text;
        bool upper, first;
        const char* expect;
    };
    // The first-letter flag also lowers the rest, so "VICTORY!" becomes "Victory!"; with both
    // flags off the table's own casing is kept, as in "a VICTORY!".
    const Case cases[] = {
        {Language::english, "[victory]", false, true, "Victory!"},
        {Language::russian, "[victory]", false, true, "Победа!"},
        {Language::french, "[victory]", false, true, "Été éclatant"},
        {Language::german, "[victory]", true, false, "STRASSE"},
        {Language::english, "[a]", false, true, "A"},  // one character: upper-cased
        {Language::english, "[a] [victory]", false, false, "a VICTORY!"},
    };
    // Each pass adds a new label to the same engine; its localizer starts in that pass's step,
    // under the language just chosen.
    for (const auto& c : cases) {
        use_device(c.device);
        Text* text = widget(c.text, c.upper, c.first).text.get();
        engine->step();
        EXPECT_EQ(text->text(), c.expect) << c.text;
    }
}

TEST(TextCase, ScriptsOfTheTenLanguages) {
    EXPECT_EQ(frontend::to_upper("Привет, ёжик!"), "ПРИВЕТ, ЁЖИК!");
    EXPECT_EQ(frontend::to_lower("ÀÉÎÕÜÇÑ ÄÖÅ"), "àéîõüçñ äöå");
    EXPECT_EQ(frontend::to_upper("ça déjà, ñoño, ação"), "ÇA DÉJÀ, ÑOÑO, AÇÃO");
    EXPECT_EQ(frontend::to_upper("Straße"), "STRASSE");
    EXPECT_EQ(frontend::to_upper("勝利！승리 ｐｌａｙ"), "勝利！승리 ＰＬＡＹ");
    // The sigma that ends the word lowers to its final form, so the result depends on the position
    // in the word and not on the letter alone.
    EXPECT_EQ(frontend::to_lower("ΟΔΟΣ"), "οδος");
    EXPECT_EQ(frontend::first_to_upper("ÉTÉ"), "Été");
    EXPECT_EQ(frontend::first_to_upper("жизни ЗАКОНЧИЛИСЬ"), "Жизни закончились");
    EXPECT_EQ(frontend::first_to_upper("𝒶bc"), "𝒶bc");  // a character outside the first plane stays whole
    EXPECT_EQ(frontend::first_to_upper(""), "");
}

}  // namespace
