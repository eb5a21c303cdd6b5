/*
 * Builds a map from keys to translations out of XML tables and answers lookups through a chain of
 * fallbacks. Init() picks a default language, reads the tables, sets isInited and only then raises
 * the event. The tags of the main table must be read before its lines, because the lines of the
 * main and extension tables alike are resolved through languageTags. GetString() runs Init() on
 * demand; its one-argument form works out the device language and hands over to the other, and
 * Localize() uses it for each bracketed key. ShownTexts() parses separately and leaves the shared
 * state alone.
 */
#include "frontend/localizator.h"

#include <stdexcept>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/text/regex.h"
#include "platform/xml/xml_document.h"
#include "sdk/foundation/vox_config.h"

using platform::Language;

namespace {

constexpr std::string_view prefix = "Localizator: ";

void log_error(std::string_view message) {
    platform::Log::instance().error(std::string(prefix) + std::string(message));
}

void log_diagnostic(std::string_view message) {
    if (Localizator::DebugMode) platform::Log::instance().info(std::string(prefix) + std::string(message));
}

std::string name_of(Language language) { return std::string(platform::language_name(language)); }

// LanguageKeyCompare holds only Language::chinese, so without this folding IsSupported() would
// reject a device set to either variant and its user would get English.
Language safe_language(Language language) {
    if (language == Language::chinese_simplified || language == Language::chinese_traditional)
        return Language::chinese;
    return language;
}

// Throws instead of returning null, so callers handle a missing engine in the same catch block as
// their other failures.
platform::Engine& current_engine() {
    auto* engine = platform::Engine::current();
    if (!engine) throw std::runtime_error("no engine is running");
    return *engine;
}

// A table that breaks one of the reading rules; the message names the table and the place.
std::runtime_error table_error(const std::string& table, const platform::XmlDocument& doc,
                               const platform::XmlElement& at, const std::string& what) {
    const auto p = doc.position(at.offset());
    return std::runtime_error(table + ": " + what + " (line " + std::to_string(p.line) + ", column " +
                              std::to_string(p.column) + ")");
}

platform::XmlDocument parse_table(const std::string& table, const std::string& text) {
    try {
        return platform::XmlDocument::parse(text);
    } catch (const platform::XmlError& e) {
        // Rethrown with the table's name in front, since several tables are read in a row and the
        // parser's message alone would not tell which one failed.
        throw std::runtime_error(table + ": " + e.what());
    }
}

// Fills languageTags: the element's name selects the language and its tag attribute is the name
// used inside a <Line>, so <Russian tag="RU"/> maps "RU" to Russian. Any breach of the format
// throws, and ReadTableTexts() then drops the whole table.
void read_languages(const std::string& table, const platform::XmlDocument& doc,
                    const platform::XmlElement& body) {
    const auto list = body.last_child("Languages");
    if (!list) throw table_error(table, doc, body, "<body> has no <Languages>");
    const auto attributes = list->attributes();
    if (!attributes.empty())
        throw table_error(
            table, doc, *list,
            "<Languages> takes no attributes, found \"" + std::string(attributes[0].name) + "\"");
    for (const auto& element : list->children()) {
        const auto language = platform::language_from_name(element.name());
        if (!language)
            throw table_error(table, doc, element, "<" + std::string(element.name()) + "> names no language");
        const auto tag = element.attribute("tag");
        if (!tag) throw table_error(table, doc, element, "<" + std::string(element.name()) + "> has no tag");
        Localizator::languageTags[std::string(*tag)] = *language;  // a tag given twice keeps the last
    }
}

// Adds the lines of one table to strings without overwriting anything. If a key has a line with EN
// "One" and RU "Odin" and a later line with EN "Two", the later line is visited first and stores
// "Two"; the earlier one then adds only its RU text.
void read_lines(const std::string& table, const platform::XmlDocument& doc,
                const platform::XmlElement& body) {
    const auto text = body.last_child("Text");
    if (!text) throw table_error(table, doc, body, "<body> has no <Text>");
    const auto lines = text->children("Line");
    // From the last line to the first, and the first text stored stays: the last line of a key wins.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const auto key = line->attribute("text");
        if (!key) throw table_error(table, doc, *line, "<Line> has no text attribute");
        // The last child with a given tag counts.
        std::map<std::string_view, platform::XmlElement> by_tag;
        for (const auto& child : line->children()) by_tag.insert_or_assign(child.name(), child);
        // The entry is created even if no child gives a translation. HasString(key) is then true,
        // and GetString() returns the key itself instead of the not-found message.
        auto& entry = Localizator::strings[std::string(*key)];
        for (const auto& [tag, child] : by_tag) {
            const auto language = Localizator::languageTags.find(std::string(tag));
            if (language == Localizator::languageTags.end()) continue;  // a tag the list lacks
            std::string translation = child.text();
            if (translation.empty()) translation = std::string(*key);
            // emplace keeps what is already there, which gives both the last line and the main
            // table their priority. When two tags stand for one language, the tag that sorts first
            // supplies the text, since by_tag is ordered.
            entry.emplace(language->second, std::move(translation));
        }
    }
}

}  // namespace

