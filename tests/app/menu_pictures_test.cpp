// The menu scene shows the shipped pictures: cards, sliced button backgrounds, icons, switches and
// the end-of-run pictures; a picture that cannot be read leaves a plain rectangle of the old size.
#include <fstream>

#include "app/menu_scene.h"
#include "frontend/alert_panel.h"
#include "frontend/carousel/scroll_my_new.h"
#include "game/core_panel.h"
#include "menu_fixture.h"
#include "platform/base/settings.h"
#include "platform/ui/image.h"
#include "platform/ui/picture_loader.h"

namespace {

using platform::GameObject;
using platform::Image;

// Builds the real menu scene in the test engine and looks at the pictures its widgets ended up
// with. Each test calls build() itself, because whatever affects how pictures load, the pixel
// setting or a file in the content folder, has to be in place before the scene is made. After that
// the cards are reached through the carousel's list, the other widgets by their path under the
// canvas, and failures by counting log lines. A picture and its texture are separate: a picture
// can keep its name and size while its texture is null.
class MenuPicturesTest : public app_testing::MenuTest {
protected:
    void build() {
        app::register_menu_scene(engine);
        engine.load_scene("menu");
        engine.run_frames(2);
    }
    // Settings are reached through free functions rather than through the engine, so a value left
    // behind would outlast this fixture and change how the next test loads its pictures.
    ~MenuPicturesTest() override { platform::settings::unset("picture_pixels"); }
    core_panel& panel() { return *core_panel::Instance; }
    // The image at a path of names under the canvas, active or not.
    Image& image_at(const std::string& path) {
        GameObject* o = engine.find("Canvas");
        std::size_t begin = 0;
        while (o && begin <= path.size()) {
            // For the last name find() gives npos, which min() cuts to the path's length. With
            // "menuPanel/playBtn" the names end at 9 and 17; begin then becomes 18, past the
            // length of 17, and the walk stops.
            const std::size_t end = std::min(path.find('/', begin), path.size());
            GameObject* next = nullptr;
            // The search does not stop at the first match, so among children of the same name the
            // last one is taken. No match leaves next null, which ends the walk.
            for (const auto& child : o->children())
                if (child->name() == path.substr(begin, end - begin)) next = child.get();
            o = next;
            begin = end + 1;
        }
        // Throwing lets the helper return a reference and puts the wrong path into the test's
        // failure message.
        if (!o || !o->get_component<Image>()) throw std::runtime_error("no image at " + path);
        return *o->get_component<Image>();
    }
};

TEST_F(MenuPicturesTest, HeadlessTheWidgetsGetTheShippedPicturesBySizeOnly) {
    build();
    const auto& cards = engine.find("Canvas")->get_component<scroll_myNew>()->bttn;
    ASSERT_EQ(cards.size(), 9u);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& picture = cards[i]->picture();
        ASSERT_TRUE(picture && picture->texture) << i;
        EXPECT_EQ(picture->name, "card_" + std::to_string(i));
        EXPECT_EQ(picture->size(), platform::Vec2(512, 768));
        EXPECT_TRUE(picture->texture->pixels.empty());  // headless: sizes only
    }

    struct Case {
        std::string path, picture;
        bool sliced;
    } cases[] = {
        {"menuPanel/playBtn", "button", true},
        {"menuPanel/settingsBtn", "button", true},
        {"menuPanel/settingsBtn/settingsBtn icon", "settings", false},
        {"gamePanel/pauseBtn/pauseBtn icon", "pause", false},
        {"pausePanel/replayBtn/replayBtn icon", "replay", false},
        {"pausePanel/homeBtn/homeBtn icon", "home", false},
        {"pausePanel/_sliderVolPause", "slider_track", true},
        {"pausePanel/_sliderVolPause/_sliderVolPause handle area/_sliderVolPause handle", "slider_handle",
         false},
        {"_winnerPanel/normalSet/_btnRewardVideo/_iconRwewardAfterDie", "continue_video", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Image& img = image_at(c.path);
        ASSERT_TRUE(img.picture() && img.picture()->texture);
        EXPECT_EQ(img.picture()->name, c.picture);
        EXPECT_EQ(img.type() == Image::Type::sliced, c.sliced);
        // A sliced picture is stretched between its borders, so without a border it would have no
        // fixed edge to keep.
        if (c.sliced) {
            EXPECT_GT(img.picture()->border.x, 0);
        } else {
            EXPECT_FALSE(img.raycast_target());  // icons leave the press to the button
        }
    }
    // Index 1 is the "on" picture of the switches; index 0 is the one shown while vibration is
    // off.
    EXPECT_EQ(panel()._onOff[1]->name, "switch_on");
    EXPECT_EQ(panel()._onOff[1]->size(), platform::Vec2(200, 100));
    auto* alert = engine.find("AlertPanel")->get_component<AlertPanel>();
    EXPECT_EQ(alert->loseRotateSprite->name, "rotate_lose");
    EXPECT_TRUE(alert->loseRotateSprite->texture);
    // The count covers pictures this test does not look at one by one: a picture that fails to
    // load logs a line with this text, as the broken card below does.
    EXPECT_EQ(log_lines_with("picture \""), 0);
}

TEST_F(MenuPicturesTest, WithDecodingOnThePicturesCarryPixels) {
    // This has to come before build(), since the pictures are loaded while the scene is made.
    platform::set_picture_pixels(platform::PicturePixels::decode);
    build();
    const auto& picture = engine.find("Canvas")->get_component<scroll_myNew>()->bttn[3]->picture();
    ASSERT_TRUE(picture && picture->texture);
    EXPECT_TRUE(picture->texture->has_pixels());
    EXPECT_TRUE(image_at("gamePanel/pauseBtn/pauseBtn icon").picture()->texture->has_pixels());
}

TEST_F(MenuPicturesTest, ABrokenPictureIsLoggedAndLeavesAPlainRectangleOfTheCardsSize) {
    std::filesystem::create_directories(folder / "pictures");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // build() reads them. The file takes the place of the shipped card_2.
    std::ofstream(folder / "pictures" / "card_2.png", std::ios::binary) << "not a picture";
    build();
    const auto& cards = engine.find("Canvas")->get_component<scroll_myNew>()->bttn;
    const auto& broken = cards[2]->picture();
    ASSERT_TRUE(broken);
    // The picture object itself must exist; the missing texture is what marks it as a plain
    // rectangle. Its size then has to match the card's own rectangle, as there is no image to take
    // one from.
    EXPECT_FALSE(broken->texture);
    EXPECT_EQ(broken->name, "card_2");
    EXPECT_EQ(broken->size(), cards[2]->game_object().get_component<platform::RectTransform>()->size_delta());
    EXPECT_TRUE(cards[3]->picture()->texture);
    // Exactly one line each for the name and for the full file path: the failure is reported once
    // and tells which file was at fault.
    EXPECT_EQ(log_lines_with("picture \"card_2\""), 1);
    EXPECT_EQ(log_lines_with((folder / "pictures" / "card_2.png").string()), 1);
}

}  // namespace
