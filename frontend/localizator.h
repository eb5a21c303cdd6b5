#pragma once
// The process-wide string table of the game and the SDK, read once from XML text resources ("loc"
// and its extension tables "user_loc", "fake_update_loc"), and the language choice: the device
// language when the table has it, else the default language, else English.
//
// Table format:
//   <body>
//     <Languages> <English tag="EN"/> <Russian tag="RU"/> ... </Languages>
//     <Text>
//       <Line text="victory"> <EN>Victory!</EN> <RU>Победа!</RU> </Line>
//     </Text>
//   </body>
// Text and attributes are taken verbatim (platform/xml). The last <body>, <Languages> and <Text>
// count, and the last child of a <Line> per tag. Lines are read from the last to the first and
// the first text stored for a key and language stays, so the last line of a key wins. An empty
// translation stores the key. Extension tables use the main table's tags and only add what is
// still missing. Any error in any table leaves the table empty.
//
// There is no editor in this engine: the editor-only steps (the debug language read from the
// preferences in Init(), DebugLanguage used for every lookup, Init() from LocalizeUIText when the
// table is not read) never run. DebugLanguage, SetEditorDebug and IsEditorDebug are kept for the
// tools that set them.
//
// Static, main thread only. Logs through the engine log: errors always, the diagnostic lines of
// the language choice only while DebugMode is on.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/device_types.h"
#include "sdk/foundation/callback_list.h"

class Localizator {
    // The event starts with one callback that does nothing, so raising it never finds it empty.
    static CallbackList<> EmptyCallback() {
        CallbackList<> list;
        list.Add([] {});
        return list;
    }

public:
    using Language = platform::Language;
    using Table = std::map<std::string, std::map<Language, std::string>>;

    // --- state, in the order of the SDK
    static inline CallbackList<> onInitedEvent = EmptyCallback();  // raised at the end of every Init()
    static inline bool isInited = false;                           // the table has been read
    static inline const std::string DebugLanguageEntry = "debug_language";          // preference key (text)
    static inline const std::string EditorDebugEntry = "localizator_editor_debug";  // preference key (int)
    static inline Language DebugLanguage = Language::afrikaans;       // the enumeration's first member
    static inline std::vector<Language> languages;                    // the project's languages; none
    static inline Language defaultLanguage = Language::english;       // rewritten by every GetString(key)
    static inline bool DebugMode = true;                              // write the diagnostic lines
    static const std::map<std::string, Language> LanguageKeyCompare;  // project tokens, exact match
    static inline bool DefLangLoaded = false;  // a default language was chosen from the project list
    static inline std::string basic_filename = "loc";
    static inline std::vector<std::string> ext_filenames{"user_loc", "fake_update_loc"};
    static inline Table strings;
    static inline std::map<std::string, Language> languageTags;  // tags of the main table's list

    // Chooses the default language from VoxProjectInfoInside::availableLanguages, reads the tables
    // through the current engine's resources, sets isInited and raises onInitedEvent. May run again.
    static void Init();

    // The text of `key` in the device language (Chinese variants read as Chinese, a language
    // outside the ten supported ones as English). Reads the table first when it is not read.
    static std::string GetString(std::string_view key);
    // The text of `key` in `language`, else in defaultLanguage, else in English. A key the table
    // lacks gives "String '<key>' not found (dl: True|False)" (DefLangLoaded), also logged as an
    // error. An entry with none of the three gives its text in the first language it has (in the
    // enumeration's order), or the key itself when it has none.
    static std::string GetString(std::string_view key, Language language);
    static bool HasString(std::string_view key);
    static bool HasString(std::string_view key, Language language);

    // `source` with every bracketed key ("[victory]") replaced, brackets included, by
    // GetString(key). A key is a run of word characters and white space; text outside the
    // brackets is kept as it is.
    static std::string Localize(std::string_view source);

    static const Table& GetStrings() { return strings; }

    // Stores 1 or 0 under EditorDebugEntry in the current engine's preferences (logs the state).
    static void SetEditorDebug(bool on);
    // The stored integer (1 when absent, or without an engine) equals 1.
    static bool IsEditorDebug();

    // The ten supported languages (the token table's).
    static bool IsSupported(Language language);

    // --- for tests: back to a fresh process (nothing read, fields at their initial values, the
    // event holding only its empty callback).
    static void ResetForTests();

    // Reads the main table's text and then the extension tables' (name, text) in order into
    // `strings` and `languageTags`, as Init() does with the tables of the resources; any error
    // leaves the table empty and is logged.
    static void ReadTableTexts(const std::string& main,
                               const std::vector<std::pair<std::string, std::string>>& extensions);

    // The texts GetString(key) can give on a device of `device`'s language: those of the language
    // it shows (Chinese variants as Chinese) and of English, which stands in for missing ones, of
    // the main table `main` and its extension tables, one a line; the keys too, which an empty
    // translation shows. The tables' whole texts when the main one cannot be read. Reads no state:
    // for knowing which glyphs a font needs before the tables are read.
    static std::string ShownTexts(const std::string& main, const std::vector<std::string>& extensions,
                                  Language device);

private:
    static void ChooseDefaultLanguage();
    static void ReadTables();
};