// --- the table

const std::map<std::string, Language> Localizator::LanguageKeyCompare{
    {"US", Language::english},    {"EN", Language::english},  {"GB", Language::english},
    {"AU", Language::english},    {"DE", Language::german},   {"ES", Language::spanish},
    {"FR", Language::french},     {"CN", Language::chinese},  {"ZH", Language::chinese},
    {"JP", Language::japanese},   {"JA", Language::japanese}, {"RU", Language::russian},
    {"KR", Language::korean},     {"KO", Language::korean},   {"IT", Language::italian},
    {"PT", Language::portuguese},
};

// Searches the values, because the map is keyed by project token and several tokens share a
// language.
bool Localizator::IsSupported(Language language) {
    for (const auto& [token, supported] : LanguageKeyCompare)
        if (supported == language) return true;
    return false;
}

void Localizator::Init() {
    ChooseDefaultLanguage();
    ReadTables();
    // Must be set before the event is raised, because LocalizeUIText::localize() returns at once
    // while it is false. It is set even when reading failed, so later lookups do not try to load
    // the tables again.
    isInited = true;
    onInitedEvent.Invoke();
}

// Prefers the device language if the project lists it, then English, then the first listed
// language. With tokens RU and DE on a French device the result is Russian; with EN added to the
// list it is English. If the list is unset, holds no valid token or no engine runs,
// defaultLanguage becomes unknown and DefLangLoaded false.
void Localizator::ChooseDefaultLanguage() {
    const auto& tokens = VoxProjectInfoInside::availableLanguages;
    if (!tokens) {
        defaultLanguage = Language::unknown;
        DefLangLoaded = false;
        log_error("Can't load default language!");
        log_error("the project's available languages are not set (VoxProjectInfoInside.availableLanguages)");
        return;
    }

    std::string line = "available_tokens (app_config.txt): ";
    for (const auto& token : *tokens) line += token + "; ";
    log_diagnostic(line);

    // Invalid tokens are logged and dropped, the others keep the project's order, which decides
    // the last fallback. Duplicates stay: US and GB put English in twice.
    std::vector<Language> converted;
    for (const auto& token : *tokens) {
        const auto found = LanguageKeyCompare.find(token);
        if (found == LanguageKeyCompare.end()) {
            log_error("Language token " + token + " is invalid!");
            continue;
        }
        converted.push_back(found->second);
    }
    line = "Languages converted: ";
    for (auto language : converted) line += name_of(language) + "; ";
    log_diagnostic(line);

    if (converted.empty()) {
        defaultLanguage = Language::unknown;
        DefLangLoaded = false;
        return;
    }
    // The device language needs a running engine; current_engine() throws without one and the
    // catch block below records that no default was chosen.
    try {
        const Language real = current_engine().device().language();
        log_diagnostic("Real SystemLanguage is " + name_of(real));
        const Language device = safe_language(real);
        log_diagnostic("Safe SystemLanguage is " + name_of(device));

        // Assigned only after the device language has been read, so without an engine languages
        // keeps its former content.
        languages = converted;
        bool matched = false;
        for (auto language : languages) {
            if (language != device) continue;
            defaultLanguage = language;
            log_diagnostic("Default Language is " + name_of(language));
            DefLangLoaded = true;
            matched = true;
        }
        if (!matched) {
            log_diagnostic("Default Language not loaded;");
            bool has_english = false;
            for (auto language : languages) has_english = has_english || language == Language::english;
            if (has_english) {
                defaultLanguage = Language::english;
                log_diagnostic("Inconsistent: Can set English");
            } else {
                defaultLanguage = languages.front();
                log_diagnostic("Inconsistent: Can't set English, get first");
            }
            DebugLanguage = defaultLanguage;
            log_diagnostic("Inconsistent: DefaultLanguage is " + name_of(defaultLanguage));
        }
        DefLangLoaded = true;
    } catch (const std::exception&) {
        defaultLanguage = Language::unknown;
        DefLangLoaded = false;
    }
}

