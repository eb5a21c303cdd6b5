#pragma once
// Free values of the "offers" configuration read by path ("a/b/c" under "offers"."config"), and the
// scene components built on them: show objects, pick objects by a key, pass a text on, change a
// text by language, show objects after a time. Also the button text of an interstitial.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/json/json_node.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"
#include "sdk/adsched/interstitial_data.h"

class CustomDataParser : public platform::ComponentOf<CustomDataParser> {
public:
    std::string dataLink;  // names separated by "/"

    // The JSON text of the node at the path; the node found is kept and reused.
    std::string GetElement();

private:
    platform::JsonNode node_;
};

class AcsParseData {
public:
    // Runs the configuration step when there is no stored configuration yet (or only "error").
    static void InitData();
    static void InitJson(const std::string& path);
    static platform::JsonNode GetElementData(const std::string& path);
    // The node's JSON text without surrounding blanks, apostrophes and double quotes; empty on error.
    static std::string GetElement(const std::string& path);

    // The node at the end of `path` under "offers"."config" of `root` (missing at the first
    // missing step).
    static platform::JsonNode Walk(const platform::JsonNode& root, const std::string& path);

private:
    static inline platform::JsonNode current_;
};

class AcsBaseBehaviour : public platform::Component {
public:
    std::string acsDataKey = "ShowObject";
    bool ActivateOnEnable = true;

    void on_enable() override {
        if (ActivateOnEnable) Activate();
    }
    void Activate() { SetValue(acsDataKey); }
    virtual void SetValue(const std::string& path) = 0;
};

class AcsBoolEnable : public platform::ComponentOf<AcsBoolEnable, AcsBaseBehaviour> {
public:
    std::vector<platform::Ref<platform::GameObject>> obj;
    void SetValue(const std::string& path) override;
};

class AcsEnableObject : public platform::ComponentOf<AcsEnableObject, AcsBaseBehaviour> {
public:
    struct ObjectKey {
        std::string Key;
        platform::Ref<platform::GameObject> object;
    };
    std::vector<ObjectKey> objectKeys{{"Cross", nullptr}, {"text", nullptr}};
    void SetValue(const std::string& path) override;
};

using SetStringEvent = platform::UiEvent<std::string>;

class AcsCustomDataSet : public platform::ComponentOf<AcsCustomDataSet, AcsBaseBehaviour> {
public:
    SetStringEvent OnSetStringEvent;
    void SetValue(const std::string& path) override;
};

class AcsTextChanger : public platform::ComponentOf<AcsTextChanger, AcsBaseBehaviour> {
public:
    static constexpr const char* DEFAULT_LANG = "EN";
    platform::Ref<platform::Text> text;  // its own text element
    void awake() override;
    void SetValue(const std::string& path) override;
};

class AcsTimer : public platform::ComponentOf<AcsTimer, AcsBaseBehaviour> {
public:
    std::vector<platform::Ref<platform::GameObject>> obj;
    void SetValue(const std::string& path) override;

private:
    platform::RoutineHandle running_;
};

// Sets its own text, when created, to the configuration's button text of `interstitialData` in
// the device's language.
class OfferButtonText : public platform::ComponentOf<OfferButtonText> {
public:
    InterstitialDataPtr interstitialData;
    platform::Ref<platform::Text> buttonText;
    void awake() override;
};
