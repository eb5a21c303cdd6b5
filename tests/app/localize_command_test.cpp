// The --localize command on the shipped content and with a content folder of its own.
#include "app/localize_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "frontend/loc_fixture.h"

using platform::Language;

namespace {

// --- the --localize command

class LocalizeCommand : public LocFixture {
protected:
    int run(app::LocalizeRequest request) {
        out.str({});
        err.str({});
        // Both classes keep static state between calls. Resetting it before the run, not after,
        // gives each request a fresh start and still lets a test inspect what the last run left
        // behind.
        Localizator::ResetForTests();
        VoxParseJsonConfig::ResetForTests();
        return app::run_localize(request, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(LocalizeCommand, PrintsTheTextOfTheShippedTable) {
    EXPECT_EQ(run({"victory", "Russian", {}}), 0);
    EXPECT_EQ(out.str(), "Победа!\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(Localizator::defaultLanguage, Language::russian);
    EXPECT_TRUE(Localizator::DefLangLoaded);  // the project's languages came from vox_project.txt
    EXPECT_EQ(Localizator::languages.size(), 10u);

    EXPECT_EQ(run({"progress hunting", "ChineseSimplified", {}}), 0);
    EXPECT_EQ(out.str(), "继续加油！\n");
    // Here the text equals the key, so the exit code 0 is what tells a found string from a missing
    // one.
    EXPECT_EQ(run({"Play", "Swedish", {}}), 0);
    EXPECT_EQ(out.str(), "Play\n");
}

TEST_F(LocalizeCommand, UnknownKeyAndUnknownLanguage) {
    // A missing key gives 1 with its message on `out`; a request that cannot be carried out gives
    // 2 with the reason on `err`.
    EXPECT_EQ(run({"no such key", "German", {}}), 1);
    EXPECT_EQ(out.str(), "String 'no such key' not found (dl: True)\n");

    // Language names are case-sensitive: "Russian" was accepted above.
    EXPECT_EQ(run({"victory", "russian", {}}), 2);
    EXPECT_EQ(out.str(), "");
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(err.str().rfind("unknown language \"russian\"; the names are: Afrikaans, Arabic,", 0), 0u)
        << err.str();
    // The echoed name is lowercase, so a capitalised match must come from the list.
    EXPECT_NE(err.str().find("Russian"), std::string::npos);

    EXPECT_EQ(run({"victory", "German", {(dir / "missing").string()}}), 2);
    EXPECT_NE(err.str().find("is not a directory"), std::string::npos) << err.str();
}

TEST_F(LocalizeCommand, ContentFolderOverridesOneTable) {
    // our own loc, while user_loc, the configuration and the carousel tables stay the shipped ones
    write("loc", loc_table("<Line text='victory'><EN>Champion!</EN><DE>Meister!</DE></Line>"));
    const std::string content = (dir / "content").string();
    EXPECT_EQ(run({"victory", "German", {content}}), 0);
    EXPECT_EQ(out.str(), "Meister!\n");
    // The line has no Japanese text, so the English one is printed.
    EXPECT_EQ(run({"victory", "Japanese", {content}}), 0);
    EXPECT_EQ(out.str(), "Champion!\n");
    EXPECT_EQ(run({"paused", "German", {content}}), 0);
    EXPECT_EQ(out.str(), "Pausiert\n");
    // The folder's table replaces the shipped one whole rather than merging with it: this key was
    // found in the shipped content, but the new table holds only `victory`.
    EXPECT_EQ(run({"progress hunting", "German", {content}}), 1);  // no longer in loc
}

}  // namespace