// Gathers the texts of all tables first and leaves the parsing to ReadTableTexts(). That function
// catches its own errors, so the catch block here deals with a missing engine or a main table that
// fails to load.
void Localizator::ReadTables() {
    strings = Table{};
    languageTags.clear();
    try {
        auto& resources = current_engine().resources();
        const std::string main = resources.load_text(basic_filename);
        std::vector<std::pair<std::string, std::string>> extensions;
        for (const auto& name : ext_filenames)
            if (auto text = resources.try_load_text(name)) extensions.emplace_back(name, std::move(*text));
        ReadTableTexts(main, extensions);  // extension tables are optional
    } catch (const std::exception& e) {
        strings = Table{};
        log_error(std::string("Can't load loc file! (") + e.what() + ")");
    }
}

// Clears both maps itself because it can also be called directly, without ReadTables(). An
// exception in the last extension table discards the lines of the main table as well, whereas a
// missing <body> is only logged and reading goes on.
void Localizator::ReadTableTexts(const std::string& main,
                                 const std::vector<std::pair<std::string, std::string>>& extensions) {
    strings = Table{};
    languageTags.clear();
    try {
        {
            const auto doc = parse_table(basic_filename, main);
            if (const auto body = doc.last_element("body")) {
                read_languages(basic_filename, doc, *body);
                // Set after the list has been read, so a list entry with an empty tag cannot
                // assign it another language.
                languageTags[""] = Language::english;
                read_lines(basic_filename, doc, *body);
            } else {
                log_error("<body> tag in loc file could not found!");
            }
        }
        for (const auto& [name, text] : extensions) {
            const auto doc = parse_table(name, text);
            if (const auto body = doc.last_element("body"))
                read_lines(name, doc, *body);
            else
                log_error("<body> tag in user_loc file could not found!");
        }
    } catch (const std::exception& e) {
        strings = Table{};
        log_error(std::string("Can't load loc file! (") + e.what() + ")");
    }
}

// Picks the shown language by the same steps as GetString(key), so the two must be changed
// together. On a French device the result holds the keys and the French and English texts, but no
// German ones. Lines that a later line of the same key would override are included too.
std::string Localizator::ShownTexts(const std::string& main, const std::vector<std::string>& extensions,
                                    Language device) {
    const Language shown = IsSupported(safe_language(device)) ? safe_language(device) : Language::english;
    // The transparent comparator std::less<> lets child.name() be looked up without building a
    // string for each child.
    std::map<std::string, bool, std::less<>> wanted_tags{{"", true}};  // a tag-less child is English
    std::string out;
    try {
        const auto doc = platform::XmlDocument::parse(main);
        const auto body = doc.last_element("body");
        const auto list = body ? body->last_child("Languages") : std::nullopt;
        if (!list) throw std::runtime_error("no language list");
        for (const auto& element : list->children()) {
            const auto language = platform::language_from_name(element.name());
            // Entries without a known language or a tag are skipped here, while read_languages()
            // throws on them. Tags of other languages are stored as false and so left out below.
            if (const auto tag = element.attribute("tag"); language && tag)
                wanted_tags[std::string(*tag)] = *language == shown || *language == Language::english;
        }
        auto add = [&](const platform::XmlDocument& table) {
            const auto table_body = table.last_element("body");
            const auto text = table_body ? table_body->last_child("Text") : std::nullopt;
            if (!text) return;
            for (const auto& line : text->children("Line")) {
                if (const auto key = line.attribute("text")) (out += *key) += '\n';
                for (const auto& child : line.children())
                    if (const auto tag = wanted_tags.find(child.name()); tag != wanted_tags.end() && tag->second)
                        (out += child.text()) += '\n';
            }
        };
        add(doc);
        for (const auto& extension : extensions) add(platform::XmlDocument::parse(extension));
    } catch (const std::exception&) {
        // Assignment replaces whatever was collected before the error, so the result is never a
        // mix of collected texts and raw tables.
        out = main;
        for (const auto& extension : extensions) out += extension;
    }
    return out;
}

// --- lookups

std::string Localizator::GetString(std::string_view key) {
    // Comes first because Init() writes defaultLanguage too and would otherwise overwrite the
    // value set below.
    if (!isInited) Init();
    // Stays unknown without an engine; that is not a supported language, so the lookup ends up in
    // English.
    Language language = Language::unknown;
    if (auto* engine = platform::Engine::current()) language = engine->device().language();
    language = safe_language(language);
    if (!IsSupported(language)) language = Language::english;
    // Later calls of the two-argument form therefore fall back to the device's language, no longer
    // to the one Init() chose from the project list.
    defaultLanguage = language;
    return GetString(key, language);
}

std::string Localizator::GetString(std::string_view key, Language language) {
    if (!isInited) Init();
    const auto entry = strings.find(std::string(key));
    if (entry == strings.end()) {
        std::string text =
            "String '" + std::string(key) + "' not found (dl: " + (DefLangLoaded ? "True" : "False") + ")";
        log_error(text);
        return text;
    }
    const auto& texts = entry->second;
    // Tried in this order. For French with a German default, an entry holding only German and
    // English texts gives the German one.
    for (auto wanted : {language, defaultLanguage, Language::english}) {
        const auto found = texts.find(wanted);
        if (found != texts.end()) return found->second;
    }
    return texts.empty() ? std::string(key) : texts.begin()->second;
}

// Unlike GetString(), neither form of HasString() starts the reading, so both answer false until
// the tables have been read.
bool Localizator::HasString(std::string_view key) { return strings.count(std::string(key)) != 0; }

bool Localizator::HasString(std::string_view key, Language language) {
    const auto entry = strings.find(std::string(key));
    return entry != strings.end() && entry->second.count(language) != 0;
}

// Finds all keys in the source first and replaces them afterwards in a copy. Inserted translations
// are not scanned again, so brackets inside a translation stay as they are.
std::string Localizator::Localize(std::string_view source) {
    // The keys are the runs that "(?<=\[)(\w*\s*\d*)*(?=\])" finds. That pattern nests unbounded
    // repeats and backtracks exponentially on an unclosed "[" followed by a long word; since \d is
    // within \w, it matches exactly the runs of word characters and white space, which this one
    // finds in linear time.
    static const platform::Regex bracketed(R"((?<=\[)[\w\s]*+(?=\]))");
    struct Found {
        std::size_t begin, end;
    };
    std::vector<Found> keys;
    try {
        for (const auto& m : bracketed.each(source)) keys.push_back({m.begin(), m.end()});
    } catch (const platform::RegexError& e) {  // text that is not UTF-8
        log_error(std::string("Can't localize a text: ") + e.what());
        return std::string(source);
    }

    std::string result(source);
    std::ptrdiff_t shift = 0;  // change in length made by the replacements so far
    for (const auto& k : keys) {
        // A key the table lacks yields GetString()'s not-found message, which then appears in the
        // text in place of the brackets.
        const std::string value = GetString(source.substr(k.begin, k.end - k.begin));
        // Offsets refer to the source, so shift moves them to the same place in result, and -1
        // steps back onto the opening bracket. In "[a]-[b]" with "Hello" for a, the first
        // replacement swaps 3 characters for 5 and shift becomes 2; the second key begins at 5, so
        // at is 5 - 1 + 2 = 6, where "[b]" now starts.
        const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(k.begin) - 1 + shift);
        const std::size_t length = k.end - k.begin + 2;  // the key and its brackets
        result.replace(at, length, value);
        shift += static_cast<std::ptrdiff_t>(value.size()) - static_cast<std::ptrdiff_t>(length);
    }
    return result;
}

// --- editor switch

void Localizator::SetEditorDebug(bool on) {
    platform::Log::instance().info(std::string("Editor Debug Set State: ") + (on ? "True" : "False"));
    // Without a running engine the state is logged but not stored.
    if (auto* engine = platform::Engine::current()) engine->prefs().set_int(EditorDebugEntry, on ? 1 : 0);
}

bool Localizator::IsEditorDebug() {
    auto* engine = platform::Engine::current();
    return !engine || engine->prefs().get_int(EditorDebugEntry, 1) == 1;
}

// The values repeat the initialisers in the class, so a changed default or a new field there needs
// the same change here. Replacing the event also drops every listener still subscribed.
void Localizator::ResetForTests() {
    onInitedEvent = EmptyCallback();
    isInited = false;
    DebugLanguage = Language::afrikaans;
    languages.clear();
    defaultLanguage = Language::english;
    DebugMode = true;
    DefLangLoaded = false;
    basic_filename = "loc";
    ext_filenames = {"user_loc", "fake_update_loc"};
    strings.clear();
    languageTags.clear();
}
